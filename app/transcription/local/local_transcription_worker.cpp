/*
 * Runs on-device transcription through a separate worker process, letting one operation at a time
 * talk to it. Each public operation awaits acquire(), which waits for the released signal while
 * m_busy is set, and then holds a BusyLock; the lock's destructor clears the flag and emits
 * released. The *Locked variants expect the lock to be held already and must not acquire it again.
 * initializeLocked sets the model state (m_isInitialized, m_currentModel and the paths), and
 * clearWorkerState wipes it, both on disposal and when the process stops by itself. The inactivity
 * unload is a detached coroutine tied to m_timerGeneration, so bumping that counter cancels any
 * unload still waiting.
 */
#include "app/transcription/local/local_transcription_worker.h"
#include "platform/signal_awaiter.h"

#include "app/transcription/local/model_corrupted_exception.h"
#include "app/transcription/local/transcription_worker_process.h"
#include "app/startup/app_state.h"
#include "app/transcription/local/local_models.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileInfo>

LocalTranscriptionWorker::LocalTranscriptionWorker(Options options, platform::Clock &clock, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_clock(clock)
{
    if (!m_options.unloadTimeoutMinutes)
        m_options.unloadTimeoutMinutes = [] { return AppState::modelUnloadTimeoutMinutes; };
    if (m_options.workerProgram.isEmpty())
        m_options.workerProgram = defaultWorkerProgram();
}

LocalTranscriptionWorker::~LocalTranscriptionWorker()
{
    // Bumping the generation leaves any sleeping unload timer with nothing to do when it wakes.
    cancelUnloadTimer();
}

QSet<QString> &LocalTranscriptionWorker::warmedUpModels()
{
    // This static set is shared by all instances, so a model loaded by any worker is skipped by
    // warmUp in every other one.
    static QSet<QString> models;
    return models;
}

QString LocalTranscriptionWorker::getBundledVadModelPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/murmelo/vad.bin"));
}

QString LocalTranscriptionWorker::defaultWorkerProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/murmelo-engine-worker");
}

bool LocalTranscriptionWorker::isWorkerRunning() const
{
    return m_worker && m_worker->isRunning();
}

LocalTranscriptionWorker::BusyLock::~BusyLock()
{
    // owner is a QPointer: if the worker was destroyed while the operation was suspended, nothing
    // is reset or emitted.
    if (owner) {
        owner->m_busy = false;
        emit owner->released();
    }
}

QCoro::Task<> LocalTranscriptionWorker::acquire()
{
    QPointer self(this);
    // This is a loop rather than a single wait because several waiters wake on the same released
    // signal. Only the first to resume finds m_busy false; the rest wait again. The flag is set
    // with no suspension in between, so no second waiter can slip in.
    while (m_busy) {
        auto signal = platform::nextSignal(this, &LocalTranscriptionWorker::released);
        co_await signal;
        if (!self)
            throw Exception(QStringLiteral("The local transcription worker was closed"));
    }
    m_busy = true;
}

QCoro::Task<bool> LocalTranscriptionWorker::checkModelFile(QString applicationSupportFolder, QString modelKey)
{
    const std::optional<LocalModelInfo> model = findLocalModel(modelKey);
    if (!model)
        throw Exception(QStringLiteral("Unknown model: ") + modelKey);
    const QFileInfo file(modelFilePath(applicationSupportFolder, *model));
    if (!file.exists())
        co_return false;
    // A present file off by more than 5 % is reported by throwing, whereas an absent file returns
    // false.
    if (!isPlausibleModelSize(file.size(), model->sizeInBytes))
        throw ModelCorruptedException(model->localFileName());
    co_return true;
}

QCoro::Task<> LocalTranscriptionWorker::checkModelOnly(QString applicationSupportFolder, QString modelKey)
{
    QPointer self(this);
    auto check = checkModelFile(applicationSupportFolder, modelKey);
    const bool present = co_await check;
    if (!self)
        co_return;
    m_hasModelFile = present;
    if (present) {
        m_modelPath = modelFilePath(applicationSupportFolder, *findLocalModel(modelKey));
        // The voice-activity path is either the configured one or the bundled file; its existence
        // is not checked here.
        m_vadModelPath = m_options.vadModelPath.value_or(getBundledVadModelPath());
    }
}

QCoro::Task<> LocalTranscriptionWorker::initialize(QString applicationSupportFolder, QString modelKey)
{
    QPointer self(this);
    co_await acquire();
    // The lock is declared after acquire(), so m_busy is cleared when this coroutine ends, whether
    // normally or by exception.
    BusyLock lock{self};
    auto load = initializeLocked(applicationSupportFolder, modelKey);
    co_await load;
}

