#pragma once

#include <coroutine>
#include <deque>

// Lets coroutines on one thread take turns, first come first served. A turn
// is held by a Turn object and ends when that object goes away; the next
// waiter resumes on a later turn of the event loop.
class AsyncTurnLock
{
public:
    class Turn
    {
    public:
        explicit Turn(AsyncTurnLock *lock) : m_lock(lock) {}
        Turn(Turn &&other) noexcept : m_lock(other.m_lock) { other.m_lock = nullptr; }
        Turn &operator=(Turn &&) = delete;
        Turn(const Turn &) = delete;
        ~Turn()
        {
            if (m_lock)
                m_lock->release();
        }

    private:
        AsyncTurnLock *m_lock;
    };

    struct Awaiter
    {
        AsyncTurnLock *lock;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiter);
        Turn await_resume() const noexcept { return Turn(lock); }
    };

    // co_await it for a Turn.
    Awaiter acquire() { return Awaiter{this}; }
    bool isBusy() const { return m_busy; }

private:
    void release();

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};
