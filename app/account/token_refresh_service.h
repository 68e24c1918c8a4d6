#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <exception>
#include <functional>

// Keeps the user signed in: checks the tokens every 300 s, refreshes the access
// token near its expiry, rotates the refresh token near its own, and signs the
// user out when the back-end refuses them.
class TokenRefreshService
{
public:
    using HostLookup = std::function<QCoro::Task<bool>(QString host)>;

    static constexpr int checkIntervalSeconds = 300;

    static void startAutoRefresh();
    static void stopAutoRefresh();
    static bool isAutoRefreshRunning();
    // An access-token refresh or a rotation is under way.
    static bool isRefreshing();

    // Concurrent callers share one refresh and its outcome.
    static QCoro::Task<> refreshAccessToken();
    static QCoro::Task<> refreshRefreshToken();
    static QCoro::Task<> initializeAfterLogin();
    static QCoro::Task<> validateTokens();

    // A locked or unavailable secret store; such failures never sign the user out.
    static bool isKeychainLockedError(std::exception_ptr error);
    // The back-end refused the tokens.
    static bool isAuthenticationError(std::exception_ptr error);
    // The back-end answered a request with a server error (5xx).
    static bool isServerFailure(std::exception_ptr error);
    static QString getDeviceInfo();

    // Run after the tokens were cleared because the sign-in was lost.
    static std::function<QCoro::Task<>()> onLoginRequired;
    // Called after each successful refresh or rotation.
    static QList<std::function<void()>> refreshListeners;

    // Where the fresh back-end clients send their requests and whose host the
    // network test looks up; tests point it at a fake.
    static void setBackendUrl(QString url);
    static QString backendUrl();
    // nullptr restores the system's name lookup.
    static void setHostLookup(HostLookup lookup);

private:
    static QCoro::Task<> checkAndRefreshTokens();
    static QCoro::Task<bool> isNetworkAvailable();
    static QCoro::Task<> handleTokenFailure();
    static QCoro::Task<> runTimer(quint64 generation);
};
