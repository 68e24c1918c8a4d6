#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <memory>

namespace platform {

// Waits in a coroutine for the next emission of a signal:
//   auto changed = nextSignal(this, &Worker::changed);
//   co_await changed;
// The waiter is resumed from the event loop, never from inside the emission.
// Unlike QCoro 0.8's signal awaiter it tolerates a signal emitted several times
// before the first queued call arrives: the later calls find the wait over and
// do nothing, instead of resuming through a destroyed awaiter. Copies share
// one wait, and the queued call holds the wait's state, never the awaiter.
template<typename T, typename Signal>
class SignalAwaiter
{
public:
    SignalAwaiter(T *object, Signal signal) : m_object(object), m_signal(signal) {}

    bool await_ready() const noexcept { return m_object.isNull(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state->handle = handle;
        std::shared_ptr<State> state = m_state;
        m_state->connection = QObject::connect(
            m_object.data(), m_signal, m_object.data(),
            [state](auto &&...) {
                if (state->over)
                    return;
                state->over = true;
                QObject::disconnect(state->connection);
                state->handle.resume();
            },
            Qt::QueuedConnection);
    }

    void await_resume() const noexcept {}

private:
    struct State
    {
        std::coroutine_handle<> handle;
        QMetaObject::Connection connection;
        bool over = false;
    };

    QPointer<T> m_object;
    Signal m_signal;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

template<typename T, typename Signal>
SignalAwaiter<T, Signal> nextSignal(T *object, Signal signal)
{
    return SignalAwaiter<T, Signal>(object, signal);
}

}