QCoro::Task<> LocalTranscriptionWorker::initializeLocked(QString applicationSupportFolder, QString modelKey)
{
    QPointer self(this);
    const auto throwIfClosed = [&self] {
        if (!self)
            throw Exception(QStringLiteral("The local transcription worker was closed"));
    };
    // If a different model is loaded, it is disposed first, which also ends the process; a new one
    // is spawned below. If the same model is already loaded, the call returns at once.
    if (m_isInitialized && m_currentModel != modelKey) {
        auto unload = disposeLocked();
        co_await unload;
        throwIfClosed();
    }
    if (m_isInitialized && m_currentModel == modelKey)
        co_return;

    auto check = checkModelOnly(applicationSupportFolder, modelKey);
    co_await check;
    throwIfClosed();
    if (!m_hasModelFile)
        throw Exception(QStringLiteral("Model not downloaded: ") + modelKey);

    // A process left running without a model, for example after a failed initialization, is reused
    // as it is.
    if (!isWorkerRunning()) {
        auto start = spawn();
        co_await start;
        throwIfClosed();
    }
    // The two paths were set by checkModelOnly when the file was present, and the check above
    // guarantees that, so both dereferences hold.
    auto send = sendRequest(InitializeRequest{*m_modelPath, *m_vadModelPath});
    const TranscriptionWorkerResponse reply = co_await send;
    if (!self)
        co_return;
    const auto *initialized = std::get_if<InitializedResponse>(&reply);
    // Only a successful InitializedResponse marks the model as loaded, records it as warmed up and
    // starts the inactivity timer. Any other reply throws, using the worker's error text or a
    // generic one.
    if (initialized && initialized->success) {
        m_isInitialized = true;
        m_currentModel = modelKey;
        warmedUpModels().insert(modelKey);
        resetUnloadTimer();
        co_return;
    }
    throw Exception(initialized && initialized->error ? *initialized->error : QStringLiteral("Initialization failed"));
}

QCoro::Task<> LocalTranscriptionWorker::warmUp(QString applicationSupportFolder, QString modelKey)
{
    // The call returns at once for a model loaded earlier in this process, even if that model has
    // been unloaded since.
    if (warmedUpModels().contains(modelKey))
        co_return;
    try {
        auto check = checkModelFile(applicationSupportFolder, modelKey);
        // A missing file ends silently. A damaged file or a failed load is logged at debug level
        // and swallowed.
        if (!co_await check)
            co_return;
        auto load = initialize(applicationSupportFolder, modelKey);
        co_await load;
    } catch (...) {
        platform::debugLog(QStringLiteral("Model warm-up failed: ") + currentExceptionText(std::current_exception()));
    }
}

QCoro::Task<QString> LocalTranscriptionWorker::transcribeFromFile(QString audioPath, std::optional<QString> language)
{
    QPointer self(this);
    co_await acquire();
    BusyLock lock{self};
    if (!m_isInitialized)
        throw Exception(QStringLiteral("Service not initialized"));

    // A model in use is not idle: the timer starts again when the reply is in.
    cancelUnloadTimer();
    TranscriptionWorkerResponse reply;
    try {
        auto send = sendRequest(TranscribeRequest{audioPath, language});
        reply = co_await send;
    } catch (...) {
        // After a failed send, the timer restarts only while a model is still loaded. If the
        // process stopped during the request, onWorkerStopped has already cleared m_isInitialized.
        if (self && m_isInitialized)
            resetUnloadTimer();
        throw;
    }
    if (!self)
        throw Exception(QStringLiteral("The local transcription worker was closed"));
    const auto *transcription = std::get_if<TranscriptionResponse>(&reply);
    if (!transcription) {
        resetUnloadTimer();
        throw Exception(QStringLiteral("Unexpected reply from the local transcription engine"));
    }
    if (transcription->error) {
        resetUnloadTimer();
        throw Exception(*transcription->error);
    }
    resetUnloadTimer();
    // A reply without text gives an empty string.
    co_return transcription->text.value_or(QString());
}

QCoro::Task<> LocalTranscriptionWorker::dispose()
{
    QPointer self(this);
    co_await acquire();
    BusyLock lock{self};
    auto unload = disposeLocked();
    co_await unload;
}

QCoro::Task<> LocalTranscriptionWorker::disposeLocked()
{
    QPointer self(this);
    cancelUnloadTimer();
    // The dispose request is best effort: any failure is logged, and the process is killed
    // regardless.
    if (isWorkerRunning()) {
        try {
            auto send = sendRequest(DisposeRequest{});
            co_await send;
        } catch (...) {
            platform::debugLog(QStringLiteral("Disposing the local transcription worker failed: ")
                               + currentExceptionText(std::current_exception()));
        }
    }
    if (!self)
        co_return;
    if (m_worker) {
        m_worker->kill();
        // The process object is deleted later from the event loop, not inside this coroutine.
        m_worker->deleteLater();
    }
    clearWorkerState();
}

