#pragma once

#include <QLoggingCategory>
#include <QString>

// Two logs: the debug log, which the shipped program silences by turning the
// category off, and the console, which always stays. Both go through Qt's
// message handler so tests can capture everything written.
Q_DECLARE_LOGGING_CATEGORY(lcDebugLog)

namespace platform {
void debugLog(const QString &line);
void consoleLog(const QString &line);
void setDebugLogEnabled(bool enabled);
}
