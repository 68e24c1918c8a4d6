/*
 * Points the shared upload flow at Mistral's fixed base address, authenticating with an x-api-key
 * header.
 */
#include "app/transcription/providers/mistral_provider.h"

#include "platform/http_client.h"

QString MistralProvider::baseUrl() const
{
    return providerBaseUrls().mistral;
}

QList<platform::HttpHeader> MistralProvider::authHeaders() const
{
    return {{"x-api-key", apiKey().toUtf8()}};
}
