/*
 * Tests the browser sign-in: the provider pages, the callback link handed over through DeepLinks,
 * the code exchange and token storage, and the ways a waiting sign-in ends. BrowserSignInTest
 * scripts user info, token validation and refresh-token rotation for every test. signInWith
 * replaces the fixture's URL opener with one that delivers a given callback as soon as the page is
 * opened, and runs the whole sign-in to its result.
 */
#include "account_fixture.h"
#include "support/wait_until.h"

#include "app/account/browser_redirect_sign_in.h"
#include "platform/deep_links.h"

namespace {

using namespace std::chrono_literals;
using fakes::ScriptedResponse;

const QString exchangePath = QStringLiteral("/api/v1/auth/oauth/exchange/");

class BrowserSignInTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        server.on("GET", QStringLiteral("/api/v1/auth/user"), ScriptedResponse::json(200, R"({"email":"u@x.y"})"));
        server.on("GET", QStringLiteral("/api/v1/auth/user/access_token_validate/"), ScriptedResponse::json(200, "{}"));
        server.on("POST", QStringLiteral("/api/v1/auth/user/refresh_token_refresh/"),
                  ScriptedResponse::json(200, R"({"refresh_token":"rotated"})"));
    }

    // Signs in; the browser "redirects" to `callback` as soon as the page opens.
    OAuthResult signInWith(const QString &callback)
    {
        // The callback is delivered from inside the opener, so it arrives while the sign-in is
        // already waiting for one.
        BrowserSignInSession::setUrlOpener([this, callback](const QUrl &url) {
            openedUrls.append(url);
            platform::DeepLinks::instance().deliver(QUrl(callback));
            return true;
        });
        return runTask(OAuthWebAuth2Login::performOAuthLogin(
            OAuthWebAuth2Login::signInPageUrl(OAuthProvider::github, server.baseUrl())));
    }
};

TEST_F(BrowserSignInTest, SignInPagesNameTheProvider)
{
    // Each provider has its own path segment under /desktop-deeplink-oauth/login/ on the host it
    // is given.
    const std::pair<OAuthProvider, const char *> cases[] = {
        {OAuthProvider::google, "https://murmelo.example/desktop-deeplink-oauth/login/google-oauth2/"},
        {OAuthProvider::github, "https://murmelo.example/desktop-deeplink-oauth/login/github/"},
        {OAuthProvider::apple, "https://murmelo.example/desktop-deeplink-oauth/login/apple-id/"},
    };
    for (const auto &[provider, page] : cases)
        EXPECT_EQ(OAuthWebAuth2Login::signInPageUrl(provider, QStringLiteral("https://murmelo.example")).toString(),
                  QString::fromLatin1(page));
    // Without an address the pages are on the back-end's host (the fake here).
    EXPECT_EQ(OAuthWebAuth2Login::signInPageUrl(OAuthProvider::github),
              server.url("/desktop-deeplink-oauth/login/github/"));
}

struct CallbackCase
{
    const char *name;
    QString callback;
    QString error;
};

TEST_F(BrowserSignInTest, CallbacksThatCannotSignInSayWhy)
{
    // Each case fails before the exchange. The last message shows the callback without its query,
    // so the code and temp token it carried are not repeated in the error.
    const CallbackCase cases[] = {
        {"error without description", QStringLiteral("murmelo-oauth://callback?error=access_denied"),
         QStringLiteral("OAuth error: access_denied - ")},
        {"error with description", QStringLiteral("murmelo-oauth://callback?error=x&error_description=Went%20wrong"),
         QStringLiteral("OAuth error: x - Went wrong")},
        {"code without temp token", QStringLiteral("murmelo-oauth://callback?code=secret-code"),
         QStringLiteral("No authorization code or token found in callback")},
        {"other host", QStringLiteral("murmelo-oauth://elsewhere?code=secret-code&temp_token=secret-temp"),
         QStringLiteral("Invalid callback URL format: murmelo-oauth://elsewhere")},
    };
    for (const CallbackCase &c : cases) {
        SCOPED_TRACE(c.name);
        const OAuthResult result = signInWith(c.callback);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.error, std::optional<QString>(c.error));
    }
    // None of these callbacks reached the exchange or stored anything.
    EXPECT_TRUE(server.requests("POST", exchangePath).isEmpty());
    EXPECT_TRUE(keyring->items().isEmpty());
}

