#pragma once

#include "platform/exception.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

// No input device could be opened: none is there, the chosen one is gone, or
// it refuses the recording format.
class InputDeviceException : public Exception
{
public:
    using Exception::Exception;
};

// No sound server answered: none runs, or one that hangs. A matter of the
// system, not of the microphone.
class SoundServerException : public InputDeviceException
{
public:
    using InputDeviceException::InputDeviceException;
};

// A recording's file could not be created or written: the disk is full or the
// folder cannot be written.
class RecordingFileException : public Exception
{
public:
    using Exception::Exception;
};

// One capture device as the capture library numbers it.
struct CaptureDevice
{
    int number = -1;
    QString name;
    // The sound server's own name for it, where there is one.
    QString source;
};

// The input devices as one listing read them, and the sound server's connection
// that listing came from.
struct DeviceListing
{
    QList<CaptureDevice> devices;
    // Counts the connections made to the sound server: a listing with a new
    // number comes from a server that has just answered, even when no failed
    // listing was seen between (the UI thread was busy meanwhile).
    quint64 serverSession = 0;
};

// The microphone capture library: lists input devices and records one device
// at 16 kHz, mono, 32-bit float into a WAV file. One shared recorder per process.
class AudioCapture : public QObject
{
    Q_OBJECT

public:
    // Why a recording ended before it was stopped.
    enum class Interruption { deviceLost, writeFailed };
    Q_ENUM(Interruption)

    static constexpr int sampleRate = 16000;
    static constexpr int defaultDevice = -1;

    using QObject::QObject;
    ~AudioCapture() override = default;

    static AudioCapture &instance();
    // Replaces the shared recorder (tests pass a fake).
    static void setInstance(std::unique_ptr<AudioCapture> capture);

    // The input devices in the library's order, at once; throws Exception when
    // they cannot be listed, as while no sound server answers.
    virtual DeviceListing listDevices() = 0;
    // Opens device `number` (defaultDevice: the system's default input) and
    // starts recording into a new WAV file at `path`, completing once samples
    // can flow; nothing waits for the device meanwhile. Throws and leaves
    // nothing open when it cannot (InputDeviceException for the device,
    // SoundServerException when no server answers within a few seconds,
    // RecordingFileException for the file), or when stop() came first.
    [[nodiscard]] virtual QCoro::Task<> start(int number, QString path) = 0;
    // Closes the device and finishes the file with its final sizes, or ends a
    // start still under way; nothing when no recording runs. Throws Exception
    // when the file cannot be finished.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // The input level since the last reading in dB relative to full scale.
    virtual double levelDb() = 0;
    // When the running recording's first samples came from the device; nothing
    // before they came. Taken where they arrive, without a log or a lock.
    virtual std::optional<std::chrono::steady_clock::time_point> firstSamplesTime() const { return std::nullopt; }

signals:
    // Input devices were added or removed.
    void devicesChanged();
    // The running recording ended by itself: its device went or its file could
    // not take more samples. The file keeps what was written until then.
    void interrupted(AudioCapture::Interruption why);
};
