#include "platform/clock.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

namespace platform {

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may end a 0.5 s wait 25 ms early or late; the long-press
    // rule and the paste sequence count on their times.
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(duration);
    co_await timer;
}

}
