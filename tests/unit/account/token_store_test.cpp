/*
 * Tests AuthTokenManager's keyring-backed token store through the AccountTest fixture, which
 * supplies a keyring double (items, removeAll, setLocked), a settable clock and runTask to wait
 * for each task's result. Each test writes tokens with setTokens or straight into the keyring,
 * then reads them back through the manager's static getters and validity checks. The manager keeps
 * an in-memory copy that is read before the keyring, so a test that needs a fresh read calls
 * forgetMemoryCopy first. The time zone tests change TZ through TimeZoneScope, which restores it
 * when the test ends.
 */
#include "account_fixture.h"

#include <QSignalSpy>
#include <ctime>

namespace {

using Manager = AuthTokenManager;

// One row of the validity table; the four booleans are the expected answers of the four checks, in
// the order they are asserted.
struct ValidityCase
{
    const char *name;
    std::optional<QString> token;
    std::optional<qint64> expiresInSeconds;  // empty: no expiry stored
    bool accessValid;
    bool accessExpiringSoon;
    bool refreshValid;
    bool refreshExpiringSoon;
};

class TokenStoreTest : public AccountTest
{
};

TEST_F(TokenStoreTest, ValidityAndExpiringSoonFollowTokenAndExpiry)
{
    // The rows show that access validity needs a non-empty token and a future expiry, while
    // refresh validity accepts a missing expiry. Expiring-soon looks only at the expiry, not the
    // token: with 3600 seconds left the refresh check says soon even without a token, because that
    // is inside its seven-day window. A missing expiry counts as expiring soon for the access
    // token but not for the refresh token.
    const ValidityCase cases[] = {
        {"no token", std::nullopt, 3600, false, false, false, true},
        {"empty token", QString(), 3600, false, false, false, true},
        {"token without expiry", QStringLiteral("t"), std::nullopt, false, true, true, false},
        {"expired", QStringLiteral("t"), -1, false, true, false, true},
        {"one hour left", QStringLiteral("t"), 3600, true, false, true, true},
        {"ten minutes left", QStringLiteral("t"), 600, true, true, true, true},
        {"thirty days left", QStringLiteral("t"), 30 * 86400, true, false, true, false},
    };
    for (const ValidityCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty keyring and no memory copy, so nothing from the previous
        // row is read back.
        runTask(keyring->removeAll());
        Manager::forgetMemoryCopy();
        Manager::TokenUpdate update;
        update.accessToken = c.token;
        update.refreshToken = c.token;
        // Both expiries are left unset for the no-expiry row, and the keyring was just emptied, so
        // no expiry item exists.
        if (c.expiresInSeconds) {
            update.accessTokenExpiresAt = clock.now().addSecs(*c.expiresInSeconds);
            update.refreshTokenExpiresAt = clock.now().addSecs(*c.expiresInSeconds);
        }
        runTask(Manager::setTokens(update));
        EXPECT_EQ(runTask(Manager::hasValidAccessToken()), c.accessValid);
        EXPECT_EQ(runTask(Manager::isAccessTokenExpiringSoon()), c.accessExpiringSoon);
        EXPECT_EQ(runTask(Manager::hasValidRefreshToken()), c.refreshValid);
        EXPECT_EQ(runTask(Manager::isRefreshTokenExpiringSoon()), c.refreshExpiringSoon);
    }
}

TEST_F(TokenStoreTest, ExpiringSoonStartsAfterExactlyFifteenMinutesAndSevenDays)
{
    // With exactly 900 seconds (fifteen minutes) and 604800 seconds (seven days) left, neither
    // token counts as expiring soon yet; one second later both do, so soon means strictly less
    // time left than the window.
    signIn(QStringLiteral("a"), 900, QStringLiteral("r"), 604800);
    EXPECT_FALSE(runTask(Manager::isAccessTokenExpiringSoon()));
    EXPECT_FALSE(runTask(Manager::isRefreshTokenExpiringSoon()));
    clock.setNow(clock.now().addSecs(1));
    EXPECT_TRUE(runTask(Manager::isAccessTokenExpiringSoon()));
    EXPECT_TRUE(runTask(Manager::isRefreshTokenExpiringSoon()));
}

TEST_F(TokenStoreTest, WritesOnlyTheGivenItemsAndTellsListenersTheStoredToken)
{
    signIn(QStringLiteral("access-1"), 3600, QStringLiteral("refresh-1"), 86400);
    QList<std::optional<QString>> heard;
    // The id is kept for removal; the lambda holds heard by reference, so it must be removed
    // before heard goes out of scope.
    const int id = Manager::addTokenChangeListener([&heard](std::optional<QString> token) { heard.append(token); });
    const QMap<QString, QString> before = keyring->items();

    // Only the access expiry is set; every other field stays empty and must leave its keyring item
    // untouched.
    Manager::TokenUpdate update;
    update.accessTokenExpiresAt = clock.now().addSecs(7200);
    runTask(Manager::setTokens(update));
    Manager::removeTokenChangeListener(id);

    QMap<QString, QString> after = keyring->items();
    // The access-expiry item is taken out of after and compared on its own, so that the rest of
    // after can be compared with before minus that item.
    EXPECT_NE(after.take(QStringLiteral("murmelo_access_token_expires_at")),
              before.value(QStringLiteral("murmelo_access_token_expires_at")));
    QMap<QString, QString> rest = before;
    rest.remove(QStringLiteral("murmelo_access_token_expires_at"));
    EXPECT_EQ(after, rest);
    ASSERT_EQ(heard.size(), 1);
    // The listener hears the stored access token even though this update did not carry one.
    EXPECT_EQ(heard.first(), std::optional<QString>(QStringLiteral("access-1")));

    // An empty update after removal checks that no call reaches the removed listener.
    runTask(Manager::setTokens({}));
    EXPECT_EQ(heard.size(), 1) << "a removed listener is not called";
}

TEST_F(TokenStoreTest, ClearRemovesTheFourItemsAndAsksTheKeyringAgainAfterwards)
{
    signIn(QStringLiteral("access-1"), 3600, QStringLiteral("refresh-1"), 86400);
    // An unrelated keyring item shows that clearing removes only the manager's own items.
    runTask(keyring->write(QStringLiteral("provider_api_key_openai"), QStringLiteral("k")));
    QList<std::optional<QString>> heard;
    const int id = Manager::addTokenChangeListener([&heard](std::optional<QString> token) { heard.append(token); });

    runTask(Manager::clearTokens());
    Manager::removeTokenChangeListener(id);

    EXPECT_EQ(keyring->items().keys(), QStringList{QStringLiteral("provider_api_key_openai")});
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard.first(), std::nullopt);
    // After clearing, no memory copy stands for "no token", so the next read goes to the keyring
    // again, as the write and read below show.
    EXPECT_EQ(runTask(Manager::getAccessToken()), std::nullopt);
    // Another engine signs in meanwhile: the next read finds its token.
    runTask(keyring->write(QStringLiteral("murmelo_access_token"), QStringLiteral("from-elsewhere")));
    EXPECT_EQ(runTask(Manager::getAccessToken()), std::optional<QString>(QStringLiteral("from-elsewhere")));
}

