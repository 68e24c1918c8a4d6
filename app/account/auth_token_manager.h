#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// The back-end's access and refresh tokens with their expiry times, kept in the
// secret store with an in-memory copy that is read first.
class AuthTokenManager
{
public:
    // Values left empty are not written.
    struct TokenUpdate
    {
        std::optional<QString> accessToken;
        std::optional<QDateTime> accessTokenExpiresAt;
        std::optional<QString> refreshToken;
        std::optional<QDateTime> refreshTokenExpiresAt;
    };

    using TokenChangeListener = std::function<void(std::optional<QString> accessToken)>;

    static constexpr const char *accessTokenKey = "murmelo_access_token";
    static constexpr const char *refreshTokenKey = "murmelo_refresh_token";
    static constexpr const char *accessTokenExpiresAtKey = "murmelo_access_token_expires_at";
    static constexpr const char *refreshTokenExpiresAtKey = "murmelo_refresh_token_expires_at";

    static constexpr qint64 accessExpiringSoonSeconds = 900;
    static constexpr qint64 refreshExpiringSoonSeconds = 604800;
    // The life of a refresh token whose issuer did not say (30 days).
    static constexpr qint64 defaultRefreshLifetimeSeconds = 2592000;

    static QCoro::Task<> setTokens(TokenUpdate update);
    static QCoro::Task<std::optional<QString>> getAccessToken();
    static QCoro::Task<std::optional<QString>> getRefreshToken();
    static QCoro::Task<std::optional<QDateTime>> getAccessTokenExpiresAt();
    static QCoro::Task<std::optional<QDateTime>> getRefreshTokenExpiresAt();
    // Forgets the tokens even when the secret store fails to delete them; that
    // failure is passed on afterwards.
    static QCoro::Task<> clearTokens();
    // Counts the calls of clearTokens (sign-outs); work begun under one count
    // must not write tokens back under another.
    static quint64 clearCount();

    static QCoro::Task<bool> hasValidAccessToken();
    static QCoro::Task<bool> hasValidRefreshToken();
    static QCoro::Task<bool> isAccessTokenExpiringSoon();
    static QCoro::Task<bool> isRefreshTokenExpiringSoon();

    // Returns an id for removeTokenChangeListener.
    static int addTokenChangeListener(TokenChangeListener listener);
    static void removeTokenChangeListener(int id);

    // Drops the in-memory copy so the next read asks the secret store, as a
    // freshly started engine does.
    static void forgetMemoryCopy();

    // The stored text form of an expiry: local time with its UTC offset, so the
    // instant survives a change of time zone.
    static QString formatExpiry(const QDateTime &time);
    // Reads both that form and the older one without an offset (local time).
    static QDateTime parseExpiry(const QString &text);
};
