#pragma once

#include "app/audio/audio_capture.h"
#include "platform/exception.h"

#include <QFile>
#include <QStringList>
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

    QList<CaptureDevice> listDevices() override
    {
        if (listingFailure)
            throw Exception(*listingFailure);
        return devices;
    }

    void start(int number, const QString &path) override
    {
        if (beforeStart)
            std::exchange(beforeStart, {})();
        stop();
        starts.append(Start{number, path});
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
    std::optional<QString> startFailure;
    // Thrown by the next starts when set (a typed failure).
    std::exception_ptr startException;
    double level = -160.0;
    // Run once as the recorder opens, or closes a running, device: for what
    // happens meanwhile.
    std::function<void()> beforeStart;
    std::function<void()> beforeStop;
    QList<Start> starts;
    QStringList finished;

private:
    std::optional<QString> m_running;
};

}
