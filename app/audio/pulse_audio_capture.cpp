#include "app/audio/pulse_audio_capture.h"

#include "platform/clock.h"
#include "platform/exception.h"
#include "platform/log.h"

#include <QFile>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Eight seconds of audio: enough for a UI thread that is busy for a while.
constexpr size_t ringCapacity = AudioCapture::sampleRate * 8;
constexpr double silenceDb = -160.0;
// How much audio the sound server gathers before it hands it over.
constexpr std::chrono::microseconds bufferDuration{10000};
// How often a start looks whether the server let the recording begin.
constexpr std::chrono::milliseconds startPoll{10};

}

PulseAudioCapture::PulseAudioCapture(QObject *parent) : PulseAudioCapture(platform::Clock::system(), parent) {}

PulseAudioCapture::PulseAudioCapture(platform::Clock &clock, QObject *parent)
    : AudioCapture(parent), m_clock(clock), m_ring(ringCapacity), m_stream(m_ring), m_chunk(4096)
{
    m_drainTimer.setInterval(20);
    connect(&m_drainTimer, &QTimer::timeout, this, [this] {
        drain();
        checkDeviceDelivers();
    });
    connect(&m_sources, &PulseSourceList::changed, this, &PulseAudioCapture::onSourcesChanged);
    connect(&m_sources, &PulseSourceList::changed, this, &AudioCapture::devicesChanged);
    connect(&m_sources, &PulseSourceList::answered, this, &PulseAudioCapture::onSourceAnswered);
}

PulseAudioCapture::~PulseAudioCapture()
{
    try {
        stop();
    } catch (...) {
        platform::debugLog(QStringLiteral("Error finishing recording: ") + currentExceptionText(std::current_exception()));
    }
}

DeviceListing PulseAudioCapture::listDevices()
{
    DeviceListing listing;
    // No server is a listing that failed, not a machine without microphones.
    const std::optional<QList<SoundSource>> sources = m_sources.sources(&listing.serverSession);
    if (!sources)
        throw SoundServerException(QStringLiteral("The sound server does not answer"));
    for (int i = 0; i < sources->size(); ++i)
        listing.devices.append(CaptureDevice{i, (*sources)[i].description, QString::fromUtf8((*sources)[i].name)});
    return listing;
}

QByteArray PulseAudioCapture::sourceOf(int number)
{
    // Without a number the stream takes the input the sound server has as its
    // default at this moment.
    if (number == defaultDevice)
        return {};
    const std::optional<QList<SoundSource>> sources = m_sources.sources();
    if (!sources)
        throw SoundServerException(QStringLiteral("The sound server does not answer"));
    if (number < 0 || number >= sources->size())
        throw InputDeviceException(QStringLiteral("Input device %1 not found").arg(number));
    return (*sources)[number].name;
}

