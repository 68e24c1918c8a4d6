#pragma once

#include "app/audio/audio_capture.h"
#include "platform/clock.h"
#include "platform/exception.h"
#include "platform/signal_awaiter.h"

#include <QFile>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace fakes {

// A capture library the test drives: it lists the devices it is given, can be
// told to fail, and records what it was asked to open and finish.
class FakeAudioCapture final : public AudioCapture
{
    Q_OBJECT

public:
    struct Start
    {
        int number;
        QString path;
    };

    DeviceListing listDevices() override
    {
        if (listingFailure)
            throw Exception(*listingFailure);
        DeviceListing listing{devices, session};
        if (afterListing)
            std::exchange(afterListing, {})();
        return listing;
    }

    QCoro::Task<> start(int number, QString path) override
    {
        if (beforeStart)
            std::exchange(beforeStart, {})();
        stop();
        const quint64 generation = ++m_generation;
        starts.append(Start{number, path});
        if (holdStarts) {
            auto released = platform::nextSignal(this, &FakeAudioCapture::startsReleased);
            co_await released;
        } else if (m_startTakes.count() > 0) {
            auto begun = m_startClock->sleep(m_startTakes);
            co_await begun;
        }
        if (generation != m_generation)
            throw InputDeviceException(QStringLiteral("The recording was stopped before it began"));
        if (startException)
            std::rethrow_exception(startException);
        if (startFailure)
            throw Exception(*startFailure);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        m_running = path;
    }

    void stop() override
    {
        ++m_generation;
        if (!m_running)
            return;
        if (beforeStop)
            std::exchange(beforeStop, {})();
        finished.append(*m_running);
        m_running.reset();
    }

    bool isRunning() const override { return m_running.has_value(); }
    double levelDb() override { return level; }

    // The running recording ends by itself, as when its device goes or its
    // file stops growing; the file stays as it is.
    void interrupt(Interruption why)
    {
        if (!m_running)
            return;
        m_running.reset();
        emit interrupted(why);
    }

    void setDevices(QList<CaptureDevice> list, bool notify = true)
    {
        devices = std::move(list);
        if (notify)
            emit devicesChanged();
    }

    QList<CaptureDevice> devices;
    std::optional<QString> listingFailure;
    // Moves on when the sound server is connected anew.
    quint64 session = 0;
    std::optional<QString> startFailure;
    // Thrown by the next starts when set (a typed failure).
    std::exception_ptr startException;
    double level = -160.0;
    // Starts wait for releaseStarts(), as for a sound server slow to answer.
    bool holdStarts = false;
    void releaseStarts()
    {
        holdStarts = false;
        emit startsReleased();
    }
    // Starts take `duration` on `clock` before samples flow, as on a server
    // slow to begin a stream; 0 lets them begin at once again.
    void setStartDuration(platform::Clock &clock, std::chrono::milliseconds duration)
    {
        m_startClock = &clock;
        m_startTakes = duration;
    }
    // Run once as a listing is answered, after it was taken: for a server
    // that restarts meanwhile.
    std::function<void()> afterListing;
    // Run once as the recorder opens, or closes a running, device: for what
    // happens meanwhile.
    std::function<void()> beforeStart;
    std::function<void()> beforeStop;
    QList<Start> starts;
    QStringList finished;

signals:
    void startsReleased();

private:
    std::optional<QString> m_running;
    quint64 m_generation = 0;
    platform::Clock *m_startClock = nullptr;
    std::chrono::milliseconds m_startTakes{0};
};

}
