#pragma once

#include "app/transcription/providers/provider.h"
#include "app/transcription/providers/provider_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

struct ProviderWithModels
{
    Provider provider;
    QList<ProviderModel> models;
};

// The user's providers and their models, each list one JSON array in the
// preference store ("custom_providers", "provider_models"), in creation order.
// Reads never fail on what is stored: a record that cannot be read is left out
// of the answer but kept as it is when the list is written again, so a record
// of another version is never lost by an edit.
class ProviderStorage
{
public:
    static QCoro::Task<QList<Provider>> getProviders();
    static QCoro::Task<QList<ProviderModel>> getModels();
    static QCoro::Task<std::optional<Provider>> getProviderById(QString id);
    static QCoro::Task<std::optional<ProviderModel>> getModelById(QString id);
    static QCoro::Task<QList<ProviderModel>> getModelsByProviderId(QString providerId);
    // Every provider in stored order with its models; models of unknown
    // providers are left out.
    static QCoro::Task<QList<ProviderWithModels>> getProvidersWithModels();

    static QCoro::Task<> saveProvider(Provider provider);
    // Replaces the first provider with the same id; writes nothing when none
    // matches.
    static QCoro::Task<> updateProvider(Provider provider);
    // Removes the provider's models first, then the provider. Its API key stays.
    static QCoro::Task<> deleteProvider(QString id);

    static QCoro::Task<> saveModel(ProviderModel model);
    static QCoro::Task<> updateModel(ProviderModel model);
    static QCoro::Task<> deleteModel(QString id);
};
