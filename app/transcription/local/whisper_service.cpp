/*
 * Wraps one engine made through EngineBindingsApi and prefixes every engine failure with the step
 * that failed.
 */
#include "app/transcription/local/whisper_service.h"

#include "app/transcription/local/engine_bindings_api.h"
#include "platform/exception.h"
#include "platform/log.h"

WhisperService::WhisperService(EngineBindingsApi &api) : m_api(api) {}

void WhisperService::initialize(const QString &modelPath, const QString &vadModelPath)
{
    try {
        // If creation throws, both m_engine and m_initialized keep their previous values.
        m_engine = m_api.createWhisperEngine(modelPath, vadModelPath);
        m_initialized = true;
    } catch (...) {
        throw Exception(QStringLiteral("Failed to initialize Whisper: ") + currentExceptionText(std::current_exception()));
    }
}

QString WhisperService::transcribeAudio(const QByteArray &wavBytes, const std::optional<QString> &language)
{
    // Thrown before the try, so this message gets no "Failed to transcribe audio" prefix.
    if (!m_initialized || !m_engine)
        throw Exception(QStringLiteral("WhisperService not initialized"));
    if (language)
        platform::consoleLog(QStringLiteral("Whisper transcription requested in language: ") + *language);
    try {
        // The WAV bytes are decoded to samples here. A failure in decoding or in transcribing
        // comes out as "Failed to transcribe audio: " followed by the cause.
        const std::vector<float> samples = m_api.convertAudioBytesToSamples(wavBytes);
        return m_engine->transcribeAudio(samples, language);
    } catch (...) {
        throw Exception(QStringLiteral("Failed to transcribe audio: ") + currentExceptionText(std::current_exception()));
    }
}

void WhisperService::dispose()
{
    m_engine.reset();
    m_initialized = false;
}
