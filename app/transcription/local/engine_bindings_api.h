#pragma once

#include "app/transcription/local/whisper_engine.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class EngineBindingsWire;

// The engine library's operations. All calls are synchronous; failures of the
// library are thrown as EngineException carrying its text.
class EngineBindingsApi
{
public:
    virtual ~EngineBindingsApi() = default;

    virtual WhisperEngine createWhisperEngine(const QString &modelPath, const QString &vadModelPath) = 0;
    virtual std::vector<float> convertAudioBytesToSamples(const QByteArray &wavBytes) = 0;
    virtual QString whisperEngineTranscribeAudio(const WhisperEngine &engine, const std::vector<float> &samples,
                                                 const std::optional<QString> &language) = 0;
};

// Encodes the arguments, calls the dispatcher by function id and decodes the result.
class EngineBindingsApiImpl final : public EngineBindingsApi, public std::enable_shared_from_this<EngineBindingsApiImpl>
{
public:
    explicit EngineBindingsApiImpl(std::shared_ptr<EngineBindingsWire> wire);

    WhisperEngine createWhisperEngine(const QString &modelPath, const QString &vadModelPath) override;
    std::vector<float> convertAudioBytesToSamples(const QByteArray &wavBytes) override;
    QString whisperEngineTranscribeAudio(const WhisperEngine &engine, const std::vector<float> &samples,
                                         const std::optional<QString> &language) override;

private:
    std::shared_ptr<EngineBindingsWire> m_wire;
};
