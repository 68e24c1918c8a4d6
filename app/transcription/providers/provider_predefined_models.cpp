/*
 * Lists the built-in model choices for each provider type, as pairs of the service's model id and
 * a display name.
 */
#include "app/transcription/providers/provider_predefined_models.h"

QList<PredefinedModel> getPredefinedModels(ProviderType type)
{
    switch (type) {
    case ProviderType::openai:
        return {{QStringLiteral("whisper-1"), QStringLiteral("Whisper")},
                {QStringLiteral("gpt-4o-transcribe"), QStringLiteral("GPT-4o Transcribe")},
                {QStringLiteral("gpt-4o-mini-transcribe"), QStringLiteral("GPT-4o Mini Transcribe")}};
    case ProviderType::mistral:
        return {{QStringLiteral("voxtral-small-latest"), QStringLiteral("Voxtral Small")},
                {QStringLiteral("voxtral-mini-latest"), QStringLiteral("Voxtral Mini")}};
    case ProviderType::deepgram:
        return {{QStringLiteral("nova-3"), QStringLiteral("Nova 3")},
                {QStringLiteral("nova-2"), QStringLiteral("Nova 2")}};
    // custom has no list, and neither does any value outside the enumeration, so
    // hasPredefinedModels is false for them.
    case ProviderType::custom:
        break;
    }
    return {};
}

bool hasPredefinedModels(ProviderType type)
{
    // Builds the whole list just to test whether it is empty.
    return !getPredefinedModels(type).isEmpty();
}
