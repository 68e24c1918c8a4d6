/*
 * Checks the test clock: a sleep stays parked until advance moves time past its deadline, and
 * sleepers wake in deadline order, not start order. With auto-advance each sleep returns at once,
 * its length is recorded, and now moves forward by that length.
 */
#include "fakes/fake_clock.h"
#include "support/coro.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Appends mark only after the clock's sleep of d finishes, so the order of marks shows the order
// of waking.
QCoro::Task<> sleepThenMark(platform::Clock *clock, std::chrono::milliseconds d, QList<int> *marks, int mark)
{
    co_await clock->sleep(d);
    marks->append(mark);
}

}

TEST(FakeClock, WakesSleepersInDeadlineOrderOnlyWhenAdvanced)
{
    fakes::FakeClock clock;
    QList<int> marks;
    sleepThenMark(&clock, 300s, &marks, 300);
    sleepThenMark(&clock, 5s, &marks, 5);
    EXPECT_TRUE(marks.isEmpty());
    EXPECT_EQ(clock.pendingSleepers(), 2);

    // 4s leaves the 5s sleeper one second short. The next 1s reaches 5s and wakes only it, and
    // 295s more reaches 300s.
    clock.advance(4s);
    EXPECT_TRUE(marks.isEmpty());
    clock.advance(1s);
    EXPECT_EQ(marks, QList<int>{5});
    clock.advance(295s);
    EXPECT_EQ(marks, (QList<int>{5, 300}));
}

TEST(FakeClock, AutoAdvanceRecordsDelays)
{
    fakes::FakeClock clock;
    clock.setAutoAdvance(true);
    const QDateTime start = clock.now();
    QList<int> marks;
    runTask(sleepThenMark(&clock, 500ms, &marks, 1));
    runTask(sleepThenMark(&clock, 750ms, &marks, 2));
    EXPECT_EQ(clock.sleeps(), (QList<std::chrono::milliseconds>{500ms, 750ms}));
    // 500ms plus 750ms moves now forward by 1250ms from the start.
    EXPECT_EQ(start.msecsTo(clock.now()), 1250);
}
