#include "app/audio/qt_audio_capture.h"

#include "platform/exception.h"
#include "platform/log.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QFile>
#include <QIODevice>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

namespace {

// Eight seconds of audio: enough for a UI thread that is busy for a while.
constexpr size_t ringCapacity = AudioCapture::sampleRate * 8;
constexpr double silenceDb = -160.0;
// How much audio the sound server gathers before it hands it over.
constexpr qint64 bufferDurationUs = 10000;
// A live input hands samples over every few milliseconds; this long without
// any, once they flowed, means its device went (not every sound server backend
// reports a removed source in the device list, and reads of it fail meanwhile).
constexpr std::chrono::milliseconds deviceSilenceLimit{500};
// Drain ticks (20 ms) between two looks at the device list.
constexpr int deviceLookTicks = 12;

QAudioFormat recordingFormat()
{
    QAudioFormat format;
    format.setSampleRate(AudioCapture::sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    return format;
}

// Receives the audio source's data on the capture thread and only copies it
// into the ring buffer: no allocation, no lock, no file access here.
class RingSink final : public QIODevice
{
public:
    explicit RingSink(SampleRingBuffer &ring) : m_ring(ring) {}

    bool open(OpenMode mode) override
    {
        m_firstWrite.store(noWrite, std::memory_order_relaxed);
        return QIODevice::open(mode);
    }

    std::optional<std::chrono::steady_clock::time_point> firstWrite() const
    {
        const qint64 ticks = m_firstWrite.load(std::memory_order_acquire);
        if (ticks == noWrite)
            return std::nullopt;
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (size > 0 && m_firstWrite.load(std::memory_order_relaxed) == noWrite)
            m_firstWrite.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_release);
        qint64 offset = 0;
        // Complete a sample whose bytes were split across two calls.
        while (m_carried > 0 && m_carried < qint64(sizeof(float)) && offset < size)
            m_carry[m_carried++] = data[offset++];
        if (m_carried == qint64(sizeof(float))) {
            float sample;
            std::memcpy(&sample, m_carry, sizeof sample);
            m_ring.push(&sample, 1);
            m_carried = 0;
        }
        // The bytes need not be aligned for floats: copy through an aligned block.
        float block[256];
        const qint64 whole = (size - offset) / qint64(sizeof(float));
        for (qint64 done = 0; done < whole;) {
            const qint64 count = std::min<qint64>(whole - done, qint64(std::size(block)));
            std::memcpy(block, data + offset + done * qint64(sizeof(float)), size_t(count) * sizeof(float));
            m_ring.push(block, size_t(count));
            done += count;
        }
        offset += whole * qint64(sizeof(float));
        while (offset < size)
            m_carry[m_carried++] = data[offset++];
        return size;
    }

private:
    static constexpr qint64 noWrite = std::numeric_limits<qint64>::min();

    SampleRingBuffer &m_ring;
    std::atomic<qint64> m_firstWrite{noWrite};
    char m_carry[sizeof(float)] = {};
    qint64 m_carried = 0;
};

}

// Lives on the capture thread; owns the audio source there.
class CaptureWorker : public QObject
{
public:
    explicit CaptureWorker(SampleRingBuffer &ring) : m_sink(ring) {}

    QString open(const QAudioDevice &device, const QAudioFormat &format)
    {
        close();
        m_source = std::make_unique<QAudioSource>(device, format);
        // Qt asks the sound server for blocks of 50 ms by default, and a
        // dictation's first samples would wait for the first whole block.
        m_source->setBufferSize(format.bytesForDuration(bufferDurationUs));
        m_sink.open(QIODevice::WriteOnly);
        m_source->start(&m_sink);
        if (m_source->error() != QAudio::NoError || m_source->state() == QAudio::StoppedState) {
            const QString error = QStringLiteral("Cannot open input device %1 (error %2)")
                                      .arg(device.description())
                                      .arg(int(m_source->error()));
            close();
            return error;
        }
        QObject::connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError)
                platform::debugLog(QStringLiteral("Input device stopped with error %1").arg(int(m_source->error())));
        });
        return {};
    }

    std::optional<std::chrono::steady_clock::time_point> firstSamplesTime() const { return m_sink.firstWrite(); }

    void close()
    {
        if (m_source) {
            m_source->disconnect(this);
            m_source->stop();
            m_source.reset();
        }
        m_sink.close();
    }

private:
    RingSink m_sink;
    std::unique_ptr<QAudioSource> m_source;
};

