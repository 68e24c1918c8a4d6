#include "account_fixture.h"
#include "app/startup/app_state.h"

using fakes::ScriptedResponse;

class PerformLogoutTest : public AccountTest
{
};

// Signing out from the tray or the account page: the check stops, the back-end
// revokes the refresh token, everything cached goes, and the callback runs
// last, with or without a stored refresh token.
TEST_F(PerformLogoutTest, StopsTheCheckSignsOutAndThenCallsBack)
{
    server.on("POST", QStringLiteral("/api/v1/auth/user/refresh_token_revoke/"), ScriptedResponse::json(200, "{}"));
    for (const bool withToken : {true, false}) {
        SCOPED_TRACE(withToken);
        server.clearRequests();
        if (withToken)
            signIn(QStringLiteral("access-1"), 3600, QStringLiteral("refresh-1"), 30 * 86400);
        AppState::isLoggedIn = true;
        ApiService::availableCredits = 12;
        TokenRefreshService::startAutoRefresh();
        // Without a refresh token the first check has already stopped it.
        if (withToken)
            ASSERT_TRUE(TokenRefreshService::isAutoRefreshRunning());

        bool loggedInWhenCalledBack = true;
        int callbacks = 0;
        runTask(AppState::performLogout([&] {
            loggedInWhenCalledBack = AppState::isLoggedIn;
            ++callbacks;
        }));

        EXPECT_FALSE(TokenRefreshService::isAutoRefreshRunning());
        EXPECT_EQ(server.requests("POST", QStringLiteral("/api/v1/auth/user/refresh_token_revoke/")).size(),
                  withToken ? 1 : 0);
        EXPECT_TRUE(keyring->items().isEmpty());
        EXPECT_EQ(ApiService::availableCredits, std::nullopt);
        EXPECT_FALSE(AppState::isLoggedIn);
        EXPECT_EQ(callbacks, 1);
        EXPECT_FALSE(loggedInWhenCalledBack);
    }
}

// A locked keyring cannot give the refresh token (when no copy is in memory)
// nor delete the tokens: the engine still leaves the signed-in state and calls
// back, then says what stayed stored.
TEST_F(PerformLogoutTest, ALockedKeyringStillSignsOutAndCallsBackThenSaysSo)
{
    for (const bool copyInMemory : {false, true}) {
        SCOPED_TRACE(copyInMemory);
        keyring->setLocked(false);
        signIn(QStringLiteral("access-1"), 3600, QStringLiteral("refresh-1"), 30 * 86400);
        if (!copyInMemory)
            AuthTokenManager::forgetMemoryCopy();
        keyring->setLocked(true);
        AppState::isLoggedIn = true;
        ApiService::email = QStringLiteral("a@example.org");
        ApiService::onUnauthorized = &TokenRefreshService::refreshAccessToken;
        std::optional<QString> heardToken = QStringLiteral("unheard");
        const int listener =
            AuthTokenManager::addTokenChangeListener([&](std::optional<QString> token) { heardToken = token; });

        int callbacks = 0;
        QString failure;
        try {
            runTask(AppState::performLogout([&] { ++callbacks; }));
        } catch (const Exception &e) {
            failure = e.message();
        }
        AuthTokenManager::removeTokenChangeListener(listener);

        EXPECT_TRUE(failure.startsWith("The stored sign-in could not be removed: ")) << failure.toStdString();
        EXPECT_EQ(callbacks, 1);
        EXPECT_FALSE(AppState::isLoggedIn);
        EXPECT_EQ(ApiService::email, std::nullopt);
        EXPECT_FALSE(ApiService::onUnauthorized);
        EXPECT_EQ(heardToken, std::nullopt);
        // Unlocked again, the engine reads the keyring rather than a copy that
        // outlived the sign-out.
        keyring->setLocked(false);
        EXPECT_EQ(keyring->items().size(), 4);
        runTask(keyring->write(AuthTokenManager::accessTokenKey, QStringLiteral("access-2")));
        EXPECT_EQ(runTask(AuthTokenManager::getAccessToken()), QStringLiteral("access-2"));
    }
}
