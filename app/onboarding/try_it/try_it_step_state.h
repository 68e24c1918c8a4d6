#pragma once

#include "app/hotkey/hotkey_presets.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

struct TranscriptionResult;

enum class TryItStage { testing, instructions };

// The last first-run step: one real dictation with the chosen hotkey. The
// hotkey starts and stops a recording on the shared recording service, the
// dictation pipeline transcribes and pastes it, and the step shows the text or
// what went wrong; then the quick guide. Every test's recording files are
// deleted once its transcription has ended, by that transcription itself, so
// a later test or the step's release never removes a file still being read.
class TryItStepState : public QObject
{
    Q_OBJECT

public:
    using Transcriber = std::function<QCoro::Task<TranscriptionResult>(QString wavPath)>;

    // What the status card shows; the first that applies wins.
    enum class Status { recording, transcribing, noVoice, failure, text, hotkeyActive, ready };

    explicit TryItStepState(Transcriber transcribe = {}, QObject *parent = nullptr);
    // The release: ends the level stream, the hotkey listening and a test
    // recording still running (its file deleted, the volume put back).
    ~TryItStepState() override;

    // Loads the stored device and hotkey; not waited for.
    void initState();
    QCoro::Task<> loadSavedHotkeyPreset();

    void startHotkeyListening();
    void stopHotkeyListening();
    // A short press of the hotkey.
    void toggleRecording();
    QCoro::Task<> startRecording();
    QCoro::Task<> stopAndTranscribe();
    void proceedToInstructions();
    void retryTranscription();
    void goBackToTesting();

    TryItStage stage() const { return m_stage; }
    bool isRecording() const { return m_isRecording; }
    bool isTranscribing() const { return m_isTranscribing; }
    bool isHotkeyListening() const { return m_isHotkeyListening; }
    bool hasError() const { return m_hasError; }
    bool noVoiceDetected() const { return m_noVoiceDetected; }
    const QString &resultText() const { return m_resultText; }
    HotkeyPreset preset() const { return m_preset; }
    // The hotkey as the user presses it ("Super+Ctrl").
    const QString &hotkeyDisplayName() const { return m_hotkeyDisplayName; }

    Status status() const;
    QString mainButtonLabel() const;
    bool mainButtonEnabled() const;
    // After an outcome: Continue always, Retry after a failure or no speech.
    bool showsOutcomeButtons() const { return !m_resultText.isEmpty(); }
    bool showsRetry() const { return showsOutcomeButtons() && (m_hasError || m_noVoiceDetected); }

signals:
    void changed();

private:
    QCoro::Task<> transcribe(QString wavPath);
    void clearOutcome();

    Transcriber m_transcribe;
    TryItStage m_stage = TryItStage::testing;
    bool m_isRecording = false;
    bool m_isTranscribing = false;
    QString m_resultText;
    bool m_isHotkeyListening = false;
    bool m_hasError = false;
    bool m_noVoiceDetected = false;
    HotkeyPreset m_preset = constants::defaultHotkeyPreset;
    QString m_hotkeyDisplayName;
    // A start or stop of the recorder is under way: presses wait for it.
    bool m_recorderBusy = false;
};
