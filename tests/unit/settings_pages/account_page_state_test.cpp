/*
 * Tests AccountPageState against the fake back-end server, fake clock and keyring of the
 * AccountTest fixture. The state receives the API manager, the clock and an exit callback, which
 * here records codes instead of ending the process. Deletion tests check the DELETE request, the
 * global signed-in flag, the stored tokens and the exit code. AccountRefreshTest adds the main
 * handler and a scripted user reply to check the one-minute refresh limit.
 */
#include "app/i18n/current_translations.h"
#include "app/settings/pages/account_page_state.h"
#include "app/settings/remote_api_manager.h"
#include "app/startup/app_state.h"
#include "support/main_handler_fixture.h"
#include "unit/account/account_fixture.h"

#include <QSignalSpy>

// Deletion against the fake back-end; the refresh rules against the fake clock.
class AccountPageStateTest : public AccountTest
{
protected:
    RemoteApiManager apiManager;
    QList<int> exitCodes;
    // Recording codes lets tests check whether exit was requested and with which code.
    AccountPageState state{apiManager, clock, [this](int code) { exitCodes.append(code); }};
};

TEST_F(AccountPageStateTest, DeletionClearsTheKeyringAndEndsTheProcess)
{
    signIn(QStringLiteral("access-1"), 3600, QStringLiteral("refresh-1"), 86400);
    AppState::isLoggedIn = true;
    // On a 200 reply the test expects one request carrying the current access token as a bearer,
    // both tokens cleared, the flag false and exit code 0. deletingChanged fires twice and ends on
    // false.
    server.on("DELETE", QStringLiteral("/api/v1/auth/user"), fakes::ScriptedResponse::json(200, "{}"));
    QSignalSpy deleting(&state, &AccountPageState::deletingChanged);

    runTask(state.deleteAccount());

    ASSERT_EQ(server.requests("DELETE", QStringLiteral("/api/v1/auth/user")).size(), 1);
    EXPECT_EQ(server.requests("DELETE", QStringLiteral("/api/v1/auth/user")).first().header("Authorization"),
              QByteArray("Bearer access-1"));
    EXPECT_FALSE(AppState::isLoggedIn);
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_EQ(runTask(AuthTokenManager::getRefreshToken()), std::nullopt);
    EXPECT_EQ(runTask(AuthTokenManager::getAccessToken()), std::nullopt);
    ASSERT_EQ(deleting.size(), 2);
    EXPECT_FALSE(deleting.last().first().toBool());
}

// The settings close while the back-end deletes the account: the user asked
// for the end, so the process still ends once the account is gone.
TEST_F(AccountPageStateTest, ADeletionThatOutlivesThePageStillEndsTheProcess)
{
    signIn(QStringLiteral("access-1"), 3600, QStringLiteral("refresh-1"), 86400);
    AppState::isLoggedIn = true;
    auto page = std::make_unique<AccountPageState>(apiManager, clock, [this](int code) { exitCodes.append(code); });
    // The reply handler destroys the page state while its request is in flight. The flag and exit
    // code must still change afterwards.
    server.onRequest("DELETE", QStringLiteral("/api/v1/auth/user"), [&page](const fakes::RecordedRequest &) {
        page.reset();
        return fakes::ScriptedResponse::json(200, "{}");
    });

    runTask(page->deleteAccount());

    EXPECT_EQ(page, nullptr);
    EXPECT_FALSE(AppState::isLoggedIn);
    EXPECT_EQ(exitCodes, QList<int>{0});
}

TEST_F(AccountPageStateTest, FailedDeletionKeepsEverythingAndDoesNotExit)
{
    signIn(QStringLiteral("access-1"), 3600, QStringLiteral("refresh-1"), 86400);
    AppState::isLoggedIn = true;
    // On a 500 reply the flag, the tokens and the process all stay as they were.
    server.on("DELETE", QStringLiteral("/api/v1/auth/user"), fakes::ScriptedResponse::json(500, "{}"));

    runTask(state.deleteAccount());

    EXPECT_TRUE(AppState::isLoggedIn);
    EXPECT_TRUE(exitCodes.isEmpty());
    EXPECT_EQ(runTask(AuthTokenManager::getRefreshToken()), QStringLiteral("refresh-1"));
    // AppState::isLoggedIn is static, so it is reset here for the tests that follow.
    AppState::isLoggedIn = false;
}

