/*
 * Mirrors the main window's account state for the account page. checkLoginStatus and
 * refreshUserInfo each ask the main window through callMainWindow, copy a map answer into the
 * optional fields through copyAccount, and then emit changed. They differ on failure: a failed
 * login check clears everything and reports signed out, while a failed refresh leaves the last
 * known data untouched and emits nothing.
 */
#include "app/settings/remote_api_manager.h"

#include "app/settings/main_window_call.h"
#include "app/support/channel_values.h"
#include "platform/exception.h"
#include "platform/log.h"

RemoteApiManager &RemoteApiManager::instance()
{
    static RemoteApiManager manager;
    return manager;
}

QString RemoteApiManager::fullName() const
{
    // "Ann" and "Lee" give "Ann Lee". Only one of the two gives that one name, and neither gives
    // the fixed fallback.
    if (firstName && lastName)
        return *firstName + QLatin1Char(' ') + *lastName;
    if (firstName)
        return *firstName;
    if (lastName)
        return *lastName;
    return QStringLiteral("Unknown User");
}

void RemoteApiManager::copyAccount(const platform::ValueMap &account)
{
    // Every value is read before any field is assigned, so a wrong kind that throws part way
    // leaves all fields as they were.
    const auto loggedIn = channel_values::optionalBool(account, QStringLiteral("isLoggedIn"));
    const auto max = channel_values::optionalInt(account, QStringLiteral("maxCredits"));
    const auto available = channel_values::optionalInt(account, QStringLiteral("availableCredits"));
    const auto mail = channel_values::optionalText(account, QStringLiteral("email"));
    const auto first = channel_values::optionalText(account, QStringLiteral("firstName"));
    const auto last = channel_values::optionalText(account, QStringLiteral("lastName"));
    const auto billing = channel_values::optionalInt(account, QStringLiteral("nextBillingDate"));
    isLoggedIn = loggedIn;
    maxCredits = max;
    availableCredits = available;
    email = mail;
    firstName = first;
    lastName = last;
    nextBillingDate = billing;
}

QCoro::Task<> RemoteApiManager::checkLoginStatus()
{
    try {
        auto call = callMainWindow(QStringLiteral("checkLoginStatus"));
        const platform::Value answer = co_await call;
        // A non-map answer returns without emitting changed and leaves the fields as they were.
        if (!channel_values::isMap(answer))
            co_return;
        copyAccount(channel_values::toMap(answer));
    } catch (...) {
        platform::debugLog(QStringLiteral("Error checking login status via remote: ")
                           + currentExceptionText(std::current_exception()));
        // Also reached when copyAccount throws on a wrong kind, so the account page then shows
        // signed out rather than stale data.
        isLoggedIn = false;
        maxCredits.reset();
        availableCredits.reset();
        email.reset();
        firstName.reset();
        lastName.reset();
        nextBillingDate.reset();
    }
    emit changed();
}

QCoro::Task<> RemoteApiManager::refreshUserInfo()
{
    try {
        auto call = callMainWindow(QStringLiteral("refreshUserInfo"));
        const platform::Value answer = co_await call;
        if (!channel_values::isMap(answer)) {
            platform::debugLog(QStringLiteral("RefreshUser Result has wrong data"));
            co_return;
        }
        copyAccount(channel_values::toMap(answer));
    } catch (...) {
        platform::debugLog(QStringLiteral("Error refreshing user info via remote: ")
                           + currentExceptionText(std::current_exception()));
        co_return;
    }
    emit changed();
}
