/*
 * Points the shared upload flow at OpenAI's fixed base address, with a bearer token made from the
 * API key.
 */
#include "app/transcription/providers/openai_provider.h"

#include "platform/http_client.h"

QString OpenAIProvider::baseUrl() const
{
    return providerBaseUrls().openAi;
}

QList<platform::HttpHeader> OpenAIProvider::authHeaders() const
{
    return {{"Authorization", "Bearer " + apiKey().toUtf8()}};
}
