/*
 * Keeps the recording panel's state and drives a dictation from start to pasted text. A start,
 * which may first check accessibility permission, opens the recorder and begins a one-second tick
 * that stops the recording at the account's limit. A stop hands the file to the transcriber, and
 * the result or the failure decides what the panel shows, whether Retry is offered and which
 * temporary files are deleted. Most steps are coroutines that hold a QPointer to the panel, so
 * each step after an await checks whether the panel still exists. The flags m_starting,
 * m_stopping, m_isRecording and m_isTranscribing together keep two runs from overlapping.
 */
#include "app/dictation/recording_form_state.h"

#include "app/account/api_service.h"
#include "app/account/token_refresh_service.h"
#include "app/audio/audio_capture.h"
#include "app/audio/input_device_manager.h"
#include "app/audio/level_stream.h"
#include "app/audio/recording_service.h"
#include "app/audio/temporary_recording_dir.h"
#include "app/crash_reports/breadcrumbs.h"
#include "app/dictation/dictation_pipeline.h"
#include "app/dictation/recording_window_close_behavior.h"
#include "app/hotkey/global_hotkey_listener.h"
#include "app/host_channels/clipboard_service.h"
#include "app/host_channels/window_utils.h"
#include "app/i18n/current_translations.h"
#include "app/modes/active_mode_manager.h"
#include "app/modes/mode_storage.h"
#include "app/startup/app_state.h"
#include "app/support/preference_keys.h"
#include "app/support/service_clock.h"
#include "app/transcription/cloud/cloud_transcription_exceptions.h"
#include "app/transcription/local/model_corrupted_exception.h"
#include "app/tray/tray_menu.h"
#include "app/ui/window_config.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/http_client.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/window_control.h"

#include <QFileInfo>
#include <utility>

using platform::debugLog;
using platform::startDetached;

namespace {

// Being a QPointer, it reads null by itself once the panel is destroyed; the destructor also
// clears it when this panel is the one held.
QPointer<RecordingFormState> &livePanel()
{
    static QPointer<RecordingFormState> panel;
    return panel;
}

// A mode that is absent counts as not local.
bool isLocal(const std::optional<Mode> &mode)
{
    return mode && mode->transcriptionMode == QStringLiteral("local");
}

// Rethrows the error and catches it as T, so a class derived from T also matches.
template<typename T>
bool holds(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const T &) {
        return true;
    } catch (...) {
        return false;
    }
}

// The service took the recording and gave no answer within its time limit:
// the connection did not fail, the answer did not come.
bool isTimeLimit(std::exception_ptr error)
{
    // Only an HTTP failure of the timeout kind matches; other HTTP failures and any other error
    // give false.
    try {
        std::rethrow_exception(error);
    } catch (const platform::HttpException &failure) {
        return failure.kind() == platform::HttpException::Kind::Timeout;
    } catch (...) {
        return false;
    }
}

// A function-local static, so the override is kept across panels until it is replaced; an empty
// function means the real pipeline.
RecordingFormState::Transcriber &transcriberOverride()
{
    static RecordingFormState::Transcriber transcriber;
    return transcriber;
}

// The finished recording's path; none when the recorder failed.
QCoro::Task<std::optional<QString>> stopRecorder()
{
    // A failure to stop is logged and turned into no path, so callers see the same result as for a
    // recorder that never produced a file.
    try {
        co_return co_await RecordingService::instance().stopRecording();
    } catch (...) {
        debugLog(QStringLiteral("Error stopping recording: ") + currentExceptionText(std::current_exception()));
    }
    co_return std::nullopt;
}

// A failure as the user reads it: a back-end failure without its address.
QString shownText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiClientException &failure) {
        return failure.textWithoutAddress();
    } catch (...) {
        return currentExceptionText(error);
    }
}

// A value outside the listed cases falls through to the generic error text.
QString failureMessage(RecordingFailure failure)
{
    switch (failure) {
    case RecordingFailure::microphoneUnavailable:
        return t.recording.microphoneUnavailable();
    case RecordingFailure::fileNotWritable:
        return t.recording.recordingNotSaved();
    case RecordingFailure::microphoneLost:
        return t.recording.microphoneLost();
    case RecordingFailure::soundServerSilent:
        return t.recording.soundServerSilent();
    }
    return t.recording.errorOccurred();
}

