#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <chrono>

namespace platform {

// Time as the logic sees it. Services take a Clock so tests can step through
// 5 s, 300 s or a day without waiting.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Time that only moves forward, whatever the wall clock does (set by hand,
    // or a machine suspended and resumed): for measuring how long something took.
    virtual std::chrono::steady_clock::time_point steadyNow() const = 0;
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) = 0;

    // The real clock, shared by the whole process.
    static Clock &system();
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    std::chrono::steady_clock::time_point steadyNow() const override;
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;
};

}
