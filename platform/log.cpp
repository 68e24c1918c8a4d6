/*
 * Writes debug lines to the murmelo.debug category and console lines through qInfo;
 * setDebugLogEnabled switches that category's debug level on or off.
 */
#include "platform/log.h"

Q_LOGGING_CATEGORY(lcDebugLog, "murmelo.debug")

namespace platform {

void debugLog(const QString &line)
{
    qCDebug(lcDebugLog).noquote() << line;
}

void consoleLog(const QString &line)
{
    qInfo().noquote() << line;
}

void setDebugLogEnabled(bool enabled)
{
    // setFilterRules replaces every rule set before, so this call alone decides the filter.
    QLoggingCategory::setFilterRules(enabled ? QStringLiteral("murmelo.debug.debug=true")
                                             : QStringLiteral("murmelo.debug.debug=false"));
}

}
