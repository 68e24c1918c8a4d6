#pragma once

#include "app/audio/recording_failure.h"
#include "app/modes/mode.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

struct TranscriptionResult;
namespace platform {
class WindowControl;
}

// The recording panel's state and rules: start, stop, cancel, the 1 s tick
// against the account's limit, the dictation pipeline with its failures and
// retries, the temporary files, the close behaviour, Esc and the mode menu.
// The panel widget draws it and forwards clicks; `changed` asks for a redraw.
class RecordingFormState : public QObject
{
    Q_OBJECT

public:
    using Transcriber = std::function<QCoro::Task<TranscriptionResult>(QString wavPath)>;

    static constexpr std::chrono::seconds defaultMaxDuration{300};
    static constexpr int maxRetries = 3;
    static constexpr int noticeMs = 5000;
    static constexpr int copiedNoticeMs = 2000;

    // What a notice reports, which its colour tells: green, orange or red.
    enum class NoticeOutcome { success, refusal, failure };
    Q_ENUM(NoticeOutcome)

    // `window` is the main window the panel lives in.
    explicit RecordingFormState(platform::WindowControl *window, QObject *parent = nullptr);
    // Going away: the tick stops, a running recording is stopped and deleted,
    // the volume put back and the Esc listener released.
    ~RecordingFormState() override;

    // The live panel, or null.
    static RecordingFormState *instance();

    // Tests replace the pipeline for every panel made after the call; none
    // puts the real one back.
    static void setTranscriber(Transcriber transcriber);

    // Creation, when the panel is first shown, and its first frame.
    void initialize();
    void onFirstFrame();

    bool isRecording() const { return m_isRecording; }
    bool isTranscribing() const { return m_isTranscribing; }
    // A start or a stop is under way: a second toggle must not start another.
    bool isBusy() const { return m_starting || m_stopping || m_isRecording || m_isTranscribing; }
    bool isEscListenerActive() const { return m_isEscListenerActive; }
    const std::optional<QString> &transcription() const { return m_transcription; }
    std::chrono::seconds elapsed() const { return m_elapsed; }
    std::chrono::seconds maxDuration() const { return m_maxDuration; }
    const QList<Mode> &modes() const { return m_modes; }
    const std::optional<Mode> &currentMode() const { return m_currentMode; }
    const std::optional<QString> &wavPath() const { return m_wavPath; }
    const std::optional<QString> &pcm16Path() const { return m_pcm16Path; }
    int retryCount() const { return m_retryCount; }
    bool hasError() const { return m_hasError; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool creditLimitReached() const { return m_creditLimitReached; }
    bool isInitializingLocalModel() const { return m_isInitializingLocalModel; }
    bool canRetry() const { return m_canRetry; }

    // Hotkey and tray path: the accessibility check, then the start.
    QCoro::Task<> startRecording();
    // The Start button: the start without the accessibility check.
    QCoro::Task<> start();
    // Stop button, second press and time limit; only the first of several
    // stops of one recording transcribes and pastes.
    QCoro::Task<std::optional<QString>> stopAndTranscribe();
    // The same, for callers that do not look at the text (Stop button, time limit).
    QCoro::Task<> stop();
    QCoro::Task<> cancelRecording();
    QCoro::Task<> retryTranscription();
    // A recording that an earlier run left untranscribed, offered as after a
    // failed transcription: Retry sends it, Close deletes it.
    void offerLeftoverRecording(const QString &wavPath);
    bool offersLeftoverRecording() const { return m_offersLeftover; }
    // The mode menu's choice (not waited for by the menu).
    QCoro::Task<> switchMode(Mode mode);

    void startEscListener();
    void stopEscListener();
    // Esc and the Cancel / Close button: cancel a recording, else hide.
    void escAction();
    void onWindowEvent(const QString &name);
    // The copy button of the text box.
    void copyTranscription();

    QCoro::Task<> loadModes();
    void loadMaxDuration();

    // Act on the live panel only; nothing without one.
    static QCoro::Task<> refreshModes();
    static QCoro::Task<> switchModeOfLivePanel(Mode mode);
    static void preloadLocalModel();
    static void refreshMaxRecordingDuration();

signals:
    void changed();
    // A short notice at the bottom of the window.
    void notice(const QString &text, int durationMs, RecordingFormState::NoticeOutcome outcome);

private:
    void onRecordingInterrupted(RecordingFailure why);
    void showRecordingFailure(RecordingFailure failure, bool retryable);
    QCoro::Task<> setUpWindow();
    QCoro::Task<> listenForEsc(quint64 request);
    QCoro::Task<std::optional<QString>> performTranscription();
    QCoro::Task<> initializeLocalTranscriptionIfNeeded();
    QCoro::Task<> fallBackFromLocalMode();
    void handleTranscriptionError(const QString &message, bool retryable);
    void showCreditLimit();
    // What a failed transcription shows and does with its files.
    struct FailureOutcome;
    static FailureOutcome outcomeOf(std::exception_ptr error, std::optional<RecordingFailure> interruption);
    void applyFailure(const FailureOutcome &outcome);
    void clearOutcome();
    void deleteRecordingFiles();
    void startTick();
    void stopTick();
    QCoro::Task<> runTick(quint64 generation);
    void hideWindow();

    QPointer<platform::WindowControl> m_window;
    Transcriber m_transcribe;

    bool m_isRecording = false;
    bool m_isTranscribing = false;
    bool m_isEscListenerActive = false;
    // A start of the Esc listener the host has not answered yet; counted so a
    // stop makes its late answer stale.
    bool m_isEscListenerStarting = false;
    quint64 m_escRequest = 0;
    std::optional<QString> m_transcription;
    bool m_ticking = false;
    quint64 m_tickGeneration = 0;
    std::chrono::seconds m_elapsed{0};
    std::chrono::seconds m_maxDuration = defaultMaxDuration;
    QList<Mode> m_modes;
    std::optional<Mode> m_currentMode;
    std::optional<QString> m_wavPath;
    std::optional<QString> m_pcm16Path;
    int m_retryCount = 0;
    bool m_hasError = false;
    std::optional<QString> m_errorMessage;
    bool m_creditLimitReached = false;
    bool m_isInitializingLocalModel = false;
    bool m_canRetry = false;
    // Why the recording being transcribed ended by itself.
    std::optional<RecordingFailure> m_interruption;
    bool m_offersLeftover = false;

    bool m_starting = false;
    // Esc came while starting: the start ends with nothing recorded.
    bool m_startCancelled = false;
    bool m_stopping = false;
};
