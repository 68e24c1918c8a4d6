/*
 * Drives the sign-in step's embedded login page against the browser session, with the URL opener
 * replaced by a recorder so no browser starts.
 */
#include "app/account/browser_sign_in_session.h"
#include "app/i18n/current_translations.h"
#include "app/login/login_page.h"
#include "app/onboarding/sign_in_step.h"
#include "fakes/fake_host_window_channels.h"
#include "support/event_turns.h"
#include "support/temp_preferences.h"
#include "support/wait_until.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The first run's sign-in over the real browser session, the browser being a
// list of the pages it was asked to open: the user closed the first page,
// presses another provider, then gives up.
TEST(SignInStep, AWaitingSignInShowsAndCanBeReplacedAndCancelled)
{
    testsupport::TempPreferences prefs;
    fakes::FakeHostWindowChannels host;
    QList<QUrl> opened;
    // Records each URL and reports it as opened.
    BrowserSignInSession::setUrlOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    // Cancels any waiting sign-in and clears the opener, so the shared session is not left waiting
    // for other tests.
    const auto restore = qScopeGuard([] {
        BrowserSignInSession::cancel();
        BrowserSignInSession::setUrlOpener(nullptr);
    });
    int successes = 0;
    // Only the success callback is set, and it must never run here.
    SignInStep step([] { return false; }, SignInStep::Callbacks{[&] { ++successes; }, {}, {}});
    auto *login = step.findChild<LoginPage *>();
    ASSERT_NE(login, nullptr);

    login->button(OAuthProvider::google)->click();
    ASSERT_SOON(BrowserSignInSession::isWaiting());
    ASSERT_SOON_EQ(login->waitingText(), t.loginPage.waitingForBrowser());

    // A second provider replaces the waiting sign-in: a second URL opens for it, and the session
    // keeps waiting.
    login->button(OAuthProvider::github)->click();
    ASSERT_SOON_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(1).path(), QStringLiteral("/desktop-deeplink-oauth/login/github/"));
    testsupport::settle();
    EXPECT_TRUE(BrowserSignInSession::isWaiting());
    EXPECT_EQ(login->waitingText(), t.loginPage.waitingForBrowser());
    EXPECT_EQ(login->noticeText(), QString()) << "the replaced sign-in is no failure";

    ASSERT_NE(login->cancelButton(), nullptr);
    // Cancel ends the wait at once; the waiting text clears on a later turn.
    login->cancelButton()->click();
    EXPECT_FALSE(BrowserSignInSession::isWaiting());
    ASSERT_SOON_EQ(login->waitingText(), QString());
    testsupport::settle();
    EXPECT_EQ(login->noticeText(), QString()) << "a cancel is no failure";
    EXPECT_EQ(successes, 0);
}

}
