#pragma once

#include "app/transcription/providers/transcription_provider.h"

#include <QList>
#include <QString>

namespace platform {
struct HttpHeader;
}

// The services that take one multipart upload at "<base>/audio/transcriptions"
// and answer a JSON object with the text. Subclasses say where and how to
// authenticate.
class BaseHttpTranscriptionProvider : public TranscriptionProvider
{
public:
    using TranscriptionProvider::TranscriptionProvider;

    QCoro::Task<TranscriptionProviderResult> transcribe(QString audioPath, std::optional<QString> language) override;
    QCoro::Task<ConnectionTestResult> testConnection() override;

    virtual QString baseUrl() const = 0;
    virtual QList<platform::HttpHeader> authHeaders() const = 0;
    QString transcriptionUrl() const { return baseUrl() + QStringLiteral("/audio/transcriptions"); }

    // The body of a 200 answer: "text" is required, "language" optional.
    static TranscriptionProviderResult parseTranscriptionResponse(const QByteArray &body);
};
