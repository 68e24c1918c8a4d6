/*
 * Shoots the onboarding page and its permissions and try-it steps as lone widgets at fixed sizes.
 * Each view is reached by calling the step's state object directly. The try-it step gets a
 * scripted transcriber; its answer and its hold timer are set between shots to show the
 * transcribing, text, no-voice and failure views. shootOnboarding runs the three sets in that
 * order.
 */
#include "screen_scene.h"
#include "screen_sets.h"

#include "app/dictation/dictation_pipeline.h"
#include "app/onboarding/onboarding_page.h"
#include "app/onboarding/onboarding_page_state.h"
#include "app/onboarding/permissions_step.h"
#include "app/onboarding/permissions_step_state.h"
#include "app/onboarding/try_it/try_it_step.h"
#include "app/onboarding/try_it/try_it_step_state.h"
#include "app/ui/theme.h"
#include "fakes/fake_window_control.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/signal_awaiter.h"
#include "support/coro.h"

#include <cmath>

using namespace std::chrono_literals;

namespace {

// Size of the whole onboarding window in the shots.
const QSize onboardingSize(1300, 750);
// The step card inside the onboarding window.
const QSize stepSize(1252, 640);

void shootWidget(ScreenScene &scene, QWidget &widget, QSize size, const QString &name)
{
    // The widget gets the theme palette, is shown and settled, repainted and settled again, and is
    // saved. It is hidden afterwards so the next shot of the same widget starts from hidden.
    widget.resize(size);
    widget.setPalette(mloTheme().palette());
    // A step alone has no card under it.
    widget.setAutoFillBackground(true);
    widget.show();
    settle();
    widget.repaint();
    settle();
    scene.save(&widget, name);
    widget.hide();
}

// The pipeline of the try-it screens: answers as scripted, or waits while held.
struct ScriptedPipeline
{
    // The three outcomes the transcriber can be set to: a text, a no-voice exception or a general
    // exception.
    enum class Answer { text, noVoice, failure };

    // Single-shot, so a start holds one transcription until it fires once.
    ScriptedPipeline() { release.setSingleShot(true); }

    Answer answer = Answer::text;
    QTimer release;

