#include "host/serial_worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace host {

struct SerialWorker::Queue
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> jobs;
    bool closed = false;
};

SerialWorker::SerialWorker() : m_queue(std::make_shared<Queue>())
{
    // The thread holds the queue, so it outlives the worker until its job ends.
    std::thread([queue = m_queue] {
        while (true) {
            std::function<void()> job;
            {
                std::unique_lock lock(queue->mutex);
                queue->changed.wait(lock, [&] { return queue->closed || !queue->jobs.empty(); });
                if (queue->jobs.empty())
                    return;
                job = std::move(queue->jobs.front());
                queue->jobs.pop_front();
            }
            job();
        }
    }).detach();
}

SerialWorker::~SerialWorker()
{
    {
        const std::lock_guard lock(m_queue->mutex);
        // The calls given are still made and answered; then the thread ends.
        m_queue->closed = true;
    }
    m_queue->changed.notify_all();
}

void SerialWorker::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_queue->mutex);
        m_queue->jobs.push_back(std::move(job));
    }
    m_queue->changed.notify_one();
}

}