// Where the recording's 16-bit copy lies; a failed run leaves it there without
// telling the panel.
QString pcm16CopyOf(const QString &wavPath)
{
    return transcription_service::pcm16PathFor(wavPath);
}

// A recording and its 16-bit copy; the copy is found beside the recording
// when the pipeline did not name it.
void deleteRecordingFilesOf(const std::optional<QString> &wavPath, const std::optional<QString> &pcm16Path)
{
    // The recording first, then the 16-bit copy; each deletion runs detached, so this returns
    // before any file is gone.
    QStringList paths;
    if (wavPath)
        paths.append(*wavPath);
    if (pcm16Path)
        paths.append(*pcm16Path);
    else if (wavPath && QFileInfo::exists(pcm16CopyOf(*wavPath)))
        paths.append(pcm16CopyOf(*wavPath));
    for (const QString &path : paths)
        startDetached(deleteTemporaryFile(path), QStringLiteral("Deleting a recording"));
}

// Stops the recorder and deletes what it recorded: nobody is left to transcribe it.
QCoro::Task<> discardRunningRecording()
{
    // No 16-bit copy is named, so only one found beside the recording is deleted with it.
    const std::optional<QString> path = co_await stopRecorder();
    deleteRecordingFilesOf(path, std::nullopt);
}


}

// None as the message is the credit-limit state.
struct RecordingFormState::FailureOutcome
{
    // The text shown to the user; empty selects the credit-limit state instead of an error
    // message.
    std::optional<QString> message;
    // Whether Retry may be offered, still subject to the retry count.
    bool retryable = false;
    // Whether the recording is deleted at once because sending it again cannot succeed.
    bool deletesFiles = false;
};

// The checks run in order and the first match wins. A timeout is tested before the general HTTP
// check because a timeout is itself an HTTP failure and would otherwise read as a network error.
RecordingFormState::FailureOutcome RecordingFormState::outcomeOf(std::exception_ptr error,
                                                                std::optional<RecordingFailure> interruption)
{
    const QString text = currentExceptionText(error);
    if (holds<AccessRestrictedException>(error))
        return {t.recording.accessDenied(), false, true};
    if (isTimeLimit(error))
        return {t.mode.serverNoAnswer(), true, false};
    if (holds<platform::HttpException>(error))
        return {t.recording.networkError(), true, false};
    if (TokenRefreshService::isServerFailure(error))
        return {t.recording.serviceUnavailable(), true, false};
    // The 16-bit copy found no room: the recording stays for a Retry once there is.
    if (holds<RecordingFileException>(error))
        return {failureMessage(RecordingFailure::fileNotWritable), true, false};
    // After a recording cut short, its reason says more than the silence it left.
    if (holds<NoVoiceDetectedException>(error))
        return {interruption ? failureMessage(*interruption) : t.recording.noVoiceDetected(), false, true};
    // The credit limit is recognised only from the error's text, by class name or message.
    if (text.contains(QStringLiteral("InsufficientCreditsException"))
        || text.contains(QStringLiteral("Insufficient credits")))
        return {std::nullopt, false, true};
    // A transcription failure shows the plain message; any other error gets its text appended,
    // without the back-end address.
    if (text.contains(QStringLiteral("TranscriptionException")))
        return {t.recording.transcriptionFailed(), true, false};
    return {t.recording.transcriptionFailed() + QStringLiteral(": ") + shownText(error), true, false};
}

// The transcriber is chosen once, here: a later setTranscriber call does not change a panel that
// already exists.
RecordingFormState::RecordingFormState(platform::WindowControl *window, QObject *parent)
    : QObject(parent),
      m_window(window),
      m_transcribe(transcriberOverride() ? transcriberOverride() : [](QString wavPath) {
          return transcription_service::transcribeAndPaste(std::move(wavPath));
      })
{
}

