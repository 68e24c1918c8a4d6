/*
 * Drives the real browser sign-in behind the login form, with the URL opener replaced by one that
 * hands a chosen callback link straight back as a deep link. Each case presses a button on a fresh
 * embedded form and reads the notice the form ends with. The test checks that the code and
 * temporary token of the links never show up in a notice or in any captured log line, debug lines
 * included, since SetUp turns debug logging on and TearDown turns it off again.
 */
#include "app/account/browser_redirect_sign_in.h"
#include "support/wait_until.h"
#include "app/login/login_page.h"
#include "platform/deep_links.h"
#include "platform/log.h"
#include "support/log_capture.h"
#include "support/temp_preferences.h"
#include "unit/account/account_fixture.h"

#include <QPushButton>

namespace {

// The real browser sign-in behind the form, the callback link handed in as
// the browser would hand it.
class SignInLinksTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        platform::setDebugLogEnabled(true);
    }

    void TearDown() override
    {
        platform::setDebugLogEnabled(false);
        AccountTest::TearDown();
    }

    // Presses a button of a fresh form and answers its browser with `callback`;
    // the notice the form ends with.
    QString signInWith(const QString &callback, OAuthProvider provider)
    {
        // Replaced per sign-in: the opener delivers the callback at once and answers true, as if
        // the browser had opened.
        BrowserSignInSession::setUrlOpener([callback](const QUrl &) {
            platform::DeepLinks::instance().deliver(QUrl(callback));
            return true;
        });
        LoginPage page([] {}, LoginPage::Options{false, false, false}, nullptr);
        page.button(provider)->click();
        // "no notice" is returned on time-out so the prefix check below fails with a readable
        // text.
        if (!QTest::qWaitFor([&page] { return !page.noticeText().isEmpty(); }, soonLimitMs))
            return QStringLiteral("no notice");
        return page.noticeText();
    }

    testsupport::TempPreferences prefs;
};

}

TEST_F(SignInLinksTest, CodesOfSignInLinksAreNeitherShownNorLogged)
{
    testsupport::LogCapture log;
    // The exchange endpoint refuses, so the one well-formed link fails after the exchange and no
    // sign-in succeeds.
    server.on("POST", QStringLiteral("/api/v1/auth/oauth/exchange/"), fakes::ScriptedResponse::text(400, "refused"));
    const struct
    {
        const char *callback;
        OAuthProvider provider;
        const char *notice;
    } cases[] = {
        {"murmelo-oauth://elsewhere?code=CODE111&temp_token=TEMP222", OAuthProvider::google,
         "Google login failed: Exception: Invalid callback URL format: murmelo-oauth://elsewhere"},
        {"murmelo-oauth://callback?code=CODE111&temp_token=TEMP222#CODE111", OAuthProvider::github,
         "Github login failed: Exception: Failed to exchange code for tokens: "},
        {"murmelo-oauth://callback?temp_token=TEMP222", OAuthProvider::apple,
         "Apple login failed: Exception: No authorization code or token found in callback"},
    };
    QStringList notices;
    for (const auto &c : cases) {
        // Cases: a link to the wrong place, whose notice names only the scheme and host; a
        // well-formed link whose fragment repeats the code; and a link with a token but no code.
        const QString notice = signInWith(QString::fromLatin1(c.callback), c.provider);
        EXPECT_TRUE(notice.startsWith(QLatin1String(c.notice))) << notice.toStdString();
        notices << notice;
    }
    // At least one line must have been captured, or the checks below would pass on an empty log.
    ASSERT_FALSE(log.lines.isEmpty());
    // Logs and notices are joined into one text, so one search covers every place a secret could
    // have been written.
    const QString written = log.lines.join(QLatin1Char('\n')) + notices.join(QLatin1Char('\n'));
    for (const QString &secret : {QStringLiteral("CODE111"), QStringLiteral("TEMP222")})
        EXPECT_FALSE(written.contains(secret)) << secret.toStdString() << " in:\n" << written.toStdString();
}
