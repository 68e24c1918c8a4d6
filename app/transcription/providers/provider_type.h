#pragma once

#include <QString>
#include <optional>

// Which service a provider is; stored by name.
enum class ProviderType { openai, mistral, deepgram, custom };

// What a provider is used for; stored by name. Only transcription is used.
enum class ProviderCategory { transcription, processing };

QString providerTypeName(ProviderType type);
// Throws JsonTypeException for an unknown name.
ProviderType providerTypeFromName(const QString &name);
QString toString(ProviderType type);  // "ProviderType.openai"

QString providerCategoryName(ProviderCategory category);
ProviderCategory providerCategoryFromName(const QString &name);
QString toString(ProviderCategory category);  // "ProviderCategory.transcription"

// The public API base addresses, fixed at build time. Tests replace them to
// reach a local server.
struct ProviderBaseUrls
{
    QString openAi;
    QString mistral;
    QString deepgram;

    static ProviderBaseUrls buildDefaults();
};

const ProviderBaseUrls &providerBaseUrls();
void setProviderBaseUrls(ProviderBaseUrls urls);

// The base address a type uses when a provider names none; empty for custom.
QString defaultBaseUrl(ProviderType type);

// The documentation link of one option of a provider type, if it has one.
std::optional<QString> getProviderDocUrl(ProviderType type, const QString &optionKey);
