// Sign-in state and the account.
#include "app/account/api_service.h"
#include "app/account/auth_token_manager.h"
#include "app/account/token_refresh_service.h"
#include "app/main_handler/handler_arguments.h"
#include "app/main_handler/main_handler.h"
#include "app/startup/app_state.h"
#include "platform/exception.h"
#include "platform/log.h"

#include <QJsonObject>

namespace {

// An engaged optional becomes its Value and an empty one becomes a null Value, so account fields
// that are not known cross the channel as null.
template<typename T>
platform::Value optionalValue(const std::optional<T> &value)
{
    return value ? platform::Value::fromValue(*value) : platform::Value();
}

// Reads ApiService's static credit fields without making any request, and reports what they hold
// at the moment of the call.
platform::ValueMap credits()
{
    return {{QStringLiteral("maxCredits"), optionalValue(ApiService::maxCredits)},
            {QStringLiteral("availableCredits"), optionalValue(ApiService::availableCredits)}};
}

QCoro::Task<platform::Value> accountMap()
{
    // Only isLoggedIn comes from the token check. The other fields come from ApiService's statics
    // whatever the check answers.
    auto tokenCheck = AuthTokenManager::hasValidAccessToken();
    const bool loggedIn = co_await tokenCheck;
    platform::ValueMap account = credits();
    account.insert(QStringLiteral("isLoggedIn"), loggedIn);
    account.insert(QStringLiteral("email"), optionalValue(ApiService::email));
    account.insert(QStringLiteral("firstName"), optionalValue(ApiService::firstName));
    account.insert(QStringLiteral("lastName"), optionalValue(ApiService::lastName));
    account.insert(QStringLiteral("nextBillingDate"), optionalValue(ApiService::nextBillingDate));
    co_return account;
}

}

QCoro::Task<platform::Value> MainHandler::checkLoginStatus(platform::Value)
{
    auto account = accountMap();
    co_return co_await account;
}

QCoro::Task<platform::Value> MainHandler::getCredits(platform::Value)
{
    co_return credits();
}

QCoro::Task<platform::Value> MainHandler::refreshUserInfo(platform::Value)
{
    try {
        ApiService client;
        auto fetch = client.getUserInfo();
        // The result of getUserInfo() is discarded; the answer is built afterwards by accountMap()
        // from ApiService's static fields.
        co_await fetch;
        auto account = accountMap();
        co_return co_await account;
    } catch (...) {
        handler_arguments::logFailure(QStringLiteral("Error refreshing user info: "));
    }
    // Reached only after a failure, so the caller gets null rather than an error.
    co_return platform::Value();
}

// Always answers true and changes no state.
QCoro::Task<platform::Value> MainHandler::onLoginSuccess(platform::Value)
{
    co_return true;
}

QCoro::Task<platform::Value> MainHandler::deleteAccount(platform::Value)
{
    try {
        // Automatic refresh is stopped before the deletion request is sent, and nothing restarts
        // it if the deletion fails.
        TokenRefreshService::stopAutoRefresh();
        ApiService client;
        auto deletion = client.deleteAccount();
        const QJsonObject response = co_await deletion;
        // Cleared only after the deletion has returned; a failed deletion leaves
        // AppState::isLoggedIn as it was.
        AppState::isLoggedIn = false;
        co_return platform::ValueMap{{QStringLiteral("success"), true},
                                     {QStringLiteral("response"), response.toVariantMap()}};
    } catch (...) {
        handler_arguments::logFailure(QStringLiteral("Error deleting account: "));
        // Unlike refreshUserInfo, a failure answers a map with success false and the error text,
        // not null.
        co_return platform::ValueMap{{QStringLiteral("success"), false},
                                     {QStringLiteral("error"), currentExceptionText(std::current_exception())}};
    }
}
