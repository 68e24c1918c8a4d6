#pragma once

#include "platform/exception.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class LocalTranscriptionService;
class LocalTranscriptionWorker;

// The result of one run of the pipeline.
struct TranscriptionResult
{
    // None when the engine gave no text.
    std::optional<QString> text;
    // The 16-bit copy that was transcribed; the caller deletes it.
    QString pcm16Path;
    // False when the keys could not be posted: the text is on the clipboard
    // for the user to paste.
    bool pasted = false;
};

// The recording holds no speech; nothing was sent.
class NoVoiceDetectedException : public Exception
{
public:
    NoVoiceDetectedException() : Exception(QStringLiteral("No voice detected")) {}
    QString text() const override { return QStringLiteral("NoVoiceDetectedException"); }
};

// The one call that turns a finished recording into pasted text, and the glue
// that loads, checks and unloads the on-device model for the recording screen.
namespace transcription_service {

// recording_<ms>.wav -> recording_<ms>_pcm16.wav
QString pcm16PathFor(const QString &wavPath);

// Converts to 16-bit, refuses a recording without speech, transcribes with the
// active mode's engine (once more after a token refresh when the cloud refused
// an expired token), reports unexpected failures and pastes the text.
QCoro::Task<TranscriptionResult> transcribeAndPaste(QString wavPath);

// Loads the active local mode's model in the background; never fails.
QCoro::Task<> warmUpLocalTranscription();
QCoro::Task<> initializeLocalTranscription(QString modelKey);
// Fails for a corrupted or unknown model.
QCoro::Task<bool> isLocalTranscriptionReady(QString modelKey);
QCoro::Task<> disposeLocalTranscription();

// The main window's on-device worker and model files service, made on first use.
LocalTranscriptionWorker &localTranscriptionWorker();
LocalTranscriptionService &localTranscriptionService();
// Tests give their own worker, cloud and model hub addresses (empty: the build's).
void setLocalTranscriptionWorker(std::unique_ptr<LocalTranscriptionWorker> worker);
void setModelHubUrl(QString url);
void setCloudServiceUrl(QString url);

}
