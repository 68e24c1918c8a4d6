/*
 * Holds the account page's rules over the shared RemoteApiManager and a clock. A refresh is
 * stamped with the time it began and is then blocked for refreshPauseSeconds. A detached timer
 * emits changed when that pause ends, so the page redraws its refresh control. Sign-out and
 * deletion run as coroutines. Each one guards `this` with a QPointer, so no member is touched
 * after the state object is gone.
 */
#include "app/settings/pages/account_page_state.h"

#include "app/account/api_service.h"
#include "app/account/token_refresh_service.h"
#include "app/i18n/current_translations.h"
#include "app/settings/remote_api_manager.h"
#include "app/startup/app_state.h"
#include "platform/exception.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/log.h"

#include <QPointer>

namespace {
// The shortest gap between two refreshes, and also how long the redraw timer sleeps.
constexpr qint64 refreshPauseSeconds = 60;
}

AccountPageState::AccountPageState(RemoteApiManager &apiManager, platform::Clock &clock, ExitProcess exitProcess,
                                   QObject *parent)
    : QObject(parent), m_apiManager(apiManager), m_clock(clock), m_exitProcess(std::move(exitProcess))
{
    // Any change in the proxy redraws the page.
    connect(&m_apiManager, &RemoteApiManager::changed, this, &AccountPageState::changed);
}

bool AccountPageState::isSignedIn() const
{
    // An unknown sign-in status counts as signed out.
    return m_apiManager.isLoggedIn.value_or(false);
}

bool AccountPageState::canRefresh() const
{
    if (m_isRefreshing)
        return false;
    // With no refresh yet this is true; for a refresh stamped 10:00:00 it is false at 10:00:59 (59
    // s) and true from 10:01:00 (60 s).
    return !m_lastRefreshTime || m_lastRefreshTime->secsTo(m_clock.now()) >= refreshPauseSeconds;
}

void AccountPageState::toggleDeleteSection()
{
    m_isDeleteSectionExpanded = !m_isDeleteSectionExpanded;
    emit changed();
}

QCoro::Task<> AccountPageState::loadAccountInfo()
{
    auto check = m_apiManager.checkLoginStatus();
    co_await check;
}

QCoro::Task<> AccountPageState::refreshAccountInfo()
{
    // The time is read before the call, so the pause counts from the start of the refresh.
    const QDateTime started = m_clock.now();
    if (!canRefresh())
        co_return;
    // The increment makes every earlier redrawAfterPause timer stale.
    ++m_refreshTimerGeneration;
    m_isRefreshing = true;
    emit changed();
    QPointer<AccountPageState> self(this);
    try {
        auto refresh = m_apiManager.refreshUserInfo();
        co_await refresh;
        if (self) {
            // Only a successful refresh stamps the time, so after a failure a retry is allowed at
            // once.
            m_lastRefreshTime = started;
            platform::startDetached(redrawAfterPause(m_refreshTimerGeneration), QStringLiteral("Error refreshing account info: "));
        }
    } catch (...) {
        platform::debugLog(QStringLiteral("Error refreshing account info: ") + currentExceptionText(std::current_exception()));
    }
    // The object may have been destroyed during the await, so its flags are no longer touched.
    if (!self)
        co_return;
    m_isRefreshing = false;
    emit changed();
}

QCoro::Task<> AccountPageState::redrawAfterPause(int generation)
{
    QPointer<AccountPageState> self(this);
    auto pause = m_clock.sleep(std::chrono::seconds(refreshPauseSeconds));
    co_await pause;
    // Stops a timer from an older refresh from emitting a redraw.
    if (self && generation == m_refreshTimerGeneration)
        emit changed();
}

QCoro::Task<> AccountPageState::logout(std::function<void()> onLogout)
{
    QPointer<AccountPageState> self(this);
    // Only platform Exception errors are caught here; any other error leaves the coroutine without
    // a `failed` signal.
    bool storedSignInLeft = false;
    try {
        auto signOut = AppState::performLogout(std::move(onLogout));
        co_await signOut;
    } catch (const Exception &error) {
        storedSignInLeft = true;
        platform::debugLog(QStringLiteral("Error logging out: ") + error.message());
    }
    if (self && storedSignInLeft)
        emit failed(t.account.session.signInNotRemoved());
}

QCoro::Task<> AccountPageState::deleteAccount()
{
    QPointer<AccountPageState> self(this);
    // The user asked for the end: once the account is gone the process ends,
    // also when the settings closed during the deletion.
    const ExitProcess exitProcess = m_exitProcess;
    emit deletingChanged(true);
    try {
        ApiService api;
        TokenRefreshService::stopAutoRefresh();
        auto deletion = api.deleteAccount();
        co_await deletion;
    } catch (...) {
        if (self)
            emit deletingChanged(false);
        platform::debugLog(QStringLiteral("Exception deleting account: ") + currentExceptionText(std::current_exception()));
        co_return;
    }
    AppState::isLoggedIn = false;
    if (self)
        emit deletingChanged(false);
    exitProcess(0);
}
