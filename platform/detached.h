#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace platform {

// Starts work that nobody waits for; a failure is logged with `what`, never lost
// silently and never thrown into the event loop.
void startDetached(QCoro::Task<> task, const QString &what);

}
