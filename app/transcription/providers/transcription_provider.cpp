/*
 * Holds the parts shared by every speech-to-text service: sending a transcription request, turning
 * refusals and transport failures into the provider's own exceptions, and judging connection
 * tests. Subclasses build a request and pass it to sendTranscription. That call sends it once
 * through the owned HttpClient, maps a send failure through rethrowSendFailure and a status other
 * than 200 through failureForStatus. Connection tests send testClip and use testResultForRefusal
 * or testResultForFailure, which turn every outcome into a ConnectionTestResult instead of
 * throwing.
 */
#include "app/transcription/providers/transcription_provider.h"

#include "app/transcription/providers/provider_json.h"
#include "app/transcription/providers/file_system_exception.h"
#include "app/transcription/providers/http_reason_phrase.h"
#include "app/transcription/providers/transcription_provider_exception.h"
#include "platform/http_client.h"
#include "platform/log.h"

#include <QFile>
#include <QtEndian>

namespace {

// Little-endian writers, as the WAV header needs.
void appendLe32(QByteArray &bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

void appendLe16(QByteArray &bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

// "HTTP error: " + the failure's message, which may carry that prefix already.
QString httpErrorText(const platform::HttpException &error)
{
    // "Bad Gateway" becomes "HTTP error: Bad Gateway", while "HTTP error: 502" is left as it is,
    // so the prefix never doubles.
    const QString prefix = QStringLiteral("HTTP error: ");
    return error.message().startsWith(prefix) ? error.message() : prefix + error.message();
}

}

TranscriptionProvider::TranscriptionProvider(Provider provider, ProviderModel model, QString apiKey) :
    m_provider(std::move(provider)),
    m_model(std::move(model)),
    m_apiKey(std::move(apiKey)),
    m_http(std::make_unique<platform::HttpClient>())
{
}

TranscriptionProvider::~TranscriptionProvider() = default;

QByteArray TranscriptionProvider::testClip()
{
    QByteArray clip;
    clip.append("RIFF");
    // RIFF size 38 = 4 ("WAVE") + 24 (fmt chunk with its header) + 10 (data header and the 2-byte
    // sample); the clip is 46 bytes.
    appendLe32(clip, 38);
    clip.append("WAVE");
    clip.append("fmt ");
    appendLe32(clip, 16);
    appendLe16(clip, 1);  // PCM
    appendLe16(clip, 1);  // mono
    appendLe32(clip, 16000);
    // Byte rate 32000 = 16000 samples × 1 channel × 2 bytes; block align 2 and 16 bits follow from
    // that.
    appendLe32(clip, 32000);
    appendLe16(clip, 2);
    appendLe16(clip, 16);
    clip.append("data");
    // A data size of 2 holds the single zero sample written next.
    appendLe32(clip, 2);
    appendLe16(clip, 0);
    return clip;
}

bool TranscriptionProvider::isExplicitLanguage(const std::optional<QString> &language)
{
    // Nullopt, "" and "auto" all give false; "en" gives true.
    return language && !language->isEmpty() && *language != QLatin1String("auto");
}

QCoro::Task<QByteArray> TranscriptionProvider::sendTranscription(platform::HttpRequest request)
{
    platform::debugLog(
        QStringLiteral("[%1] Sending transcription request with model %2").arg(logTag(), m_model.modelId));
    platform::HttpResponse response;
    try {
        // Both calls are inside the try, so a failure raised by send itself and one raised while
        // awaiting both reach rethrowSendFailure.
        auto sending = m_http->send(request);
        response = co_await sending;
    } catch (...) {
        rethrowSendFailure(std::current_exception());
    }
    platform::debugLog(QStringLiteral("[%1] Response status: %2").arg(logTag()).arg(response.status));
    // Any status but 200, 201 included, counts as a failure.
    if (response.status != 200)
        throw failureForStatus(response);
    co_return response.body;
}

TranscriptionProviderException TranscriptionProvider::failureForStatus(const platform::HttpResponse &response) const
{
    switch (response.status) {
    case 401:
        return {QStringLiteral("Authentication failed. Please check your API key."), 401, m_provider.id};
    case 429:
        return {QStringLiteral("Rate limit exceeded. Please try again later."), 429, m_provider.id};
    default:
        // Other statuses keep their status code and use the response's reason phrase in the
        // message.
        return {QStringLiteral("Transcription failed: ") + httpReasonPhrase(response), response.status, m_provider.id};
    }
}

void TranscriptionProvider::rethrowSendFailure(std::exception_ptr failure) const
{
    try {
        std::rethrow_exception(failure);
    } catch (const platform::HttpException &error) {
        // Only HTTP exceptions are caught; any other failure leaves rethrow_exception and
        // propagates unchanged.
        switch (error.kind()) {
        case platform::HttpException::Kind::Socket:
            // A socket failure has no answer, so the status is nullopt.
            throw TranscriptionProviderException(QStringLiteral("Network error: ") + error.message(), std::nullopt,
                                                 m_provider.id);
        default:
            // The exchange broke (closed early, bad protocol): the client's
            // own failure, which callers count as the network's.
            throw;
        }
    }
}

ConnectionTestResult TranscriptionProvider::testResultForRefusal(const platform::HttpResponse &response,
                                                                 const std::optional<QString> &message,
                                                                 const std::optional<QString> &errorType) const
{
    // A 400 whose message says, for example, "Audio file is too short" means the key and model
    // were accepted, so the test succeeds.
    if (response.status == 400) {
        // The service took the key and the model and only refused the tiny clip.
        static const QStringList clipWords{QStringLiteral("audio"), QStringLiteral("duration"), QStringLiteral("file"),
                                           QStringLiteral("short"), QStringLiteral("empty")};
        if (message) {
            const QString lower = message->toLower();
            for (const QString &word : clipWords) {
                if (lower.contains(word))
                    return ConnectionTestResult::successful();
            }
        }
        // An errorType such as "invalid_request_error" on a 400 also counts as success.
        if (errorType && errorType->toLower().contains(QLatin1String("invalid_request")))
            return ConnectionTestResult::successful();
    }
    QString error = message.value_or(httpReasonPhrase(response));
    // An empty key is skipped, so no replacement runs for it.
    if (!m_apiKey.isEmpty())
        error.replace(m_apiKey, QStringLiteral("***"));
    return ConnectionTestResult::failed(error, response.status);
}

ConnectionTestResult TranscriptionProvider::testResultForFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const platform::HttpException &error) {
        switch (error.kind()) {
        case platform::HttpException::Kind::Socket:
            // Socket failures give a fixed text with no status.
            return ConnectionTestResult::failed(QStringLiteral("Network error: Unable to connect to server"));
        case platform::HttpException::Kind::Http:
            return ConnectionTestResult::failed(httpErrorText(error));
        case platform::HttpException::Kind::InvalidUrl:
            return ConnectionTestResult::failed(QStringLiteral("Invalid URL format"));
        default:
            return ConnectionTestResult::failed(error.text());
        }
    } catch (const FormatException &) {
        return ConnectionTestResult::failed(QStringLiteral("Invalid URL format"));
    } catch (...) {
        // Any other failure is reported with its own text, so a test never throws.
        return ConnectionTestResult::failed(currentExceptionText(std::current_exception()));
    }
}

QUrl TranscriptionProvider::parseServiceUrl(const QString &text)
{
    // StrictMode rejects the address instead of repairing it; the scheme is compared in lower
    // case, so "HTTPS" passes.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The address is not named in the failure: it may carry credentials.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        throw FormatException(QStringLiteral("Invalid URL: an http or https address with a host is required"));
    return url;
}

void TranscriptionProvider::checkReadable(const QString &path)
{
    // The file is opened only to check it; QFile closes it when the object goes out of scope.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemException(QStringLiteral("Cannot open file, path = '%1' (%2)").arg(path, file.errorString()));
}
