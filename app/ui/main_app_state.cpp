/*
 * Holds the loading and onboarding flags behind the main window's page choice and emits changed
 * after each update. start runs the onboarding check detached; the check ends loading either way.
 * A failing check leaves onboarding false, so the onboarding is shown.
 */
#include "app/ui/main_app_state.h"

#include "app/startup/migrations/migration_manager.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/log.h"

#include <QPointer>

MainAppState::MainAppState(std::function<void()> centerWindow, QObject *parent)
    : QObject(parent), m_centerWindow(std::move(centerWindow))
{
}

void MainAppState::start()
{
    platform::startDetached(checkOnboardingStatus(), QStringLiteral("Onboarding status check"));
}

QCoro::Task<> MainAppState::checkOnboardingStatus()
{
    // The object may be deleted while the check is awaited; then no member is touched and nothing
    // is emitted.
    QPointer self(this);
    try {
        const bool completed = co_await MigrationManager::isOnboardingCompleted();
        if (!self)
            co_return;
        m_onboardingCompleted = completed;
        m_loading = false;
    } catch (...) {
        platform::debugLog(QStringLiteral("Error checking onboarding status: ")
                           + currentExceptionText(std::current_exception()));
        if (!self)
            co_return;
        m_loading = false;
    }
    emit changed();
}

void MainAppState::onOnboardingCompleted()
{
    // Emitted before centring, so the page switch happens even when centring throws; that error is
    // only logged.
    m_onboardingCompleted = true;
    emit changed();
    try {
        m_centerWindow();
    } catch (...) {
        platform::debugLog(QStringLiteral("Error resizing window after onboarding: ")
                           + currentExceptionText(std::current_exception()));
    }
}
