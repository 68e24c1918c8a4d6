/*
 * Tests TokenRefreshService, which renews the access token with the stored refresh token, rotates
 * the refresh token itself, and runs a periodic check that does both near their expiries. The
 * tests cover concurrent callers sharing one request, and the retry schedules for a locked
 * keyring, lost connections and server failures. They also cover where expiry times come from, a
 * sign-out that arrives mid-refresh, the five-minute timer, and which failures sign the user out.
 * The fixture swaps the login prompt for a counter, so every test can assert whether the service
 * asked the user to sign in again.
 */
#include "account_fixture.h"
#include "support/wait_until.h"

#include "app/crash_reports/crash_report_client.h"
#include "platform/device_info.h"
#include "platform/http_client.h"

namespace {

using namespace std::chrono_literals;
using fakes::ScriptedResponse;

const QString accessPath = QStringLiteral("/api/v1/auth/user/access_token_refresh/");
const QString rotationPath = QStringLiteral("/api/v1/auth/user/refresh_token_refresh/");

class TokenRefreshTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        // Counts instead of showing a login, so tests can tell a sign-out apart from a failure
        // that keeps the sign-in.
        TokenRefreshService::onLoginRequired = [this]() -> QCoro::Task<> {
            ++loginRequests;
            co_return;
        };
    }

    // Gives an empty string when no refresh token is stored, so comparisons stay simple.
    QString storedRefreshToken() { return runTask(AuthTokenManager::getRefreshToken()).value_or(QString()); }

    int loginRequests = 0;
};

TEST_F(TokenRefreshTest, ConcurrentCallersShareOneRefresh)
{
    // The access token expired 10 seconds ago; the refresh token is valid for a day.
    signIn(QStringLiteral("old"), -10, QStringLiteral("refresh-1"), 86400);
    // The 50 ms delay keeps the first request open while the other two callers start, so they must
    // join it rather than send their own.
    server.on("POST", accessPath,
              ScriptedResponse{.status = 200, .headers = {}, .body = R"({"access_token":"new","expires_in":3600})",
                               .delay = 50ms});
    int done = 0;
    auto first = TokenRefreshService::refreshAccessToken();
    auto second = TokenRefreshService::refreshAccessToken();
    auto third = TokenRefreshService::refreshAccessToken();
    for (auto *task : {&first, &second, &third}) {
        runTask(std::move(*task));
        ++done;
    }
    EXPECT_EQ(done, 3);
    EXPECT_EQ(server.requests("POST", accessPath).size(), 1);
    EXPECT_EQ(runTask(AuthTokenManager::getAccessToken()), std::optional<QString>(QStringLiteral("new")));
    // The new expiry is now plus the reply's expires_in of 3600 seconds.
    EXPECT_EQ(runTask(AuthTokenManager::getAccessTokenExpiresAt())->toMSecsSinceEpoch(),
              clock.now().addSecs(3600).toMSecsSinceEpoch());
}

TEST_F(TokenRefreshTest, ConcurrentCallersShareTheFailureToo)
{
    signIn(QStringLiteral("old"), -10, QStringLiteral("refresh-1"), 86400);
    // A 401 after a delay: both callers get the same refusal from one request.
    server.on("POST", accessPath, ScriptedResponse{.status = 401, .headers = {}, .body = "no", .delay = 50ms});
    auto first = TokenRefreshService::refreshAccessToken();
    auto second = TokenRefreshService::refreshAccessToken();
    EXPECT_THROW(runTask(std::move(first)), Exception);
    EXPECT_THROW(runTask(std::move(second)), Exception);
    EXPECT_EQ(server.requests("POST", accessPath).size(), 1) << "a refusal is not retried";
    // A refusal clears every stored token and asks for a login once, not once per waiting caller.
    EXPECT_TRUE(keyring->items().isEmpty());
    EXPECT_EQ(loginRequests, 1);
}

