/*
 * Maps provider types and categories to and from their stored names and readable strings. It also
 * keeps the process-wide base addresses of the built-in services and answers per-type defaults and
 * option documentation links. The addresses start from the build configuration on first use and
 * can be replaced with setProviderBaseUrls. After that, defaultBaseUrl answers from the new set.
 */
#include "app/transcription/providers/provider_type.h"

#include "app/transcription/providers/provider_json.h"
#include "build_config.h"

namespace {

constexpr const char *mipDocUrl = "https://developers.deepgram.com/docs/"
                                  "the-deepgram-model-improvement-partnership-program";

ProviderBaseUrls &currentBaseUrls()
{
    // A function-local static, built from the build configuration on the first call to either
    // accessor.
    static ProviderBaseUrls urls = ProviderBaseUrls::buildDefaults();
    return urls;
}

}

QString providerTypeName(ProviderType type)
{
    switch (type) {
    case ProviderType::openai:
        return QStringLiteral("openai");
    case ProviderType::mistral:
        return QStringLiteral("mistral");
    case ProviderType::deepgram:
        return QStringLiteral("deepgram");
    case ProviderType::custom:
        return QStringLiteral("custom");
    }
    // Reached only for a value outside the enum; it gives an empty name.
    return {};
}

ProviderType providerTypeFromName(const QString &name)
{
    // The match is exact and case-sensitive: "openai" gives openai, while "OpenAI" throws.
    for (ProviderType type :
         {ProviderType::openai, ProviderType::mistral, ProviderType::deepgram, ProviderType::custom}) {
        if (providerTypeName(type) == name)
            return type;
    }
    throw JsonTypeException(QStringLiteral("No enum value with that name: ProviderType \"%1\"").arg(name));
}

QString toString(ProviderType type)
{
    return QStringLiteral("ProviderType.") + providerTypeName(type);
}

QString providerCategoryName(ProviderCategory category)
{
    switch (category) {
    case ProviderCategory::transcription:
        return QStringLiteral("transcription");
    case ProviderCategory::processing:
        return QStringLiteral("processing");
    }
    return {};
}

ProviderCategory providerCategoryFromName(const QString &name)
{
    for (ProviderCategory category : {ProviderCategory::transcription, ProviderCategory::processing}) {
        if (providerCategoryName(category) == name)
            return category;
    }
    throw JsonTypeException(QStringLiteral("No enum value with that name: ProviderCategory \"%1\"").arg(name));
}

QString toString(ProviderCategory category)
{
    return QStringLiteral("ProviderCategory.") + providerCategoryName(category);
}

ProviderBaseUrls ProviderBaseUrls::buildDefaults()
{
    // The order follows the struct's fields: OpenAI, Mistral, then Deepgram.
    return {QString::fromUtf8(buildconfig::openAiBaseUrl), QString::fromUtf8(buildconfig::mistralBaseUrl),
            QString::fromUtf8(buildconfig::deepgramBaseUrl)};
}

const ProviderBaseUrls &providerBaseUrls()
{
    return currentBaseUrls();
}

void setProviderBaseUrls(ProviderBaseUrls urls)
{
    // Replaces the shared set, so every later defaultBaseUrl call answers from the new addresses.
    currentBaseUrls() = std::move(urls);
}

QString defaultBaseUrl(ProviderType type)
{
    switch (type) {
    case ProviderType::openai:
        return providerBaseUrls().openAi;
    case ProviderType::mistral:
        return providerBaseUrls().mistral;
    case ProviderType::deepgram:
        return providerBaseUrls().deepgram;
    case ProviderType::custom:
        // Custom providers have no built-in address and get an empty string.
        break;
    }
    return {};
}

std::optional<QString> getProviderDocUrl(ProviderType type, const QString &optionKey)
{
    // Only the Deepgram option keyed "mip" has a link; every other pair gives nullopt.
    if (type == ProviderType::deepgram && optionKey == QLatin1String("mip"))
        return QString::fromLatin1(mipDocUrl);
    return std::nullopt;
}
