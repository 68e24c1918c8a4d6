/*
 * Tests ApiService against the fixture's fake HTTP server: each endpoint's method, path, headers
 * and body, the repeats after 503 and 401, replies that are rejected, how user info fills
 * ApiService's static fields, logout, account deletion, the credit refresh and the request time
 * limit. ApiServiceTest lets the fake clock advance by itself, and the tests read the waits
 * between repeats back from its sleeps. It also pins the package version that the User-Agent
 * header carries.
 */
#include "account_fixture.h"

#include "app/startup/package_version.h"
#include "platform/http_client.h"

namespace {

using namespace std::chrono_literals;
using fakes::ScriptedResponse;

class ApiServiceTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        // With auto-advance, a wait on the fake clock ends without the test moving the clock by
        // hand; clock.sleeps() still records each wait.
        clock.setAutoAdvance(true);
        // This version is what the expected User-Agent, Murmelo-linux/1.2.0, is built from.
        PackageVersion::cachedVersion = QStringLiteral("1.2.0");
    }
    void TearDown() override
    {
        // Reset before the fixture's own teardown so the pinned version does not carry over into
        // the next test.
        PackageVersion::cachedVersion.reset();
        AccountTest::TearDown();
    }

    // Returns exceptionText of what the call threw, or "<no failure>", so a test can compare the
    // whole message, including the uri.
    static QString errorTextOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const std::exception &error) {
            return exceptionText(error);
        }
        return QStringLiteral("<no failure>");
    }
};

// One row of the endpoint table: the call to make on an ApiService and what the fake server must
// have received; authorized says whether a Bearer header is expected.
struct EndpointCase
{
    const char *name;
    std::function<QCoro::Task<QJsonObject>(ApiService &)> call;
    QByteArray method;
    QString path;
    QByteArray body;  // empty: no body
    bool authorized;
};

TEST_F(ApiServiceTest, EveryEndpointSendsItsMethodPathHeadersAndBody)
{
    // The stored access token is what the authorized endpoints must send, as Bearer access-abc.
    signIn(QStringLiteral("access-abc"), 3600, QStringLiteral("refresh-xyz"), 86400);
    const EndpointCase cases[] = {
        {"access refresh", [](ApiService &api) { return api.refreshAccessToken(QStringLiteral("r1")); }, "POST",
         QStringLiteral("/api/v1/auth/user/access_token_refresh/"), R"({"refresh_token":"r1"})", false},
        {"rotation",
         [](ApiService &api) { return api.refreshRefreshToken(QStringLiteral("r1"), QStringLiteral("Desktop-linux-12")); },
         "POST", QStringLiteral("/api/v1/auth/user/refresh_token_refresh/"),
         R"({"device_info":"Desktop-linux-12","refresh_token":"r1"})", false},
        {"validation", [](ApiService &api) { return api.validateAccessToken(); }, "GET",
         QStringLiteral("/api/v1/auth/user/access_token_validate/"), {}, true},
        {"exchange", [](ApiService &api) { return api.exchangeOAuthCode(QStringLiteral("c1"), QStringLiteral("t1")); },
         "POST", QStringLiteral("/api/v1/auth/oauth/exchange/"), R"({"code":"c1","temp_token":"t1"})", false},
        {"user info", [](ApiService &api) { return api.getUserInfo(); }, "GET", QStringLiteral("/api/v1/auth/user"),
         {}, true},
        {"delete account", [](ApiService &api) { return api.deleteAccount(); }, "DELETE",
         QStringLiteral("/api/v1/auth/user"), {}, true},
    };
    for (const EndpointCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so the count below sees only this case's request; user info and delete
        // account share a path and differ only in method.
        server.clearRequests();
        server.on(c.method, c.path, ScriptedResponse::json(200, "{}"));
        // A base address with a path of its own: the request's path replaces it.
        ApiService api(server.baseUrl() + QStringLiteral("/ignored/"));
        runTask(c.call(api));
        const auto sent = server.requests(c.method, c.path);
        ASSERT_EQ(sent.size(), 1);
        const fakes::RecordedRequest &request = sent.first();
        EXPECT_EQ(request.header("User-Agent"), "Murmelo-linux/1.2.0");
        EXPECT_EQ(request.header("Content-Type"), "application/json; charset=UTF-8");
        // Refresh, rotation and code exchange must go out without Authorization even though a
        // token is stored.
        EXPECT_EQ(request.hasHeader("Authorization"), c.authorized);
        if (c.authorized) {
            EXPECT_EQ(request.header("Authorization"), "Bearer access-abc");
        }
        // Compared as parsed JSON, so key order and spacing do not matter; the rotation body lists
        // device_info first although the call passes the refresh token first.
        if (!c.body.isEmpty()) {
            EXPECT_EQ(QJsonDocument::fromJson(request.body), QJsonDocument::fromJson(c.body));
        } else {
            EXPECT_TRUE(request.body.isEmpty());
        }
    }
}