QtAudioCapture::QtAudioCapture(QObject *parent)
    : AudioCapture(parent), m_ring(ringCapacity), m_worker(new CaptureWorker(m_ring)), m_chunk(4096)
{
    m_thread.setObjectName(QStringLiteral("audio capture"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    m_drainTimer.setInterval(20);
    connect(&m_drainTimer, &QTimer::timeout, this, [this] {
        drain();
        checkDeviceDelivers();
        // The sound server may move the stream elsewhere when its source goes,
        // and the device list may not say it changed: look now and then.
        if (++m_ticksSinceDeviceLook >= deviceLookTicks) {
            m_ticksSinceDeviceLook = 0;
            onInputsChanged();
        }
    });
    connect(&m_mediaDevices, &QMediaDevices::audioInputsChanged, this, &QtAudioCapture::onInputsChanged);
    connect(&m_mediaDevices, &QMediaDevices::audioInputsChanged, this, &AudioCapture::devicesChanged);
}

QtAudioCapture::~QtAudioCapture()
{
    try {
        stop();
    } catch (...) {
        platform::debugLog(QStringLiteral("Error finishing recording: ") + currentExceptionText(std::current_exception()));
    }
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

QList<CaptureDevice> QtAudioCapture::listDevices()
{
    QList<CaptureDevice> devices;
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    for (int i = 0; i < inputs.size(); ++i)
        devices.append(CaptureDevice{i, inputs[i].description()});
    return devices;
}

void QtAudioCapture::start(int number, const QString &path)
{
    stop();
    QAudioDevice device;
    if (number == defaultDevice) {
        device = QMediaDevices::defaultAudioInput();
    } else {
        const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
        if (number < 0 || number >= inputs.size())
            throw InputDeviceException(QStringLiteral("Input device %1 not found").arg(number));
        device = inputs[number];
    }
    if (device.isNull())
        throw InputDeviceException(QStringLiteral("No input device available"));
    const QAudioFormat format = recordingFormat();
    if (!device.isFormatSupported(format))
        throw InputDeviceException(
            QStringLiteral("Input device %1 cannot record 16 kHz mono float").arg(device.description()));

    std::optional<SoundFile> file;
    try {
        file = SoundFile::create(path, SoundFile::Sample::Float32, sampleRate, 1);
    } catch (const Exception &failure) {
        throw RecordingFileException(failure.message());
    }
    file->keepHeaderCurrent();
    m_ring.clear();
    m_ring.takeDropped();
    QString error;
    QMetaObject::invokeMethod(m_worker, [&] { error = m_worker->open(device, format); }, Qt::BlockingQueuedConnection);
    if (!error.isEmpty()) {
        file.reset();
        QFile::remove(path);
        throw InputDeviceException(error);
    }
    m_file = std::move(file);
    m_path = path;
    m_deviceId = device.id();
    m_lastSamplesAt.reset();
    m_peakSinceReading = 0.0f;
    m_samplesSinceReading = false;
    m_lastLevelDb = silenceDb;
    m_drainTimer.start();
}

void QtAudioCapture::stop()
{
    if (!m_file)
        return;
    QMetaObject::invokeMethod(m_worker, [this] { m_worker->close(); }, Qt::BlockingQueuedConnection);
    m_drainTimer.stop();
    drain();
    // A write failure in that last drain has finished the file already.
    if (!m_file)
        return;
    SoundFile file = std::move(*m_file);
    m_file.reset();
    file.close();
}

void QtAudioCapture::interrupt(Interruption why)
{
    QMetaObject::invokeMethod(m_worker, [this] { m_worker->close(); }, Qt::BlockingQueuedConnection);
    m_drainTimer.stop();
    m_ring.clear();
    std::optional<SoundFile> file = std::exchange(m_file, std::nullopt);
    try {
        // The header was kept current: what was written stays readable.
        file->close();
    } catch (...) {
        platform::debugLog(QStringLiteral("Error finishing recording: ") + currentExceptionText(std::current_exception()));
    }
    // Told after the caller's own work is done, never from inside it.
    QMetaObject::invokeMethod(this, [this, why] { emit interrupted(why); }, Qt::QueuedConnection);
}

void QtAudioCapture::onInputsChanged()
{
    if (!m_file)
        return;
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    const bool present = std::any_of(inputs.cbegin(), inputs.cend(),
                                     [this](const QAudioDevice &input) { return input.id() == m_deviceId; });
    if (present)
        return;
    // Closing the source at once also ends the sound server's failing reads.
    platform::debugLog(QStringLiteral("Input device removed during the recording"));
    drain();
    if (m_file)
        interrupt(Interruption::deviceLost);
}

void QtAudioCapture::checkDeviceDelivers()
{
    if (!m_file || !m_lastSamplesAt || std::chrono::steady_clock::now() - *m_lastSamplesAt < deviceSilenceLimit)
        return;
    platform::debugLog(QStringLiteral("Input device stopped delivering samples"));
    interrupt(Interruption::deviceLost);
}

void QtAudioCapture::drain()
{
    if (!m_file)
        return;
    while (const size_t count = m_ring.pop(m_chunk.data(), m_chunk.size())) {
        m_lastSamplesAt = std::chrono::steady_clock::now();
        for (size_t i = 0; i < count; ++i)
            m_peakSinceReading = std::max(m_peakSinceReading, std::fabs(m_chunk[i]));
        m_samplesSinceReading = true;
        try {
            m_file->writeFrames(m_chunk.data(), int64_t(count));
        } catch (...) {
            // A full disk or a folder gone read-only: the samples from here on
            // would be lost without a word, so the recording ends now.
            platform::debugLog(QStringLiteral("Error writing recording: ") + currentExceptionText(std::current_exception()));
            interrupt(Interruption::writeFailed);
            return;
        }
    }
    if (const uint64_t dropped = m_ring.takeDropped())
        platform::debugLog(QStringLiteral("Recording fell behind, dropped %1 samples").arg(dropped));
}

std::optional<std::chrono::steady_clock::time_point> QtAudioCapture::firstSamplesTime() const
{
    if (!m_file)
        return std::nullopt;
    return m_worker->firstSamplesTime();
}

double QtAudioCapture::levelDb()
{
    drain();
    if (m_samplesSinceReading) {
        m_lastLevelDb = m_peakSinceReading > 0.0f ? std::max(20.0 * std::log10(double(m_peakSinceReading)), silenceDb)
                                                  : silenceDb;
        m_peakSinceReading = 0.0f;
        m_samplesSinceReading = false;
    }
    return m_lastLevelDb;
}
