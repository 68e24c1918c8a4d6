/*
 * Signs the user in through the browser. It builds the back-end's sign-in page address for a
 * provider and waits for the app's deep-link callback. It then checks the callback, trades its
 * one-time code and temporary token for tokens, stores them and fetches the user's details. Every
 * failure along this path comes back as an OAuthResult with success false and a text, not as an
 * exception. Only the later start of the token refresh service runs detached, and its failure is
 * only logged.
 */
#include "app/account/browser_redirect_sign_in.h"

#include "app/account/api_service.h"
#include "app/account/auth_token_manager.h"
#include "app/account/browser_sign_in_session.h"
#include "app/support/json_fields.h"
#include "app/support/service_clock.h"
#include "app/account/token_refresh_service.h"
#include "platform/clock.h"
#include "platform/deep_links.h"
#include "platform/detached.h"
#include "platform/log.h"

#include <QUrlQuery>

namespace {

QString errorText(std::exception_ptr error)
{
    return currentExceptionText(error);
}

OAuthResult failure(QString error)
{
    return OAuthResult{false, std::move(error)};
}

// Runs detached from the sign-in, so the result is returned without waiting for it, and its
// failure cannot undo a sign-in.
QCoro::Task<> startTokenServiceAfterLogin()
{
    std::exception_ptr error;
    try {
        co_await TokenRefreshService::initializeAfterLogin();
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        platform::debugLog(QStringLiteral("Failed to initialize token refresh service after OAuth login: ")
                           + errorText(error));
}

}

QString OAuthWebAuth2Login::providerPathName(OAuthProvider provider)
{
    switch (provider) {
    case OAuthProvider::google:
        return QStringLiteral("google-oauth2");
    case OAuthProvider::github:
        return QStringLiteral("github");
    case OAuthProvider::apple:
        return QStringLiteral("apple-id");
    }
    // A value outside the enum yields an empty name, giving the page path
    // "/desktop-deeplink-oauth/login//".
    return {};
}

QString OAuthWebAuth2Login::defaultSignInBaseUrl()
{
    return ApiService::defaultBaseUrl();
}

QUrl OAuthWebAuth2Login::signInPageUrl(OAuthProvider provider, QString baseUrl)
{
    return QUrl(baseUrl).resolved(
        QUrl(QStringLiteral("/desktop-deeplink-oauth/login/") + providerPathName(provider) + QLatin1Char('/')));
}

QCoro::Task<OAuthResult> OAuthWebAuth2Login::performOAuthLogin(QUrl pageUrl)
{
    OAuthResult result;
    std::exception_ptr error;
    try {
        auto session = BrowserSignInSession::authenticate(pageUrl);
        const QUrl callback = co_await session;
        // The callback's query holds the one-time code: never logged.
        platform::debugLog(QStringLiteral("OAuth callback result: ") + platform::DeepLinks::redacted(callback));
        auto handling = handleOAuthCallback(callback);
        result = co_await handling;
        if (result.success) {
            platform::debugLog(QStringLiteral("OAuth login successful!"));
            platform::startDetached(startTokenServiceAfterLogin(), QStringLiteral("Token service start"));
        } else {
            platform::debugLog(QStringLiteral("OAuth login failed: ") + result.error.value_or(QString()));
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Catches failures of the browser session and of the callback handling alike, and turns them
    // into a failure result carrying the error text.
    if (error) {
        const QString text = errorText(error);
        platform::debugLog(QStringLiteral("OAuth login error: ") + text);
        co_return failure(QStringLiteral("OAuth login error: ") + text);
    }
    co_return result;
}

QCoro::Task<OAuthResult> OAuthWebAuth2Login::handleOAuthCallback(QUrl callback)
{
    // Anything other than the app's own scheme and host is rejected before its query is read, and
    // the address in the error text is redacted.
    if (callback.scheme() != QLatin1String(callbackScheme) || callback.host() != QLatin1String(callbackHost))
        co_return failure(QStringLiteral("Invalid callback URL format: ") + platform::DeepLinks::redacted(callback));
    const QUrlQuery query(callback);
    // An error reported by the provider wins over any code in the same callback; both of its texts
    // are decoded for the message.
    if (query.hasQueryItem(QStringLiteral("error"))) {
        co_return failure(QStringLiteral("OAuth error: ")
                          + query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded) + QStringLiteral(" - ")
                          + query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded));
    }
    // Both values are needed; a callback with only one of them falls through to the failure below.
    if (query.hasQueryItem(QStringLiteral("code")) && query.hasQueryItem(QStringLiteral("temp_token"))) {
        auto exchange = exchangeCodeForTokens(query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded),
                                              query.queryItemValue(QStringLiteral("temp_token"), QUrl::FullyDecoded));
        co_return co_await exchange;
    }
    co_return failure(QStringLiteral("No authorization code or token found in callback"));
}

