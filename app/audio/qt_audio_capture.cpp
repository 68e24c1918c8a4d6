#include "app/audio/qt_audio_capture.h"

#include "platform/exception.h"
#include "platform/log.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Eight seconds of audio: enough for a UI thread that is busy for a while.
constexpr size_t ringCapacity = AudioCapture::sampleRate * 8;
constexpr double silenceDb = -160.0;
// How much audio the sound server gathers before it hands it over.
constexpr std::chrono::microseconds bufferDuration{10000};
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

}

QtAudioCapture::QtAudioCapture(QObject *parent)
    : AudioCapture(parent), m_ring(ringCapacity), m_stream(m_ring), m_chunk(4096)
{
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
    // The default input is the one the sound server has at this moment, also
    // when the list is behind; the list's default only tells when it goes.
    QAudioDevice device = QMediaDevices::defaultAudioInput();
    QByteArray source;
    if (number != defaultDevice) {
        const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
        if (number < 0 || number >= inputs.size())
            throw InputDeviceException(QStringLiteral("Input device %1 not found").arg(number));
        device = inputs[number];
        if (!device.isFormatSupported(recordingFormat()))
            throw InputDeviceException(
                QStringLiteral("Input device %1 cannot record 16 kHz mono float").arg(device.description()));
        source = device.id();
    }

    std::optional<SoundFile> file;
    try {
        file = SoundFile::create(path, SoundFile::Sample::Float32, sampleRate, 1);
    } catch (const Exception &failure) {
        throw RecordingFileException(failure.message());
    }
    file->keepHeaderCurrent();
    m_ring.clear();
    m_ring.takeDropped();
    if (const std::optional<QString> error = m_stream.open(source, sampleRate, bufferDuration)) {
        file.reset();
        QFile::remove(path);
        throw InputDeviceException(*error);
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
    m_stream.close();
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
    m_stream.close();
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
    // A list without any default input has nothing to watch by.
    if (!m_file || m_deviceId.isEmpty())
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
    return m_stream.firstSamplesTime();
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
