/*
 * Implements the upload flow shared by HTTP transcription providers. transcribe posts the audio
 * file, the model id and any explicit language as multipart fields, then parses the JSON body.
 * testConnection posts a test clip and turns the answer into a ConnectionTestResult. The URL,
 * headers, model, sending and result shaping come from the provider's own members, such as
 * transcriptionUrl, authHeaders and sendTranscription.
 */
#include "app/transcription/providers/base_http_transcription_provider.h"

#include "app/transcription/providers/provider_json.h"
#include "app/transcription/providers/audio_content_type.h"
#include "app/transcription/providers/file_system_exception.h"
#include "platform/http_client.h"
#include "platform/log.h"

#include <QFileInfo>
#include <QTemporaryFile>

namespace {

struct ErrorDetails
{
    std::optional<QString> message;
    std::optional<QString> type;
};

std::optional<QString> stringOrNone(const QJsonValue &value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// {"error": {"message", "type"}} or {"message"}; a value of another kind counts
// as absent, and a mistyped message drops the type too.
ErrorDetails readErrorDetails(const QByteArray &body)
{
    // A body that is not JSON gives no details.
    QJsonValue decoded;
    try {
        decoded = json::decode(body);
    } catch (const FormatException &) {
        return {};
    }
    if (!decoded.isObject())
        return {};
    const QJsonObject object = decoded.toObject();
    const QJsonValue error = object.value(QStringLiteral("error"));
    // Without an error object the top-level message is used: {"error":"oops","message":"m"} gives
    // message m and no type.
    if (!error.isObject())
        return {stringOrNone(object.value(QStringLiteral("message"))), std::nullopt};
    const QJsonObject details = error.toObject();
    const QJsonValue message = details.value(QStringLiteral("message"));
    // {"error":{"message":5,"type":"x"}} gives neither field, while a null or missing message
    // still lets the type through.
    if (!message.isString() && !message.isNull() && !message.isUndefined())
        return {};
    return {stringOrNone(message), stringOrNone(details.value(QStringLiteral("type")))};
}

}

QCoro::Task<TranscriptionProviderResult> BaseHttpTranscriptionProvider::transcribe(QString audioPath,
                                                                                   std::optional<QString> language)
{
    platform::HttpRequest request;
    request.method = "POST";
    request.url = parseServiceUrl(transcriptionUrl());
    request.headers = authHeaders();
    // The readability check comes before the file part is added to the request.
    checkReadable(audioPath);
    request.multipart.append(platform::MultipartPart::file(
        QStringLiteral("file"), audioPath, QFileInfo(audioPath).fileName(), audioContentType(audioPath)));
    request.multipart.append(platform::MultipartPart::field(QStringLiteral("model"), model().modelId));
    // Only an explicit language is sent; otherwise no language field goes out.
    if (isExplicitLanguage(language))
        request.multipart.append(platform::MultipartPart::field(QStringLiteral("language"), *language));

    auto sending = sendTranscription(request);
    const QByteArray body = co_await sending;
    co_return parseTranscriptionResponse(body);
}

TranscriptionProviderResult BaseHttpTranscriptionProvider::parseTranscriptionResponse(const QByteArray &body)
{
    // The body must be a JSON object with a string text; language is optional.
    const QJsonObject object = json::asObject(json::decode(body), QStringLiteral("response"));
    return {json::requireString(object, QStringLiteral("text")),
            json::optionalString(object, QStringLiteral("language"))};
}

QCoro::Task<ConnectionTestResult> BaseHttpTranscriptionProvider::testConnection()
{
    try {
        platform::HttpRequest request;
        request.method = "POST";
        request.url = parseServiceUrl(transcriptionUrl());
        request.headers = authHeaders();

        // The upload streams file parts from disk, so the clip goes through a
        // private temporary file that lives until the answer is in.
        QTemporaryFile clipFile;
        // The clip must be written in full and flushed, so that the upload, which reads the file
        // by name, sees all of it.
        if (!clipFile.open() || clipFile.write(testClip()) != testClip().size() || !clipFile.flush())
            throw FileSystemException(QStringLiteral("Cannot write the test clip: ") + clipFile.errorString());
        request.multipart.append(platform::MultipartPart::file(
            QStringLiteral("file"), clipFile.fileName(), QStringLiteral("test.wav"), QStringLiteral("audio/wav")));
        request.multipart.append(platform::MultipartPart::field(QStringLiteral("model"), model().modelId));

        auto sending = http().send(request);
        const platform::HttpResponse response = co_await sending;
        platform::debugLog(QStringLiteral("[%1] Connection test status: %2").arg(logTag()).arg(response.status));
        // Only status 200 counts as success. Any other status, 201 included, is read as a refusal
        // along with whatever error details the body holds.
        if (response.status == 200)
            co_return ConnectionTestResult::successful();
        const ErrorDetails details = readErrorDetails(response.body);
        co_return testResultForRefusal(response, details.message, details.type);
    } catch (...) {
        // Any exception, including a failed clip write, becomes a failure result, so
        // testConnection itself does not throw.
        co_return testResultForFailure(std::current_exception());
    }
}
