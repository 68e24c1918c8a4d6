#include "app/support/async_turn_lock.h"

#include <QCoreApplication>
#include <QMetaObject>

bool AsyncTurnLock::Awaiter::await_ready() const noexcept
{
    if (lock->m_busy)
        return false;
    lock->m_busy = true;
    return true;
}

void AsyncTurnLock::Awaiter::await_suspend(std::coroutine_handle<> waiter)
{
    lock->m_waiters.push_back(waiter);
}

void AsyncTurnLock::release()
{
    if (m_waiters.empty()) {
        m_busy = false;
        return;
    }
    // The turn passes straight to the next waiter, so nobody can slip in between.
    const std::coroutine_handle<> next = m_waiters.front();
    m_waiters.pop_front();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}