RecordingFormState::~RecordingFormState()
{
    stopTick();
    MacOSHotkeyListener::instance().stopEscListening();
    // The recorder would otherwise keep the microphone open and the input
    // volume raised after the panel is gone. A start still under way stops
    // what it opened itself when it returns.
    if (m_isRecording)
        startDetached(discardRunningRecording(), QStringLiteral("Stopping the recording of a closed panel"));
    startDetached(RecordingService::instance().dispose(), QStringLiteral("Recorder dispose"));
    // The local model is released only when the current mode is local.
    if (isLocal(m_currentMode))
        startDetached(transcription_service::disposeLocalTranscription(), QStringLiteral("Local model dispose"));
    if (livePanel() == this)
        livePanel() = nullptr;
}

RecordingFormState *RecordingFormState::instance()
{
    return livePanel();
}

void RecordingFormState::setTranscriber(Transcriber transcriber)
{
    transcriberOverride() = std::move(transcriber);
}

// Registers the panel as the live one first, so the static helpers reach it while the detached
// tasks below are still running.
void RecordingFormState::initialize()
{
    livePanel() = this;
    connect(&RecordingService::instance(), &RecordingService::recordingInterrupted, this,
            &RecordingFormState::onRecordingInterrupted);
    startDetached(loadModes(), QStringLiteral("Loading modes"));
    loadMaxDuration();
    window_utils::hideFromDock();
    startDetached(setUpWindow(), QStringLiteral("Recording window set-up"));
    startDetached(InputDeviceManager::instance().loadSelectedDevice(), QStringLiteral("Loading the input device"));
}

QCoro::Task<> RecordingFormState::setUpWindow()
{
    // The window may be destroyed while waiting until it is ready, so it is checked again after
    // the await.
    QPointer<platform::WindowControl> window = m_window;
    if (!window)
        co_return;
    platform::WindowOptions options;
    options.size = WindowConfig::getRecordingSize();
    options.titleBarStyle = platform::TitleBarStyle::Hidden;
    auto ready = window->waitUntilReadyToShow(options);
    co_await ready;
    if (!window)
        co_return;
    window->setPreventClose(true);
    window->setFixedFrame();
}

void RecordingFormState::onFirstFrame()
{
    // The Esc listener starts only for a window that is actually visible.
    if (m_window && m_window->isVisible())
        startEscListener();
}

QCoro::Task<> RecordingFormState::loadModes()
{
    // Both reads are awaited before the panel is checked, so a panel closed meanwhile drops their
    // results.
    QPointer self(this);
    const QList<Mode> modes = co_await ModeStorage::getModes();
    const std::optional<QString> activeId = co_await ActiveModeManager::getActiveModeId();
    if (!self)
        co_return;
    m_modes = modes;
    m_currentMode.reset();
    for (const Mode &mode : modes) {
        if (activeId && mode.id == *activeId) {
            m_currentMode = mode;
            break;
        }
    }
    // With no stored active mode, or one that matches no stored mode, the first mode is used; an
    // empty list leaves no current mode.
    if (!m_currentMode && !modes.isEmpty())
        m_currentMode = modes.first();
    emit changed();
}

void RecordingFormState::loadMaxDuration()
{
    // Without a limit from the account, the previous or default limit stays; 10 minutes gives 600
    // s.
    if (ApiService::maxRecordingMinutes)
        m_maxDuration = std::chrono::minutes(*ApiService::maxRecordingMinutes);
}

QCoro::Task<> RecordingFormState::startRecording()
{
    // A busy panel ignores the request, apart from taking back an Esc that came during a start.
    if (isBusy()) {
        // Asked again after Esc while the microphone still opens: that start goes on.
        if (m_starting)
            m_startCancelled = false;
        co_return;
    }
    // Counts as a start from here on, so a second press during the permission
    // check does not start another recording.
    m_starting = true;
    m_startCancelled = false;
    QPointer self(this);
    bool permitted = false;
    try {
        permitted = co_await ClipboardService::hasAccessibilityPermissions();
        if (!permitted)
            permitted = co_await ClipboardService::requestAccessibilityPermissions();
    } catch (...) {
        permitted = false;
    }
    // Without permission the start goes on only when the stored preference is true; a failed read
    // counts as false.
    if (!permitted) {
        platform::Preferences &prefs = platform::Preferences::instance();
        bool dontShow = false;
        try {
            co_await prefs.reload();
            const QString key = prefkeys::accessibilityPermissionDialogDontShow.key();
            const std::optional<bool> stored = co_await prefs.getBool(key);
            dontShow = stored.value_or(false);
        } catch (...) {
            dontShow = false;
        }
        if (!dontShow) {
            if (self)
                m_starting = false;
            co_return;
        }
    }
    // A panel closed during the checks ends here without touching its members.
    if (!self)
        co_return;
    m_starting = false;
    // Esc came while the permission was asked: the user no longer wants it.
    if (std::exchange(m_startCancelled, false))
        co_return;
    // The start applies its own busy check again, since the state may have changed during the
    // awaits.
    co_await start();
}

