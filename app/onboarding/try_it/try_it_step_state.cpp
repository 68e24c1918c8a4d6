/*
 * Holds the test-dictation state and drives the recorder, hotkey listener and transcriber behind
 * it. Actions change flags and emit changed, and status(), mainButtonLabel() and the button
 * predicates derive what the view shows from those flags. A hotkey press runs toggleRecording,
 * which detaches startRecording or stopAndTranscribe; stopping leads into transcribe, which
 * records the outcome and deletes the test's files. Each coroutine guards itself with a QPointer
 * because the object can be destroyed while it waits, and m_recorderBusy keeps a start and a stop
 * from overlapping.
 */
#include "app/onboarding/try_it/try_it_step_state.h"

#include "app/audio/input_device_manager.h"
#include "app/audio/level_stream.h"
#include "app/audio/recording_service.h"
#include "app/audio/temporary_recording_dir.h"
#include "app/dictation/dictation_pipeline.h"
#include "app/hotkey/global_hotkey_listener.h"
#include "app/hotkey/hotkey_storage.h"
#include "app/i18n/current_translations.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/log.h"

#include <QPointer>

using platform::debugLog;
using platform::startDetached;

namespace {

// Falls back to the default preset's keys when the given preset has no config.
QString keysOf(HotkeyPreset preset)
{
    const std::optional<HotkeyConfig> config = constants::getHotkeyConfig(preset);
    return constants::hotkeyKeysLabel(config ? *config : *constants::getHotkeyConfig(constants::defaultHotkeyPreset));
}

void deleteTestFiles(const QStringList &paths)
{
    // Each deletion runs detached and is not awaited.
    for (const QString &path : paths)
        startDetached(deleteTemporaryFile(path), QStringLiteral("Deleting a test recording"));
}

// A test recording that nobody will stop any more: stopping puts the input
// volume back, and the file goes.
QCoro::Task<> abandonRecording()
{
    auto stop = RecordingService::instance().stopRecording();
    const std::optional<QString> path = co_await stop;
    if (path)
        deleteTestFiles({*path});
}

// Awaits the listener's start and drops its bool, leaving a plain task to detach.
QCoro::Task<> ignoreAnswer(QCoro::Task<bool> task)
{
    co_await task;
}

}

TryItStepState::TryItStepState(Transcriber transcribe, QObject *parent)
    : QObject(parent),
      m_transcribe(transcribe ? std::move(transcribe) : Transcriber(transcription_service::transcribeAndPaste)),
      m_hotkeyDisplayName(keysOf(m_preset))
{
}

TryItStepState::~TryItStepState()
{
    // A start or stop under way ends the recording itself when it finds the step gone.
    if (m_isRecording && !m_recorderBusy)
        startDetached(abandonRecording(), QStringLiteral("Ending the test recording"));
    // The level stream is released whether or not anything recorded.
    startDetached(RecordingService::instance().dispose(), QStringLiteral("Ending the level stream"));
    if (m_isHotkeyListening)
        MacOSHotkeyListener::instance().stopListening();
}

void TryItStepState::initState()
{
    startDetached(InputDeviceManager::instance().loadSelectedDevice(), QStringLiteral("Loading the input device"));
    startDetached(loadSavedHotkeyPreset(), QStringLiteral("Loading the hotkey"));
}

QCoro::Task<> TryItStepState::loadSavedHotkeyPreset()
{
    // The object may be gone when the load finishes; then nothing is written.
    QPointer self(this);
    auto load = HotkeyStorage::loadHotkeyPreset();
    const HotkeyPreset preset = co_await load;
    if (!self)
        co_return;
    m_preset = preset;
    m_hotkeyDisplayName = keysOf(preset);
    emit changed();
}

void TryItStepState::startHotkeyListening()
{
    if (m_isHotkeyListening)
        return;
    QPointer self(this);
    startDetached(ignoreAnswer(MacOSHotkeyListener::instance().startListening(
                      [self] {
                          if (self)
                              self->toggleRecording();
                      },
                      [] {})),
                  QStringLiteral("Starting the hotkey"));
    m_isHotkeyListening = true;
    emit changed();
}

void TryItStepState::stopHotkeyListening()
{
    if (!m_isHotkeyListening)
        return;
    MacOSHotkeyListener::instance().stopListening();
    m_isHotkeyListening = false;
    emit changed();
}

void TryItStepState::toggleRecording()
{
    // The first press starts a recording and the next one stops and transcribes it.
    if (m_isRecording)
        startDetached(stopAndTranscribe(), QStringLiteral("Stopping the test recording"));
    else
        startDetached(startRecording(), QStringLiteral("Starting the test recording"));
}

