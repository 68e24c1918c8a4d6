/*
 * Replaces each match of the HTTP client's time-limit pattern in a failure text with the
 * catalogue's no-answer message.
 */
#include "app/i18n/shown_failure.h"

#include "app/i18n/current_translations.h"
#include "platform/http_client.h"

#include <QRegularExpression>

QString shownFailureText(QString text)
{
    static const QRegularExpression timeLimit(platform::HttpException::timeLimitPattern());
    return text.replace(timeLimit, t.mode.serverNoAnswer());
}
