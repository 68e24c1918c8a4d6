/*
 * Tests LoginPageState and the LoginPage form against ScriptedSignIn, which stands in for the
 * browser sign-in. browser() hands the state a pair: a callable that opens a page and yields a
 * task with an OAuthResult, and a cancel callable. With hold off, a sign-in returns result at
 * once; with hold on, it parks a Waiting until finish(), a newer sign-in, a cancel, or the test
 * ends it by hand through takeWaiting(). The fixture owns one state at a time through owned, and
 * tests read successes and the notice signal to see how each sign-in ended.
 */
#include "app/i18n/current_translations.h"
#include "app/login/login_explanation.h"
#include "app/login/login_page.h"
#include "app/support/completer.h"
#include "app/support/preference_keys.h"
#include "fakes/fake_host_window_channels.h"
#include "fakes/fake_window_control.h"
#include "platform/exception.h"
#include "support/coro.h"
#include "support/event_turns.h"
#include "support/temp_preferences.h"
#include "support/wait_until.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::settle;

// A browser sign-in the test ends by hand, recording the pages it was given.
// Like the browser session, a new sign-in or a cancel ends the one that waits.
struct ScriptedSignIn
{
    // gate and outcome are shared pointers, so the copy kept in waiting and the one the coroutine
    // holds end the same sign-in.
    struct Waiting
    {
        std::shared_ptr<Completer> gate;
        std::shared_ptr<OAuthResult> outcome;

        // outcome is written before the gate completes, so the resumed coroutine always reads the
        // ending's result.
        void end(OAuthResult result)
        {
            *outcome = std::move(result);
            gate->complete();
        }
    };

    QList<QUrl> pages;
    // By default a sign-in succeeds with no error.
    OAuthResult result{true, std::nullopt};
    // Sign-ins wait for finish() (or their end by a newer one or a cancel).
    bool hold = false;
    std::optional<Waiting> waiting;

    void endWaiting(OAuthResult outcome)
    {
        // waiting is emptied before the sign-in ends, so a second finish or cancel finds nothing
        // left to end.
        if (std::optional<Waiting> ending = std::exchange(waiting, std::nullopt))
            ending->end(std::move(outcome));
    }
    void finish() { endWaiting(result); }
    // The waiting sign-in as it is once its link has come: nothing ends it any more.
    Waiting takeWaiting() { return *std::exchange(waiting, std::nullopt); }

    LoginPageState::BrowserSignIn browser()
    {
        // Each new sign-in first ends the one still waiting with the "newer sign-in" failure, as a
        // real browser session is replaced.
        return {[this](QUrl page) -> QCoro::Task<OAuthResult> {
                    endWaiting({false, QStringLiteral("OAuth login error: Exception: A newer sign-in took its place")});
                    pages.append(page);
                    // hold is read when the sign-in starts, so setting it after browser() is
                    // called still takes effect.
                    if (!hold)
                        co_return result;
                    const Waiting mine{std::make_shared<Completer>(), std::make_shared<OAuthResult>()};
                    waiting = mine;
                    auto wait = mine.gate->settled();
                    co_await wait;
                    // The coroutine resumes only after end() has filled the shared outcome.
                    co_return *mine.outcome;
                },
                [this] { endWaiting({false, QStringLiteral("OAuth login error: Exception: The sign-in was cancelled")}); }};
    }
};

class LoginPageTest : public ::testing::Test
{
protected:
    LoginPageState *makeState(std::function<void()> onSuccess, bool initWindow = false)
    {
        // The base address is the one the expected pages are built on: for example Google's page
        // is it plus "/desktop-deeplink-oauth/login/google-oauth2/".
        auto *state = new LoginPageState(std::move(onSuccess), initWindow, &window, signIn.browser(),
                                         QStringLiteral("https://backend.test"));
        // Resetting owned deletes the previous state, so only the newest page state is alive.
        owned.reset(state);
        return state;
    }

