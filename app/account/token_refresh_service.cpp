/*
 * Keeps the stored tokens fresh. A generation-tagged timer runs checkAndRefreshTokens every
 * interval: it signs the user out when no valid refresh token remains, skips the round when the
 * back-end host does not resolve, and otherwise refreshes the access token or rotates the refresh
 * token. refreshAccessToken and refreshRefreshToken share one State, whose refreshing flag and two
 * in-flight completers let concurrent callers share one refresh and keep an access refresh from
 * resending a refresh token that a rotation is spending. Failures are sorted into locked keyring,
 * authentication error, server failure and the rest, and SignInScope stops any refresh that
 * outlives a sign-out.
 */
#include "app/account/token_refresh_service.h"

#include "app/account/api_service.h"
#include "app/account/auth_token_manager.h"
#include "app/support/completer.h"
#include "app/crash_reports/crash_report_client.h"
#include "app/support/json_fields.h"
#include "app/support/service_clock.h"
#include "platform/clock.h"
#include "platform/device_info.h"
#include "platform/http_client.h"
#include "platform/log.h"
#include "platform/platform_exception.h"
#include "platform/secret_store.h"
#include "platform/detached.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

std::function<QCoro::Task<>()> TokenRefreshService::onLoginRequired;
QList<std::function<void()>> TokenRefreshService::refreshListeners;

