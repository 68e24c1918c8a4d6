/*
 * A provider for any OpenAI-style service. It reuses the shared multipart upload and supplies only
 * a base address taken from the endpoint and a bearer key.
 */
#pragma once

#include "app/transcription/providers/base_http_transcription_provider.h"

// Any OpenAI-compatible service at the provider's endpoint.
class OpenAICompatibleProvider final : public BaseHttpTranscriptionProvider
{
public:
    using BaseHttpTranscriptionProvider::BaseHttpTranscriptionProvider;

    QString baseUrl() const override;
    QList<platform::HttpHeader> authHeaders() const override;

protected:
    QString logTag() const override { return QStringLiteral("OpenAICompatibleProvider"); }
};