    // A page whose sign-ins wait until the test ends them, counting successes and notices.
    LoginPageState *makeWaitingState()
    {
        signIn.hold = true;
        LoginPageState *state = makeState([this] { ++successes; });
        // The spy is made after the state, so it counts only the notices of this state.
        notices = std::make_unique<QSignalSpy>(state, &LoginPageState::notice);
        return state;
    }

    // Gives the tests a preference store of their own; one test writes to it through
    // prefs.store().
    testsupport::TempPreferences prefs;
    fakes::FakeHostWindowChannels host;
    fakes::FakeWindowControl window;
    ScriptedSignIn signIn;
    std::unique_ptr<LoginPageState> owned;
    int successes = 0;
    std::unique_ptr<QSignalSpy> notices;
};

}

TEST_F(LoginPageTest, EachButtonOpensItsProvidersPageAndSuccessCallsBackOnce)
{
    const struct
    {
        OAuthProvider provider;
        const char *page;
    } cases[] = {
        {OAuthProvider::google, "https://backend.test/desktop-deeplink-oauth/login/google-oauth2/"},
        {OAuthProvider::github, "https://backend.test/desktop-deeplink-oauth/login/github/"},
        {OAuthProvider::apple, "https://backend.test/desktop-deeplink-oauth/login/apple-id/"},
    };
    // Each case builds a fresh state and clears the recorded pages, so each case sees exactly one
    // page.
    for (const auto &c : cases) {
        int successes = 0;
        LoginPageState *state = makeState([&] { ++successes; });
        QSignalSpy notices(state, &LoginPageState::notice);
        signIn.pages.clear();
        runTask(state->signIn(c.provider));
        EXPECT_EQ(signIn.pages, QList<QUrl>{QUrl(QString::fromLatin1(c.page))});
        EXPECT_EQ(successes, 1);
        EXPECT_EQ(notices.count(), 0);
        // After a sign-in ends, the buttons are free again.
        EXPECT_FALSE(state->loading());
    }
    EXPECT_EQ(LoginPageState::providerButtons().at(0).text, "Sign in with Google");
    EXPECT_EQ(LoginPageState::providerButtons().at(1).text, "Sign in with Github");
    EXPECT_EQ(LoginPageState::providerButtons().at(2).text, "Sign in with Apple");
}

// The notice is "<Provider> login failed: Exception: " followed by the result's error; with no
// error, as for Apple, the text "Login failed" takes its place.
TEST_F(LoginPageTest, FailuresShowTheProvidersNoticeAndFreeTheButtons)
{
    const struct
    {
        OAuthProvider provider;
        std::optional<QString> error;
        const char *notice;
    } cases[] = {
        {OAuthProvider::google, QStringLiteral("OAuth login error: The session was cancelled"),
         "Google login failed: Exception: OAuth login error: The session was cancelled"},
        {OAuthProvider::github, QStringLiteral("OAuth error: access_denied - "),
         "Github login failed: Exception: OAuth error: access_denied - "},
        {OAuthProvider::apple, std::nullopt, "Apple login failed: Exception: Login failed"},
    };
    for (const auto &c : cases) {
        int successes = 0;
        LoginPageState *state = makeState([&] { ++successes; });
        QSignalSpy notices(state, &LoginPageState::notice);
        signIn.result = OAuthResult{false, c.error};
        runTask(state->signIn(c.provider));
        ASSERT_EQ(notices.count(), 1);
        EXPECT_EQ(notices.at(0).at(0).toString(), QString::fromLatin1(c.notice));
        EXPECT_EQ(successes, 0);
        EXPECT_FALSE(state->loading());
    }
}

TEST_F(LoginPageTest, AFailingSuccessCallbackIsReportedAsAFailedSignIn)
{
    // An exception thrown by the success callback is shown like a failed sign-in, under the same
    // provider prefix.
    LoginPageState *state = makeState([] { throw Exception(QStringLiteral("no tray")); });
    QSignalSpy notices(state, &LoginPageState::notice);
    runTask(state->signIn(OAuthProvider::github));
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.at(0).at(0).toString(), "Github login failed: Exception: no tray");
}

