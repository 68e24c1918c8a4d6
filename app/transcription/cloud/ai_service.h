#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <chrono>
#include <optional>

// Sends one recording to the cloud transcription service, which recognises,
// translates and post-processes it, and answers the finished text.
class AiService
{
public:
    // The upload may take as long as it keeps moving; a service silent for
    // `idleTimeout` (the upload stalled, or no answer after it) fails it.
    static constexpr std::chrono::milliseconds defaultIdleTimeout = std::chrono::seconds(60);

    explicit AiService(QString baseUrl = defaultBaseUrl(), std::chrono::milliseconds idleTimeout = defaultIdleTimeout);

    // Fails with AccessRestrictedException, InsufficientCreditsException or
    // TranscriptionException on a refusal; network failures pass through.
    QCoro::Task<QString> transcribeAudio(QString audioPath, QString inputLanguage, QString outputLanguage,
                                         std::optional<QString> prompt);

    static QMap<QString, QString> headers();
    // The content type of an uploaded file by its extension (case kept); empty when unknown.
    static QString contentTypeForExtension(const QString &extension);

    static QString defaultBaseUrl();

private:
    QString m_baseUrl;
    std::chrono::milliseconds m_idleTimeout;
};