// Signing out from the page with the keyring locked: the user is signed out
// all the same, the window is told so, and the page says what stayed stored.
// The handler answers the page that nobody is signed in.
TEST_F(AccountPageStateTest, SignOutSaysWhenTheStoredSignInStaysBehind)
{
    testsupport::MainHandlerFixture main;
    server.on("POST", QStringLiteral("/api/v1/auth/user/refresh_token_revoke/"), fakes::ScriptedResponse::json(200, "{}"));
    // The first round runs unlocked, the second locked. With the keyring locked, token removal
    // fails, giving one failed signal with the signInNotRemoved text, yet the callback still runs
    // once.
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        signIn(QStringLiteral("access-1"), 3600, QStringLiteral("refresh-1"), 86400);
        AppState::isLoggedIn = true;
        runTask(state.loadAccountInfo());
        ASSERT_TRUE(state.isSignedIn());
        keyring->setLocked(locked);
        QSignalSpy failures(&state, &AccountPageState::failed);
        int signedOut = 0;

        runTask(state.logout([&] { ++signedOut; }));
        runTask(state.loadAccountInfo());
        EXPECT_FALSE(state.isSignedIn());
        // Unlocked before the next round so signIn can store tokens again.
        keyring->setLocked(false);

        EXPECT_EQ(signedOut, 1);
        EXPECT_FALSE(AppState::isLoggedIn);
        ASSERT_EQ(failures.size(), locked ? 1 : 0);
        if (locked) {
            EXPECT_EQ(failures.first().first().toString(), t.account.session.signInNotRemoved());
        }
    }
}

TEST_F(AccountPageStateTest, DeleteCardOpensAndCloses)
{
    EXPECT_FALSE(state.isDeleteSectionExpanded());
    state.toggleDeleteSection();
    EXPECT_TRUE(state.isDeleteSectionExpanded());
    state.toggleDeleteSection();
    EXPECT_FALSE(state.isDeleteSectionExpanded());
}

TEST_F(AccountPageStateTest, SignedInOnlyWhenTheProxySaysTrue)
{
    EXPECT_FALSE(state.isSignedIn());
    // Signed in only for a true value: unset and false both read as signed out.
    apiManager.isLoggedIn = false;
    EXPECT_FALSE(state.isSignedIn());
    apiManager.isLoggedIn = true;
    EXPECT_TRUE(state.isSignedIn());
}

// The refresh goes through the real handler to the fake back-end.
class AccountRefreshTest : public AccountPageStateTest
{
protected:
    void SetUp() override
    {
        AccountPageStateTest::SetUp();
        // Every refresh test starts signed in, with a scripted user reply of 200 max credits and
        // 40 available.
        signIn(QStringLiteral("access-1"), 86400, QStringLiteral("refresh-1"), 86400 * 30);
        server.on("GET", QStringLiteral("/api/v1/auth/user"),
                  fakes::ScriptedResponse::json(200, R"({"email":"ada@example.com","first_name":"Ada",)"
                                                     R"("last_name":"Lovelace","max_credits":200,"available_credits":40})"));
    }

    testsupport::MainHandlerFixture main;
};

TEST_F(AccountRefreshTest, RefreshAtMostOnceAMinuteAndRedrawsWhenAllowedAgain)
{
    EXPECT_TRUE(state.canRefresh());
    runTask(state.refreshAccountInfo());
    EXPECT_EQ(server.requests("GET", QStringLiteral("/api/v1/auth/user")).size(), 1);
    EXPECT_EQ(apiManager.fullName(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(apiManager.availableCredits, 40);
    EXPECT_FALSE(state.isRefreshing());
    EXPECT_FALSE(state.canRefresh());

    // A second refresh within the minute sends no request, so the count stays at 1.
    runTask(state.refreshAccountInfo());
    EXPECT_EQ(server.requests("GET", QStringLiteral("/api/v1/auth/user")).size(), 1);

    QSignalSpy redraws(&state, &AccountPageState::changed);
    // At 59 seconds refresh is still blocked and nothing is redrawn. At 60 seconds it is allowed
    // and exactly one changed signal fires.
    clock.advance(std::chrono::seconds(59));
    EXPECT_FALSE(state.canRefresh());
    EXPECT_EQ(redraws.size(), 0);
    clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(state.canRefresh());
    EXPECT_EQ(redraws.size(), 1);
}

TEST_F(AccountRefreshTest, SignInQueryFillsTheProxy)
{
    runTask(state.loadAccountInfo());
    EXPECT_TRUE(state.isSignedIn());
}
