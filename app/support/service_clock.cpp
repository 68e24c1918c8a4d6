/*
 * Serves the clock set last, or the system clock while none is set; the set clock is not owned
 * here.
 */
#include "app/support/service_clock.h"

#include "platform/clock.h"

namespace {
platform::Clock *overrideClock = nullptr;
}

platform::Clock &serviceClock()
{
    return overrideClock ? *overrideClock : platform::Clock::system();
}

void setServiceClock(platform::Clock *clock)
{
    overrideClock = clock;
}
