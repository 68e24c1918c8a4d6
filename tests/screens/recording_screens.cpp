/*
 * Shoots the recording window while idle, while recording, while transcribing, for each kind of
 * transcription error, after a failed start, with finished text and with two notices. The scene's
 * fake capture supplies the levels and the start failure. The scene's transcriber is held or made
 * to throw. Each shot follows a settle so that pending events are drawn.
 */
#include "screen_scene.h"
#include "screen_sets.h"

#include "app/audio/audio_capture.h"
#include "app/dictation/recording_form_state.h"
#include "app/i18n/current_translations.h"
#include "app/support/preference_keys.h"
#include "app/transcription/cloud/cloud_transcription_exceptions.h"
#include "platform/detached.h"
#include "platform/http_client.h"
#include "platform/preferences.h"
#include "support/coro.h"

#include <cmath>

using namespace std::chrono_literals;

void shootRecordingWindow(ScreenScene &scene)
{
    scene.shoot(QStringLiteral("recording-idle"));
    platform::startDetached(scene.form().startRecording(), QStringLiteral("Screens start"));
    settle();
    // Eighty 50 ms steps, four seconds on the scene clock, with the level swinging between -40 and
    // -10. At i = 8, sin(1.6) is about 0.9996, giving a level near -10.
    for (int i = 0; i < 80; ++i) {
        scene.capture().level = -40 + 30 * std::abs(std::sin(i / 5.0));
        scene.clock().advance(50ms);
        settle();
    }
    scene.shoot(QStringLiteral("recording-recording"));

    // Held and stopped detached, the transcription waits on the release timer so the transcribing
    // state can be shot; releasing lets it finish.
    scene.holdTranscription(true);
    scene.stopDetached();
    settle();
    scene.shoot(QStringLiteral("recording-transcribing"));
    scene.holdTranscription(false);
    settle();

    struct ErrorCase
    {
        const char *name;
        std::function<void()> fail;
        int retries;
    };
    // Each case installs the throw for the next transcription, then retries runs the form's retry
    // that many times. So one 503 gives three pictures, with 0, 1 and 3 retries.
    const ErrorCase errors[] = {
        {"recording-error-network",
         [] { throw platform::HttpException(platform::HttpException::Kind::Socket, QStringLiteral("down")); }, 0},
        {"recording-error-failed", [] { throw TranscriptionException(503); }, 0},
        {"recording-error-other", [] { throw Exception(QStringLiteral("engine stopped")); }, 0},
        {"recording-error-retried", [] { throw TranscriptionException(503); }, 1},
        {"recording-error-unavailable", [] { throw TranscriptionException(503); }, 3},
        {"recording-error-novoice", [] { throw NoVoiceDetectedException(); }, 0},
        {"recording-error-access", [] { throw AccessRestrictedException(); }, 0},
        {"recording-error-credits", [] { throw InsufficientCreditsException(); }, 0},
    };
    for (const ErrorCase &error : errors) {
        scene.setFailure(error.fail);
        scene.record();
        for (int i = 0; i < error.retries; ++i)
            runTask(scene.form().retryTranscription());
        settle();
        scene.shoot(QString::fromLatin1(error.name));
    }
    // Cleared so that later recordings succeed.
    scene.setFailure(nullptr);

    // A sound server that does not answer: the start says so.
    scene.capture().startException =
        std::make_exception_ptr(SoundServerException(QStringLiteral("The sound server did not answer within 5 s")));
    // The start is awaited directly, and the fake capture's startException makes it fail.
    runTask(scene.form().startRecording());
    settle();
    scene.shoot(QStringLiteral("recording-error-soundserver"));
    scene.capture().startException = nullptr;

    // The close behaviour is set to alwaysOpen before the recording whose text is shot, and it
    // stays set afterwards.
    runTask(platform::Preferences::instance().setString(prefkeys::recordingWindowCloseBehavior.key(),
                                                        QStringLiteral("alwaysOpen")));
    scene.record();
    scene.shoot(QStringLiteral("recording-text"));

    // Notices carry their outcome in their colour.
    scene.form().copyTranscription();
    settle();
    scene.shoot(QStringLiteral("recording-notice-copied"));
    // The notice signal is emitted by hand with the form's notice duration and a failure outcome.
    Q_EMIT scene.form().notice(
        t.recording.localModelError(QStringLiteral("Exception: Local model not downloaded. Please download the model first.")),
        RecordingFormState::noticeMs, RecordingFormState::NoticeOutcome::failure);
    settle();
    scene.shoot(QStringLiteral("recording-notice-local-error"));
}