TEST_F(ApiServiceTest, WithoutAnAccessTokenNoAuthorizationHeaderIsSent)
{
    // No signIn here, so the fresh in-memory keyring holds no access token.
    server.on("GET", QStringLiteral("/api/v1/auth/user"), ScriptedResponse::json(200, "{}"));
    ApiService api;
    runTask(api.getUserInfo());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(server.requests().first().hasHeader("Authorization"));
}

TEST_F(ApiServiceTest, RepeatsA503ThreeTimesWithGrowingWaits)
{
    const QString path = QStringLiteral("/api/v1/auth/user");
    // Two 503s and then a success: three requests, with waits of 500 ms and then 750 ms between
    // them.
    server.onSequence("GET", path,
                      {ScriptedResponse::text(503, "busy"), ScriptedResponse::text(503, "busy"),
                       ScriptedResponse::json(200, R"({"email":"a@b.c"})")});
    ApiService api;
    runTask(api.getUserInfo());
    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_EQ(clock.sleeps(), (QList<std::chrono::milliseconds>{500ms, 750ms}));
    EXPECT_EQ(ApiService::email, std::optional<QString>(QStringLiteral("a@b.c")));

    server.clearRequests();
    server.on("GET", path, ScriptedResponse::text(503, "busy"));
    // With 503 every time, the call throws with the status and the full uri; the base address is
    // included because the fake server's port changes per run.
    EXPECT_EQ(errorTextOf([&] { runTask(api.getUserInfo()); }),
              QStringLiteral("ClientException: Status code is 503, uri=") + server.baseUrl() + path);
    // Four requests: the first and three repeats, after which the 503 is reported.
    EXPECT_EQ(server.requests().size(), 4);
}

TEST_F(ApiServiceTest, ConnectionFailuresAreNotRepeated)
{
    // Nothing listens on this port, so the request fails to connect; the HttpException reaches the
    // caller and no wait is recorded, which shows the failure was not repeated.
    ApiService api(closedPortUrl());
    EXPECT_THROW(runTask(api.refreshAccessToken(QStringLiteral("r"))), platform::HttpException);
    EXPECT_TRUE(clock.sleeps().isEmpty());
}

TEST_F(ApiServiceTest, A401IsRepeatedOnceAfterTheRefreshHook)
{
    signIn(QStringLiteral("old-access"), 3600, QStringLiteral("refresh"), 86400);
    const QString path = QStringLiteral("/api/v1/auth/user");
    // Only the new token is accepted, so the first request gets a 401 and only the repeat after
    // the hook succeeds.
    server.onRequest("GET", path, [](const fakes::RecordedRequest &request) {
        return request.header("Authorization") == "Bearer new-access" ? ScriptedResponse::json(200, "{}")
                                                                       : ScriptedResponse::text(401, "no");
    });
    int refreshes = 0;
    // The hook stores a new access token; the repeat must read the token anew to send it.
    ApiService::onUnauthorized = [&refreshes]() -> QCoro::Task<> {
        ++refreshes;
        AuthTokenManager::TokenUpdate update;
        update.accessToken = QStringLiteral("new-access");
        co_await AuthTokenManager::setTokens(update);
    };
    ApiService api;
    runTask(api.getUserInfo());
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(server.requests().size(), 2);

    // The repetition is refused as well: one refresh, then "Authentication failed".
    server.on("GET", path, ScriptedResponse::text(401, "no"));
    server.clearRequests();
    const QString text = errorTextOf([&] { runTask(api.getUserInfo()); });
    EXPECT_EQ(text, QStringLiteral("ClientException: Authentication failed, uri=") + server.baseUrl() + path);
    EXPECT_EQ(refreshes, 2);
    // Two requests: the first and its single repeat. The hook ran once more for this call, and a
    // second 401 does not run it again.
    EXPECT_EQ(server.requests().size(), 2);
}

// A 401 becomes a plain status failure in two cases: when no onUnauthorized hook is set, and on
// the access token refresh request, which never calls the hook.
TEST_F(ApiServiceTest, A401WithoutTheHookOrOnAPlainRequestIsAStatusFailure)
{
    server.on("GET", QStringLiteral("/api/v1/auth/user"), ScriptedResponse::text(401, "no"));
    server.on("POST", QStringLiteral("/api/v1/auth/user/access_token_refresh/"), ScriptedResponse::text(401, "no"));
    ApiService api;
    EXPECT_TRUE(errorTextOf([&] { runTask(api.getUserInfo()); }).startsWith(QStringLiteral("ClientException: Status code is 401")));
    int refreshes = 0;
    ApiService::onUnauthorized = [&refreshes]() -> QCoro::Task<> {
        ++refreshes;
        co_return;
    };
    EXPECT_TRUE(errorTextOf([&] { runTask(api.refreshAccessToken(QStringLiteral("r"))); })
                    .startsWith(QStringLiteral("ClientException: Status code is 401")));
    EXPECT_EQ(refreshes, 0);
}