// The user closed the browser page: a press on any button, the same one too,
// opens a new page in place of the waiting sign-in, whose end is no news.
TEST_F(LoginPageTest, APressReplacesTheWaitingSignInWhoseEndShowsNothing)
{
    // makeWaitingState turns hold on, so each press leaves a sign-in waiting.
    LoginPageState *state = makeWaitingState();
    state->pressButton(OAuthProvider::google);
    EXPECT_TRUE(state->loading());
    state->pressButton(OAuthProvider::github);
    state->pressButton(OAuthProvider::github);
    // The presses are handled on the event loop; settle lets all three reach the browser.
    settle();
    // Three pages: the first two sign-ins were ended by the next press, the same button included,
    // and their failures showed no notice.
    ASSERT_EQ(signIn.pages.size(), 3);
    EXPECT_EQ(signIn.pages.at(2), QUrl("https://backend.test/desktop-deeplink-oauth/login/github/"));
    EXPECT_TRUE(state->loading()) << "the newest sign-in still waits";
    EXPECT_EQ(notices->count(), 0);

    // finish ends only the third sign-in, the one still waiting, with the default success.
    signIn.finish();
    // The ending is delivered later through the gate, so the state is polled for a while.
    ASSERT_SOON(!state->loading());
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(notices->count(), 0);
}

TEST_F(LoginPageTest, CancelEndsTheWaitingSignInWithoutANoticeAndTheButtonsGoOn)
{
    LoginPageState *state = makeWaitingState();
    state->pressButton(OAuthProvider::apple);
    // Cancel frees the buttons at once and empties the scripted waiting, before the ending has
    // been delivered.
    state->cancelSignIn();
    EXPECT_FALSE(state->loading());
    EXPECT_FALSE(signIn.waiting);
    settle();
    EXPECT_EQ(notices->count(), 0);

    // Turning hold off makes the next sign-in succeed at once.
    signIn.hold = false;
    state->pressButton(OAuthProvider::google);
    ASSERT_SOON_EQ(successes, 1);
    EXPECT_FALSE(state->loading());
}

// Its link had come before the press: the account is signed in, and the newer
// sign-in has nothing left to wait for.
TEST_F(LoginPageTest, AReplacedSignInThatSucceedsAnywaySignsInAndEndsTheNewerOne)
{
    LoginPageState *state = makeWaitingState();
    state->pressButton(OAuthProvider::google);
    // Takes the first sign-in out of reach, as if its link had already come, so the second press
    // cannot end it.
    ScriptedSignIn::Waiting first = signIn.takeWaiting();
    state->pressButton(OAuthProvider::github);
    ASSERT_TRUE(signIn.waiting);
    // The first sign-in now succeeds; the page must count it and stop the newer one, as the empty
    // waiting below shows.
    first.end({true, std::nullopt});
    ASSERT_SOON_EQ(successes, 1);
    EXPECT_FALSE(signIn.waiting);
    ASSERT_SOON(!state->loading());
    settle();
    EXPECT_EQ(notices->count(), 0);
    // The newer sign-in's end adds neither a success nor a notice.
    EXPECT_EQ(successes, 1);
}

TEST_F(LoginPageTest, TheFormSaysASignInWaitsAndItsCancelEndsIt)
{
    signIn.hold = true;
    LoginPage page([] {}, LoginPage::Options{true, false, true}, nullptr, nullptr, signIn.browser());
    // No cancel button shows while no sign-in waits.
    EXPECT_EQ(page.cancelButton(), nullptr);
    page.button(OAuthProvider::google)->click();
    ASSERT_SOON_EQ(page.waitingText(), t.loginPage.waitingForBrowser());
    ASSERT_NE(page.cancelButton(), nullptr);
    EXPECT_EQ(page.cancelButton()->text(), t.loginPage.cancelSignIn());
    page.cancelButton()->click();
    ASSERT_SOON_EQ(page.waitingText(), QString());
    EXPECT_EQ(page.cancelButton(), nullptr);
    settle();
    EXPECT_EQ(page.noticeText(), QString());
}