QCoro::Task<> RecordingFormState::start()
{
    // Same condition as isBusy, so the Start button cannot open a second recording.
    if (m_isRecording || m_isTranscribing || m_stopping || m_starting)
        co_return;
    m_starting = true;
    m_startCancelled = false;
    QPointer self(this);
    // The local model loads in the background while the microphone opens; a load already under way
    // is not started twice.
    if (isLocal(m_currentMode) && !m_isInitializingLocalModel)
        startDetached(initializeLocalTranscriptionIfNeeded(), QStringLiteral("Local model load"));
    InputDeviceManager &devices = InputDeviceManager::instance();
    // The device refresh runs detached; the selected device is read at once.
    startDetached(devices.refreshAvailableDevices(), QStringLiteral("Refreshing input devices"));
    const std::optional<AudioDevice> device = devices.getSelectedDevice();
    std::optional<QString> path;
    try {
        auto started = RecordingService::instance().startRecording(device);
        path = co_await started;
    } catch (...) {
        debugLog(QStringLiteral("Error starting recording: ") + currentExceptionText(std::current_exception()));
    }
    // The panel went away while the recorder opened: a recording that did start is stopped and
    // deleted, because no one is left to stop it.
    if (!self) {
        if (path)
            startDetached(discardRunningRecording(), QStringLiteral("Stopping the recording of a closed panel"));
        co_return;
    }
    m_starting = false;
    // Esc closed the window while the microphone opened: nothing is recorded.
    if (std::exchange(m_startCancelled, false)) {
        if (path)
            startDetached(discardRunningRecording(), QStringLiteral("Stopping a recording cancelled as it started"));
        emit changed();
        co_return;
    }
    // No path means the recorder failed; its reason, if it gave one, is shown without a Retry.
    if (!path) {
        if (const std::optional<RecordingFailure> failure = RecordingService::instance().failure())
            showRecordingFailure(*failure, false);
        emit changed();
        co_return;
    }
    // A new recording answers the offer of a leftover one: it is not offered again.
    if (m_offersLeftover)
        deleteRecordingFiles();
    // A fresh recording clears every trace of the previous run's result, error and retries.
    m_interruption.reset();
    m_isRecording = true;
    m_transcription.reset();
    m_errorMessage.reset();
    m_hasError = m_creditLimitReached = m_canRetry = false;
    m_retryCount = 0;
    emit changed();
    SentryBreadcrumbs::recordingStarted();
    startTick();
}

// Resets the counter, then makes any earlier tick loop stale before starting a new one with the
// current generation.
void RecordingFormState::startTick()
{
    m_elapsed = std::chrono::seconds(0);
    stopTick();
    m_ticking = true;
    startDetached(runTick(m_tickGeneration), QStringLiteral("Recording tick"));
}

// Raising the generation ends a sleeping tick loop when it wakes, even if a new tick has started
// since.
void RecordingFormState::stopTick()
{
    m_ticking = false;
    ++m_tickGeneration;
}

// Each loop checks after its one-second sleep that the panel exists, the tick is on and its
// generation is still current. With a 300 s limit, the 300th tick asks for a stop; later stops are
// ignored by stopAndTranscribe's guard.
QCoro::Task<> RecordingFormState::runTick(quint64 generation)
{
    QPointer self(this);
    platform::Clock &clock = serviceClock();
    while (true) {
        // A named task: GCC 12 mishandles a temporary awaited inside a loop.
        auto second = clock.sleep(std::chrono::seconds(1));
        co_await second;
        if (!self || !m_ticking || m_tickGeneration != generation)
            co_return;
        m_elapsed += std::chrono::seconds(1);
        emit changed();
        if (m_elapsed >= m_maxDuration)
            startDetached(stop(), QStringLiteral("Stop at the time limit"));
    }
}

