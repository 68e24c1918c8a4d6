/*
 * Talks to Deepgram's listen endpoint. listenUrl builds the address with the model and options in
 * the query, and transcribe and testConnection post raw audio with a token header. parseResponse
 * walks results, then the first channel, then its first alternative, to reach the transcript. A
 * failed transcription leaves as an exception, while a failed test becomes a ConnectionTestResult,
 * decorated with readErrorMessage's text from the refused body.
 */
#include "app/transcription/providers/deepgram_provider.h"

#include "app/transcription/providers/provider_json.h"
#include "app/transcription/providers/audio_content_type.h"
#include "platform/http_client.h"
#include "platform/log.h"

#include <QUrlQuery>

namespace {

// "err_msg", else "error", else "message": the first that is a string; a value
// of another kind ends the search.
std::optional<QString> readErrorMessage(const QByteArray &body)
{
    // A body that is not JSON gives no message instead of an exception, so a refusal with an empty
    // or HTML body still becomes a test result.
    QJsonValue decoded;
    try {
        decoded = json::decode(body);
    } catch (const FormatException &) {
        return std::nullopt;
    }
    if (!decoded.isObject())
        return std::nullopt;
    const QJsonObject object = decoded.toObject();
    for (const char *key : {"err_msg", "error", "message"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString())
            return value.toString();
        // Absent or null moves on to the next key, but any other kind stops: for {"error": {...},
        // "message": "x"} the answer is none, not "x".
        if (!value.isNull() && !value.isUndefined())
            return std::nullopt;
    }
    return std::nullopt;
}

}

QUrl DeepgramProvider::listenUrl(const std::optional<QString> &language) const
{
    // The path is appended in encoded form under StrictMode, so escapes already in the base
    // address stay as they are.
    QUrl url = parseServiceUrl(provider().endpoint.value_or(defaultBaseUrl(provider().type)));
    url.setPath(url.path(QUrl::FullyEncoded) + QStringLiteral("/listen"), QUrl::StrictMode);
    url.setFragment({});
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("model"), model().modelId);
    query.addQueryItem(QStringLiteral("punctuate"), QStringLiteral("true"));
    if (isExplicitLanguage(language))
        query.addQueryItem(QStringLiteral("language"), *language);
    if (provider().mipOptOut)
        query.addQueryItem(QStringLiteral("mip_opt_out"), QStringLiteral("true"));
    url.setQuery(query);
    return url;
}

QCoro::Task<TranscriptionProviderResult> DeepgramProvider::transcribe(QString audioPath,
                                                                      std::optional<QString> language)
{
    platform::HttpRequest request;
    request.method = "POST";
    request.url = listenUrl(language);
    checkReadable(audioPath);
    request.bodyFile = audioPath;
    // Deepgram takes "Token <key>" rather than a bearer header, and the content type is derived
    // from the audio path.
    request.headers = {{"Authorization", "Token " + apiKey().toUtf8()},
                       {"Content-Type", audioContentType(audioPath).toUtf8()}};

    auto sending = sendTranscription(request);
    const QByteArray body = co_await sending;
    co_return parseResponse(body);
}

TranscriptionProviderException DeepgramProvider::invalidResponse(const QString &missing) const
{
    return {QStringLiteral("Invalid response: missing ") + missing, std::nullopt, provider().id};
}

QJsonArray DeepgramProvider::nonEmptyList(const QJsonObject &object, const QString &key) const
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        throw invalidResponse(key);
    const QJsonArray list = json::asArray(value, key);
    if (list.isEmpty())
        throw invalidResponse(key);
    return list;
}

TranscriptionProviderResult DeepgramProvider::parseResponse(const QByteArray &body) const
{
    // Each level must be present and of the right kind, and lists must be non-empty. A missing
    // results, channels or alternatives throws "Invalid response: missing <key>", and a wrong kind
    // throws JsonTypeException.
    const QJsonObject root = json::asObject(json::decode(body), QStringLiteral("response"));
    const QJsonValue resultsValue = root.value(QStringLiteral("results"));
    if (resultsValue.isUndefined() || resultsValue.isNull())
        throw invalidResponse(QStringLiteral("results"));
    const QJsonObject results = json::asObject(resultsValue, QStringLiteral("results"));

    const QJsonArray channels = nonEmptyList(results, QStringLiteral("channels"));
    const QJsonObject channel = json::asObject(channels.first(), QStringLiteral("channel"));
    const QJsonArray alternatives = nonEmptyList(channel, QStringLiteral("alternatives"));
    const QJsonObject alternative = json::asObject(alternatives.first(), QStringLiteral("alternative"));
    TranscriptionProviderResult result;
    // A missing or null transcript reads as empty text; only a non-string value fails.
    result.text = json::optionalString(alternative, QStringLiteral("transcript")).value_or(QString());
    const QJsonValue metadata = results.value(QStringLiteral("metadata"));
    // Metadata is optional, but when present it must be an object; its detected_language, if any,
    // becomes the language.
    if (!metadata.isUndefined() && !metadata.isNull())
        result.language = json::optionalString(json::asObject(metadata, QStringLiteral("metadata")),
                                               QStringLiteral("detected_language"));
    return result;
}

QCoro::Task<ConnectionTestResult> DeepgramProvider::testConnection()
{
    try {
        platform::HttpRequest request;
        request.method = "POST";
        request.url = listenUrl();
        // No language option is sent, so a 200 means the address, key and model were accepted
        // together.
        request.body = testClip();
        request.headers = {{"Authorization", "Token " + apiKey().toUtf8()}, {"Content-Type", "audio/wav"}};

        auto sending = http().send(request);
        const platform::HttpResponse response = co_await sending;
        platform::debugLog(QStringLiteral("[%1] Connection test status: %2").arg(logTag()).arg(response.status));
        if (response.status == 200)
            co_return ConnectionTestResult::successful();
        // Any other status becomes a refusal carrying the body's message, if one could be read.
        co_return testResultForRefusal(response, readErrorMessage(response.body), std::nullopt);
    } catch (...) {
        co_return testResultForFailure(std::current_exception());
    }
}