namespace {

// Keychain status codes, matched against a platform exception's code, details or message, and
// against the text of any other exception.
const QStringList keychainLockedCodes{QStringLiteral("-25308"), QStringLiteral("-25293"), QStringLiteral("-25300")};
// Lower-case phrases searched for in the lowered text of errors that are neither
// ApiClientException nor HttpException.
const QStringList authenticationPhrases{QStringLiteral("invalid refresh token"), QStringLiteral("unauthorized"),
                                        QStringLiteral("authentication failed"), QStringLiteral("token expired"),
                                        QStringLiteral("invalid token")};

struct State
{
    bool refreshing = false;
    std::shared_ptr<Completer> accessRefresh;  // the access-token refresh in flight
    std::shared_ptr<Completer> rotation;       // the refresh-token rotation in flight
    // Bumped by stopAutoRefresh. A timer loop whose generation no longer matches ends at its next
    // wake-up.
    quint64 timerGeneration = 0;
    bool timerRunning = false;
    QString backendUrl = ApiService::defaultBaseUrl();
    // When empty, the system DNS lookup is used.
    TokenRefreshService::HostLookup hostLookup;
};

State &state()
{
    static State s;
    return s;
}

QString errorText(std::exception_ptr error)
{
    return currentExceptionText(error);
}

// Resolves to true only when the lookup reports no error and its first address is not null. The
// completer and the flag are shared with the callback so that both outlive this frame.
QCoro::Task<bool> systemHostLookup(QString host)
{
    auto done = std::make_shared<Completer>();
    auto found = std::make_shared<bool>(false);
    QHostInfo::lookupHost(host, done.get(), [done, found](const QHostInfo &info) {
        const QList<QHostAddress> addresses = info.addresses();
        *found = info.error() == QHostInfo::NoError && !addresses.isEmpty() && !addresses.first().isNull();
        done->complete();
    });
    co_await done->settled();
    co_return *found;
}

void notifyRefreshListeners()
{
    // Iterates a copy, so a listener that adds or removes listeners does not disturb the loop. A
    // throwing listener is logged, and the remaining listeners still run.
    const auto listeners = TokenRefreshService::refreshListeners;
    for (const auto &listener : listeners) {
        try {
            listener();
        } catch (...) {
            platform::debugLog(QStringLiteral("Error in refresh listener: ") + errorText(std::current_exception()));
        }
    }
}

// "expires_at" (seconds since the epoch) when given, else now plus "expires_in".
std::optional<QDateTime> expiryFrom(const QJsonObject &reply)
{
    // expires_at wins when both fields are present. For example, expires_in of 3600 gives the
    // service clock's now plus one hour.
    if (const auto at = jsonfields::integer(reply, QStringLiteral("expires_at")))
        return QDateTime::fromSecsSinceEpoch(*at, Qt::UTC);
    if (const auto in = jsonfields::integer(reply, QStringLiteral("expires_in")))
        return serviceClock().now().addSecs(*in);
    return std::nullopt;
}

enum class TokenKind { access, refresh };

// A refresh belongs to the sign-in it began under; after a sign-out it stops
// rather than write a token back.
class SignInScope
{
public:
    // A clearCount that differs from the one taken at construction means the tokens were cleared
    // since this scope was made.
    bool ended() const { return AuthTokenManager::clearCount() != m_clears; }
    void check() const
    {
        if (ended())
            throw Exception(QStringLiteral("Signed out during the token refresh"));
    }

private:
    quint64 m_clears = AuthTokenManager::clearCount();
};

// One exchange of the refresh token at the back-end: ask for a new token of
// `kind`, read it from the reply, store it with its expiry and tell the listeners.
QCoro::Task<> exchangeRefreshToken(QString refreshToken, TokenKind kind, SignInScope scope)
{
    // The access kind sends only the refresh token; a rotation also sends the device description.
    const bool access = kind == TokenKind::access;
    ApiService client(state().backendUrl);
    auto request = access ? client.refreshAccessToken(refreshToken)
                          : client.refreshRefreshToken(refreshToken, TokenRefreshService::getDeviceInfo());
    const QJsonObject reply = co_await request;
    const std::optional<QString> token =
        jsonfields::text(reply, access ? QStringLiteral("access_token") : QStringLiteral("refresh_token"));
    if (!token)
        throw Exception(access ? QStringLiteral("No access token in refresh response")
                               : QStringLiteral("No refresh token in refresh response"));
    // Checked after the reply and before the store, so a sign-out during the request never gets a
    // token written back.
    scope.check();
    AuthTokenManager::TokenUpdate update;
    if (access) {
        update.accessToken = token;
        update.accessTokenExpiresAt = expiryFrom(reply);
    } else {
        update.refreshToken = token;
        // Keeping the old token's expiry would end a valid sign-in early.
        update.refreshTokenExpiresAt = expiryFrom(reply).value_or(
            serviceClock().now().addSecs(AuthTokenManager::defaultRefreshLifetimeSeconds));
    }
    auto store = AuthTokenManager::setTokens(update);
    co_await store;
    platform::debugLog(access ? QStringLiteral("Access token refreshed successfully")
                              : QStringLiteral("Refresh token rotated successfully"));
    notifyRefreshListeners();
}

using Attempt = std::function<QCoro::Task<>()>;

// Runs the attempt up to five times, for a keyring the user may still have to unlock. The waits
// between attempts grow 10 s, 20 s, 30 s, 40 s, under a 60 s cap that is never reached. A sign-out
// or an authentication error stops the loop at once, and the fifth failure is rethrown.
QCoro::Task<> retryKeychainOperation(Attempt attempt, int /*failedAttempt*/, SignInScope scope)
{
    platform::debugLog(QStringLiteral("Starting Keychain unlock retry sequence - user needs to unlock system"));
    for (int i = 0; i < 5; ++i) {
        std::exception_ptr failure;
        try {
            auto task = attempt();
            co_await task;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            platform::debugLog(QStringLiteral("Keychain operation succeeded after ") + QString::number(i + 1)
                               + QStringLiteral(" attempts"));
            co_return;
        }
        platform::debugLog(QStringLiteral("Keychain retry attempt ") + QString::number(i + 1)
                           + QStringLiteral(" failed: ") + errorText(failure));
        if (scope.ended())
            std::rethrow_exception(failure);
        // Errors other than a locked keyring keep retrying here and use up attempts, unless they
        // are authentication errors.
        if (!TokenRefreshService::isKeychainLockedError(failure)) {
            if (TokenRefreshService::isAuthenticationError(failure)) {
                platform::debugLog(QStringLiteral("Authentication error after Keychain unlock - rethrowing"));
                std::rethrow_exception(failure);
            }
            platform::debugLog(QStringLiteral("Different error after Keychain retry - continuing"));
        }
        if (i == 4) {
            platform::debugLog(QStringLiteral("Max Keychain retries reached - system may still be locked"));
            std::rethrow_exception(failure);
        }
        const std::chrono::milliseconds wait = std::min<std::chrono::milliseconds>((i + 1) * 10000ms, 60000ms);
        platform::debugLog(QStringLiteral("Keychain still locked - waiting ") + QString::number(wait.count())
                           + QStringLiteral("ms for user to unlock system..."));
        co_await serviceClock().sleep(wait);
        // Re-checked after the sleep, so a sign-out while waiting throws instead of starting
        // another attempt.
        scope.check();
    }
}

// Makes up to three attempts, waiting 4 s and then 8 s between them under a 30 s cap; for n = 1
// the wait is 4000 ms × 2 = 8000 ms. Authentication errors, a sign-out and server failures end it
// at once. A locked keyring hands the rest over to retryKeychainOperation, which starts again from
// its own first attempt.
QCoro::Task<> retryWithExponentialBackoff(Attempt attempt, SignInScope scope)
{
    for (int n = 0; n < 3; ++n) {
        std::exception_ptr failure;
        try {
            auto task = attempt();
            co_await task;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            co_return;
        platform::debugLog(QStringLiteral("Attempt ") + QString::number(n + 1) + QStringLiteral(" failed: ")
                           + errorText(failure));
        if (scope.ended() || TokenRefreshService::isAuthenticationError(failure))
            std::rethrow_exception(failure);
        // The REST client has already repeated the server's 503s; more attempts
        // seconds apart only keep a waiting dictation waiting.
        if (TokenRefreshService::isServerFailure(failure))
            std::rethrow_exception(failure);
        if (TokenRefreshService::isKeychainLockedError(failure)) {
            platform::debugLog(QStringLiteral("Keychain locked detected, switching to extended retry logic"));
            // The keychain sequence's outcome becomes this function's: success returns, and
            // failure propagates from the co_await.
            auto keychainRetries = retryKeychainOperation(attempt, n, scope);
            co_await keychainRetries;
            co_return;
        }
        // The third failure is rethrown instead of waiting once more.
        if (n == 2)
            std::rethrow_exception(failure);
        const std::chrono::milliseconds wait = std::min<std::chrono::milliseconds>(4000ms * (1 << n), 30000ms);
        platform::debugLog(QStringLiteral("Waiting ") + QString::number(wait.count())
                           + QStringLiteral("ms before retry..."));
        co_await serviceClock().sleep(wait);
        scope.check();
    }
}

// The periodic check goes on after a failed step: the failure is only logged.
QCoro::Task<> runLoggingFailure(QCoro::Task<> (*step)(), QString failurePrefix)
{
    std::exception_ptr failure;
    try {
        auto task = step();
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        platform::debugLog(failurePrefix + errorText(failure));
}

}

// Also names the host that isNetworkAvailable resolves.
void TokenRefreshService::setBackendUrl(QString url)
{
    state().backendUrl = std::move(url);
}

QString TokenRefreshService::backendUrl()
{
    return state().backendUrl;
}

void TokenRefreshService::setHostLookup(HostLookup lookup)
{
    state().hostLookup = std::move(lookup);
}

// Stops any running timer first, so only the new loop survives. It also points the API service's
// unauthorized hook at refreshAccessToken and runs one check right away instead of waiting a full
// interval.
void TokenRefreshService::startAutoRefresh()
{
    stopAutoRefresh();
    ApiService::onUnauthorized = &TokenRefreshService::refreshAccessToken;
    State &s = state();
    s.timerRunning = true;
    // The loop is tagged with the generation that stopAutoRefresh has just bumped.
    platform::startDetached(runTimer(s.timerGeneration), QStringLiteral("Token check timer"));
    platform::startDetached(checkAndRefreshTokens(), QStringLiteral("Token check"));
}

// The loop is not interrupted: it notices the stop only after its current sleep or check ends.
void TokenRefreshService::stopAutoRefresh()
{
    State &s = state();
    ++s.timerGeneration;
    s.timerRunning = false;
}

bool TokenRefreshService::isAutoRefreshRunning()
{
    return state().timerRunning;
}

bool TokenRefreshService::isRefreshing()
{
    return state().refreshing;
}

// The generation is checked after the sleep and again after the check, so a stop during either
// ends the loop without another round.
QCoro::Task<> TokenRefreshService::runTimer(quint64 generation)
{
    for (;;) {
        co_await serviceClock().sleep(std::chrono::seconds(checkIntervalSeconds));
        if (state().timerGeneration != generation)
            co_return;
        co_await checkAndRefreshTokens();
        if (state().timerGeneration != generation)
            co_return;
    }
}

QCoro::Task<> TokenRefreshService::checkAndRefreshTokens()
{
    // A refresh or rotation in flight skips this whole round; the next tick checks again.
    if (state().refreshing)
        co_return;
    std::exception_ptr failure;
    try {
        const bool accessValid = co_await AuthTokenManager::hasValidAccessToken();
        const bool refreshValid = co_await AuthTokenManager::hasValidRefreshToken();
        if (!refreshValid) {
            platform::debugLog(QStringLiteral("No valid refresh token, logging out user"));
            // handleTokenFailure also stops the timer, so no further rounds run after this one.
            co_await handleTokenFailure();
            co_return;
        }
        // Checked only once the refresh token is known valid. An offline round does nothing, so a
        // missing connection never reaches the refresh or sign-out paths.
        if (!co_await isNetworkAvailable()) {
            platform::debugLog(QStringLiteral("Network not available, skipping token refresh"));
            co_return;
        }
        if (accessValid) {
            if (co_await AuthTokenManager::isAccessTokenExpiringSoon()) {
                platform::debugLog(QStringLiteral("Access token expiring soon, refreshing..."));
                // Failures are only logged, so the rotation check below still runs after a failed
                // access refresh.
                auto step = runLoggingFailure(&TokenRefreshService::refreshAccessToken,
                                              QStringLiteral("Failed to refresh expiring access token: "));
                co_await step;
            }
            if (co_await AuthTokenManager::isRefreshTokenExpiringSoon()) {
                platform::debugLog(QStringLiteral("Refresh token expiring soon, rotating..."));
                auto step = runLoggingFailure(&TokenRefreshService::refreshRefreshToken,
                                              QStringLiteral("Failed to rotate refresh token: "));
                co_await step;
            }
        } else {
            platform::debugLog(QStringLiteral("Access token invalid, refreshing..."));
            auto step = runLoggingFailure(&TokenRefreshService::refreshAccessToken,
                                          QStringLiteral("Failed to refresh access token in periodic check: "));
            co_await step;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        platform::debugLog(QStringLiteral("Error checking tokens: ") + errorText(failure));
}

// Returns false for a back-end address with no host, or when the lookup throws.
QCoro::Task<bool> TokenRefreshService::isNetworkAvailable()
{
    const QString host = QUrl(state().backendUrl).host();
    if (host.isEmpty())
        co_return false;
    const HostLookup lookup = state().hostLookup ? state().hostLookup : HostLookup(&systemHostLookup);
    bool available = false;
    try {
        auto task = lookup(host);
        available = co_await task;
    } catch (...) {
        available = false;
    }
    co_return available;
}

// A caller that arrives during an access refresh waits on its completer and shares its outcome.
// One that arrives during a rotation waits for it to settle and then loops, because another
// refresh may have started meanwhile.
QCoro::Task<> TokenRefreshService::refreshAccessToken()
{
    State &s = state();
    for (;;) {
        if (s.refreshing && s.accessRefresh) {
            platform::debugLog(QStringLiteral("Token refresh already in progress, waiting for completion..."));
            // Copied so the completer outlives the reset that the running refresh makes of the
            // state.
            const std::shared_ptr<Completer> running = s.accessRefresh;
            co_await running->wait();
            co_return;
        }
        // A rotation in flight is spending the stored refresh token: refresh with
        // the one it leaves behind rather than sending the old one a second time.
        if (s.rotation) {
            const std::shared_ptr<Completer> rotation = s.rotation;
            co_await rotation->settled();
            continue;
        }
        break;
    }

    s.refreshing = true;
    const auto completer = std::make_shared<Completer>();
    s.accessRefresh = completer;
    // Captures the clear count now. A sign-out from here on stops the exchange and skips the
    // failure handling below.
    const SignInScope scope;

    std::exception_ptr failure;
    try {
        const std::optional<QString> refreshToken = co_await AuthTokenManager::getRefreshToken();
        if (!refreshToken || refreshToken->isEmpty())
            throw Exception(QStringLiteral("No refresh token available"));
        const QString token = *refreshToken;
        auto retries = retryWithExponentialBackoff(
            [token, scope] { return exchangeRefreshToken(token, TokenKind::access, scope); }, scope);
        co_await retries;
    } catch (...) {
        failure = std::current_exception();
    }

    // The state is reset before completing, so waiters resumed by complete() see no refresh in
    // flight.
    if (!failure) {
        s.refreshing = false;
        s.accessRefresh.reset();
        completer->complete();
        co_return;
    }

    platform::debugLog(QStringLiteral("Failed to refresh access token after retries: ") + errorText(failure));
    // Waiting callers fail with the same error.
    completer->fail(failure);
    if (scope.ended()) {
        // The sign-in it served is gone: nothing to keep or to sign out.
    } else if (isKeychainLockedError(failure)) {
        platform::debugLog(QStringLiteral("Keychain still locked after retries - user needs to unlock system"));
        platform::debugLog(QStringLiteral("This is not a logout condition - tokens are safe in locked Keychain"));
    } else if (isAuthenticationError(failure)) {
        platform::debugLog(QStringLiteral("Authentication error detected, logging out user"));
        co_await handleTokenFailure();
    } else {
        platform::debugLog(QStringLiteral("Network/temporary error, will retry on next check"));
        // Only this unclassified branch, which includes server failures, reports to crash
        // reporting.
        CrashReportClient::instance().captureException(failure);
    }
    s.refreshing = false;
    // Cleared only while it still holds this refresh's completer.
    if (s.accessRefresh == completer)
        s.accessRefresh.reset();
    // Rethrown after the handling above, so a caller such as runLoggingFailure logs it as well.
    std::rethrow_exception(failure);
}

// Returns as if it succeeded while any refresh runs. Unlike the access refresh, it makes a single
// exchange with no retries.
QCoro::Task<> TokenRefreshService::refreshRefreshToken()
{
    State &s = state();
    if (s.refreshing)
        co_return;
    s.refreshing = true;
    const auto rotation = std::make_shared<Completer>();
    // Published so that an access refresh starting meanwhile waits for the rotated token.
    s.rotation = rotation;
    const SignInScope scope;

    std::exception_ptr failure;
    bool noRefreshToken = false;
    try {
        const std::optional<QString> refreshToken = co_await AuthTokenManager::getRefreshToken();
        if (!refreshToken || refreshToken->isEmpty()) {
            noRefreshToken = true;
            throw Exception(QStringLiteral("No refresh token available"));
        }
        auto exchange = exchangeRefreshToken(*refreshToken, TokenKind::refresh, scope);
        co_await exchange;
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure && !scope.ended()) {
        platform::debugLog(QStringLiteral("Failed to refresh refresh token: ") + errorText(failure));
        CrashReportClient::instance().captureException(failure);
        // The current refresh token stays good until the back-end refuses it, so
        // only a refusal (or no token at all) ends the sign-in; a lost connection,
        // a server error or a locked keyring leave it for the next check.
        if (noRefreshToken || isAuthenticationError(failure))
            co_await handleTokenFailure();
    }
    s.refreshing = false;
    // Reset before completing, so the waiting access refresh finds no rotation when it loops.
    s.rotation.reset();
    rotation->complete();
    if (failure)
        std::rethrow_exception(failure);
}

// Neither a failure to clear the tokens nor a failing login callback stops the other step. Both
// are only logged, and nothing is thrown.
QCoro::Task<> TokenRefreshService::handleTokenFailure()
{
    // With the sign-in gone there is nothing left to check; the next sign-in
    // starts the timer again. Left running, every tick would ask for the login anew.
    stopAutoRefresh();
    std::exception_ptr failure;
    try {
        co_await AuthTokenManager::clearTokens();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        platform::debugLog(QStringLiteral("Error clearing tokens: ") + errorText(failure));
    if (!onLoginRequired)
        co_return;
    failure = nullptr;
    try {
        // Copied so the callback stays alive even if onLoginRequired is reassigned while it runs.
        auto callback = onLoginRequired;
        auto task = callback();
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        platform::debugLog(QStringLiteral("Error showing login: ") + errorText(failure));
}

// Starts the timer, whose first check runs at once, and detached validation, then rotates the
// refresh token right away. The rotation returns without work if a refresh is already running.
QCoro::Task<> TokenRefreshService::initializeAfterLogin()
{
    startAutoRefresh();
    platform::startDetached(validateTokens(), QStringLiteral("Token validation"));
    std::exception_ptr failure;
    try {
        const std::optional<QString> refreshToken = co_await AuthTokenManager::getRefreshToken();
        if (refreshToken && !refreshToken->isEmpty())
            co_await refreshRefreshToken();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        platform::debugLog(QStringLiteral("Failed to rotate refresh token after login: ") + errorText(failure));
}

// Returns quietly when there is no access token. Only a reply's expires_at updates the stored
// access-token expiry. Request failures and local failures are logged under different prefixes,
// and nothing is thrown.
QCoro::Task<> TokenRefreshService::validateTokens()
{
    std::exception_ptr failure;
    bool requestFailed = false;
    try {
        const std::optional<QString> accessToken = co_await AuthTokenManager::getAccessToken();
        if (!accessToken || accessToken->isEmpty())
            co_return;
        QJsonObject reply;
        try {
            ApiService client(state().backendUrl);
            auto request = client.validateAccessToken();
            reply = co_await request;
        } catch (...) {
            requestFailed = true;
            // Rethrown to the outer handler, which logs it with the request prefix.
            throw;
        }
        if (const auto expiresAt = jsonfields::integer(reply, QStringLiteral("expires_at"))) {
            AuthTokenManager::TokenUpdate update;
            update.accessTokenExpiresAt = QDateTime::fromSecsSinceEpoch(*expiresAt, Qt::UTC);
            auto store = AuthTokenManager::setTokens(update);
            co_await store;
        }
        platform::debugLog(QStringLiteral("Access token validation successful"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        platform::debugLog((requestFailed ? QStringLiteral("Token validation failed: ")
                                          : QStringLiteral("Error validating tokens: "))
                           + errorText(failure));
    }
}

// Any SecretStoreUnavailableException counts as locked. A PlatformException matches when a code
// equals its code or details or appears within its message. Any other error matches only by its
// text.
bool TokenRefreshService::isKeychainLockedError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const platform::SecretStoreUnavailableException &) {
        return true;
    } catch (const platform::PlatformException &e) {
        const QString details = e.details.toString();
        for (const QString &code : keychainLockedCodes) {
            if (e.code == code || details == code || e.message.contains(code))
                return true;
        }
        return false;
    } catch (...) {
        const QString text = errorText(std::current_exception());
        return std::any_of(keychainLockedCodes.cbegin(), keychainLockedCodes.cend(),
                           [&](const QString &code) { return text.contains(code); });
    }
}

bool TokenRefreshService::isAuthenticationError(std::exception_ptr error)
{
    // A locked keyring is never an authentication error, even when its text holds one of the
    // phrases.
    if (isKeychainLockedError(error))
        return false;
    // Web failures go by their status and kind: their text holds addresses,
    // whose port may well read "401".
    try {
        std::rethrow_exception(error);
    } catch (const ApiClientException &failure) {
        return failure.isRefusal();
    } catch (const platform::HttpException &) {
        // Other HTTP failures never count as authentication errors; only exceptions of other types
        // fall through to the phrase search.
        return false;
    } catch (...) {
    }
    const QString text = errorText(error).toLower();
    return std::any_of(authenticationPhrases.cbegin(), authenticationPhrases.cend(),
                       [&](const QString &phrase) { return text.contains(phrase); });
}

// Only an ApiClientException can count as a server failure; every other type returns false.
bool TokenRefreshService::isServerFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiClientException &failure) {
        return failure.isServerFailure();
    } catch (...) {
        return false;
    }
}

// Gives "Desktop-" followed by the platform name, a dash and the OS version, and is sent with each
// rotation.
QString TokenRefreshService::getDeviceInfo()
{
    return QStringLiteral("Desktop-") + platform::device::platformName() + QLatin1Char('-')
           + platform::device::osVersion();
}