TEST_F(ApiServiceTest, RepliesThatAreNotJsonObjectsFail)
{
    // Invalid JSON, a JSON array and an empty body must each throw Exception, even with status
    // 200.
    for (const QByteArray &body : {QByteArray("not json"), QByteArray("[1,2]"), QByteArray("")}) {
        SCOPED_TRACE(body.constData());
        server.on("GET", QStringLiteral("/api/v1/auth/user"), ScriptedResponse::text(200, body));
        ApiService api;
        EXPECT_THROW(runTask(api.getUserInfo()), Exception);
    }
}

// Fields present in the reply overwrite the statics; email, absent from the reply, keeps its
// earlier value; a null last_name is accepted and lastName ends empty.
TEST_F(ApiServiceTest, UserInfoStoresPresentFieldsAndKeepsOthers)
{
    ApiService::email = QStringLiteral("earlier@x.y");
    server.on("GET", QStringLiteral("/api/v1/auth/user"),
              ScriptedResponse::json(200, R"({"max_credits":100,"available_credits":42,"first_name":"Ada",
                  "last_name":null,"next_billing_date":1767225600,"max_recording_minutes":5,"minutes_per_month":600})"));
    ApiService api;
    runTask(api.getUserInfo());
    EXPECT_EQ(ApiService::maxCredits, 100);
    EXPECT_EQ(ApiService::availableCredits, 42);
    EXPECT_EQ(ApiService::email, std::optional<QString>(QStringLiteral("earlier@x.y")));
    EXPECT_EQ(ApiService::firstName, std::optional<QString>(QStringLiteral("Ada")));
    EXPECT_EQ(ApiService::lastName, std::nullopt);
    EXPECT_EQ(ApiService::nextBillingDate, 1767225600);
    EXPECT_EQ(ApiService::maxRecordingMinutes, 5);
    EXPECT_EQ(ApiService::minutesPerMonth, 600);
}

// Reading stops at the wrongly typed available_credits: max_credits, read before it, keeps 7, and
// email, not reached, stays empty.
TEST_F(ApiServiceTest, AFieldOfTheWrongTypeFailsAtThatKey)
{
    server.on("GET", QStringLiteral("/api/v1/auth/user"),
              ScriptedResponse::json(200, R"({"max_credits":7,"available_credits":"lots","email":"a@b.c"})"));
    ApiService api;
    EXPECT_THROW(runTask(api.getUserInfo()), Exception);
    EXPECT_EQ(ApiService::maxCredits, 7) << "fields before the bad key keep their new values";
    EXPECT_EQ(ApiService::availableCredits, std::nullopt);
    EXPECT_EQ(ApiService::email, std::nullopt);
}

TEST_F(ApiServiceTest, ExchangeReadsTheNestedUserObject)
{
    // The outer email sits beside the nested user object, so the assertions show which of the two
    // the exchange reads.
    server.on("POST", QStringLiteral("/api/v1/auth/oauth/exchange/"),
              ScriptedResponse::json(200, R"({"user":{"email":"n@x.y","access_token":"a"},"email":"outer@x.y"})"));
    ApiService api;
    const QJsonObject source = runTask(api.exchangeOAuthCode(QStringLiteral("c"), QStringLiteral("t")));
    EXPECT_EQ(source.value(QStringLiteral("access_token")).toString(), QStringLiteral("a"));
    EXPECT_EQ(ApiService::email, std::optional<QString>(QStringLiteral("n@x.y")));
}

TEST_F(ApiServiceTest, LogoutRevokesAStoredRefreshTokenAndClearsEverything)
{
    // The revoke endpoint answers 500, so logout must clear local state even when revoking fails;
    // without a stored refresh token, no revoke is sent at all.
    server.on("POST", QStringLiteral("/api/v1/auth/user/refresh_token_revoke/"), ScriptedResponse::text(500, "down"));
    for (const bool withToken : {false, true}) {
        SCOPED_TRACE(withToken);
        server.clearRequests();
        if (withToken)
            signIn(QStringLiteral("a"), 3600, QStringLiteral("refresh-1"), 86400);
        ApiService::availableCredits = 3;
        ApiService::email = QStringLiteral("a@b.c");
        // Set so that the test can see logout remove it.
        ApiService::onUnauthorized = []() -> QCoro::Task<> { co_return; };

        runTask(ApiService::logout());

        const auto revokes = server.requests("POST", QStringLiteral("/api/v1/auth/user/refresh_token_revoke/"));
        ASSERT_EQ(revokes.size(), withToken ? 1 : 0);
        if (withToken) {
            EXPECT_EQ(bodyOf(revokes.first()).value(QStringLiteral("refresh_token")).toString(),
                      QStringLiteral("refresh-1"));
        }
        EXPECT_TRUE(keyring->items().isEmpty());
        EXPECT_FALSE(ApiService::onUnauthorized);
        EXPECT_EQ(ApiService::availableCredits, std::nullopt);
        EXPECT_EQ(ApiService::email, std::nullopt);
    }
}

