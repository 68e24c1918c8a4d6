#pragma once

#include "app/transcription/providers/base_http_transcription_provider.h"

// Mistral's public API; the provider's endpoint is not used.
class MistralProvider final : public BaseHttpTranscriptionProvider
{
public:
    using BaseHttpTranscriptionProvider::BaseHttpTranscriptionProvider;

    QString baseUrl() const override;
    QList<platform::HttpHeader> authHeaders() const override;

protected:
    QString logTag() const override { return QStringLiteral("MistralProvider"); }
};