QCoro::Task<OAuthResult> OAuthWebAuth2Login::exchangeCodeForTokens(QString code, QString tempToken)
{
    std::exception_ptr error;
    QJsonObject reply;
    try {
        ApiService client;
        auto exchange = client.exchangeOAuthCode(code, tempToken);
        reply = co_await exchange;
    } catch (...) {
        error = std::current_exception();
    }
    // A failed exchange stops here, so nothing is stored and no user details are fetched.
    if (error) {
        const QString text = errorText(error);
        platform::debugLog(QStringLiteral("Error exchanging code for tokens: ") + text);
        co_return failure(QStringLiteral("Failed to exchange code for tokens: ") + text);
    }
    auto processing = processTokens(reply);
    co_return co_await processing;
}

QCoro::Task<OAuthResult> OAuthWebAuth2Login::processTokens(QJsonObject reply)
{
    std::exception_ptr error;
    try {
        const std::optional<QString> accessToken = jsonfields::text(reply, QStringLiteral("access_token"));
        const std::optional<QString> refreshToken = jsonfields::text(reply, QStringLiteral("refresh_token"));
        // The access token is required; the refresh token is optional.
        if (!accessToken)
            throw Exception(QStringLiteral("No access token received"));
        // One instant serves for all lifetimes: access_token_expires_in 3600 gives now plus one
        // hour. A refresh token without a lifetime gets 30 days, and with no refresh token no
        // refresh expiry is set.
        const QDateTime now = serviceClock().now();
        AuthTokenManager::TokenUpdate update;
        update.accessToken = accessToken;
        update.refreshToken = refreshToken;
        if (const auto accessLifetime = jsonfields::integer(reply, QStringLiteral("access_token_expires_in")))
            update.accessTokenExpiresAt = now.addSecs(*accessLifetime);
        if (const auto refreshLifetime = jsonfields::integer(reply, QStringLiteral("refresh_token_expires_in")))
            update.refreshTokenExpiresAt = now.addSecs(*refreshLifetime);
        else if (refreshToken)
            update.refreshTokenExpiresAt = now.addSecs(AuthTokenManager::defaultRefreshLifetimeSeconds);
        // Listeners learn of the new access token here, before the user details are fetched.
        auto store = AuthTokenManager::setTokens(update);
        co_await store;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        const QString text = errorText(error);
        platform::consoleLog(QStringLiteral("Error storing tokens: ") + text);
        co_return failure(QStringLiteral("Failed to store tokens: ") + text);
    }

    // getUserInfo already stores the account figures, and saveUserInfoToApiService then applies
    // its stricter type checks. A failure of either is only logged, since the tokens are already
    // stored and the sign-in counts as done.
    std::exception_ptr userInfoError;
    try {
        ApiService client;
        auto request = client.getUserInfo();
        const QJsonObject info = co_await request;
        ApiService::saveUserInfoToApiService(info);
    } catch (...) {
        userInfoError = std::current_exception();
    }
    if (userInfoError)
        platform::debugLog(QStringLiteral("Could not fetch user info: ") + errorText(userInfoError));
    co_return OAuthResult{true, std::nullopt};
}