TEST_F(ApiServiceTest, DeleteAccountSignsOutAfterwards)
{
    signIn(QStringLiteral("a"), 3600, QStringLiteral("r"), 86400);
    server.on("DELETE", QStringLiteral("/api/v1/auth/user"), ScriptedResponse::json(200, R"({"deleted":true})"));
    // Deleting the account also signs out, which sends a revoke; it is scripted here so that
    // request has an answer.
    server.on("POST", QStringLiteral("/api/v1/auth/user/refresh_token_revoke/"), ScriptedResponse::json(200, "{}"));
    ApiService api;
    const QJsonObject reply = runTask(api.deleteAccount());
    EXPECT_TRUE(reply.value(QStringLiteral("deleted")).toBool());
    EXPECT_TRUE(keyring->items().isEmpty());
}

// Without a signed-in token, no request goes out. After signIn, the credit count is read. A 500
// afterwards is swallowed rather than thrown.
TEST_F(ApiServiceTest, CreditsAreRefreshedOnlyWithAValidAccessToken)
{
    server.on("GET", QStringLiteral("/api/v1/auth/user"), ScriptedResponse::json(200, R"({"available_credits":9})"));
    runTask(ApiService::refreshCreditsIfLoggedIn());
    EXPECT_TRUE(server.requests().isEmpty());
    signIn(QStringLiteral("a"), 3600, QStringLiteral("r"), 86400);
    runTask(ApiService::refreshCreditsIfLoggedIn());
    EXPECT_EQ(ApiService::availableCredits, 9);
    server.on("GET", QStringLiteral("/api/v1/auth/user"), ScriptedResponse::text(500, "down"));
    EXPECT_NO_THROW(runTask(ApiService::refreshCreditsIfLoggedIn()));
}

TEST_F(ApiServiceTest, SavedUserInfoTakesTextsAndNumbers)
{
    // Texts that hold a number are parsed, so "120" gives 120, and a text that is not a number is
    // skipped; yet a number for email, or a null first_name, throws.
    ApiService::saveUserInfoToApiService(QJsonObject{{QStringLiteral("email"), QStringLiteral("e@x.y")},
                                                     {QStringLiteral("max_credits"), QStringLiteral("120")},
                                                     {QStringLiteral("available_credits"), QStringLiteral("n/a")},
                                                     {QStringLiteral("next_billing_date"), 1767225600}});
    EXPECT_EQ(ApiService::email, std::optional<QString>(QStringLiteral("e@x.y")));
    EXPECT_EQ(ApiService::maxCredits, 120);
    EXPECT_EQ(ApiService::availableCredits, std::nullopt) << "a text that is no number leaves the field";
    EXPECT_EQ(ApiService::nextBillingDate, 1767225600);
    EXPECT_THROW(ApiService::saveUserInfoToApiService(QJsonObject{{QStringLiteral("email"), 5}}), Exception);
    EXPECT_THROW(ApiService::saveUserInfoToApiService(QJsonObject{{QStringLiteral("first_name"), QJsonValue::Null}}),
                 Exception);
}

}

// The reply is held back for an hour, while the time limit is lowered to 300 ms, so only the limit
// can end the request.
TEST_F(ApiServiceTest, ARequestGivesUpOnABackEndThatNeverAnswers)
{
    signIn(QStringLiteral("access-abc"), 3600, QStringLiteral("refresh-xyz"), 86400);
    ScriptedResponse silent = ScriptedResponse::json(200, "{}");
    silent.delay = 1h;
    server.on("GET", QStringLiteral("/api/v1/auth/user"), silent);
    // The current limit is saved so that the next test gets it back.
    const std::chrono::milliseconds limit = ApiService::requestTimeout();
    ApiService::setRequestTimeout(300ms);
    // failureOfEndingTask waits up to 10 s, so a request that never gives up shows as <still
    // waiting> rather than hanging the run.
    const QString text = failureOfEndingTask([]() -> QCoro::Task<> {
        ApiService api;
        auto info = api.getUserInfo();
        co_await info;
    }());
    ApiService::setRequestTimeout(limit);
    // The start-up's sign-in check reads a timeout as the network being down.
    EXPECT_TRUE(text.toLower().contains(QStringLiteral("timeout"))) << text.toStdString();
}