TEST_F(LoginPageTest, ASignInEndingAfterThePageHasGoneStillReportsSuccess)
{
    signIn.hold = true;
    int successes = 0;
    // The callback counts into a local the test still reads after the state is gone.
    LoginPageState *state = makeState([&] { ++successes; });
    state->pressButton(OAuthProvider::google);
    // The state is deleted while its sign-in still waits.
    owned.reset();
    // The ending must still reach the success callback after the state is gone.
    signIn.finish();
    ASSERT_SOON_EQ(successes, 1);
}

TEST_F(LoginPageTest, StandaloneSetUpMakesAFixedLoginWindowAndAsksForTheTaskbarEntry)
{
    // true makes the state set up the login window itself when start() runs.
    LoginPageState *state = makeState([] {}, true);
    state->start();
    // The window setup runs on the event loop, so the test waits for its first effect before
    // checking the others.
    ASSERT_SOON(!window.isResizable());
    // A fixed size of 600 by 400.
    EXPECT_EQ(window.size(), QSize(600, 400));
    // The window manager's frame: the user can move, minimise and close it; the
    // close goes to the window's owner.
    EXPECT_EQ(window.titleBarStyle(), platform::TitleBarStyle::Normal);
    EXPECT_TRUE(window.isPreventClose());
    EXPECT_FALSE(window.isMaximizable());
    EXPECT_TRUE(window.isMinimizable());
    ASSERT_SOON(host.calls.contains("window_level_channel.setActivationPolicy"));
    EXPECT_TRUE(host.calls.contains("window_level_channel.releaseFloating"));
}

TEST_F(LoginPageTest, EmbeddedFormLeavesTheWindowAloneButStillAsksForTheTaskbarEntry)
{
    // false: the form is embedded, and start() must not touch the window.
    LoginPageState *state = makeState([] {}, false);
    state->start();
    ASSERT_SOON(host.calls.contains("window_level_channel.setActivationPolicy"));
    EXPECT_FALSE(host.calls.contains("window_level_channel.releaseFloating"));
    EXPECT_FALSE(window.isReadyToShow());
    EXPECT_FALSE(window.isPreventClose());
}

TEST_F(LoginPageTest, ExplanationShowsUntilTheCompletedOnboardingHasBeenRead)
{
    // The stored flag is written before the page is made; the page reads it only later.
    runTask(prefs.store().setBool(prefkeys::onboardingCompleted.key(), true));
    LoginPage page([] {}, LoginPage::Options{true, false, true}, nullptr, nullptr, signIn.browser());
    // At first the explanation shows, before the flag has been read.
    EXPECT_NE(page.findChild<LoginExplanation *>(), nullptr);
    // The state learns of the completed onboarding on a later event turn.
    ASSERT_SOON(page.state()->onboardingCompleted());
    ASSERT_SOON_EQ(page.findChildren<LoginExplanation *>().size(), 0);
}

TEST_F(LoginPageTest, ExplanationStaysWithoutACompletedOnboardingAndNeverInTheEmbeddedForm)
{
    LoginPage standalone([] {}, LoginPage::Options{true, false, true}, nullptr, nullptr, signIn.browser());
    LoginPage embedded([] {}, LoginPage::Options{false, false, false}, nullptr, nullptr, signIn.browser());
    // One event turn lets the pages read the stored preferences; with none stored the explanation
    // stays.
    QTest::qWait(0);
    EXPECT_NE(standalone.findChild<LoginExplanation *>(), nullptr);
    EXPECT_EQ(embedded.findChild<LoginExplanation *>(), nullptr);
    // The embedded form still has its provider buttons.
    ASSERT_NE(embedded.button(OAuthProvider::apple), nullptr);
}

TEST_F(LoginPageTest, APressedButtonShowsTheFailureInTheNotice)
{
    signIn.result = OAuthResult{false, QStringLiteral("OAuth login error: canceled")};
    LoginPage page([] {}, LoginPage::Options{true, false, true}, nullptr, nullptr, signIn.browser());
    // A click starts the sign-in on the event loop, and the failure reaches the notice later.
    page.button(OAuthProvider::google)->click();
    ASSERT_SOON_EQ(page.noticeText(), "Google login failed: Exception: OAuth login error: canceled");
}
