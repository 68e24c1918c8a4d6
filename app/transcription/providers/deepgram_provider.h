#pragma once

#include "app/transcription/providers/transcription_provider.h"

#include <QJsonArray>
#include <QJsonObject>

// Deepgram: the audio is the raw request body, the options are in the query.
class DeepgramProvider final : public TranscriptionProvider
{
public:
    using TranscriptionProvider::TranscriptionProvider;

    QCoro::Task<TranscriptionProviderResult> transcribe(QString audioPath, std::optional<QString> language) override;
    QCoro::Task<ConnectionTestResult> testConnection() override;

    // "<base>/listen?model=…&punctuate=true[&language=…][&mip_opt_out=true]";
    // a query of the endpoint's own is replaced.
    QUrl listenUrl(const std::optional<QString> &language = std::nullopt) const;

    // The body of a 200 answer.
    TranscriptionProviderResult parseResponse(const QByteArray &body) const;

protected:
    QString logTag() const override { return QStringLiteral("DeepGram"); }

private:
    TranscriptionProviderException invalidResponse(const QString &missing) const;
    // The list under the key; absent, null or empty is an invalid response.
    QJsonArray nonEmptyList(const QJsonObject &object, const QString &key) const;
};
