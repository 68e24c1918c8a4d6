#include "fakes/fake_clock.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>

namespace fakes {

FakeClock::FakeClock(QDateTime start) : m_now(std::move(start)) {}

QCoro::Task<> FakeClock::sleep(std::chrono::milliseconds duration)
{
    m_sleeps.append(duration);
    if (m_autoAdvance) {
        m_now = m_now.addMSecs(duration.count());
        co_return;
    }
    const QDateTime deadline = m_now.addMSecs(duration.count());
    ++m_pending;
    while (m_now < deadline)
        co_await qCoro(this, &FakeClock::moved);
    --m_pending;
}

void FakeClock::setNow(const QDateTime &now)
{
    m_now = now;
    emit moved();
    QCoreApplication::processEvents();
}

void FakeClock::advance(std::chrono::milliseconds duration)
{
    // Step in small slices so sleepers wake in deadline order and work they start
    // (posted events, new sleeps) runs before the time moves on.
    const QDateTime target = m_now.addMSecs(duration.count());
    const qint64 step = std::max<qint64>(1, duration.count() / 1000);
    while (m_now < target) {
        m_now = std::min(target, m_now.addMSecs(step));
        emit moved();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
}

}
