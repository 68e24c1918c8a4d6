/*
 * Shoots the whole primary screen, window manager frames included. It first shoots the first-run
 * window in an EngineWindow at its language, sign-in and set-up steps, then logs out and shoots
 * the login window. Each shot waits for the window to get a frame first.
 */
#include "screen_scene.h"
#include "screen_sets.h"

#include "app/dictation/recording_window.h"
#include "app/dictation/recording_window_state.h"
#include "app/onboarding/onboarding_page.h"
#include "app/onboarding/onboarding_page_state.h"
#include "app/ui/engine_window.h"
#include "platform/detached.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The whole screen, window manager frames included.
void shootScreen(ScreenScene &scene, const QString &name)
{
    // Waits 700 ms of real time, then settles, before grabbing the screen. The picture's name gets
    // the screen size, as in "login-window-1440x900".
    QTest::qWait(700);
    settle();
    QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen->geometry().size();
    scene.savePicture(screen->grabWindow(0), QStringLiteral("%1-%2x%3").arg(name).arg(size.width()).arg(size.height()));
}

void waitUntilFramed(ScreenScene &scene, QWidget *window)
{
    // The frame geometry differs from the geometry only once the window manager has framed the
    // window. After 10 s the scene is failed.
    if (!QTest::qWaitFor([&] { return window->isVisible() && window->frameGeometry() != window->geometry(); }, 10000))
        scene.fail("A window never got its window manager frame");
}

}

void shootFramedWindows(ScreenScene &scene)
{
    // Hides the scene's own window so that it is not in the first-run shots.
    scene.window()->hide();
    {
        // The block ends the EngineWindow before the login window is shot.
        EngineWindow window;
        auto *state = new OnboardingPageState([] {}, nullptr, false, []() -> QCoro::Task<bool> { co_return false; });
        window.setRoot(new OnboardingPage(state));
        waitUntilFramed(scene, &window);
        shootScreen(scene, QStringLiteral("first-run-window-language"));
        state->nextStep();
        shootScreen(scene, QStringLiteral("first-run-window-sign-in"));
        // After the sign-in, two more steps reach the set-up page.
        state->onLoginSuccess();
        state->nextStep();
        state->nextStep();
        shootScreen(scene, QStringLiteral("first-run-window-set-up"));
    }
    // The logout runs detached, and 500 ms of scene time let it bring up the login window.
    platform::startDetached(scene.screen()->state().onLogout(), QStringLiteral("Screens logout"));
    scene.advance(500ms);
    waitUntilFramed(scene, scene.window());
    shootScreen(scene, QStringLiteral("login-window"));
}
