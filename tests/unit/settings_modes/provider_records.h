/*
 * Test helper that stores one provider and one model through ProviderStorage. The model is named
 * after its id, and both records carry the same fixed timestamps.
 */
#pragma once

#include "app/transcription/providers/provider_storage.h"
#include "support/coro.h"

#include <QDateTime>

namespace settingsmodestest {

// Stores a provider with one model, as the provider editor would.
inline void addProvider(const QString &id, const QString &name, const QString &modelId,
                        ProviderType type = ProviderType::openai)
{
    const auto created = ProviderTimestamp::fromDateTime(QDateTime(QDate(2026, 1, 15), QTime(9, 30)));
    Provider provider;
    // One fixed time for both created and updated keeps the stored records identical on every run.
    provider.createdAt = provider.updatedAt = created;
    provider.id = id;
    provider.name = name;
    provider.type = type;
    runTask(ProviderStorage::saveProvider(provider));
    ProviderModel model;
    model.id = modelId;
    model.providerId = id;
    model.name = modelId;
    model.createdAt = created;
    runTask(ProviderStorage::saveModel(model));
}

}