QCoro::Task<> RecordingFormState::stop()
{
    auto stop = stopAndTranscribe();
    co_await stop;
}

QCoro::Task<std::optional<QString>> RecordingFormState::stopAndTranscribe()
{
    // Only the first stop of a recording gets past this; later ones get no text.
    if (!m_isRecording || m_stopping)
        co_return std::nullopt;
    // Set before the await so that an interruption or a cancel during the stop is ignored.
    m_stopping = true;
    QPointer self(this);
    stopTick();
    const std::optional<QString> path = co_await stopRecorder();
    if (!self)
        co_return std::nullopt;
    SentryBreadcrumbs::recordingStopped();
    m_isRecording = false;
    m_stopping = false;
    m_isTranscribing = true;
    // A new transcription starts with no error and its retry count at zero.
    m_hasError = m_creditLimitReached = m_canRetry = false;
    m_errorMessage.reset();
    emit changed();
    m_wavPath = path;
    m_retryCount = 0;
    // The task is named and awaited in a separate statement, as runTick does inside its loop.
    auto transcription = performTranscription();
    co_return co_await transcription;
}

QCoro::Task<std::optional<QString>> RecordingFormState::performTranscription()
{
    QPointer self(this);
    // The recorder produced no file: the transcribing state ends with nothing to send.
    if (!m_wavPath) {
        m_isTranscribing = false;
        emit changed();
        co_return std::nullopt;
    }
    // The run's files are deleted by its outcome whatever becomes of the panel
    // meanwhile: a recording left behind would be offered and sent again.
    const QString wavPath = *m_wavPath;
    // Snapshots taken before the await, because the panel may be gone when the transcription
    // returns.
    const int retryCount = m_retryCount;
    const std::optional<RecordingFailure> interruption = m_interruption;
    std::optional<QString> text;
    bool pasted = true;
    try {
        auto run = m_transcribe(wavPath);
        const TranscriptionResult result = co_await run;
        text = result.text;
        pasted = result.pasted;
        if (self) {
            // The path of the 16-bit copy is kept so that deleting the run's files also removes
            // it.
            m_pcm16Path = result.pcm16Path;
            clearOutcome();
            emit changed();
        }
        // Only non-empty text becomes the last transcription and triggers a tray rebuild.
        if (text && !text->isEmpty()) {
            AppState::lastTranscription = text;
            startDetached(tray_menu::initTrayManager(std::nullopt), QStringLiteral("Tray rebuild after dictation"));
        }
        if (self)
            deleteRecordingFiles();
        else
            deleteRecordingFilesOf(wavPath, result.pcm16Path);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            // Without a panel, the files are deleted only when the outcome calls for it or the
            // retries were used up; otherwise they stay on disk.
            const FailureOutcome outcome = outcomeOf(error, interruption);
            if (self)
                applyFailure(outcome);
            else if (outcome.deletesFiles || retryCount >= maxRetries)
                deleteRecordingFilesOf(wavPath, std::nullopt);
        } catch (...) {
            // A failure while classifying the error still ends the transcribing state before it
            // propagates.
            if (self)
                m_isTranscribing = false;
            throw;
        }
    }
    if (!self)
        co_return text;
    m_isTranscribing = false;
    emit changed();
    // The last allowed retry failed: the recording cannot be sent again, so it is deleted.
    if (m_hasError && m_retryCount >= maxRetries)
        deleteRecordingFiles();

    // The close behaviour is read only after the panel has already left its transcribing state.
    const RecordingWindowCloseBehavior behavior = co_await loadCloseBehavior();
    if (!self)
        co_return text;
    // The window hides only after a pasted result with no error and no interruption: always with
    // alwaysClose, or with autoDetect when an editable element has focus.
    if (!m_hasError && pasted && !m_interruption) {
        bool hide = behavior == RecordingWindowCloseBehavior::alwaysClose;
        if (behavior == RecordingWindowCloseBehavior::autoDetect) {
            hide = co_await ClipboardService::isEditableElementFocused();
            if (!self)
                co_return text;
        }
        if (hide) {
            hideWindow();
            co_return text;
        }
    }
    // A shown text replaces the previous one; after an error none is shown.
    m_transcription.reset();
    if (!m_hasError)
        m_transcription = text;
    emit changed();
    if (!m_hasError && !pasted)
        // The keys could not be posted: the text waits on the clipboard.
        emit notice(t.recording.textCopied(), noticeMs, NoticeOutcome::success);
    else if (!m_hasError && m_interruption)
        // What was recorded went through, but the recording was cut short.
        emit notice(failureMessage(*m_interruption), noticeMs, NoticeOutcome::failure);
    co_return text;
}

