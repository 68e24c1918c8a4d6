/*
 * Writes a Provider as ordered JSON text, reads it back from a decoded object, and prints it for
 * debugging.
 */
#include "app/transcription/providers/provider.h"

#include "app/transcription/providers/provider_json.h"
#include "app/support/ordered_json.h"

QByteArray Provider::toJson() const
{
    OrderedJsonObject writer;
    writer.add(QStringLiteral("id"), id)
        .add(QStringLiteral("name"), name)
        .add(QStringLiteral("category"), providerCategoryName(category))
        .add(QStringLiteral("type"), providerTypeName(type));
    // An unset endpoint is left out, so reading the text back gives none again. Both flags are
    // always written.
    if (endpoint)
        writer.add(QStringLiteral("endpoint"), *endpoint);
    writer.add(QStringLiteral("isBuiltIn"), isBuiltIn)
        .add(QStringLiteral("mipOptOut"), mipOptOut)
        .add(QStringLiteral("createdAt"), createdAt.toIsoString())
        .add(QStringLiteral("updatedAt"), updatedAt.toIsoString());
    return writer.toJson();
}

// Required strings throw when absent or of the wrong kind. The endpoint may be absent or null, and
// each flag defaults to false when absent or null. Category, type and both timestamps go through
// their own parsers.
Provider Provider::fromJson(const QJsonObject &object)
{
    Provider provider;
    provider.id = json::requireString(object, QStringLiteral("id"));
    provider.name = json::requireString(object, QStringLiteral("name"));
    provider.category = providerCategoryFromName(json::requireString(object, QStringLiteral("category")));
    provider.type = providerTypeFromName(json::requireString(object, QStringLiteral("type")));
    provider.endpoint = json::optionalString(object, QStringLiteral("endpoint"));
    provider.isBuiltIn = json::optionalBool(object, QStringLiteral("isBuiltIn"));
    provider.mipOptOut = json::optionalBool(object, QStringLiteral("mipOptOut"));
    provider.createdAt = ProviderTimestamp::parse(json::requireString(object, QStringLiteral("createdAt")));
    provider.updatedAt = ProviderTimestamp::parse(json::requireString(object, QStringLiteral("updatedAt")));
    return provider;
}

QString Provider::toString() const
{
    // An unset endpoint prints as the type's default address, so the text does not tell set from
    // unset.
    return QStringLiteral("Provider(id: %1, name: %2, type: %3, endpoint: %4)")
        .arg(id, name, ::toString(type), endpoint.value_or(defaultBaseUrl(type)));
}
