#include "app/transcription/providers/openai_compatible_provider.h"

#include "platform/http_client.h"

QString OpenAICompatibleProvider::baseUrl() const
{
    // One trailing slash is dropped, so ".../v1/" and ".../v1" reach the same
    // address.
    QString base = provider().endpoint.value_or(QString());
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QList<platform::HttpHeader> OpenAICompatibleProvider::authHeaders() const
{
    return {{"Authorization", "Bearer " + apiKey().toUtf8()}};
}
