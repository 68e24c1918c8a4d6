/*
 * Runs a task that nobody awaits, catching whatever it throws and writing it to the debug log
 * under the given label.
 */
#include "platform/detached.h"

#include "platform/exception.h"
#include "platform/log.h"

namespace platform {
namespace {

QCoro::Task<> runGuarded(QCoro::Task<> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        debugLog(what + QStringLiteral(" failed: ") + currentExceptionText(std::current_exception()));
    }
}

}

void startDetached(QCoro::Task<> task, const QString &what)
{
    runGuarded(std::move(task), what);
}

}
