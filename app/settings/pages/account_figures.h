#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// How the account page shows the credits and their renewal.
namespace account_figures {

enum class UsageLevel { plenty, low, critical };

// Credits left as a share of the allowance, in percent; 0 when either is
// unknown or the allowance is below 1. May exceed 100.
double usagePercentage(std::optional<qint64> maxCredits, std::optional<qint64> availableCredits);
// Above 50 plenty, above 20 low, else critical.
UsageLevel usageLevel(double percentage);
// "March 5, 2026" (English month names in every language) when the renewal
// lies after `now`; nothing otherwise.
std::optional<QString> resetDateText(std::optional<qint64> nextBillingDate, const QDateTime &now);

}
