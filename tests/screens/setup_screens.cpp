/*
 * Walks the onboarding window through its set-up step and saves a picture at each stage: the
 * device with a level, the hotkey waiting and then working, three chosen languages, and a refused
 * hotkey. The page runs on a fake window control and a state whose callbacks do nothing. Three
 * nextStep calls bring it to the set-up step. Buttons are found by object name, and each click is
 * followed by a settle so queued calls land before the picture.
 */
#include "screen_scene.h"
#include "screen_sets.h"

#include "app/hotkey/hotkey_storage.h"
#include "app/onboarding/onboarding_page.h"
#include "app/onboarding/onboarding_page_state.h"
#include "app/onboarding/setup/setup_step.h"
#include "app/onboarding/setup/setup_step_state.h"
#include "app/ui/engine_window.h"
#include "app/ui/window_config.h"
#include "fakes/fake_window_control.h"
#include "support/coro.h"

#include <QPushButton>
#include <QTest>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Lets the level bars and the keyboard picture settle on real frames.
void settleFrames()
{
    QTest::qWait(300);
    settle();
}

// Clicks the first button with that object name that is visible within the step, skipping hidden
// ones of the same name; it does nothing when none is shown.
void clickShown(SetupStep *step, const QString &name)
{
    for (QPushButton *button : step->findChildren<QPushButton *>(name)) {
        if (button->isVisibleTo(step)) {
            button->click();
            settle();
            return;
        }
    }
}

}

void shootSetup(ScreenScene &scene)
{
    fakes::FakeWindowControl windowControl;
    auto window = std::make_unique<EngineWindow>();
    window->resize(WindowConfig::getOnboardingSize());
    auto *state = new OnboardingPageState([] {}, &windowControl, true, []() -> QCoro::Task<bool> { co_return true; });
    auto *page = new OnboardingPage(state);
    window->setRoot(page);
    window->show();
    settle();
    // Three advances from the first page reach the set-up step; any other page makes the cast
    // below null and the scene fails.
    for (int step = 0; step < 3; ++step)
        state->nextStep();
    auto *step = qobject_cast<SetupStep *>(page->currentStepWidget());
    if (!step) {
        scene.fail("The onboarding did not show its set-up step");
        return;
    }
    // Gives the level bars a fixed reading at -12 and 200 ms of scene time before the device
    // picture.
    scene.capture().level = -12.0;
    scene.advance(200ms);
    settleFrames();
    scene.save(window.get(), QStringLiteral("onboarding-setup-device"));

    clickShown(step, QStringLiteral("next"));
    scene.advance(100ms);
    settleFrames();
    scene.save(window.get(), QStringLiteral("onboarding-setup-hotkey-waiting"));

    scene.host().press(QStringLiteral("onShortPress"));
    settleFrames();
    scene.save(window.get(), QStringLiteral("onboarding-setup-hotkey-works"));

    clickShown(step, QStringLiteral("next"));
    for (const char *code : {"language_de", "language_fr", "language_uk"})
        clickShown(step, QString::fromLatin1(code));
    settleFrames();
    scene.save(window.get(), QStringLiteral("onboarding-setup-languages"));

    // Back on the hotkey, the host refuses another combination: the notice,
    // and the old one kept.
    clickShown(step, QStringLiteral("back"));
    // While startListening is on the host's failing list, choosing the preset is answered with a
    // failure; it comes off right after the picture so later scenes listen normally.
    scene.host().failing.append(QStringLiteral("startListening"));
    clickShown(step, QStringLiteral("preset_ctrlOption"));
    settleFrames();
    scene.save(window.get(), QStringLiteral("onboarding-setup-hotkey-refused"));
    scene.host().failing.removeAll(QStringLiteral("startListening"));
    // The window goes first, and a settle lets its teardown calls through before the preset is
    // saved back.
    window.reset();
    settle();
    // The areas after this one show the hotkey the scene started with.
    runTask(HotkeyStorage::saveHotkeyPreset(constants::defaultHotkeyPreset));
}
