/*
 * Reads and writes the welcome preference through the main-handler call. It stores the
 * preference's negation as dontShowAgain and emits changed on each update.
 */
#include "app/welcome/welcome_page_state.h"

#include "platform/exception.h"
#include "platform/log.h"

#include <QPointer>

WelcomePageState::WelcomePageState(MainHandlerCall call, QObject *parent) : QObject(parent), m_call(std::move(call)) {}

QCoro::Task<> WelcomePageState::loadDontShowAgainPreference()
{
    QPointer self(this);
    try {
        auto call = m_call(QStringLiteral("getWelcomePreference"), {});
        const platform::Value show = co_await call;
        // A non-boolean answer is logged and leaves the stored value unchanged.
        if (show.typeId() != QMetaType::Bool)
            throw Exception(QStringLiteral("The welcome preference is not a boolean"));
        // Checked after the await because the state may have been destroyed while waiting.
        if (!self)
            co_return;
        m_dontShowAgain = !show.toBool();
        emit changed();
    } catch (const std::exception &error) {
        platform::consoleLog(QStringLiteral("Error loading welcome preference: ") + exceptionText(error));
    }
}

QCoro::Task<> WelcomePageState::saveDontShowAgain(bool value)
{
    // The value is stored and announced before the call, so a failed save leaves the new value in
    // place.
    m_dontShowAgain = value;
    emit changed();
    try {
        auto call = m_call(QStringLiteral("setWelcomePreference"), platform::ValueMap{{QStringLiteral("show"), !value}});
        co_await call;
    } catch (const std::exception &error) {
        platform::consoleLog(QStringLiteral("Error saving welcome setting: ") + exceptionText(error));
    }
}
