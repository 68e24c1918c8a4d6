#include "app/login/login_explanation.h"
#include "app/login/login_page.h"
#include "app/support/completer.h"
#include "app/support/preference_keys.h"
#include "fakes/fake_host_window_channels.h"
#include "fakes/fake_window_control.h"
#include "platform/exception.h"
#include "support/coro.h"
#include "support/temp_preferences.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A browser sign-in the test ends by hand, recording the pages it was given.
struct ScriptedSignIn
{
    QList<QUrl> pages;
    OAuthResult result{true, std::nullopt};
    Completer *gate = nullptr;

    LoginPageState::SignIn function()
    {
        return [this](QUrl page) -> QCoro::Task<OAuthResult> {
            pages.append(page);
            if (gate) {
                auto wait = gate->settled();
                co_await wait;
            }
            co_return result;
        };
    }
};

class LoginPageTest : public ::testing::Test
{
protected:
    LoginPageState *makeState(std::function<void()> onSuccess, bool initWindow = false)
    {
        auto *state = new LoginPageState(std::move(onSuccess), initWindow, &window, signIn.function(),
                                         QStringLiteral("https://backend.test"));
        owned.reset(state);
        return state;
    }

    testsupport::TempPreferences prefs;
    fakes::FakeHostWindowChannels host;
    fakes::FakeWindowControl window;
    ScriptedSignIn signIn;
    std::unique_ptr<LoginPageState> owned;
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
    for (const auto &c : cases) {
        int successes = 0;
        LoginPageState *state = makeState([&] { ++successes; });
        QSignalSpy notices(state, &LoginPageState::notice);
        signIn.pages.clear();
        runTask(state->signIn(c.provider));
        EXPECT_EQ(signIn.pages, QList<QUrl>{QUrl(QString::fromLatin1(c.page))});
        EXPECT_EQ(successes, 1);
        EXPECT_EQ(notices.count(), 0);
        EXPECT_FALSE(state->loading());
    }
    EXPECT_EQ(LoginPageState::providerButtons().at(0).text, "Sign in with Google");
    EXPECT_EQ(LoginPageState::providerButtons().at(1).text, "Sign in with Github");
    EXPECT_EQ(LoginPageState::providerButtons().at(2).text, "Sign in with Apple");
}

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
    LoginPageState *state = makeState([] { throw Exception(QStringLiteral("no tray")); });
    QSignalSpy notices(state, &LoginPageState::notice);
    runTask(state->signIn(OAuthProvider::github));
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.at(0).at(0).toString(), "Github login failed: Exception: no tray");
}

TEST_F(LoginPageTest, OneSignInAtATimeAcrossAllButtons)
{
    Completer gate;
    signIn.gate = &gate;
    int successes = 0;
    LoginPageState *state = makeState([&] { ++successes; });
    state->pressButton(OAuthProvider::google);
    EXPECT_TRUE(state->loading());
    state->pressButton(OAuthProvider::github);
    state->pressButton(OAuthProvider::apple);
    EXPECT_EQ(signIn.pages.size(), 1);
    gate.complete();
    QTRY_VERIFY(!state->loading());
    EXPECT_EQ(successes, 1);
    signIn.gate = nullptr;
    state->pressButton(OAuthProvider::github);
    QTRY_COMPARE(successes, 2);
    EXPECT_EQ(signIn.pages.size(), 2);
}

TEST_F(LoginPageTest, ASignInEndingAfterThePageHasGoneStillReportsSuccess)
{
    Completer gate;
    signIn.gate = &gate;
    int successes = 0;
    LoginPageState *state = makeState([&] { ++successes; });
    state->pressButton(OAuthProvider::google);
    owned.reset();
    gate.complete();
    QTRY_COMPARE(successes, 1);
}

TEST_F(LoginPageTest, StandaloneSetUpMakesAFixedLoginWindowAndAsksForTheTaskbarEntry)
{
    LoginPageState *state = makeState([] {}, true);
    state->start();
    QTRY_VERIFY(!window.isResizable());
    EXPECT_EQ(window.size(), QSize(600, 400));
    EXPECT_EQ(window.titleBarStyle(), platform::TitleBarStyle::Hidden);
    EXPECT_TRUE(window.isPreventClose());
    EXPECT_FALSE(window.isMaximizable());
    EXPECT_FALSE(window.isMinimizable());
    QTRY_VERIFY(host.calls.contains("window_level_channel.setActivationPolicy"));
    EXPECT_TRUE(host.calls.contains("window_level_channel.releaseFloating"));
}

TEST_F(LoginPageTest, EmbeddedFormLeavesTheWindowAloneButStillAsksForTheTaskbarEntry)
{
    LoginPageState *state = makeState([] {}, false);
    state->start();
    QTRY_VERIFY(host.calls.contains("window_level_channel.setActivationPolicy"));
    EXPECT_FALSE(host.calls.contains("window_level_channel.releaseFloating"));
    EXPECT_FALSE(window.isReadyToShow());
    EXPECT_FALSE(window.isPreventClose());
}

TEST_F(LoginPageTest, ExplanationShowsUntilTheCompletedOnboardingHasBeenRead)
{
    runTask(prefs.store().setBool(prefkeys::onboardingCompleted.key(), true));
    LoginPage page([] {}, LoginPage::Options{true, false, true}, nullptr, nullptr, signIn.function());
    EXPECT_NE(page.findChild<LoginExplanation *>(), nullptr);
    QTRY_VERIFY(page.state()->onboardingCompleted());
    QTRY_COMPARE(page.findChildren<LoginExplanation *>().size(), 0);
}

TEST_F(LoginPageTest, ExplanationStaysWithoutACompletedOnboardingAndNeverInTheEmbeddedForm)
{
    LoginPage standalone([] {}, LoginPage::Options{true, false, true}, nullptr, nullptr, signIn.function());
    LoginPage embedded([] {}, LoginPage::Options{false, false, false}, nullptr, nullptr, signIn.function());
    QTest::qWait(0);
    EXPECT_NE(standalone.findChild<LoginExplanation *>(), nullptr);
    EXPECT_EQ(embedded.findChild<LoginExplanation *>(), nullptr);
    ASSERT_NE(embedded.button(OAuthProvider::apple), nullptr);
}

TEST_F(LoginPageTest, APressedButtonShowsTheFailureInTheNotice)
{
    signIn.result = OAuthResult{false, QStringLiteral("OAuth login error: canceled")};
    LoginPage page([] {}, LoginPage::Options{true, false, true}, nullptr, nullptr, signIn.function());
    page.button(OAuthProvider::google)->click();
    QTRY_COMPARE(page.noticeText(), "Google login failed: Exception: OAuth login error: canceled");
}