TEST_F(BrowserSignInTest, ACodeIsExchangedStoredAndTheTokenServiceStarted)
{
    // The reply gives the access token a lifetime but not the refresh token, so the refresh token
    // gets the default lifetime.
    server.on("POST", exchangePath,
              ScriptedResponse::json(200, R"({"user":{"access_token":"acc","refresh_token":"ref",
                  "access_token_expires_in":3600,"available_credits":50}})"));
    const OAuthResult result = signInWith(QStringLiteral("murmelo-oauth://callback?code=c-1&temp_token=t-1"));
    ASSERT_TRUE(result.success) << result.error.value_or(QString()).toStdString();
    ASSERT_EQ(openedUrls.size(), 1);
    EXPECT_EQ(openedUrls.first().path(), QStringLiteral("/desktop-deeplink-oauth/login/github/"));

    const auto exchanges = server.requests("POST", exchangePath);
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(bodyOf(exchanges.first()), (QJsonObject{{QStringLiteral("code"), QStringLiteral("c-1")},
                                                       {QStringLiteral("temp_token"), QStringLiteral("t-1")}}));
    // The expiry is access_token_expires_in seconds after the fake clock's present time.
    EXPECT_EQ(runTask(AuthTokenManager::getAccessTokenExpiresAt())->toSecsSinceEpoch(),
              clock.now().addSecs(3600).toSecsSinceEpoch());
    EXPECT_EQ(runTask(AuthTokenManager::getRefreshTokenExpiresAt())->toSecsSinceEpoch(),
              clock.now().addSecs(2592000).toSecsSinceEpoch())
        << "a refresh token without a lifetime lives 30 days";
    // Credits come from the exchange reply, and the email from the user info request that follows.
    EXPECT_EQ(ApiService::availableCredits, 50);
    EXPECT_EQ(ApiService::email, std::optional<QString>(QStringLiteral("u@x.y")));
    // The test waits until the keyring's refresh token becomes "rotated", the value the rotation
    // endpoint returns, and only then checks the refresh service.
    ASSERT_TRUE(QTest::qWaitFor([this] { return keyring->items().value(QStringLiteral("murmelo_refresh_token")) == QStringLiteral("rotated"); }, soonLimitMs));
    EXPECT_TRUE(TokenRefreshService::isAutoRefreshRunning());
}

TEST_F(BrowserSignInTest, AnExchangeReplyWithoutAccessTokenStoresNothing)
{
    // The reply has a refresh token but no access token, so storing fails and nothing reaches the
    // keyring.
    server.on("POST", exchangePath, ScriptedResponse::json(200, R"({"refresh_token":"ref"})"));
    const OAuthResult result = signInWith(QStringLiteral("murmelo-oauth://callback?code=c&temp_token=t"));
    EXPECT_EQ(result.error, std::optional<QString>(QStringLiteral("Failed to store tokens: Exception: No access token received")));
    EXPECT_TRUE(keyring->items().isEmpty());
}

TEST_F(BrowserSignInTest, AFailedExchangeIsReported)
{
    server.on("POST", exchangePath, ScriptedResponse::text(400, "bad code"));
    const OAuthResult result = signInWith(QStringLiteral("murmelo-oauth://callback?code=c&temp_token=t"));
    EXPECT_EQ(result.error, std::optional<QString>(QStringLiteral("Failed to exchange code for tokens: ClientException: Status code is 400, uri=")
                                                   + server.baseUrl() + exchangePath));
}

