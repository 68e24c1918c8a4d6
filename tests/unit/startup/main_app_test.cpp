/*
 * Checks which page MainApp shows: a loading page first, then the onboarding page or the recording
 * screen depending on the stored onboarding flag, all in the same root. The callback given to
 * MainApp is counted in centred. It runs once when onboarding is finished inside the app, and not
 * when the flag was already stored.
 */
#include "app/support/preference_keys.h"
#include "app/ui/main_app.h"
#include "app/ui/main_app_state.h"
#include "app/onboarding/onboarding_page.h"
#include "platform/exception.h"
#include "support/coro.h"
#include "support/temp_preferences.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class MainAppTest : public ::testing::Test
{
protected:
    // Lets the root's deferred onboarding check run to its end.
    void settle(MainApp &app)
    {
        // The spy is created before loading is checked, so a change emitted after the check is
        // still caught. If loading is already over, no wait is needed.
        QSignalSpy changed(&app.state(), &MainAppState::changed);
        if (app.state().loading())
            ASSERT_TRUE(changed.wait());
    }

    testsupport::TempPreferences prefs;
    int centred = 0;
};

}

TEST_F(MainAppTest, SpinnerThenOnboardingThenRecordingScreenInTheSameRoot)
{
    MainApp app([this] { ++centred; });
    EXPECT_EQ(app.currentPage()->objectName(), "loading");
    settle(app);
    auto *onboarding = qobject_cast<OnboardingPage *>(app.currentPage());
    ASSERT_NE(onboarding, nullptr);

    // Completing onboarding stores the flag, switches the page to RecordingApp and runs the
    // callback once.
    runTask(onboarding->completeOnboarding());

    EXPECT_EQ(app.currentPage()->objectName(), "RecordingApp");
    EXPECT_TRUE(app.state().onboardingCompleted());
    EXPECT_EQ(centred, 1);
    EXPECT_EQ(runTask(prefs.store().getBool(prefkeys::onboardingCompleted.key())), true);
}

TEST_F(MainAppTest, CompletedOnboardingGoesStraightToTheRecordingScreen)
{
    runTask(prefs.store().setBool(prefkeys::onboardingCompleted.key(), true));
    MainApp app([this] { ++centred; });
    settle(app);
    EXPECT_EQ(app.currentPage()->objectName(), "RecordingApp");
    EXPECT_EQ(centred, 0);
}

TEST_F(MainAppTest, UnreadableFlagShowsTheOnboarding)
{
    // A string under the flag key is not a stored true, so onboarding is shown.
    runTask(prefs.store().setString(prefkeys::onboardingCompleted.key(), "yes"));
    MainApp app([this] { ++centred; });
    settle(app);
    EXPECT_NE(qobject_cast<OnboardingPage *>(app.currentPage()), nullptr);
}

TEST_F(MainAppTest, CentringFailureStillShowsTheRecordingScreen)
{
    // A callback that throws must not stop the switch to the recording screen.
    MainApp app([] { throw Exception(QStringLiteral("no screen")); });
    settle(app);
    auto *onboarding = qobject_cast<OnboardingPage *>(app.currentPage());
    ASSERT_NE(onboarding, nullptr);
    runTask(onboarding->completeOnboarding());
    EXPECT_EQ(app.currentPage()->objectName(), "RecordingApp");
}

// completeOnboarding writes the flag before calling the handler, so the handler reads true. A
// second call does not call the handler again.
TEST(OnboardingPage, StoresTheFlagBeforeHandingOverOnce)
{
    testsupport::TempPreferences prefs;
    std::optional<bool> storedWhenCalled;
    int calls = 0;
    OnboardingPage page([&] {
        ++calls;
        storedWhenCalled = runTask(prefs.store().getBool(prefkeys::onboardingCompleted.key()));
    });
    runTask(page.completeOnboarding());
    runTask(page.completeOnboarding());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(storedWhenCalled, true);
}
