/*
 * Keeps the access and refresh tokens and their expiry times in the platform secret store, with a
 * process-wide in-memory copy that each read checks first and fills from the store on a miss.
 * setTokens writes to the store first and to memory second, then tells the registered listeners
 * the current access token. clearTokens removes all four items, empties the copy, counts the
 * sign-out and tells listeners there is no token. The validity and expiring-soon checks read
 * through the same cache and compare with the service clock in milliseconds since the epoch.
 */
#include "app/account/auth_token_manager.h"

#include "app/support/service_clock.h"
#include "platform/clock.h"
#include "platform/exception.h"
#include "platform/secret_store.h"

#include <QList>
#include <QPair>

namespace {

// One optional per stored item. An empty optional means the store has not been read yet or held
// nothing, not that the value is known to be absent.
struct MemoryCopy
{
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QDateTime> accessExpiresAt;
    std::optional<QDateTime> refreshExpiresAt;
};

MemoryCopy &memory()
{
    static MemoryCopy copy;
    return copy;
}

quint64 &clears()
{
    static quint64 count = 0;
    return count;
}

QList<QPair<int, AuthTokenManager::TokenChangeListener>> &listeners()
{
    static QList<QPair<int, AuthTokenManager::TokenChangeListener>> list;
    return list;
}

// A store miss is not cached, so a missing token is asked of the store again on every call; only
// values that were found stay in memory.
QCoro::Task<std::optional<QString>> readToken(QString key, std::optional<QString> *cached)
{
    // QCoro moves from an lvalue given to co_return: hand it a copy, never the cache.
    if (*cached) {
        std::optional<QString> copy = *cached;
        co_return copy;
    }
    auto task = platform::SecretStore::instance().read(key);
    std::optional<QString> stored = co_await task;
    if (stored)
        *cached = stored;
    co_return stored;
}

QCoro::Task<std::optional<QDateTime>> readExpiry(QString key, std::optional<QDateTime> *cached)
{
    if (*cached) {
        std::optional<QDateTime> copy = *cached;
        co_return copy;
    }
    auto task = platform::SecretStore::instance().read(key);
    std::optional<QString> stored = co_await task;
    // A missing expiry returns empty. A stored text that parseExpiry rejects throws to the caller,
    // such as the validity checks, and is not cached.
    if (!stored)
        co_return std::nullopt;
    std::optional<QDateTime> parsed = AuthTokenManager::parseExpiry(*stored);
    *cached = parsed;
    co_return parsed;
}

QCoro::Task<> writeItem(QString key, QString value)
{
    auto task = platform::SecretStore::instance().write(key, value);
    co_await task;
}

void notifyListeners(const std::optional<QString> &accessToken)
{
    // Iterates over a copy, so a listener may add or remove listeners while it is being notified.
    const auto current = listeners();
    for (const auto &entry : current)
        entry.second(accessToken);
}

bool isBefore(const QDateTime &earlier, const QDateTime &later)
{
    // Compares instants rather than local fields, so two times in different zones or offsets still
    // order correctly.
    return earlier.toMSecsSinceEpoch() < later.toMSecsSinceEpoch();
}

bool isPresent(const std::optional<QString> &token)
{
    return token && !token->isEmpty();
}

}