TEST_F(TokenRefreshTest, ALockedKeyringIsRetriedLongerAndKeepsTheSignIn)
{
    clock.setAutoAdvance(true);
    signIn(QStringLiteral("old"), -10, QStringLiteral("refresh-1"), 86400);
    server.on("POST", accessPath, ScriptedResponse::json(200, R"({"access_token":"new"})"));
    // With the keyring locked the whole attempt is repeated: six requests reach the server, with
    // waits of 10, 20, 30 and 40 s, longer than the usual retries, before the keyring failure
    // reaches the caller.
    keyring->setLocked(true);
    EXPECT_THROW(runTask(TokenRefreshService::refreshAccessToken()), platform::SecretStoreUnavailableException);
    EXPECT_EQ(server.requests("POST", accessPath).size(), 6);
    EXPECT_EQ(clock.sleeps(), (QList<std::chrono::milliseconds>{10s, 20s, 30s, 40s}));
    keyring->setLocked(false);
    // The stored refresh token survives and no login is asked for, since a locked keyring says
    // nothing about whether the sign-in is still valid.
    EXPECT_EQ(keyring->items().value(QStringLiteral("murmelo_refresh_token")), QStringLiteral("refresh-1"));
    EXPECT_EQ(loginRequests, 0);
}

TEST_F(TokenRefreshTest, ConnectionFailuresAreTriedThreeTimesAndKeepTheSignIn)
{
    clock.setAutoAdvance(true);
    signIn(QStringLiteral("old"), -10, QStringLiteral("refresh-1"), 86400);
    // With the service pointed at a closed port, every attempt fails to connect.
    TokenRefreshService::setBackendUrl(closedPortUrl());
    int reports = 0;
    // The reporter counts reports instead of sending them; it is started again with empty options
    // afterwards so later tests report nothing.
    CrashReportClient::instance().start(CrashReportOptions{.serviceUrl = QStringLiteral("https://reports.example/1")},
                                        [&reports](const QString &, const QJsonObject &) { ++reports; });
    EXPECT_THROW(runTask(TokenRefreshService::refreshAccessToken()), platform::HttpException);
    CrashReportClient::instance().start(CrashReportOptions{}, {});
    EXPECT_EQ(reports, 1);
    // Three attempts need two waits, and the wait doubles: 4 s, then 8 s.
    EXPECT_EQ(clock.sleeps(), (QList<std::chrono::milliseconds>{4000ms, 8000ms})) << "three attempts";
    EXPECT_EQ(storedRefreshToken(), QStringLiteral("refresh-1"));
    EXPECT_EQ(loginRequests, 0);
}

TEST_F(TokenRefreshTest, AServerFailureEndsTheRefreshAfterTheClientsOwnRepeatsAndKeepsTheSignIn)
{
    clock.setAutoAdvance(true);
    signIn(QStringLiteral("old"), -10, QStringLiteral("refresh-1"), 86400);
    // The REST client itself repeats a 503 on its 500, 750, 1125 ms schedule; the refresh service
    // adds no attempts on top and ends with a server failure.
    server.on("POST", accessPath, ScriptedResponse::text(503, "busy"));
    try {
        runTask(TokenRefreshService::refreshAccessToken());
        ADD_FAILURE() << "the refresh succeeded";
    } catch (const ApiClientException &failure) {
        EXPECT_TRUE(failure.isServerFailure());
    }
    EXPECT_EQ(server.requests("POST", accessPath).size(), 4) << "one request and the REST client's three repeats";
    EXPECT_EQ(clock.sleeps(), (QList<std::chrono::milliseconds>{500ms, 750ms, 1125ms}));
    EXPECT_EQ(storedRefreshToken(), QStringLiteral("refresh-1"));
    EXPECT_EQ(loginRequests, 0);
}

