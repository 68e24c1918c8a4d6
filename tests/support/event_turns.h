#pragma once

#include "support/coro.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

namespace testsupport {

// Lets calls sent without waiting reach their handler: channel calls are
// delivered on later turns of the event loop, in the order they were sent,
// so one more turn after them sees them all delivered.
inline void settle()
{
    runTask([]() -> QCoro::Task<> {
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        co_await turn;
    }());
}

}
