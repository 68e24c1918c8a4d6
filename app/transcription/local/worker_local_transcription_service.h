#pragma once

#include <QString>
#include <memory>
#include <optional>

class EngineBindingsApi;
class WhisperService;

// Serves the worker's requests: checks the files, loads the engine library and
// drives the engine through WhisperService.
class WorkerLocalTranscriptionService
{
public:
    // `engineLibrary`: a given library instead of the usual search.
    explicit WorkerLocalTranscriptionService(std::optional<QString> engineLibrary = std::nullopt);
    ~WorkerLocalTranscriptionService();

    void initialize(const QString &modelPath, const QString &vadModelPath);
    QString transcribe(const QString &audioPath, const std::optional<QString> &language);
    void dispose();

    // The engine bindings of this process, set up on first use: the given
    // library, else the one shipped beside the executable, else the bindings'
    // own search. Later calls reuse them, so a model can be loaded again after
    // a failed load in the same worker.
    static EngineBindingsApi &loadEngineLibrary(const std::optional<QString> &engineLibrary);
    // <executable folder>/../lib/murmelo/libmurmelo_whisper.so
    static QString bundledEngineLibraryPath();

private:
    std::optional<QString> m_engineLibrary;
    std::unique_ptr<WhisperService> m_whisperService;
};
