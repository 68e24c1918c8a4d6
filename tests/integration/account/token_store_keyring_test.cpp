/*
 * Checks that tokens written through the token manager persist in the system keyring. Each test
 * installs a keychain-backed secret store under a service name unique to the fixture. It also
 * clears the manager's in-memory copy, so reads must go to the keyring. Teardown removes every
 * secret under that name and restores an in-memory store.
 */
#include "app/account/auth_token_manager.h"
#include "platform/linux/keychain_secret_store.h"
#include "support/coro.h"

#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The token store on the real Secret Service, under a service name of its own.
class TokenStoreKeyringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SecretStore::setInstance(std::make_unique<platform::KeychainSecretStore>(service));
        // Dropping the memory copy stops tokens cached earlier from answering this test's reads.
        AuthTokenManager::forgetMemoryCopy();
    }
    void TearDown() override
    {
        // removeAll runs while the keychain store is still installed, so the entries it deletes
        // are this fixture's own.
        runTask(platform::SecretStore::instance().removeAll());
        platform::SecretStore::setInstance(std::make_unique<platform::MemorySecretStore>());
        AuthTokenManager::forgetMemoryCopy();
    }

    // A fresh UUID per fixture keeps runs apart from each other and from any other entries in the
    // keyring.
    const QString service = QStringLiteral("Murmelo-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

TEST_F(TokenStoreKeyringTest, TokensSurviveARestartAndAreGoneAfterClearing)
{
    const QDateTime accessExpiry = QDateTime::currentDateTimeUtc().addSecs(3600);
    const QDateTime refreshExpiry = QDateTime::currentDateTimeUtc().addDays(30);
    AuthTokenManager::TokenUpdate update;
    // The non-ASCII character checks that text survives the round trip through the keyring intact.
    update.accessToken = QStringLiteral("access-ü-1");
    update.accessTokenExpiresAt = accessExpiry;
    update.refreshToken = QStringLiteral("refresh-2");
    update.refreshTokenExpiresAt = refreshExpiry;
    runTask(AuthTokenManager::setTokens(update));

    // A new engine reads everything from the keyring.
    AuthTokenManager::forgetMemoryCopy();
    EXPECT_EQ(runTask(AuthTokenManager::getAccessToken()), std::optional<QString>(QStringLiteral("access-ü-1")));
    EXPECT_EQ(runTask(AuthTokenManager::getRefreshToken()), std::optional<QString>(QStringLiteral("refresh-2")));
    // Comparing milliseconds since the epoch checks only the instant, whatever time spec the
    // read-back value carries.
    EXPECT_EQ(runTask(AuthTokenManager::getAccessTokenExpiresAt())->toMSecsSinceEpoch(), accessExpiry.toMSecsSinceEpoch());
    EXPECT_EQ(runTask(AuthTokenManager::getRefreshTokenExpiresAt())->toMSecsSinceEpoch(), refreshExpiry.toMSecsSinceEpoch());
    EXPECT_TRUE(runTask(AuthTokenManager::hasValidAccessToken()));

    runTask(AuthTokenManager::clearTokens());
    AuthTokenManager::forgetMemoryCopy();
    EXPECT_EQ(runTask(AuthTokenManager::getAccessToken()), std::nullopt);
    EXPECT_EQ(runTask(AuthTokenManager::getRefreshTokenExpiresAt()), std::nullopt);
    EXPECT_FALSE(runTask(AuthTokenManager::hasValidRefreshToken()));
}

}