void RecordingFormState::onRecordingInterrupted(RecordingFailure why)
{
    // An interruption during a stop or after the recording is ignored.
    if (!m_isRecording || m_stopping)
        return;
    // Stored so that the transcription outcome and notice report why the recording ended.
    m_interruption = why;
    startDetached(stop(), QStringLiteral("Stop after the recording ended by itself"));
}

void RecordingFormState::showRecordingFailure(RecordingFailure failure, bool retryable)
{
    handleTranscriptionError(failureMessage(failure), retryable);
}

void RecordingFormState::clearOutcome()
{
    // Clears the error state and the retry count.
    m_hasError = m_creditLimitReached = m_canRetry = false;
    m_errorMessage.reset();
    m_retryCount = 0;
}

// Without a message the outcome is the credit-limit state, which never offers Retry.
void RecordingFormState::applyFailure(const FailureOutcome &outcome)
{
    if (outcome.message)
        handleTranscriptionError(*outcome.message, outcome.retryable);
    else
        showCreditLimit();
    if (outcome.deletesFiles)
        deleteRecordingFiles();
}

void RecordingFormState::handleTranscriptionError(const QString &message, bool retryable)
{
    m_hasError = true;
    m_errorMessage = message;
    m_creditLimitReached = false;
    // Retry is offered only for a retryable failure while retries remain.
    m_canRetry = retryable && m_retryCount < maxRetries;
    emit changed();
    // With the retries used up (count 3 of 3), the message becomes the service-unavailable text
    // and Retry is withdrawn; the second changed signal redraws that replacement.
    if (m_retryCount >= maxRetries) {
        m_errorMessage = t.recording.serviceUnavailable();
        m_canRetry = false;
        emit changed();
    }
}

void RecordingFormState::showCreditLimit()
{
    m_hasError = true;
    m_creditLimitReached = true;
    m_canRetry = false;
    m_errorMessage.reset();
    emit changed();
}

// Only a run that offers Retry, still has its recording and is not transcribing can be retried.
QCoro::Task<> RecordingFormState::retryTranscription()
{
    if (!m_canRetry || !m_wavPath || m_isTranscribing)
        co_return;
    // Counted before the run, so the third retry reaches maxRetries, and a failure of it ends
    // retrying.
    ++m_retryCount;
    m_isTranscribing = true;
    m_hasError = m_creditLimitReached = m_canRetry = false;
    m_errorMessage.reset();
    emit changed();
    co_await performTranscription();
}

// Deletes the run's files and forgets their paths; this also ends the offer of a leftover
// recording.
void RecordingFormState::deleteRecordingFiles()
{
    deleteRecordingFilesOf(m_wavPath, m_pcm16Path);
    m_wavPath.reset();
    m_pcm16Path.reset();
    m_offersLeftover = false;
}

void RecordingFormState::offerLeftoverRecording(const QString &wavPath)
{
    // A leftover is not offered over a recording or transcription in progress.
    if (isBusy())
        return;
    m_wavPath = wavPath;
    m_pcm16Path.reset();
    m_transcription.reset();
    m_retryCount = 0;
    m_interruption.reset();
    m_offersLeftover = true;
    // Shown as a retryable error with the count at zero, so Retry is available and sends the
    // leftover.
    handleTranscriptionError(t.recording.leftoverRecording(), true);
}

