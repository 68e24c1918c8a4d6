#pragma once

#include "app/transcription/providers/provider.h"
#include "app/transcription/providers/provider_model.h"
#include "app/transcription/providers/connection_test_result.h"
#include "app/transcription/providers/transcription_provider_exception.h"
#include "app/transcription/providers/transcription_provider_result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <exception>
#include <memory>
#include <optional>

namespace platform {
class HttpClient;
struct HttpRequest;
struct HttpResponse;
}

// A user's speech-to-text service, bound for its whole life to one provider,
// one of its models and the API key. The caller keeps it alive while a call
// runs. The key never appears in a log or a failure text.
class TranscriptionProvider
{
public:
    TranscriptionProvider(Provider provider, ProviderModel model, QString apiKey);
    virtual ~TranscriptionProvider();

    // A missing, empty or "auto" language lets the service detect it. Fails
    // with TranscriptionProviderException for a refusal or a network failure;
    // other failures (unreadable file, malformed answer) pass unchanged.
    virtual QCoro::Task<TranscriptionProviderResult> transcribe(QString audioPath, std::optional<QString> language) = 0;
    // Sends the tiny test clip; never fails.
    virtual QCoro::Task<ConnectionTestResult> testConnection() = 0;

    const Provider &provider() const { return m_provider; }
    const ProviderModel &model() const { return m_model; }

    // A 44-byte PCM WAV header (16 kHz, mono, 16-bit) and one silent sample.
    static QByteArray testClip();
    // Whether the language is to be sent at all.
    static bool isExplicitLanguage(const std::optional<QString> &language);

protected:
    const QString &apiKey() const { return m_apiKey; }
    platform::HttpClient &http() { return *m_http; }
    // The name the debug log is tagged with.
    virtual QString logTag() const = 0;

    // Sends a transcription request once and answers the body of a 200
    // answer; any other status and any failure by the shared failure rules.
    QCoro::Task<QByteArray> sendTranscription(platform::HttpRequest request);

    // The failure for an answer other than 200.
    TranscriptionProviderException failureForStatus(const platform::HttpResponse &response) const;
    // Rethrows a failure of sending, as the provider's own failure where the
    // socket failed, unchanged otherwise.
    [[noreturn]] void rethrowSendFailure(std::exception_ptr failure) const;

    // The outcome of a test answered with something else than 200. A service
    // that echoes the key in its message does not get it shown.
    ConnectionTestResult testResultForRefusal(const platform::HttpResponse &response,
                                              const std::optional<QString> &message,
                                              const std::optional<QString> &errorType) const;
    static ConnectionTestResult testResultForFailure(std::exception_ptr failure);

    // Parses an http(s) address with a host; throws FormatException otherwise.
    static QUrl parseServiceUrl(const QString &text);
    // Fails with the file system's error when the file cannot be read.
    static void checkReadable(const QString &path);

private:
    Provider m_provider;
    ProviderModel m_model;
    QString m_apiKey;
    std::unique_ptr<platform::HttpClient> m_http;
};
