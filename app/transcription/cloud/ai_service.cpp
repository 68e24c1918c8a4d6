/*
 * Sends a recording to the cloud transcription endpoint as a multipart POST carrying the user's
 * access token, and returns the text. The request is built once and resent by sendWithRetry on a
 * 503 or on a socket or HTTP failure. The final status picks the result: the text, a specific
 * exception, or a generic TranscriptionException. A successful reply also lowers the cached credit
 * balance by the reported usage.
 */
#include "app/transcription/cloud/ai_service.h"

#include "app/account/api_service.h"
#include "app/account/auth_token_manager.h"
#include "app/transcription/cloud/cloud_transcription_exceptions.h"
#include "app/support/json_fields.h"
#include "app/support/service_clock.h"
#include "build_config.h"
#include "platform/http_client.h"
#include "platform/log.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

using namespace std::chrono_literals;

AiService::AiService(QString baseUrl, std::chrono::milliseconds idleTimeout)
    : m_baseUrl(std::move(baseUrl)), m_idleTimeout(idleTimeout)
{
}

QString AiService::defaultBaseUrl()
{
    return QString::fromUtf8(buildconfig::cloudTranscriptionUrl);
}

QMap<QString, QString> AiService::headers()
{
    return {
        {QStringLiteral("User-Agent"), ApiService::userAgent()},
        {QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data; charset=UTF-8")},
    };
}

QString AiService::contentTypeForExtension(const QString &extension)
{
    static const QHash<QString, QString> types{
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")}, {QStringLiteral("ogg"), QStringLiteral("audio/ogg")},
        {QStringLiteral("webm"), QStringLiteral("audio/webm")}, {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("wav"), QStringLiteral("audio/wav")},   {QStringLiteral("mp4"), QStringLiteral("audio/mp4")},
    };
    // An unknown or upper-case extension such as "WAV" yields an empty string, which
    // transcribeAudio replaces with application/octet-stream.
    return types.value(extension);
}

QCoro::Task<QString> AiService::transcribeAudio(QString audioPath, QString inputLanguage, QString outputLanguage,
                                                std::optional<QString> prompt)
{
    // The extension is taken after the last dot of the whole path: "/tmp/rec.m4a" gives "m4a", and
    // a path without a dot gives an empty extension.
    const int dot = audioPath.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? audioPath.mid(dot + 1) : QString();

    const std::optional<QString> accessToken = co_await AuthTokenManager::getAccessToken();
    // A missing or empty token throws before any request is made.
    if (!accessToken || accessToken->isEmpty())
        throw Exception(QStringLiteral("Not authenticated. Please login first."));

    QString contentType = contentTypeForExtension(extension);
    if (contentType.isEmpty())
        contentType = QStringLiteral("application/octet-stream");

    platform::HttpRequest request;
    request.method = "POST";
    // Resolving an absolute path replaces any path in the base URL, so only its scheme, host and
    // port are kept.
    request.url = QUrl(m_baseUrl).resolved(QUrl(QStringLiteral("/api/v1/ai/transcribe/")));
    request.idleTimeout = m_idleTimeout;
    const QMap<QString, QString> baseHeaders = headers();
    for (auto it = baseHeaders.cbegin(); it != baseHeaders.cend(); ++it) {
        // The multipart body brings its own Content-Type with the boundary.
        if (it.key() == QLatin1String("Content-Type"))
            continue;
        request.setHeader(it.key().toUtf8(), it.value().toUtf8());
    }
    request.setHeader("Authorization", "Bearer " + accessToken->toUtf8());
    // Default choices are left out: "auto" input and "same" output send no field, and an empty
    // prompt is omitted.
    if (inputLanguage != QLatin1String("auto"))
        request.multipart.append(platform::MultipartPart::field(QStringLiteral("input_language"), inputLanguage));
    if (outputLanguage != QLatin1String("same"))
        request.multipart.append(platform::MultipartPart::field(QStringLiteral("output_language"), outputLanguage));
    if (prompt && !prompt->isEmpty())
        request.multipart.append(platform::MultipartPart::field(QStringLiteral("prompt"), *prompt));
    request.multipart.append(platform::MultipartPart::file(QStringLiteral("file"), audioPath,
                                                           QFileInfo(audioPath).fileName(), contentType));

    platform::RetryPolicy policy;
    // There are three delays, each 1.5 times the one before. They are waited on serviceClock, so
    // tests can step past them.
    policy.delays = {500ms, 750ms, 1125ms};
    // Among responses, only a 503 is retried.
    policy.retryOnResponse = [](const platform::HttpResponse &response) { return response.status == 503; };
    policy.retryOnFailure = [](const platform::HttpException &failure) {
        return failure.kind() == platform::HttpException::Kind::Socket
               || failure.kind() == platform::HttpException::Kind::Http;
    };

    platform::HttpClient client;
    // The lambda hands out a copy of the same request for each attempt.
    auto sending = platform::sendWithRetry(client, [request] { return request; }, policy, serviceClock());
    const platform::HttpResponse response = co_await sending;

    switch (response.status) {
    case 200: {
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        if (!document.isObject())
            throw Exception(QStringLiteral("The transcription reply is not a JSON object"));
        const QJsonObject reply = document.object();
        const QJsonValue text = reply.value(QStringLiteral("text"));
        if (!text.isString())
            throw Exception(QStringLiteral("The transcription reply's \"text\" is not a text"));
        // A usage figure we cannot read leaves the balance alone; the text still counts.
        const std::optional<qint64> usage = jsonfields::asInteger(reply.value(QStringLiteral("usage")));
        // Credits fall only when both figures are known and the usage is non-negative and no
        // larger than the balance. With 100 credits, a usage of 30 leaves 70, while a usage of 130
        // leaves the 100 untouched.
        if (usage && *usage >= 0 && ApiService::availableCredits && *ApiService::availableCredits >= *usage)
            ApiService::availableCredits = *ApiService::availableCredits - *usage;
        co_return text.toString();
    }
    case 401:
        throw AccessRestrictedException();
    // Both 402 and 422 are reported as insufficient credits.
    case 402:
    case 422:
        throw InsufficientCreditsException();
    default:
        // Any other status logs its code and body to the console, then throws with that status.
        platform::consoleLog(QStringLiteral("AI Response Code: ") + QString::number(response.status));
        platform::consoleLog(QStringLiteral("AI Response Body: ") + QString::fromUtf8(response.body));
        throw TranscriptionException(response.status);
    }
}
