/*
 * Tests the account_figures helpers: credit usage percentage, its level bands, and the text of the
 * reset date.
 */
#include "app/settings/pages/account_figures.h"

#include <gtest/gtest.h>

using namespace account_figures;

TEST(AccountFigures, UsagePercentageAndLevel)
{
    struct Case
    {
        std::optional<qint64> max;
        std::optional<qint64> available;
        double percentage;
        UsageLevel level;
    };
    // From the cases, the percentage is available over max times 100, and it may exceed 100. It is
    // 0 when max is 0 or either value is missing. Above 50 is plenty, above 20 up to 50 is low,
    // and 20 or less is critical.
    const Case cases[] = {
        {200, 101, 50.5, UsageLevel::plenty},
        {200, 100, 50.0, UsageLevel::low},
        {200, 41, 20.5, UsageLevel::low},
        {200, 40, 20.0, UsageLevel::critical},
        {0, 5, 0.0, UsageLevel::critical},
        {100, 150, 150.0, UsageLevel::plenty},
        {100, std::nullopt, 0.0, UsageLevel::critical},
        {std::nullopt, 5, 0.0, UsageLevel::critical},
    };
    for (const Case &c : cases) {
        const double percentage = usagePercentage(c.max, c.available);
        EXPECT_DOUBLE_EQ(percentage, c.percentage);
        EXPECT_EQ(usageLevel(percentage), c.level) << percentage;
    }
}

TEST(AccountFigures, ResetDateOnlyInTheFutureWithEnglishMonth)
{
    // A date is formatted only when it is strictly after now. A past date, now itself, or a
    // missing date gives nullopt.
    const QDateTime now(QDate(2026, 1, 15), QTime(12, 0));
    const qint64 march5 = QDateTime(QDate(2026, 3, 5), QTime(9, 30)).toSecsSinceEpoch();
    EXPECT_EQ(resetDateText(march5, now), QStringLiteral("March 5, 2026"));
    const qint64 past = QDateTime(QDate(2025, 12, 31), QTime(23, 0)).toSecsSinceEpoch();
    EXPECT_EQ(resetDateText(past, now), std::nullopt);
    EXPECT_EQ(resetDateText(now.toSecsSinceEpoch(), now), std::nullopt);
    EXPECT_EQ(resetDateText(std::nullopt, now), std::nullopt);
}