void LocalTranscriptionWorker::clearWorkerState()
{
    // m_worker is only cleared here, not deleted; callers either delete it or keep it as
    // m_stoppedWorker.
    m_worker = nullptr;
    m_currentModel.reset();
    m_modelPath.reset();
    m_vadModelPath.reset();
    m_isInitialized = false;
}

QCoro::Task<> LocalTranscriptionWorker::spawn()
{
    QPointer self(this);
    retireStoppedWorker();
    auto *worker = new TranscriptionWorkerProcess(this);
    m_worker = worker;
    // Comparing with m_worker ignores stopped signals from a process that has already been
    // replaced or disposed.
    connect(worker, &TranscriptionWorkerProcess::stopped, this, [this, worker](const QString &reason) {
        if (m_worker == worker)
            onWorkerStopped(reason);
    });

    QStringList arguments;
    if (m_options.engineLibrary)
        arguments << QStringLiteral("--engine-library") << *m_options.engineLibrary;
    if (lcDebugLog().isDebugEnabled())
        arguments << QStringLiteral("--debug-log");
    auto start = worker->start(m_options.workerProgram, arguments);
    co_await start;
}

QCoro::Task<TranscriptionWorkerResponse> LocalTranscriptionWorker::sendRequest(TranscriptionWorkerRequest request)
{
    if (!isWorkerRunning())
        throw Exception(QStringLiteral("The local transcription worker is not started"));
    auto send = m_worker->send(request);
    TranscriptionWorkerResponse reply = co_await send;
    // An ErrorResponse from the worker is turned into an exception, so callers only ever see reply
    // types they can check for.
    if (const auto *error = std::get_if<ErrorResponse>(&reply))
        throw Exception(error->error);
    co_return reply;
}

void LocalTranscriptionWorker::onWorkerStopped(const QString &reason)
{
    platform::debugLog(QStringLiteral("Local transcription worker stopped unexpectedly: ") + reason);
    const bool hadModel = m_isInitialized;
    cancelUnloadTimer();
    // A request may still be waking up on it (signals resume waiters later):
    // it is deleted when the next worker starts or with this object.
    retireStoppedWorker();
    // The stopped process is kept here and deleted by retireStoppedWorker on the next spawn or
    // stop.
    m_stoppedWorker = m_worker;
    clearWorkerState();
    if (hadModel && m_onModelUnloaded)
        m_onModelUnloaded();
}

void LocalTranscriptionWorker::retireStoppedWorker()
{
    if (m_stoppedWorker)
        m_stoppedWorker->deleteLater();
    m_stoppedWorker = nullptr;
}

void LocalTranscriptionWorker::cancelUnloadTimer()
{
    // Cancelling only bumps the counter. A sleeping timer compares its captured generation when it
    // wakes and returns if the two differ.
    ++m_timerGeneration;
}

void LocalTranscriptionWorker::resetUnloadTimer()
{
    cancelUnloadTimer();
    // With a setting of 10, the unload fires 10 minutes after the last reset if nothing resets the
    // timer in between. A setting of 0 or less starts no timer.
    const int minutes = m_options.unloadTimeoutMinutes();
    if (minutes <= 0)
        return;
    // The timer captures the generation just bumped by cancelUnloadTimer, so any later cancel or
    // reset invalidates it.
    platform::startDetached(runUnloadTimer(m_timerGeneration, minutes), QStringLiteral("Model unload timer"));
}

QCoro::Task<> LocalTranscriptionWorker::runUnloadTimer(quint64 generation, int minutes)
{
    QPointer self(this);
    auto sleep = m_clock.sleep(std::chrono::minutes(minutes));
    co_await sleep;
    if (!self || generation != m_timerGeneration)
        co_return;
    auto unload = autoUnloadModel(generation, minutes);
    co_await unload;
}

QCoro::Task<> LocalTranscriptionWorker::autoUnloadModel(quint64 generation, int minutes)
{
    QPointer self(this);
    co_await acquire();
    BusyLock lock{self};
    // Checked again after the lock is acquired, because a transcription may have run and restarted
    // the timer while this unload was waiting.
    if (generation != m_timerGeneration || !m_isInitialized)
        co_return;
    platform::debugLog(QStringLiteral("Auto-unloading model after %1 minutes of inactivity").arg(minutes));
    auto unload = disposeLocked();
    co_await unload;
    if (self && m_onModelUnloaded)
        m_onModelUnloaded();
}
