/*
 * Builds the concrete provider for a stored record and one of its models. create first loads the
 * key from keyring storage, while testConnection takes a typed key and runs a one-off test. Both
 * go through createProvider, which picks the class by provider type.
 */
#include "app/transcription/providers/provider_factory.h"

#include "app/transcription/providers/deepgram_provider.h"
#include "app/transcription/providers/mistral_provider.h"
#include "app/transcription/providers/openai_compatible_provider.h"
#include "app/transcription/providers/openai_provider.h"
#include "app/transcription/providers/provider_key_storage.h"

QCoro::Task<std::unique_ptr<TranscriptionProvider>> TranscriptionProviderFactory::create(ProviderModel model,
                                                                                         Provider provider)
{
    auto reading = ProviderKeyStorage::getApiKey(provider.id);
    const std::optional<QString> apiKey = co_await reading;
    // A missing or empty key gives a null pointer instead of a provider, so callers must check
    // before use.
    if (!apiKey || apiKey->isEmpty())
        co_return std::unique_ptr<TranscriptionProvider>();
    co_return createProvider(*apiKey, std::move(model), std::move(provider));
}

QCoro::Task<ConnectionTestResult> TranscriptionProviderFactory::testConnection(QString apiKey, ProviderModel model,
                                                                               Provider provider)
{
    // The instance lives only for the test. It stays alive across the co_await because it is a
    // local of this coroutine.
    const std::unique_ptr<TranscriptionProvider> instance =
        createProvider(std::move(apiKey), std::move(model), std::move(provider));
    auto testing = instance->testConnection();
    co_return co_await testing;
}

std::unique_ptr<TranscriptionProvider> TranscriptionProviderFactory::createProvider(QString apiKey, ProviderModel model,
                                                                                    Provider provider)
{
    switch (provider.type) {
    case ProviderType::openai:
        return std::make_unique<OpenAIProvider>(std::move(provider), std::move(model), std::move(apiKey));
    case ProviderType::mistral:
        return std::make_unique<MistralProvider>(std::move(provider), std::move(model), std::move(apiKey));
    case ProviderType::deepgram:
        return std::make_unique<DeepgramProvider>(std::move(provider), std::move(model), std::move(apiKey));
    // custom falls out of the switch to the OpenAI-compatible class, as does any value outside the
    // enumeration, so createProvider never returns null.
    case ProviderType::custom:
        break;
    }
    return std::make_unique<OpenAICompatibleProvider>(std::move(provider), std::move(model), std::move(apiKey));
}
