/*
 * Turns the account's credit and billing figures into the numbers, levels and date text that the
 * account page shows.
 */
#include "app/settings/pages/account_figures.h"

#include <QStringList>

namespace account_figures {

double usagePercentage(std::optional<qint64> maxCredits, std::optional<qint64> availableCredits)
{
    if (!maxCredits || *maxCredits < 1 || !availableCredits)
        return 0;
    // 250 credits left of 1000 give 25.
    return double(*availableCredits) / double(*maxCredits) * 100;
}

UsageLevel usageLevel(double percentage)
{
    // Both bounds are exclusive: exactly 50 is low, and exactly 20 is critical.
    if (percentage > 50)
        return UsageLevel::plenty;
    if (percentage > 20)
        return UsageLevel::low;
    return UsageLevel::critical;
}

std::optional<QString> resetDateText(std::optional<qint64> nextBillingDate, const QDateTime &now)
{
    if (!nextBillingDate)
        return std::nullopt;
    // The stored value counts seconds since the epoch and is shown in local time.
    const QDateTime reset = QDateTime::fromSecsSinceEpoch(*nextBillingDate).toLocalTime();
    if (reset <= now)
        return std::nullopt;
    static const QStringList months{
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),     QStringLiteral("April"),
        QStringLiteral("May"),     QStringLiteral("June"),     QStringLiteral("July"),      QStringLiteral("August"),
        QStringLiteral("September"), QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    const QDate date = reset.date();
    // Month 1 maps to entry 0, and the year is padded to four digits.
    return QStringLiteral("%1 %2, %3").arg(months[date.month() - 1]).arg(date.day()).arg(date.year(), 4, 10, QLatin1Char('0'));
}

}