QCoro::Task<> TryItStepState::startRecording()
{
    // A second press while the recorder starts would start it twice.
    if (m_recorderBusy)
        co_return;
    m_recorderBusy = true;
    QPointer self(this);
    auto start = RecordingService::instance().startRecording(InputDeviceManager::instance().getSelectedDevice());
    const std::optional<QString> path = co_await start;
    // Destroyed during the start: a recording that did begin is stopped and its file deleted;
    // m_recorderBusy is left alone because the object no longer exists.
    if (!self) {
        if (path)
            co_await abandonRecording();
        co_return;
    }
    m_recorderBusy = false;
    // A failed start changes nothing and emits nothing, so the next press tries again.
    if (!path)
        co_return;
    m_isRecording = true;
    m_isTranscribing = false;
    // A new recording hides the previous outcome.
    clearOutcome();
    emit changed();
}

QCoro::Task<> TryItStepState::stopAndTranscribe()
{
    if (m_recorderBusy)
        co_return;
    m_recorderBusy = true;
    QPointer self(this);
    auto stop = RecordingService::instance().stopRecording();
    const std::optional<QString> path = co_await stop;
    if (!self) {
        if (path)
            deleteTestFiles({*path});
        co_return;
    }
    m_recorderBusy = false;
    m_isRecording = false;
    m_isTranscribing = true;
    // Emitted before awaiting so the card shows transcribing at once.
    emit changed();
    // No file: the outcome is the recording-failed text with hasError, shown as failure with
    // Retry.
    if (!path) {
        m_resultText = t.onboarding.recordingFailed();
        m_hasError = true;
        m_isTranscribing = false;
        m_noVoiceDetected = false;
        emit changed();
        co_return;
    }
    co_await transcribe(*path);
}

QCoro::Task<> TryItStepState::transcribe(QString wavPath)
{
    QPointer self(this);
    // This test's files, deleted once it has ended whatever the outcome; the
    // 16-bit copy too, which the pipeline names only with a result.
    QStringList files{wavPath, transcription_service::pcm16PathFor(wavPath)};
    try {
        auto run = m_transcribe(wavPath);
        const TranscriptionResult result = co_await run;
        // Adds a 16-bit path the pipeline returns under another name, never twice.
        if (!result.pcm16Path.isEmpty() && !files.contains(result.pcm16Path))
            files.append(result.pcm16Path);
        if (self) {
            m_resultText = result.text ? *result.text : t.onboarding.transcriptionFailed();
            // An empty transcript sets hasError but leaves m_resultText empty, so status() skips
            // the outcome and shows hotkeyActive or ready again.
            m_hasError = !result.text || result.text->isEmpty();
            m_isTranscribing = false;
            m_noVoiceDetected = false;
            emit changed();
        }
    } catch (const NoVoiceDetectedException &) {
        if (self) {
            m_resultText = t.onboarding.noVoiceDetected();
            m_noVoiceDetected = true;
            m_hasError = false;
            m_isTranscribing = false;
            emit changed();
        }
    } catch (...) {
        debugLog(QStringLiteral("Transcription error: ") + currentExceptionText(std::current_exception()));
        if (self) {
            m_resultText = t.onboarding.transcriptionFailed();
            m_hasError = true;
            m_isTranscribing = false;
            m_noVoiceDetected = false;
            emit changed();
        }
    }
    // Runs after every branch, also when the object is gone.
    deleteTestFiles(files);
}

void TryItStepState::proceedToInstructions()
{
    // Stopped first, so presses no longer toggle recording during the guide.
    stopHotkeyListening();
    // A newer test may still record while an older one showed its outcome.
    if (m_isRecording) {
        m_isRecording = false;
        startDetached(abandonRecording(), QStringLiteral("Ending the test recording"));
    }
    m_stage = TryItStage::instructions;
    emit changed();
}

void TryItStepState::retryTranscription()
{
    // The listener is not stopped after a test, so startHotkeyListening usually returns at once
    // and only the cleared outcome changes; after a failure, for example, status goes back to
    // hotkeyActive.
    clearOutcome();
    emit changed();
    startHotkeyListening();
}

void TryItStepState::goBackToTesting()
{
    m_stage = TryItStage::testing;
    clearOutcome();
    // Only the flag is reset because proceedToInstructions already stopped the listener; the main
    // button is enabled again.
    m_isHotkeyListening = false;
    emit changed();
}

void TryItStepState::clearOutcome()
{
    m_resultText.clear();
    m_hasError = false;
    m_noVoiceDetected = false;
}

TryItStepState::Status TryItStepState::status() const
{
    // Priority order: a recording hides an older outcome, and an outcome hides the listening
    // state.
    if (m_isRecording)
        return Status::recording;
    if (m_isTranscribing)
        return Status::transcribing;
    if (!m_resultText.isEmpty()) {
        if (m_noVoiceDetected)
            return Status::noVoice;
        return m_hasError ? Status::failure : Status::text;
    }
    return m_isHotkeyListening ? Status::hotkeyActive : Status::ready;
}

QString TryItStepState::mainButtonLabel() const
{
    if (m_isTranscribing)
        return t.recording.transcribing();
    if (m_isRecording || m_isHotkeyListening)
        return t.onboarding.pressHotkey(m_hotkeyDisplayName);
    return t.onboarding.startTestingHotkey();
}

bool TryItStepState::mainButtonEnabled() const
{
    return !m_isTranscribing && !m_isHotkeyListening;
}
