/*
 * Carries out the worker's initialize, transcribe and dispose requests. initialize checks that
 * both model files exist, sets up the process-wide EngineBindings once, and only then replaces the
 * WhisperService. transcribe reads the whole audio file and hands its bytes on. Failures are
 * rethrown with a prefix that names the step.
 */
#include "app/transcription/local/worker_local_transcription_service.h"

#include "app/transcription/local/engine_bindings.h"
#include "app/transcription/local/whisper_service.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

WorkerLocalTranscriptionService::WorkerLocalTranscriptionService(std::optional<QString> engineLibrary)
    : m_engineLibrary(std::move(engineLibrary))
{
}

WorkerLocalTranscriptionService::~WorkerLocalTranscriptionService() = default;

QString WorkerLocalTranscriptionService::bundledEngineLibraryPath()
{
    // cleanPath folds the "..": for an executable in /opt/app/bin, the result lies under
    // /opt/app/lib.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/murmelo/")
                           + QString::fromLatin1(EngineBindings::libraryFileName));
}

EngineBindingsApi &WorkerLocalTranscriptionService::loadEngineLibrary(const std::optional<QString> &engineLibrary)
{
    EngineBindings &bindings = EngineBindings::instance();
    // EngineBindings has one instance per process; once it is set up, later calls ignore their
    // argument.
    if (!bindings.isInitialized()) {
        if (engineLibrary) {
            bindings.init(engineLibrary);
        } else if (const QString bundled = bundledEngineLibraryPath(); QFileInfo(bundled).isFile()) {
            bindings.init(bundled);
        } else {
            bindings.init();
        }
    }
    return bindings.api();
}

void WorkerLocalTranscriptionService::initialize(const QString &modelPath, const QString &vadModelPath)
{
    if (!QFileInfo::exists(modelPath))
        throw Exception(QStringLiteral("Model file not found at: ") + modelPath);
    if (!QFileInfo::exists(vadModelPath))
        throw Exception(QStringLiteral("VAD model file not found at: ") + vadModelPath);
    try {
        auto service = std::make_unique<WhisperService>(loadEngineLibrary(m_engineLibrary));
        service->initialize(modelPath, vadModelPath);
        // Assigned only after initialize succeeded, so a failed attempt leaves the previous
        // service in place.
        m_whisperService = std::move(service);
    } catch (...) {
        throw Exception(QStringLiteral("Failed to initialize Whisper service: ")
                        + currentExceptionText(std::current_exception()));
    }
}

QString WorkerLocalTranscriptionService::transcribe(const QString &audioPath, const std::optional<QString> &language)
{
    if (!m_whisperService)
        throw Exception(QStringLiteral("Whisper service not initialized"));
    try {
        QFile audio(audioPath);
        if (!audio.exists())
            throw Exception(QStringLiteral("Audio file not found: ") + audioPath);
        if (!audio.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Cannot read audio file: ") + audioPath);
        // Error prefixes nest: a missing file reads "Local transcription from file failed: Audio
        // file not found: <path>".
        return m_whisperService->transcribeAudio(audio.readAll(), language);
    } catch (...) {
        throw Exception(QStringLiteral("Local transcription from file failed: ")
                        + currentExceptionText(std::current_exception()));
    }
}

void WorkerLocalTranscriptionService::dispose()
{
    if (m_whisperService)
        m_whisperService->dispose();
    m_whisperService.reset();
}