QCoro::Task<> RecordingFormState::cancelRecording()
{
    // Only a running recording that is not already stopping can be cancelled.
    if (!m_isRecording || m_stopping)
        co_return;
    m_stopping = true;
    QPointer self(this);
    // Cleared before the await so that the panel shows it as stopped at once.
    m_isRecording = false;
    emit changed();
    stopTick();
    // The recording is stopped and deleted without being transcribed, whether or not the panel
    // survives the stop.
    const std::optional<QString> path = co_await stopRecorder();
    if (!self) {
        deleteRecordingFilesOf(path, std::nullopt);
        co_return;
    }
    m_stopping = false;
    m_wavPath = path;
    deleteRecordingFiles();
}

void RecordingFormState::startEscListener()
{
    // A listener that is active or still starting is not started twice.
    if (m_isEscListenerActive || m_isEscListenerStarting) {
        debugLog(QStringLiteral("ESC listener already active, skipping"));
        return;
    }
    debugLog(QStringLiteral("Starting ESC listener"));
    m_isEscListenerStarting = true;
    // Each start gets a new request number; an answer carrying an older number is ignored.
    startDetached(listenForEsc(++m_escRequest), QStringLiteral("Esc listener start"));
}

QCoro::Task<> RecordingFormState::listenForEsc(quint64 request)
{
    QPointer self(this);
    // The callback holds only a QPointer, so an Esc after the panel is gone does nothing.
    const MacOSHotkeyListener::Callback onEsc = [self] {
        if (self)
            self->escAction();
    };
    auto started = MacOSHotkeyListener::instance().startEscListening(onEsc);
    const bool listening = co_await started;
    // Active only as the host answered: Escape held by another program is
    // asked for again at the next show.
    if (!self || request != m_escRequest)
        co_return;
    m_isEscListenerStarting = false;
    // A refused start leaves the listener inactive, so the next show or focus asks again.
    m_isEscListenerActive = listening;
}

void RecordingFormState::stopEscListener()
{
    if (!m_isEscListenerActive && !m_isEscListenerStarting) {
        debugLog(QStringLiteral("ESC listener already inactive, skipping"));
        return;
    }
    debugLog(QStringLiteral("Stopping ESC listener"));
    // The host is asked to stop even when only a start was pending; raising the request number
    // discards that start's answer.
    MacOSHotkeyListener::instance().stopEscListening();
    ++m_escRequest;
    m_isEscListenerStarting = false;
    m_isEscListenerActive = false;
}

void RecordingFormState::escAction()
{
    // Esc during a recording cancels it and leaves the window open.
    if (m_isRecording) {
        startDetached(cancelRecording(), QStringLiteral("Cancelling the recording"));
        return;
    }
    // A start still waits for the microphone (a sound server can take seconds):
    // it ends with nothing recorded, and the window closes now.
    if (m_starting)
        m_startCancelled = true;
    // Closing the offer of a leftover recording declines it.
    if (m_offersLeftover && !m_isTranscribing) {
        deleteRecordingFiles();
        clearOutcome();
        emit changed();
    }
    // Every other case ends with the window hidden, a pending transcription included.
    hideWindow();
}

void RecordingFormState::onWindowEvent(const QString &name)
{
    // Only these three event names are acted on; any other is ignored.
    if (name == QStringLiteral("hide"))
        stopEscListener();
    else if (name == QStringLiteral("show") || name == QStringLiteral("focus"))
        startEscListener();
}

void RecordingFormState::copyTranscription()
{
    // Nothing happens when no text is shown.
    if (!m_transcription)
        return;
    startDetached(ClipboardService::copyText(*m_transcription), QStringLiteral("Copying the text"));
    emit notice(t.recording.textCopied(), copiedNoticeMs, NoticeOutcome::success);
}

void RecordingFormState::hideWindow()
{
    // A destroyed window is skipped.
    if (m_window)
        m_window->hide();
}

