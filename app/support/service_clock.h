#pragma once

namespace platform {
class Clock;
}

// The clock that the account services and the cloud transcription client read
// the time from and wait on; tests replace it with a fake.
platform::Clock &serviceClock();
// nullptr puts the system clock back.
void setServiceClock(platform::Clock *clock);