TEST_F(TokenStoreTest, InMemoryCopyIsReadFirst)
{
    signIn(QStringLiteral("access-1"), 3600, QStringLiteral("refresh-1"), 86400);
    // Written behind the manager's back; the memory copy left by signIn still wins until it is
    // forgotten.
    runTask(keyring->write(QStringLiteral("murmelo_access_token"), QStringLiteral("changed-behind")));
    EXPECT_EQ(runTask(Manager::getAccessToken()), std::optional<QString>(QStringLiteral("access-1")));
    Manager::forgetMemoryCopy();
    EXPECT_EQ(runTask(Manager::getAccessToken()), std::optional<QString>(QStringLiteral("changed-behind")));
}

// Sets TZ for a scope and, on destruction, restores the previous value or removes TZ if it was
// unset; tzset makes the C library reread TZ after each change.
class TimeZoneScope
{
public:
    explicit TimeZoneScope(const char *zone) : m_saved(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        set(zone);
    }
    ~TimeZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    static void set(const char *zone)
    {
        qputenv("TZ", zone);
        ::tzset();
    }

private:
    QByteArray m_saved;
    bool m_had;
};

TEST_F(TokenStoreTest, ExpiryKeepsItsInstantAcrossATimeZoneChange)
{
    // In POSIX TZ syntax the sign is inverted, so UTC-09:00 is nine hours ahead of UTC and the
    // UTC+05:00 below is five hours behind.
    TimeZoneScope zone("UTC-09:00");
    const QDateTime expiry = clock.now().addSecs(3 * 3600);
    Manager::TokenUpdate update;
    update.accessToken = QStringLiteral("a");
    update.accessTokenExpiresAt = expiry;
    runTask(Manager::setTokens(update));
    // Forgetting the memory copy forces the expiry to be parsed back from its stored text under
    // the new zone.
    Manager::forgetMemoryCopy();

    TimeZoneScope::set("UTC+05:00");
    const std::optional<QDateTime> read = runTask(Manager::getAccessTokenExpiresAt());
    ASSERT_TRUE(read);
    // Compared as milliseconds since the epoch, so only the instant counts, not the zone the value
    // carries.
    EXPECT_EQ(read->toMSecsSinceEpoch(), expiry.toMSecsSinceEpoch());
    EXPECT_TRUE(runTask(Manager::hasValidAccessToken()));
}

