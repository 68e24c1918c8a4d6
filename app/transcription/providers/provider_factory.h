#pragma once

#include "app/transcription/providers/transcription_provider.h"

#include <memory>

// Turns a stored provider and one of its models into a working provider.
class TranscriptionProviderFactory
{
public:
    // None when the provider has no stored key, or an empty one.
    static QCoro::Task<std::unique_ptr<TranscriptionProvider>> create(ProviderModel model, Provider provider);
    // Tests a key the user typed, before it is stored; stores nothing.
    static QCoro::Task<ConnectionTestResult> testConnection(QString apiKey, ProviderModel model, Provider provider);

private:
    static std::unique_ptr<TranscriptionProvider> createProvider(QString apiKey, ProviderModel model,
                                                                 Provider provider);
};
