#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <optional>

// The outcome of a browser sign-in.
struct OAuthResult
{
    bool success = false;
    std::optional<QString> error;
};

enum class OAuthProvider { google, github, apple };

// Browser sign-in with Google, GitHub or Apple through the back-end: opens the
// provider's sign-in page, checks the callback, exchanges its one-time code for
// tokens, stores them and starts the token service.
class OAuthWebAuth2Login
{
public:
    static constexpr const char *callbackScheme = "murmelo-oauth";
    static constexpr const char *callbackHost = "callback";

    // "google-oauth2", "github", "apple-id".
    static QString providerPathName(OAuthProvider provider);
    // The page "<base>/desktop-deeplink-oauth/login/<provider>/".
    static QUrl signInPageUrl(OAuthProvider provider, QString baseUrl = defaultSignInBaseUrl());
    // The back-end's base address: the sign-in pages are on its host.
    static QString defaultSignInBaseUrl();

    // Never fails: every failure ends in a result with its reason.
    static QCoro::Task<OAuthResult> performOAuthLogin(QUrl pageUrl);

private:
    static QCoro::Task<OAuthResult> handleOAuthCallback(QUrl callback);
    static QCoro::Task<OAuthResult> exchangeCodeForTokens(QString code, QString tempToken);
    static QCoro::Task<OAuthResult> processTokens(QJsonObject reply);
};
