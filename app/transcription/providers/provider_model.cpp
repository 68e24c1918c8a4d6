/*
 * Converts a ProviderModel to ordered JSON text and back, and prints it for debugging.
 */
#include "app/transcription/providers/provider_model.h"

#include "app/transcription/providers/provider_json.h"
#include "app/support/ordered_json.h"

QByteArray ProviderModel::toJson() const
{
    return OrderedJsonObject()
        .add(QStringLiteral("id"), id)
        .add(QStringLiteral("providerId"), providerId)
        .add(QStringLiteral("name"), name)
        .add(QStringLiteral("modelId"), modelId)
        .add(QStringLiteral("createdAt"), createdAt.toIsoString())
        .toJson();
}

ProviderModel ProviderModel::fromJson(const QJsonObject &object)
{
    // All five fields are required. Unlike Provider there are no optional ones, so any missing or
    // mistyped key fails the whole read.
    ProviderModel model;
    model.id = json::requireString(object, QStringLiteral("id"));
    model.providerId = json::requireString(object, QStringLiteral("providerId"));
    model.name = json::requireString(object, QStringLiteral("name"));
    model.modelId = json::requireString(object, QStringLiteral("modelId"));
    model.createdAt = ProviderTimestamp::parse(json::requireString(object, QStringLiteral("createdAt")));
    return model;
}

QString ProviderModel::toString() const
{
    // createdAt is left out of the printed text.
    return QStringLiteral("ProviderModel(id: %1, providerId: %2, name: %3, modelId: %4)")
        .arg(id, providerId, name, modelId);
}
