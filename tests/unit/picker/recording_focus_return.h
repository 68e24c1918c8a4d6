#pragma once

#include "platform/focus_return.h"

#include <QStringList>

// Writes down each "remember" and "giveBack" into a list the test keeps.
class RecordingFocusReturn final : public platform::FocusReturn
{
public:
    explicit RecordingFocusReturn(QStringList *log) : m_log(log) {}

    void remember() override { m_log->append(QStringLiteral("remember")); }
    void giveBack() override { m_log->append(QStringLiteral("giveBack")); }

private:
    QStringList *m_log;
};
