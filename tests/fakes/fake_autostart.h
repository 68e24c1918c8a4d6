/*
 * Stands in for the launch-at-login service with an in-memory flag. isEnabled, enable and disable
 * read or write the flag, and each first checks the failing switch, which throws instead.
 */
#pragma once

#include "platform/autostart.h"
#include "platform/exception.h"

namespace fakes {

// Launch at login as a flag; `setFailing(true)` makes every operation fail as a
// refusing system does.
class FakeAutostart final : public platform::Autostart
{
public:
    QCoro::Task<bool> isEnabled() override
    {
        throwIfFailing();
        co_return m_enabled;
    }
    QCoro::Task<> enable() override
    {
        throwIfFailing();
        m_enabled = true;
        co_return;
    }
    QCoro::Task<> disable() override
    {
        throwIfFailing();
        m_enabled = false;
        co_return;
    }

    // Sets the flag directly and skips the failing check, so a test can arrange the state even
    // while failing is on.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    void setFailing(bool failing) { m_failing = failing; }

private:
    void throwIfFailing() const
    {
        if (m_failing)
            throw Exception(QStringLiteral("Launch at login is not available"));
    }

    bool m_enabled = false;
    bool m_failing = false;
};

}
