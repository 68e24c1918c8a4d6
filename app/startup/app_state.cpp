/*
 * Holds AppState's static fields and moves the model-unload timeout between them and the
 * preferences store. performLogout runs the sign-out steps in a fixed order and reports a failed
 * back-end sign-out only after the local state and callback have been updated.
 */
#include "app/startup/app_state.h"

#include "app/support/preference_keys.h"
#include "app/account/api_service.h"
#include "app/account/token_refresh_service.h"
#include "platform/exception.h"
#include "platform/preferences.h"

int AppState::modelUnloadTimeoutMinutes = static_cast<int>(prefkeys::modelUnloadTimeout.defaultValue);
bool AppState::isLoggedIn = false;
std::optional<QString> AppState::lastTranscription;
bool AppState::isLocalModelLoaded = false;

QCoro::Task<> AppState::loadModelUnloadTimeout()
{
    platform::Preferences &prefs = platform::Preferences::instance();
    const QString key = prefkeys::modelUnloadTimeout.key();
    const std::optional<qint64> minutes = co_await prefs.getInt(key);
    // getInt gives nothing both when the key is absent and when it holds another kind; containsKey
    // tells the two apart.
    if (!minutes && co_await prefs.containsKey(key))
        throw Exception(QStringLiteral("The stored model unload timeout is not a number"));
    modelUnloadTimeoutMinutes = static_cast<int>(minutes.value_or(prefkeys::modelUnloadTimeout.defaultValue));
}

QCoro::Task<> AppState::saveModelUnloadTimeout(int minutes)
{
    co_await platform::Preferences::instance().setInt(prefkeys::modelUnloadTimeout.key(), minutes);
    // The field changes only after the store accepted the value, so a failed write leaves the old
    // minutes in place.
    modelUnloadTimeoutMinutes = minutes;
}

QCoro::Task<> AppState::performLogout(std::function<void()> onDone)
{
    TokenRefreshService::stopAutoRefresh();
    std::exception_ptr failure;
    try {
        auto logout = ApiService::logout();
        co_await logout;
    } catch (...) {
        // The failure is held back so the engine is still marked signed out and the callback still
        // runs.
        failure = std::current_exception();
    }
    isLoggedIn = false;
    // An empty callback is skipped.
    if (onDone)
        onDone();
    if (failure)
        throw Exception(QStringLiteral("The stored sign-in could not be removed: ") + currentExceptionText(failure));
}