    TryItStepState::Transcriber transcriber()
    {
        return [this](QString wavPath) -> QCoro::Task<TranscriptionResult> {
            QTimer *gate = &release;
            // The transcriber waits for the timeout only while the timer runs; otherwise it
            // answers at once.
            if (gate->isActive())
                co_await platform::nextSignal(gate, &QTimer::timeout);
            if (answer == Answer::noVoice)
                throw NoVoiceDetectedException();
            if (answer == Answer::failure)
                throw Exception(QStringLiteral("Service unavailable"));
            // The result holds a fixed sentence and the pcm16 path derived from the recorded
            // file's path.
            co_return TranscriptionResult{QStringLiteral("The quick brown fox jumps over the lazy dog."),
                                          transcription_service::pcm16PathFor(wavPath), true};
        };
    }
};

void shootPage(ScreenScene &scene)
{
    fakes::FakeWindowControl window;
    // The state drives a fake window control in place of a real window.
    OnboardingPage page(new OnboardingPageState([] {}, &window, false,
                                                []() -> QCoro::Task<bool> { co_return false; }));
    shootWidget(scene, page, onboardingSize, QStringLiteral("onboarding-0-language"));
    page.state()->nextStep();
    shootWidget(scene, page, onboardingSize, QStringLiteral("onboarding-1-sign-in"));
    // The signed-in view stays on the same step as the sign-in view.
    page.state()->onLoginSuccess();
    shootWidget(scene, page, onboardingSize, QStringLiteral("onboarding-1-signed-in"));
    page.state()->nextStep();
    shootWidget(scene, page, onboardingSize, QStringLiteral("onboarding-2-permissions-microphone"));
    // Two steps take the page past step 3 to the try-it step, which the picture name numbers 4.
    page.state()->nextStep();
    page.state()->nextStep();
    shootWidget(scene, page, onboardingSize, QStringLiteral("onboarding-4-try-it-ready"));
}

void shootPermissions(ScreenScene &scene)
{
    // The first probe does nothing; the other two answer `granted`.
    const auto probes = [](bool granted) {
        return PermissionsStepState::Probes{[]() -> QCoro::Task<> { co_return; },
                                            [granted]() -> QCoro::Task<bool> { co_return granted; },
                                            [granted]() -> QCoro::Task<bool> { co_return granted; }};
    };
    // With false, only the microphone request runs, and the view is shot as the accessibility one.
    // With true, both requests run, which gives the completed view.
    for (const bool granted : {false, true}) {
        auto *state = new PermissionsStepState(scene.clock(), probes(granted));
        PermissionsStep step([] {}, [] {}, state);
        runTask(state->requestMicrophonePermission());
        // Advances the scene clock that the state was given by one second before the shot.
        scene.advance(1s);
        if (granted)
            runTask(state->requestAccessibilityPermission());
        shootWidget(scene, step, stepSize,
                    granted ? QStringLiteral("onboarding-2-permissions-completed")
                            : QStringLiteral("onboarding-2-permissions-accessibility"));
    }
}

void shootTryIt(ScreenScene &scene)
{
    ScriptedPipeline pipeline;
    auto *state = new TryItStepState(pipeline.transcriber());
    TryItStep step([] {}, [] {}, state);
    settle();
    state->startHotkeyListening();
    shootWidget(scene, step, stepSize, QStringLiteral("onboarding-4-try-it-hotkey-active"));

    runTask(state->startRecording());
    // Twenty 50 ms ticks make one second of recording. The level is -40 + 30·|sin(i/3)|, ranging
    // from -40 to about -10; for example, i = 0 gives -40 and i = 5 gives about -10.1.
    for (int i = 0; i < 20; ++i) {
        scene.capture().level = -40 + 30 * std::abs(std::sin(i / 3.0));
        scene.clock().advance(50ms);
        settle();
    }
    shootWidget(scene, step, stepSize, QStringLiteral("onboarding-4-try-it-recording"));

    // Holds the transcriber for 60 s, so stopAndTranscribe stays in its transcribing state. It
    // runs detached because awaiting it here would block on that hold.
    pipeline.release.start(60000);
    platform::startDetached(state->stopAndTranscribe(), QStringLiteral("Screens stop"));
    settle();
    shootWidget(scene, step, stepSize, QStringLiteral("onboarding-4-try-it-transcribing"));
    // Restarting the timer with a zero interval fires it on the next event loop pass, which
    // releases the held transcription; settling then lets the text arrive.
    pipeline.release.start(0);
    settle();
    shootWidget(scene, step, stepSize, QStringLiteral("onboarding-4-try-it-text"));

    const struct
    {
        ScriptedPipeline::Answer answer;
        const char *name;
    } outcomes[] = {{ScriptedPipeline::Answer::noVoice, "onboarding-4-try-it-no-voice"},
                    {ScriptedPipeline::Answer::failure, "onboarding-4-try-it-failed"}};
    // The timer has already fired and is no longer active, so these transcriptions answer at once
    // and can be awaited in place.
    for (const auto &outcome : outcomes) {
        pipeline.answer = outcome.answer;
        runTask(state->startRecording());
        runTask(state->stopAndTranscribe());
        settle();
        shootWidget(scene, step, stepSize, QString::fromLatin1(outcome.name));
    }

    state->proceedToInstructions();
    settle();
    shootWidget(scene, step, stepSize, QStringLiteral("onboarding-4-try-it-guide"));
}

}

void shootOnboarding(ScreenScene &scene)
{
    shootPage(scene);
    shootPermissions(scene);
    shootTryIt(scene);
}
