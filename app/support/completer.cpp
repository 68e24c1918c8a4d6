/*
 * Settles once: the first complete or fail wins and later calls are ignored. Waiters resume on the
 * done signal.
 */
#include "app/support/completer.h"
#include "platform/signal_awaiter.h"

#include <QCoro/QCoroSignal>

void Completer::complete()
{
    if (m_done)
        return;
    m_done = true;
    emit done();
}

void Completer::fail(std::exception_ptr error)
{
    if (m_done)
        return;
    m_error = std::move(error);
    m_done = true;
    emit done();
}

QCoro::Task<> Completer::settled()
{
    // Checking m_done first lets a caller arriving after the outcome return at once, instead of
    // waiting for a signal that will not come again.
    if (!m_done) {
        auto signal = platform::nextSignal(this, &Completer::done);
        co_await signal;
    }
}

QCoro::Task<> Completer::wait()
{
    if (!m_done) {
        auto signal = platform::nextSignal(this, &Completer::done);
        co_await signal;
    }
    if (m_error)
        std::rethrow_exception(m_error);
}
