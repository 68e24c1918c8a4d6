/*
 * Walks the first-run page, the permissions step in three stages, the login page and two small
 * marks, grabbing each at a fixed size. Nothing is compared with a reference image: each save only
 * asserts that the grab is not null and that the file was written.
 */
#include "app/login/login_page.h"
#include "app/onboarding/onboarding_page.h"
#include "app/onboarding/onboarding_page_state.h"
#include "app/onboarding/permissions_step.h"
#include "app/onboarding/permissions_step_state.h"
#include "app/ui/theme.h"
#include "app/ui/widgets/app_title.h"
#include "app/ui/widgets/success_indicator.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_host_window_channels.h"
#include "fakes/fake_window_control.h"
#include "support/coro.h"
#include "support/temp_preferences.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

// Renders the first-run screens to PNG files for a look by eye; runs only when
// MURMELO_SCREENS_DIR names the folder to write them to.
namespace {

class Screens : public ::testing::Test
{
protected:
    // Skips the test when the variable is empty; otherwise creates the folder along with any
    // missing parents.
    void SetUp() override
    {
        m_dir = qEnvironmentVariable("MURMELO_SCREENS_DIR");
        if (m_dir.isEmpty())
            GTEST_SKIP() << "MURMELO_SCREENS_DIR not set";
        QDir().mkpath(m_dir);
    }

    // Resizes the widget, applies the theme palette and waits 200 ms before grabbing, so layout
    // and painting have run; it hides the widget again so the next save shows it anew.
    void save(QWidget &widget, QSize size, const QString &name)
    {
        widget.resize(size);
        widget.setPalette(mloTheme().palette());
        widget.show();
        QTest::qWait(200);
        const QImage image = widget.grab().toImage();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(QDir(m_dir).filePath(name + QStringLiteral(".png"))));
        widget.hide();
    }

    testsupport::TempPreferences prefs;
    fakes::FakeHostWindowChannels host;
    QString m_dir;
};

// The window set-up is left to a fake: re-flagging the window while it is
// grabbed would leave the picture empty.
OnboardingPageState *pageState(platform::WindowControl *window, bool loggedIn)
{
    // The token check resolves to loggedIn, the same as the starting value, and completion does
    // nothing.
    return new OnboardingPageState([] {}, window, loggedIn, [loggedIn]() -> QCoro::Task<bool> { co_return loggedIn; });
}

}

TEST_F(Screens, OnboardingStepsLoginAndSharedMarks)
{
    const QSize onboarding(1300, 750);
    {
        fakes::FakeWindowControl window;
        // Language, sign-in signed out and signed in, the microphone stage, then back twice to
        // language.
        OnboardingPage page(pageState(&window, false));
        // The process's first grab comes out empty under offscreen; grab twice.
        save(page, onboarding, QStringLiteral("onboarding_0_language"));
        save(page, onboarding, QStringLiteral("onboarding_0_language"));
        page.state()->nextStep();
        save(page, onboarding, QStringLiteral("onboarding_1_sign_in_signed_out"));
        page.state()->onLoginSuccess();
        save(page, onboarding, QStringLiteral("onboarding_1_sign_in_signed_in"));
        page.state()->nextStep();
        save(page, onboarding, QStringLiteral("onboarding_2_permissions_microphone"));
        page.state()->previousStep();
        page.state()->previousStep();
        save(page, onboarding, QStringLiteral("onboarding_0_language_back"));
    }
    {
        fakes::FakeClock clock;
        // The microphone opens at once and accessibility is never granted, so after one second the
        // stage is accessibility, and requesting it leaves the step checking.
        auto *state = new PermissionsStepState(clock, {[]() -> QCoro::Task<> { co_return; },
                                                       []() -> QCoro::Task<bool> { co_return false; },
                                                       []() -> QCoro::Task<bool> { co_return false; }});
        PermissionsStep step([] {}, [] {}, state);
        runTask(state->requestMicrophonePermission());
        clock.advance(1s);
        save(step, QSize(1252, 640), QStringLiteral("onboarding_2_permissions_accessibility"));
        runTask(state->requestAccessibilityPermission());
        save(step, QSize(1252, 640), QStringLiteral("onboarding_2_permissions_accessibility_checking"));
    }
    {
        fakes::FakeClock clock;
        // Every probe succeeds, so the same steps end at completed.
        auto *state = new PermissionsStepState(clock, {[]() -> QCoro::Task<> { co_return; },
                                                       []() -> QCoro::Task<bool> { co_return true; },
                                                       []() -> QCoro::Task<bool> { co_return true; }});
        PermissionsStep step([] {}, [] {}, state);
        runTask(state->requestMicrophonePermission());
        clock.advance(1s);
        runTask(state->requestAccessibilityPermission());
        save(step, QSize(1252, 640), QStringLiteral("onboarding_2_permissions_completed"));
    }
    {
        LoginPage login([] {}, LoginPage::Options{true, false, true}, nullptr);
        save(login, QSize(600, 400), QStringLiteral("login_page"));
    }
    {
        QWidget marks;
        auto *title = new AppTitle(&marks);
        title->move(20, 20);
        auto *tick = new SuccessIndicator(&marks);
        tick->move(20, 60);
        save(marks, QSize(300, 200), QStringLiteral("app_title_and_success_mark"));
    }
}