QCoro::Task<> RecordingFormState::initializeLocalTranscriptionIfNeeded()
{
    QPointer self(this);
    // A mode without a local model, or no mode, is only logged.
    const std::optional<QString> key = m_currentMode ? m_currentMode->localModel : std::nullopt;
    if (!key) {
        debugLog(QStringLiteral("[LocalModel] No local model configured for local mode"));
        co_return;
    }
    // The error is kept and handled after the try block because a coroutine may not await inside a
    // catch handler, and the fallback below awaits.
    std::exception_ptr failure;
    try {
        auto readiness = transcription_service::isLocalTranscriptionReady(*key);
        const bool ready = co_await readiness;
        if (ready)
            co_return;
        if (!self)
            co_return;
        // The loading flag is set only when a load is actually needed.
        m_isInitializingLocalModel = true;
        emit changed();
        auto load = transcription_service::initializeLocalTranscription(*key);
        co_await load;
        if (!self)
            co_return;
        m_isInitializingLocalModel = false;
        emit changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Any failure clears the loading flag, reports the error and switches away from the local
    // mode.
    m_isInitializingLocalModel = false;
    emit changed();
    try {
        std::rethrow_exception(failure);
    } catch (const ModelCorruptedException &corrupted) {
        // A corrupted model is reported with the model file's name.
        emit notice(t.mode.modelCorrupted(corrupted.modelFileName()), noticeMs, NoticeOutcome::failure);
    } catch (...) {
        // Any other error is both copied to the clipboard and shown in the notice.
        const QString error = currentExceptionText(failure);
        // A C++ failure carries no stack trace: the report is the error alone,
        // without an empty trace section.
        startDetached(ClipboardService::copyText(QStringLiteral("Error: ") + error),
                      QStringLiteral("Copying the local model error"));
        emit notice(t.recording.localModelError(error), noticeMs, NoticeOutcome::failure);
    }
    co_await fallBackFromLocalMode();
}

QCoro::Task<> RecordingFormState::fallBackFromLocalMode()
{
    if (m_modes.isEmpty())
        co_return;
    // The first cloud mode is chosen; without one, the first mode in the list.
    Mode target = m_modes.first();
    for (const Mode &mode : m_modes) {
        if (mode.transcriptionMode == QStringLiteral("cloud")) {
            target = mode;
            break;
        }
    }
    auto switching = switchMode(target);
    co_await switching;
}

QCoro::Task<> RecordingFormState::switchMode(Mode mode)
{
    QPointer self(this);
    // Taken before the await, to compare the old mode with the new one afterwards.
    const std::optional<Mode> previous = m_currentMode;
    auto activation = ActiveModeManager::setActiveMode(mode);
    co_await activation;
    if (!self)
        co_return;
    // The stored entry with the same id replaces the passed mode when one exists, so the panel
    // keeps the stored copy.
    m_currentMode = mode;
    for (const Mode &entry : m_modes) {
        if (entry.id == mode.id) {
            m_currentMode = entry;
            break;
        }
    }
    emit changed();
    const bool wasLocal = isLocal(previous);
    const bool nowLocal = isLocal(mode);
    const bool modelChanged = (previous ? previous->localModel : std::nullopt) != mode.localModel;
    // Leaving a local mode releases its model; entering one, or changing its model, loads it now
    // only during a recording, since start loads it otherwise.
    if (wasLocal && !nowLocal) {
        co_await transcription_service::disposeLocalTranscription();
    } else if (nowLocal && m_isRecording && (!wasLocal || modelChanged)) {
        co_await initializeLocalTranscriptionIfNeeded();
    }
    // The tray is rebuilt after every switch.
    co_await tray_menu::initTrayManager(std::nullopt);
}

QCoro::Task<> RecordingFormState::refreshModes()
{
    // Reloads the modes of the live panel, if there is one.
    if (RecordingFormState *panel = instance())
        co_await panel->loadModes();
}

// Switches the live panel's mode and waits for the switch; without a panel nothing happens.
QCoro::Task<> RecordingFormState::switchModeOfLivePanel(Mode mode)
{
    if (RecordingFormState *panel = instance()) {
        auto switching = panel->switchMode(std::move(mode));
        co_await switching;
    }
}

void RecordingFormState::preloadLocalModel()
{
    // The load runs detached and is skipped when the model is already ready.
    if (RecordingFormState *panel = instance())
        startDetached(panel->initializeLocalTranscriptionIfNeeded(), QStringLiteral("Local model preload"));
}

void RecordingFormState::refreshMaxRecordingDuration()
{
    // Applies the account's current limit to the live panel.
    if (RecordingFormState *panel = instance())
        panel->loadMaxDuration();
}
