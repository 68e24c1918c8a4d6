#include "fakes/fake_clock.h"

#include <QCoreApplication>
#include <algorithm>

namespace fakes {

// Parks the coroutine until advance() reaches the deadline; no queued signal
// stands between the clock and the sleeper.
struct FakeClock::SleepAwaiter
{
    FakeClock *clock;
    QDateTime deadline;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { clock->m_sleepers.append(Sleeper{deadline, handle}); }
    void await_resume() const noexcept {}
};

FakeClock::FakeClock(QDateTime start) : m_now(std::move(start)) {}

QCoro::Task<> FakeClock::sleep(std::chrono::milliseconds duration)
{
    m_sleeps.append(duration);
    if (m_autoAdvance) {
        m_now = m_now.addMSecs(duration.count());
        m_steadyNow += duration;
        co_return;
    }
    SleepAwaiter awaiter{this, m_now.addMSecs(duration.count())};
    co_await awaiter;
}

void FakeClock::setNow(const QDateTime &now)
{
    m_now = now;
    wakeDueSleepers();
    QCoreApplication::processEvents();
}

void FakeClock::advance(std::chrono::milliseconds duration)
{
    // Step in small slices so sleepers wake in deadline order and work they start
    // (posted events, new sleeps) runs before the time moves on.
    const QDateTime target = m_now.addMSecs(duration.count());
    const qint64 step = std::max<qint64>(1, duration.count() / 1000);
    while (m_now < target) {
        const QDateTime next = std::min(target, m_now.addMSecs(step));
        m_steadyNow += std::chrono::milliseconds(m_now.msecsTo(next));
        m_now = next;
        wakeDueSleepers();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
}

void FakeClock::wakeDueSleepers()
{
    for (;;) {
        auto due = std::min_element(m_sleepers.begin(), m_sleepers.end(),
                                    [](const Sleeper &a, const Sleeper &b) { return a.deadline < b.deadline; });
        if (due == m_sleepers.end() || due->deadline > m_now)
            return;
        const std::coroutine_handle<> handle = due->handle;
        m_sleepers.erase(due);
        handle.resume();
    }
}

}