TEST_F(TokenRefreshTest, ExpiryComesFromExpiresAtBeforeExpiresIn)
{
    signIn(QStringLiteral("old"), -10, QStringLiteral("refresh-1"), 86400);
    // expires_at is in seconds since the epoch, two hours ahead, while expires_in says 60 s; the
    // stored expiry must match expires_at.
    const qint64 at = clock.now().addSecs(7200).toSecsSinceEpoch();
    server.on("POST", accessPath,
              ScriptedResponse::json(200, QStringLiteral(R"({"access_token":"new","expires_at":%1,"expires_in":60,
                  "available_credits":12})").arg(at).toUtf8()));
    runTask(TokenRefreshService::refreshAccessToken());
    EXPECT_EQ(runTask(AuthTokenManager::getAccessTokenExpiresAt())->toSecsSinceEpoch(), at);
    // Credits in a refresh reply also update the cached balance.
    EXPECT_EQ(ApiService::availableCredits, 12);
}

// A rotation reply without an expiry: the new token lives the default 30 days,
// not the few days the old one had left.
TEST_F(TokenRefreshTest, ARotationWithoutAnExpiryGivesTheNewTokenTheDefaultLifetime)
{
    // The refresh token has three days left; after rotation its expiry must be now plus 30 × 86400
    // = 2592000 seconds, not the old three days.
    signIn(QStringLiteral("a"), 3600, QStringLiteral("refresh-1"), 3 * 86400);
    server.on("POST", rotationPath, ScriptedResponse::json(200, R"({"refresh_token":"refresh-2"})"));
    runTask(TokenRefreshService::refreshRefreshToken());
    EXPECT_EQ(storedRefreshToken(), QStringLiteral("refresh-2"));
    EXPECT_EQ(runTask(AuthTokenManager::getRefreshTokenExpiresAt())->toSecsSinceEpoch(),
              clock.now().addSecs(30 * 86400).toSecsSinceEpoch());
}

// One row of the sign-out test: which refresh runs and when the sign-out comes.
struct SignOutCase
{
    const char *name;
    bool rotation;
    bool betweenRetries;  // signed out while waiting after a failed attempt, else while the request is out
};

// Runs either refresh and turns any failure into the flag, so the test can let the task finish and
// then check whether it failed.
QCoro::Task<> refreshNoting(bool rotation, bool *failed)
{
    try {
        auto refresh = rotation ? TokenRefreshService::refreshRefreshToken() : TokenRefreshService::refreshAccessToken();
        co_await refresh;
    } catch (...) {
        *failed = true;
    }
}

// Signing out while a refresh is under way: the refresh stops, nothing is
// written back, and it neither signs out a second time nor reports a crash.
TEST_F(TokenRefreshTest, ASignOutStopsARefreshInFlightOrBetweenRetries)
{
    // The rows cover an access refresh signed out in flight and between retries, and a rotation
    // signed out in flight.
    const SignOutCase cases[] = {
        {"access refresh in flight", false, false},
        {"access refresh between retries", false, true},
        {"rotation in flight", true, false},
    };
    for (const SignOutCase &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        signIn(QStringLiteral("old"), -10, QStringLiteral("refresh-1"), 86400);
        const QString path = c.rotation ? rotationPath : accessPath;
        const QByteArray body = c.rotation ? R"({"refresh_token":"refresh-2"})" : R"({"access_token":"new"})";
        const bool betweenRetries = c.betweenRetries;
        // Between-retries rows answer 400, so the refresh fails and waits to retry. In-flight rows
        // start clearing the tokens while the request is being answered, then reply with success.
        server.onRequest("POST", path, [body, betweenRetries](const fakes::RecordedRequest &) {
            if (betweenRetries)
                return ScriptedResponse::text(400, "bad");
            // Signed out while the back-end works on the request.
            auto signOut = AuthTokenManager::clearTokens();
            return ScriptedResponse::json(200, body);
        });
        int reports = 0;
        CrashReportClient::instance().start(CrashReportOptions{.serviceUrl = QStringLiteral("https://reports.example/1")},
                                            [&reports](const QString &, const QJsonObject &) { ++reports; });
        bool failed = false;
        auto refresh = refreshNoting(c.rotation, &failed);
        if (c.betweenRetries) {
            // Waits until the refresh sleeps before its retry, then signs out and moves the clock
            // 4 s, so the sleeper wakes into a signed-out state.
            ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleepers() == 1; }, soonLimitMs));
            runTask(ApiService::logout());
            clock.advance(4s);
        }
        runTask(std::move(refresh));
        CrashReportClient::instance().start(CrashReportOptions{}, {});

        // The refresh fails instead of storing a token meant for the old sign-in. It also sends
        // nothing more, asks for no login and reports no crash.
        EXPECT_TRUE(failed);
        EXPECT_TRUE(keyring->items().isEmpty()) << keyring->items().keys().join(',').toStdString();
        EXPECT_EQ(runTask(AuthTokenManager::getAccessToken()), std::nullopt);
        EXPECT_EQ(server.requests("POST", path).size(), 1) << "no attempt after the sign-out";
        EXPECT_EQ(loginRequests, 0);
        EXPECT_EQ(reports, 0);
    }
}