// A callback before any sign-in is dropped; during a sign-in only the first counts, so there is
// one exchange, and it carries the code "first".
TEST_F(BrowserSignInTest, ACallbackCountsOnlyWhileASignInWaitsAndOnlyOnce)
{
    server.on("POST", exchangePath, ScriptedResponse::json(200, R"({"access_token":"acc"})"));
    // Nobody waits: the link is dropped.
    platform::DeepLinks::instance().deliver(QUrl(QStringLiteral("murmelo-oauth://callback?code=early&temp_token=t")));

    // This opener opens nothing, so callbacks come only from the deliveries in this test.
    BrowserSignInSession::setUrlOpener([](const QUrl &) { return true; });
    auto signIn = OAuthWebAuth2Login::performOAuthLogin(OAuthWebAuth2Login::signInPageUrl(OAuthProvider::google));
    platform::DeepLinks::instance().deliver(QUrl(QStringLiteral("murmelo-oauth://callback?code=first&temp_token=t")));
    platform::DeepLinks::instance().deliver(QUrl(QStringLiteral("murmelo-oauth://callback?code=second&temp_token=t")));
    EXPECT_TRUE(runTask(std::move(signIn)).success);

    const auto exchanges = server.requests("POST", exchangePath);
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_EQ(bodyOf(exchanges.first()).value(QStringLiteral("code")).toString(), QStringLiteral("first"));
}

// The user closed the first page and pressed again: the first sign-in ends at
// once, and the callback that comes is the newer one's alone.
TEST_F(BrowserSignInTest, ANewerSignInReplacesTheWaitingOneWhichNeverTakesACallback)
{
    server.on("POST", exchangePath, ScriptedResponse::json(200, R"({"access_token":"acc"})"));
    BrowserSignInSession::setUrlOpener([this](const QUrl &url) {
        openedUrls.append(url);
        return true;
    });
    // Starting the second sign-in ends the first one with an error, before any callback arrives.
    auto replaced = OAuthWebAuth2Login::performOAuthLogin(OAuthWebAuth2Login::signInPageUrl(OAuthProvider::google));
    auto newer = OAuthWebAuth2Login::performOAuthLogin(OAuthWebAuth2Login::signInPageUrl(OAuthProvider::github));
    EXPECT_EQ(runTask(std::move(replaced)).error,
              std::optional<QString>(QStringLiteral("OAuth login error: Exception: A newer sign-in took its place")));
    // Still waiting, because the newer sign-in now holds the session.
    EXPECT_TRUE(BrowserSignInSession::isWaiting());
    platform::DeepLinks::instance().deliver(QUrl(QStringLiteral("murmelo-oauth://callback?code=c-2&temp_token=t")));
    EXPECT_TRUE(runTask(std::move(newer)).success);
    ASSERT_EQ(openedUrls.size(), 2);
    EXPECT_EQ(openedUrls.at(1).path(), QStringLiteral("/desktop-deeplink-oauth/login/github/"));
    // One exchange only: the callback went to the newer sign-in alone.
    EXPECT_EQ(server.requests("POST", exchangePath).size(), 1);
}

TEST_F(BrowserSignInTest, CancelTimeLimitAndAFailedBrowserEndTheSignIn)
{
    BrowserSignInSession::setUrlOpener([](const QUrl &) { return true; });
    auto cancelled = OAuthWebAuth2Login::performOAuthLogin(OAuthWebAuth2Login::signInPageUrl(OAuthProvider::apple));
    BrowserSignInSession::cancel();
    EXPECT_EQ(runTask(std::move(cancelled)).error,
              std::optional<QString>(QStringLiteral("OAuth login error: Exception: The sign-in was cancelled")));

    auto late = OAuthWebAuth2Login::performOAuthLogin(OAuthWebAuth2Login::signInPageUrl(OAuthProvider::apple));
    // The limit is 300 s on the fake clock: at 299 s the sign-in still waits, and one more second
    // ends it.
    clock.advance(299s);
    EXPECT_TRUE(BrowserSignInSession::isWaiting());
    clock.advance(1s);
    EXPECT_EQ(runTask(std::move(late)).error,
              std::optional<QString>(QStringLiteral("OAuth login error: Exception: The sign-in took longer than 300 seconds")));

    // An opener that returns false means the page could not be opened, and the sign-in fails
    // without waiting for a callback.
    BrowserSignInSession::setUrlOpener([](const QUrl &) { return false; });
    const OAuthResult noBrowser =
        runTask(OAuthWebAuth2Login::performOAuthLogin(OAuthWebAuth2Login::signInPageUrl(OAuthProvider::apple)));
    EXPECT_EQ(noBrowser.error, std::optional<QString>(QStringLiteral(
                                   "OAuth login error: Exception: Cannot open the sign-in page in the browser")));
}

}
