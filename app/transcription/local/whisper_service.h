#pragma once

#include "app/transcription/local/whisper_engine.h"

#include <QByteArray>
#include <QString>
#include <optional>

class EngineBindingsApi;

// The small wrapper the worker drives the engine through: one engine, made by
// initialize and dropped by dispose.
class WhisperService
{
public:
    explicit WhisperService(EngineBindingsApi &api);

    void initialize(const QString &modelPath, const QString &vadModelPath);
    // The text of a WAV file's bytes; the language is passed on unchanged (none: detect).
    QString transcribeAudio(const QByteArray &wavBytes, const std::optional<QString> &language);
    void dispose();
    bool isInitialized() const { return m_initialized; }

private:
    EngineBindingsApi &m_api;
    std::optional<WhisperEngine> m_engine;
    bool m_initialized = false;
};