QCoro::Task<> PulseAudioCapture::start(int number, QString path)
{
    stop();
    const quint64 generation = ++m_startGeneration;
    const QByteArray source = sourceOf(number);
    std::optional<SoundFile> file;
    try {
        file = SoundFile::create(path, SoundFile::Sample::Float32, sampleRate, 1);
    } catch (const Exception &failure) {
        throw RecordingFileException(failure.message());
    }
    file->keepHeaderCurrent();
    m_ring.clear();
    m_ring.takeDropped();
    m_stream.open(source, sampleRate, bufferDuration);

    QPointer self(this);
    platform::Clock &clock = m_clock;
    const auto deadline = clock.steadyNow() + startLimit;
    std::exception_ptr failure;
    while (true) {
        const PulseRecordStream::Phase phase = m_stream.phase();
        if (phase == PulseRecordStream::Phase::recording)
            break;
        if (phase == PulseRecordStream::Phase::serverFailed)
            failure = std::make_exception_ptr(SoundServerException(m_stream.failureText()));
        else if (phase != PulseRecordStream::Phase::connecting)
            failure = std::make_exception_ptr(InputDeviceException(m_stream.failureText()));
        else if (clock.steadyNow() >= deadline)
            failure = std::make_exception_ptr(SoundServerException(
                QStringLiteral("The sound server did not answer within %1 s").arg(startLimit.count() / 1000)));
        if (failure) {
            m_stream.close();
            break;
        }
        // A real pause whatever the clock: the server answers in real time.
        auto pause = platform::Clock::system().sleep(startPoll);
        co_await pause;
        // A stop, a newer start or the end of the recorder has closed the
        // stream already, or opened its own.
        if (!self || generation != m_startGeneration) {
            failure = std::make_exception_ptr(
                InputDeviceException(QStringLiteral("The recording was stopped before it began")));
            break;
        }
    }
    if (failure) {
        file.reset();
        QFile::remove(path);
        std::rethrow_exception(failure);
    }
    m_file = std::move(file);
    m_path = path;
    m_sourceName = m_stream.sourceName();
    m_lastSamplesAt = m_clock.steadyNow();
    m_askedInSilence = false;
    m_peakSinceReading = 0.0f;
    m_samplesSinceReading = false;
    m_lastLevelDb = silenceDb;
    m_drainTimer.start();
}

void PulseAudioCapture::stop()
{
    ++m_startGeneration;
    if (!m_file) {
        // Ends a start under way.
        m_stream.close();
        return;
    }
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

void PulseAudioCapture::interrupt(Interruption why)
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

void PulseAudioCapture::onSourcesChanged()
{
    // While no server answers the list says nothing about the source.
    const std::optional<QList<SoundSource>> sources = m_sources.sources();
    if (!m_file || m_sourceName.isEmpty() || !sources)
        return;
    const bool present = std::any_of(sources->cbegin(), sources->cend(),
                                     [this](const SoundSource &source) { return source.name == m_sourceName; });
    if (!present)
        deviceLost(QStringLiteral("Input device removed during the recording"));
}

void PulseAudioCapture::onSourceAnswered(const QByteArray &name, bool present)
{
    if (!m_file || !m_askedInSilence || name != m_sourceName)
        return;
    if (present)
        platform::debugLog(QStringLiteral("Input device stalled; the sound server still has it"));
    else
        deviceLost(QStringLiteral("Input device removed during the recording"));
}

void PulseAudioCapture::checkDeviceDelivers()
{
    if (!m_file)
        return;
    // A stream the server ended brings nothing more, whatever the list says,
    // and whether or not its first samples came.
    if (m_stream.isBroken()) {
        deviceLost(QStringLiteral("Input device stopped delivering samples"));
        return;
    }
    const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.steadyNow() - m_lastSamplesAt);
    if (silent < stallLimit)
        return;
    if (silent >= silenceLimit) {
        deviceLost(QStringLiteral("Input device stopped delivering samples"));
        return;
    }
    if (!m_askedInSilence && !m_sourceName.isEmpty()) {
        m_askedInSilence = true;
        platform::debugLog(QStringLiteral("Input device delivers no samples; asking the sound server for it"));
        m_sources.ask(m_sourceName);
    }
}

void PulseAudioCapture::deviceLost(const QString &why)
{
    platform::debugLog(why);
    // What came meanwhile is kept; closing the source also ends the server's
    // failing reads.
    drain();
    if (m_file)
        interrupt(Interruption::deviceLost);
}

void PulseAudioCapture::drain()
{
    if (!m_file)
        return;
    while (const size_t count = m_ring.pop(m_chunk.data(), m_chunk.size())) {
        m_lastSamplesAt = m_clock.steadyNow();
        m_askedInSilence = false;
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

std::optional<std::chrono::steady_clock::time_point> PulseAudioCapture::firstSamplesTime() const
{
    if (!m_file)
        return std::nullopt;
    return m_stream.firstSamplesTime();
}

double PulseAudioCapture::levelDb()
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