TEST_F(TokenRefreshTest, PeriodicCheckRefreshesThenRotatesNearTheirExpiries)
{
    // The access token has 600 s left and the refresh token three days, so one check refreshes the
    // first and then rotates the second.
    signIn(QStringLiteral("old"), 600, QStringLiteral("refresh-1"), 3 * 86400);
    server.on("POST", accessPath, ScriptedResponse::json(200, R"({"access_token":"new","expires_in":3600})"));
    server.on("POST", rotationPath, ScriptedResponse::json(200, R"({"refresh_token":"refresh-2","expires_in":2592000})"));
    int listened = 0;
    // The listener is called once per completed update, so the refresh and the rotation give two
    // calls.
    TokenRefreshService::refreshListeners.append([&listened] { ++listened; });

    TokenRefreshService::startAutoRefresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests("POST", rotationPath).size() == 1; }, soonLimitMs));

    EXPECT_EQ(server.requests("POST", accessPath).size(), 1);
    // The rotation request names the device as "Desktop-linux-" plus the OS version.
    EXPECT_EQ(bodyOf(server.requests("POST", rotationPath).first()).value(QStringLiteral("device_info")).toString(),
              QStringLiteral("Desktop-linux-") + platform::device::osVersion());
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedRefreshToken() == QStringLiteral("refresh-2"); }, soonLimitMs));
    EXPECT_EQ(listened, 2);
    // After the check, the service has set its handler for unauthorized replies.
    EXPECT_TRUE(ApiService::onUnauthorized);
}

TEST_F(TokenRefreshTest, TheTimerChecksEveryFiveMinutesUntilStopped)
{
    signIn(QStringLiteral("old"), -10, QStringLiteral("refresh-1"), 30 * 86400);
    // Each refresh gives a 60 s token, so every check finds it near expiry and refreshes again.
    server.on("POST", accessPath, ScriptedResponse::json(200, R"({"access_token":"new","expires_in":60})"));
    // A check that finds a refresh running leaves it alone: each refresh has
    // ended, its token stored, before the clock moves on to the next check.
    const auto refreshed = [&](int requests) {
        return QTest::qWaitFor([&] {
            return server.requests("POST", accessPath).size() == requests && !TokenRefreshService::isRefreshing()
                   && runTask(AuthTokenManager::getAccessToken()) == QStringLiteral("new");
        }, soonLimitMs);
    };
    TokenRefreshService::startAutoRefresh();
    ASSERT_TRUE(refreshed(1));
    // The interval is 300 s: at 299 s nothing more has been sent, and one second later the second
    // refresh goes out.
    clock.advance(299s);
    EXPECT_EQ(server.requests("POST", accessPath).size(), 1);
    clock.advance(1s);
    ASSERT_TRUE(refreshed(2));
    TokenRefreshService::stopAutoRefresh();
    // 600 s would be two more ticks, yet none runs and no sleeper is left.
    clock.advance(600s);
    EXPECT_EQ(clock.pendingSleepers(), 0) << "the timer has ended";
    EXPECT_FALSE(TokenRefreshService::isRefreshing());
    EXPECT_EQ(server.requests("POST", accessPath).size(), 2);
}

TEST_F(TokenRefreshTest, CheckSignsOutWithoutAValidRefreshTokenAndSkipsWithoutNetwork)
{
    signIn(QStringLiteral("old"), -10, QStringLiteral("refresh-1"), 86400);
    // A failed host lookup means no network, so the check skips: it sends nothing and does not
    // sign out.
    TokenRefreshService::setHostLookup([](QString) -> QCoro::Task<bool> { co_return false; });
    TokenRefreshService::startAutoRefresh();
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(loginRequests, 0);

    clock.advance(300s);
    EXPECT_EQ(loginRequests, 0) << "still within the refresh token's life";
    // Jumping two days puts the clock past the one-day refresh token, so the next tick finds it
    // expired. Even offline, the check then clears the tokens, asks for a login and stops itself.
    clock.setNow(clock.now().addSecs(2 * 86400));
    clock.advance(300s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loginRequests == 1; }, soonLimitMs));
    EXPECT_TRUE(keyring->items().isEmpty());
    EXPECT_FALSE(TokenRefreshService::isAutoRefreshRunning());
    // Three more intervals pass, and with the check stopped no second login is asked for.
    clock.advance(900s);
    EXPECT_EQ(loginRequests, 1) << "the login is asked for once, not at every tick";
}

struct RotationFailureCase
{
    const char *name;
    ScriptedResponse response;
    bool signsOut;
};

