#include "app/i18n/current_translations.h"
#include "app/i18n/locale_settings.h"
#include "app/login/login_page.h"
#include "platform/deep_links.h"
#include "support/temp_preferences.h"
#include "unit/account/account_fixture.h"

#include <QPushButton>

namespace {

using namespace std::chrono_literals;

// A sign-in that fails for a reason this program adds (the browser, the time
// limits) is told in the interface language, inside the notice's own frame.
class SignInFailureLanguageTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        LocaleSettings::setInstance(std::make_unique<LocaleSettings>());
        runTask(LocaleSettings::instance().setLocale(AppLocale::de));
    }

    void TearDown() override
    {
        LocaleSettings::setInstance(nullptr);
        ApiService::setRequestTimeout(defaultRequestTimeout);
        AccountTest::TearDown();
    }

    // Presses the provider's button on a fresh form, lets `meanwhile` act on
    // the waiting sign-in, and answers the notice the form ends with.
    QString noticeAfter(OAuthProvider provider, const std::function<void()> &meanwhile)
    {
        LoginPage page([] {}, LoginPage::Options{false, false, false}, nullptr);
        page.button(provider)->click();
        meanwhile();
        if (!QTest::qWaitFor([&page] { return !page.noticeText().isEmpty(); }, 10000))
            return QStringLiteral("no notice");
        return page.noticeText();
    }

    const std::chrono::milliseconds defaultRequestTimeout = ApiService::requestTimeout();
    testsupport::TempPreferences prefs;
};

}

TEST_F(SignInFailureLanguageTest, TheBrowsersAndTheTimeLimitsFailuresAreInTheInterfaceLanguage)
{
    const QString inner = QStringLiteral("Exception: OAuth login error: Exception: ");
    ASSERT_NE(t.mode.serverNoAnswer(), QStringLiteral("Network error: The server did not answer in time"))
        << "the interface language is not German";

    BrowserSignInSession::setUrlOpener([](const QUrl &) { return false; });
    EXPECT_EQ(noticeAfter(OAuthProvider::apple, [] {}),
              t.loginPage.appleLoginFailed(inner + t.loginPage.browserNotOpened()));

    BrowserSignInSession::setUrlOpener([](const QUrl &) { return true; });
    EXPECT_EQ(noticeAfter(OAuthProvider::google, [this] { clock.advance(BrowserSignInSession::timeLimit); }),
              t.loginPage.googleLoginFailed(inner + t.loginPage.signInTimedOut(300)));

    // The back-end takes the code and never answers: the request's time limit ends the sign-in.
    ApiService::setRequestTimeout(200ms);
    server.on("POST", QStringLiteral("/api/v1/auth/oauth/exchange/"),
              [] {
                  auto silent = fakes::ScriptedResponse::json(200, R"({"access_token":"acc"})");
                  silent.delay = 20s;
                  return silent;
              }());
    BrowserSignInSession::setUrlOpener([](const QUrl &) {
        platform::DeepLinks::instance().deliver(QUrl(QStringLiteral("murmelo-oauth://callback?code=c&temp_token=t")));
        return true;
    });
    EXPECT_EQ(noticeAfter(OAuthProvider::github, [] {}),
              t.loginPage.githubLoginFailed(QStringLiteral("Exception: Failed to exchange code for tokens: Exception: ")
                                            + t.mode.serverNoAnswer()));
}