QString AuthTokenManager::formatExpiry(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    // Converting the local time to a fixed offset makes ISODateWithMs append that offset, such as
    // +01:00, to the text.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QDateTime AuthTokenManager::parseExpiry(const QString &text)
{
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        throw Exception(QStringLiteral("Invalid date format: ") + text);
    return parsed;
}

QCoro::Task<> AuthTokenManager::setTokens(TokenUpdate update)
{
    MemoryCopy &copy = memory();
    // Each item is written to the store before memory. If a write throws, earlier items stay
    // written, later ones are skipped and no listener is told.
    if (update.accessToken) {
        auto task = writeItem(QString::fromLatin1(accessTokenKey), *update.accessToken);
        co_await task;
        copy.accessToken = update.accessToken;
    }
    if (update.refreshToken) {
        auto task = writeItem(QString::fromLatin1(refreshTokenKey), *update.refreshToken);
        co_await task;
        copy.refreshToken = update.refreshToken;
    }
    if (update.accessTokenExpiresAt) {
        auto task = writeItem(QString::fromLatin1(accessTokenExpiresAtKey), formatExpiry(*update.accessTokenExpiresAt));
        co_await task;
        copy.accessExpiresAt = update.accessTokenExpiresAt;
    }
    if (update.refreshTokenExpiresAt) {
        auto task = writeItem(QString::fromLatin1(refreshTokenExpiresAtKey),
                              formatExpiry(*update.refreshTokenExpiresAt));
        co_await task;
        copy.refreshExpiresAt = update.refreshTokenExpiresAt;
    }
    std::optional<QString> accessToken = update.accessToken;
    // When the update has no access token, listeners get the one already held, read through the
    // cache or the store.
    if (!accessToken)
    {
        auto stored = getAccessToken();
        accessToken = co_await stored;
    }
    notifyListeners(accessToken);
}

QCoro::Task<std::optional<QString>> AuthTokenManager::getAccessToken()
{
    return readToken(QString::fromLatin1(accessTokenKey), &memory().accessToken);
}

QCoro::Task<std::optional<QString>> AuthTokenManager::getRefreshToken()
{
    return readToken(QString::fromLatin1(refreshTokenKey), &memory().refreshToken);
}

QCoro::Task<std::optional<QDateTime>> AuthTokenManager::getAccessTokenExpiresAt()
{
    return readExpiry(QString::fromLatin1(accessTokenExpiresAtKey), &memory().accessExpiresAt);
}

QCoro::Task<std::optional<QDateTime>> AuthTokenManager::getRefreshTokenExpiresAt()
{
    return readExpiry(QString::fromLatin1(refreshTokenExpiresAtKey), &memory().refreshExpiresAt);
}

quint64 AuthTokenManager::clearCount()
{
    return clears();
}

QCoro::Task<> AuthTokenManager::clearTokens()
{
    // Counted before anything can fail, so work that noted the count earlier sees the sign-out
    // even when a removal throws.
    ++clears();
    // A locked keyring must not keep the engine signed in: every item is tried,
    // the in-memory copy goes in any case, and the first failure is passed on.
    auto &store = platform::SecretStore::instance();
    std::exception_ptr failure;
    for (const char *key : {accessTokenKey, refreshTokenKey, accessTokenExpiresAtKey, refreshTokenExpiresAtKey}) {
        try {
            auto task = store.remove(QString::fromLatin1(key));
            co_await task;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    memory() = MemoryCopy{};
    notifyListeners(std::nullopt);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<bool> AuthTokenManager::hasValidAccessToken()
{
    auto tokenTask = getAccessToken();
    const std::optional<QString> token = co_await tokenTask;
    if (!isPresent(token))
        co_return false;
    auto expiresAtTask = getAccessTokenExpiresAt();
    const std::optional<QDateTime> expiresAt = co_await expiresAtTask;
    // A missing stored expiry makes the access token invalid, whereas hasValidRefreshToken below
    // treats the same case as valid.
    if (!expiresAt)
        co_return false;
    const bool valid = isBefore(serviceClock().now(), *expiresAt);
    co_return valid;
}

QCoro::Task<bool> AuthTokenManager::hasValidRefreshToken()
{
    auto tokenTask = getRefreshToken();
    const std::optional<QString> token = co_await tokenTask;
    if (!isPresent(token))
        co_return false;
    auto expiresAtTask = getRefreshTokenExpiresAt();
    const std::optional<QDateTime> expiresAt = co_await expiresAtTask;
    if (!expiresAt)
        co_return true;
    const bool valid = isBefore(serviceClock().now(), *expiresAt);
    co_return valid;
}

QCoro::Task<bool> AuthTokenManager::isAccessTokenExpiringSoon()
{
    auto expiresAtTask = getAccessTokenExpiresAt();
    const std::optional<QDateTime> expiresAt = co_await expiresAtTask;
    if (!expiresAt)
        co_return true;
    // Soon means within 900 seconds of expiry. With expiry at 12:10 and the clock at 11:56, 12:10
    // minus 15 minutes is 11:55, which is before now, so the result is true. A missing expiry
    // counts as soon.
    const bool soon = isBefore(expiresAt->addSecs(-accessExpiringSoonSeconds), serviceClock().now());
    co_return soon;
}

QCoro::Task<bool> AuthTokenManager::isRefreshTokenExpiringSoon()
{
    auto expiresAtTask = getRefreshTokenExpiresAt();
    const std::optional<QDateTime> expiresAt = co_await expiresAtTask;
    if (!expiresAt)
        co_return false;
    // The window is 604800 seconds, seven days. Unlike the access check, a missing expiry does not
    // count as soon.
    const bool soon = isBefore(expiresAt->addSecs(-refreshExpiringSoonSeconds), serviceClock().now());
    co_return soon;
}

int AuthTokenManager::addTokenChangeListener(TokenChangeListener listener)
{
    // Ids start at 1 and are never reused; removing an unknown id does nothing.
    static int nextId = 0;
    const int id = ++nextId;
    listeners().append({id, std::move(listener)});
    return id;
}

void AuthTokenManager::removeTokenChangeListener(int id)
{
    listeners().removeIf([id](const auto &entry) { return entry.first == id; });
}

void AuthTokenManager::forgetMemoryCopy()
{
    // Unlike clearTokens, leaves the store, the clear count and the listeners untouched.
    memory() = MemoryCopy{};
}