TEST_F(TokenRefreshTest, OnlyARefusedRotationSignsTheUserOut)
{
    // Only a 401 counts as a refusal that signs out. A dropped connection, a 500 or a reply
    // without a token fails the rotation but keeps the stored sign-in.
    const RotationFailureCase cases[] = {
        {"refused", ScriptedResponse::text(401, "invalid refresh token"), true},
        {"connection lost", ScriptedResponse{.dropConnection = true}, false},
        {"server error", ScriptedResponse::text(500, "down"), false},
        {"no token in reply", ScriptedResponse::json(200, "{}"), false},
    };
    for (const RotationFailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        loginRequests = 0;
        signIn(QStringLiteral("a"), 3600, QStringLiteral("refresh-1"), 86400);
        server.on("POST", rotationPath, c.response);
        EXPECT_THROW(runTask(TokenRefreshService::refreshRefreshToken()), std::exception);
        EXPECT_EQ(loginRequests, c.signsOut ? 1 : 0);
        EXPECT_EQ(keyring->items().isEmpty(), c.signsOut);
    }
}

TEST_F(TokenRefreshTest, ARefreshDuringARotationWaitsAndSendsTheNewRefreshToken)
{
    signIn(QStringLiteral("old"), -10, QStringLiteral("refresh-1"), 86400);
    // The rotation is held 50 ms so the access refresh starts while it is still out.
    server.on("POST", rotationPath,
              ScriptedResponse{.status = 200, .headers = {}, .body = R"({"refresh_token":"refresh-2"})", .delay = 50ms});
    server.on("POST", accessPath, ScriptedResponse::json(200, R"({"access_token":"new","expires_in":3600})"));

    auto rotation = TokenRefreshService::refreshRefreshToken();
    auto refresh = TokenRefreshService::refreshAccessToken();
    runTask(std::move(rotation));
    runTask(std::move(refresh));

    QStringList sent;
    for (const auto &request : server.requests())
        sent.append(bodyOf(request).value(QStringLiteral("refresh_token")).toString());
    // The rotation is sent with the old token, then the access refresh with the rotated one, which
    // shows that the refresh waited for the rotation.
    EXPECT_EQ(sent, (QStringList{QStringLiteral("refresh-1"), QStringLiteral("refresh-2")}));
}

TEST_F(TokenRefreshTest, FailuresAreClassified)
{
    struct Case
    {
        const char *name;
        std::exception_ptr error;
        bool locked;
        bool authentication;
    };
    const QUrl url(QStringLiteral("https://api.example/x"));
    // A keychain status code in a plain message counts as locked. 401 counts as an authentication
    // failure only as the status of an ApiClientException, not as text in a plain message or as
    // part of a port number. The phrase about an invalid refresh token does count. A 503 or a
    // socket failure is neither, even when its message says unauthorized.
    const Case cases[] = {
        {"locked keyring", std::make_exception_ptr(platform::SecretStoreUnavailableException(QStringLiteral("locked"))), true, false},
        {"keychain code", std::make_exception_ptr(Exception(QStringLiteral("OSStatus -25308"))), true, false},
        {"status 401", std::make_exception_ptr(ApiClientException(401, url)), false, true},
        {"authentication failed", std::make_exception_ptr(ApiClientException::authenticationFailed(url)), false, true},
        {"401 in a plain failure", std::make_exception_ptr(Exception(QStringLiteral("code 401"))), false, false},
        {"phrase", std::make_exception_ptr(Exception(QStringLiteral("Invalid Refresh Token"))), false, true},
        {"status 503", std::make_exception_ptr(ApiClientException(503, url)), false, false},
        {"status 503 on port 40123", std::make_exception_ptr(ApiClientException(503, QUrl("http://127.0.0.1:40123/x"))), false, false},
        {"socket", std::make_exception_ptr(platform::HttpException(platform::HttpException::Kind::Socket, QStringLiteral("Connection refused"))), false, false},
        {"socket to port 4011", std::make_exception_ptr(platform::HttpException(platform::HttpException::Kind::Socket, QStringLiteral("Connection failed: http://127.0.0.1:4011/x unauthorized"))), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TokenRefreshService::isKeychainLockedError(c.error), c.locked);
        EXPECT_EQ(TokenRefreshService::isAuthenticationError(c.error), c.authentication);
    }
}

}
