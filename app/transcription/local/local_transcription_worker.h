#pragma once

#include "app/transcription/local/transcription_worker_messages.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class Clock;
}
class TranscriptionWorkerProcess;

// The app's side of the on-device engine: checks the model file, starts the
// worker process, sends it one request at a time, keeps track of the loaded
// model and unloads it after the configured minutes without use.
class LocalTranscriptionWorker : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // Minutes without use before the model is unloaded; 0 or less: never.
        // Read whenever the inactivity timer starts; AppState's setting when empty.
        std::function<int()> unloadTimeoutMinutes;
        // The worker program; defaultWorkerProgram() when empty.
        QString workerProgram;
        // A given engine library instead of the worker's own search.
        std::optional<QString> engineLibrary;
        // The voice-activity model; the bundled one when not given.
        std::optional<QString> vadModelPath;
    };

    explicit LocalTranscriptionWorker(Options options, platform::Clock &clock, QObject *parent = nullptr);
    ~LocalTranscriptionWorker() override;

    // Whether the model file is present (false) and intact; a file off by more
    // than 5 % fails with ModelCorruptedException, an unknown key with "Unknown model: <key>".
    QCoro::Task<bool> checkModelFile(QString applicationSupportFolder, QString modelKey);
    QCoro::Task<> checkModelOnly(QString applicationSupportFolder, QString modelKey);
    // Loads the model in the worker. Overlapping calls run one after the other.
    QCoro::Task<> initialize(QString applicationSupportFolder, QString modelKey);
    // Loads a model once per process, silently.
    QCoro::Task<> warmUp(QString applicationSupportFolder, QString modelKey);
    QCoro::Task<QString> transcribeFromFile(QString audioPath, std::optional<QString> language);
    // Unloads the model and ends the worker.
    QCoro::Task<> dispose();
    void cancelUnloadTimer();

    bool isInitialized() const { return m_isInitialized; }
    bool hasModelFile() const { return m_hasModelFile; }
    const std::optional<QString> &currentModel() const { return m_currentModel; }
    const std::optional<QString> &modelPath() const { return m_modelPath; }
    const std::optional<QString> &vadModelPath() const { return m_vadModelPath; }
    bool isWorkerRunning() const;
    // Run after an unload for inactivity, and after the worker stopped by itself with a model loaded.
    void setOnModelUnloaded(std::function<void()> callback) { m_onModelUnloaded = std::move(callback); }

    // The models loaded at least once in this process; it only grows.
    static QSet<QString> &warmedUpModels();
    // vad.bin beside the engine library: <executable folder>/../lib/murmelo/vad.bin
    static QString getBundledVadModelPath();
    // murmelo-engine-worker beside the running executable.
    static QString defaultWorkerProgram();

signals:
    void released();

private:
    // Held while one operation talks to the worker; released when it ends in any way.
    struct BusyLock
    {
        QPointer<LocalTranscriptionWorker> owner;
        ~BusyLock();
    };

    QCoro::Task<> acquire();
    QCoro::Task<> initializeLocked(QString applicationSupportFolder, QString modelKey);
    QCoro::Task<> disposeLocked();
    QCoro::Task<> spawn();
    QCoro::Task<TranscriptionWorkerResponse> sendRequest(TranscriptionWorkerRequest request);
    void resetUnloadTimer();
    QCoro::Task<> runUnloadTimer(quint64 generation, int minutes);
    QCoro::Task<> autoUnloadModel(quint64 generation, int minutes);
    void onWorkerStopped(const QString &reason);
    void clearWorkerState();
    void retireStoppedWorker();

    Options m_options;
    platform::Clock &m_clock;
    QPointer<TranscriptionWorkerProcess> m_worker;
    QPointer<TranscriptionWorkerProcess> m_stoppedWorker;
    bool m_isInitialized = false;
    bool m_hasModelFile = false;
    std::optional<QString> m_modelPath;
    std::optional<QString> m_vadModelPath;
    std::optional<QString> m_currentModel;
    std::function<void()> m_onModelUnloaded;
    quint64 m_timerGeneration = 0;
    bool m_busy = false;
};
