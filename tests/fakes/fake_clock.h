#pragma once

#include "platform/clock.h"

#include <QList>
#include <QObject>
#include <coroutine>

namespace fakes {

// A clock the test moves. In manual mode (the default) sleepers wait until
// advance() passes their deadline and are resumed directly, in deadline order;
// in auto-advance mode every sleep returns at once, moving the time forward and
// recording the requested delay. The steady time moves only with advance()
// and those sleeps; setNow() is a wall clock set by hand.
class FakeClock : public QObject, public platform::Clock
{
    Q_OBJECT

public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC));

    QDateTime now() const override { return m_now; }
    std::chrono::steady_clock::time_point steadyNow() const override { return m_steadyNow; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;

    void setAutoAdvance(bool on) { m_autoAdvance = on; }
    void setNow(const QDateTime &now);
    // Moves the time forward and lets every sleeper whose deadline passed run,
    // in deadline order, processing posted events in between.
    void advance(std::chrono::milliseconds duration);

    const QList<std::chrono::milliseconds> &sleeps() const { return m_sleeps; }
    int pendingSleepers() const { return int(m_sleepers.size()); }

private:
    struct Sleeper
    {
        QDateTime deadline;
        std::coroutine_handle<> handle;
    };
    struct SleepAwaiter;

    void wakeDueSleepers();

    QDateTime m_now;
    std::chrono::steady_clock::time_point m_steadyNow{std::chrono::hours(1000)};
    bool m_autoAdvance = false;
    QList<std::chrono::milliseconds> m_sleeps;
    QList<Sleeper> m_sleepers;
};

}