TEST_F(TokenStoreTest, ReadsExpiriesWithAndWithoutOffsetAndRejectsOthers)
{
    // Local time here is two hours ahead of UTC, so an expiry stored without an offset is read as
    // local time and lands two hours earlier in UTC: 14:00 becomes 12:00.
    TimeZoneScope zone("UTC-02:00");
    struct Case
    {
        const char *stored;
        std::optional<qint64> utcMs;  // empty: the read fails
    };
    // Reading is to the millisecond, so .123456 reads as 123 ms. An explicit offset wins over the
    // local zone, so 14:00+05:00 is 09:00 UTC. Z means UTC, and text that is not a timestamp makes
    // the read throw.
    const Case cases[] = {
        {"2026-01-15T14:00:00.000", QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch()},
        {"2026-01-15T14:00:00.123456", QDateTime(QDate(2026, 1, 15), QTime(12, 0, 0, 123), Qt::UTC).toMSecsSinceEpoch()},
        {"2026-01-15T14:00:00.000+05:00", QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch()},
        {"2026-01-15T14:00:00Z", QDateTime(QDate(2026, 1, 15), QTime(14, 0), Qt::UTC).toMSecsSinceEpoch()},
        {"tomorrow", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        Manager::forgetMemoryCopy();
        // Written straight into the keyring, so that parsing is tested on text the manager did not
        // write itself.
        runTask(keyring->write(QStringLiteral("murmelo_refresh_token_expires_at"), QString::fromLatin1(c.stored)));
        if (c.utcMs) {
            const std::optional<QDateTime> read = runTask(Manager::getRefreshTokenExpiresAt());
            ASSERT_TRUE(read);
            EXPECT_EQ(read->toMSecsSinceEpoch(), *c.utcMs);
        } else {
            EXPECT_THROW(runTask(Manager::getRefreshTokenExpiresAt()), Exception);
        }
    }
}

TEST_F(TokenStoreTest, LockedKeyringFailureReachesTheCaller)
{
    // With the keyring locked, a read and a write must both throw the keyring's exception instead
    // of answering as if no token were stored.
    keyring->setLocked(true);
    EXPECT_THROW(runTask(Manager::getRefreshToken()), platform::SecretStoreUnavailableException);
    Manager::TokenUpdate update;
    update.accessToken = QStringLiteral("a");
    EXPECT_THROW(runTask(Manager::setTokens(update)), platform::SecretStoreUnavailableException);
    keyring->setLocked(false);
    // Nothing is found after unlocking: the failed setTokens kept no memory copy of the token it
    // could not write.
    EXPECT_EQ(runTask(Manager::getAccessToken()), std::nullopt) << "a failed write leaves no copy behind";
}

}
