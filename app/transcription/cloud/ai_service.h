#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <optional>

// Sends one recording to the cloud transcription service, which recognises,
// translates and post-processes it, and answers the finished text.
class AiService
{
public:
    explicit AiService(QString baseUrl = defaultBaseUrl());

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
};
