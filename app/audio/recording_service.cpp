/*
 * Runs the recording lifecycle on top of an AudioCapture. startRecording finds the folder, picks a
 * free file name, may raise the input volume and starts the capture; stopRecording or a capture
 * interruption ends it and puts the volume back. Two generation counters order the asynchronous
 * parts: m_startGeneration lets a stop or a newer start make a waiting start give up without
 * touching state, and m_tickGeneration ends a stale level loop. The level loop polls levelDb every
 * levelIntervalMs and pushes the mapped value into the LevelStream. One shared service is built
 * lazily by instance().
 */
#include "app/audio/recording_service.h"

#include "app/support/preference_keys.h"
#include "app/audio/audio_capture.h"
#include "app/crash_reports/crash_report_client.h"
#include "app/audio/level_stream.h"
#include "app/audio/temporary_recording_dir.h"
#include "app/audio/volume_controller.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace {

std::unique_ptr<RecordingService> &sharedService()
{
    // A function-local static, so the shared service is built on first use by instance() and
    // destroyed at exit; setInstance swaps it, destroying the one held before.
    static std::unique_ptr<RecordingService> service;
    return service;
}

int deviceNumber(const std::optional<AudioDevice> &device)
{
    if (!device)
        return AudioCapture::defaultDevice;
    bool ok = false;
    // Only a plain decimal id counts: "3" gives 3, while "usb-3" fails the parse and falls back to
    // the default device.
    const int number = device->id.toInt(&ok, 10);
    return ok ? number : AudioCapture::defaultDevice;
}

}

RecordingService::RecordingService(AudioCapture &capture, VolumeController &volume, platform::Clock &clock,
                                   QObject *parent)
    : QObject(parent), m_capture(capture), m_volume(volume), m_clock(clock), m_amplitudeController(new LevelStream(this))
{
    connect(&m_capture, &AudioCapture::interrupted, this, &RecordingService::onCaptureInterrupted);
}

RecordingService::~RecordingService() = default;

RecordingService &RecordingService::instance()
{
    auto &service = sharedService();
    if (!service)
        service = std::make_unique<RecordingService>(AudioCapture::instance(), VolumeController::instance(),
                                                     platform::Clock::system());
    return *service;
}

void RecordingService::setInstance(std::unique_ptr<RecordingService> service)
{
    sharedService() = std::move(service);
}

double RecordingService::levelFromDb(double db)
{
    // std::clamp would pass a NaN straight through, so NaN is mapped to silence here; otherwise
    // -45 dB or lower gives 0, -22.5 dB gives 0.5, and 0 dB or above gives 1.
    if (std::isnan(db))
        return 0.0;
    return std::clamp((db + 45.0) / 45.0, 0.0, 1.0);
}

QString RecordingService::newRecordingPath(const QString &folderPath) const
{
    const QDir folder(folderPath);
    // Two starts within one millisecond must not share a file.
    qint64 millis = m_clock.now().toMSecsSinceEpoch();
    QString path;
    do {
        // Counts up from the current time until a free name turns up: if recording_1000.wav
        // exists, recording_1001.wav is tried next.
        path = folder.filePath(QStringLiteral("recording_%1.wav").arg(millis++));
    } while (QFileInfo::exists(path));
    return path;
}

void RecordingService::finishRunningRecording()
{
    if (!m_capture.isRunning())
        return;
    stopLevelTick();
    // Failures are logged and reported but not rethrown, so a new start still goes ahead after a
    // bad stop.
    try {
        m_capture.stop();
        platform::debugLog(QStringLiteral("Recording saved to: ") + m_currentPath.value_or(QString()));
    } catch (...) {
        platform::debugLog(QStringLiteral("Error stopping recording: ") + currentExceptionText(std::current_exception()));
        CrashReportClient::instance().captureException(std::current_exception());
    }
}

QCoro::Task<std::optional<QString>> RecordingService::startRecording(std::optional<AudioDevice> device)
{
    QPointer self(this);
    finishRunningRecording();
    // A stop or a newer start while this one waits takes over: this one then
    // leaves the service's state to it.
    const quint64 generation = ++m_startGeneration;
    // self is checked first because m_startGeneration must not be read once the service is gone.
    // Example: a start takes generation 4 and waits for the folder; a stop raises the counter to
    // 5, so on waking this start returns nothing and leaves the state alone.
    const auto superseded = [&] { return !self || generation != m_startGeneration; };
    // Cleared up front so failure() describes only this attempt.
    m_failure.reset();
    std::optional<RecordingFailure> failure;
    try {
        QString folder;
        try {
            auto folderTask = getTemporaryRecordingDir();
            folder = co_await folderTask;
        } catch (const Exception &error) {
            // Any folder error is rethrown as RecordingFileException so that it ends up as
            // fileNotWritable below.
            throw RecordingFileException(error.message());
        }
        if (superseded())
            co_return std::nullopt;
        const QString path = newRecordingPath(folder);
        // Set before the capture starts, so a stopRecording during the later awaits answers this
        // path.
        m_currentPath = path;
        m_isRecording = true;
        m_currentDevice = device;

        auto readMaximize = platform::Preferences::instance().getBool(prefkeys::autoMaximizeInputVolume.key());
        const std::optional<bool> maximize = co_await readMaximize;
        if (superseded())
            co_return std::nullopt;
        // An unset preference falls back to the key's default.
        if (maximize.value_or(prefkeys::autoMaximizeInputVolume.defaultValue)) {
            // Still raised from a recording that was not stopped: raising again
            // would save the maximum as the volume to go back to.
            if (!m_volumeMaximized)
                platform::startDetached(m_volume.setInputVolumeMax(device), QStringLiteral("Raising the input volume"));
            m_volumeMaximized = true;
        } else if (m_volumeMaximized) {
            platform::startDetached(m_volume.restoreInputVolume(device), QStringLiteral("Restoring the input volume"));
            m_volumeMaximized = false;
        }

        auto starting = m_capture.start(deviceNumber(device), path);
        co_await starting;
        if (!self)
            co_return std::nullopt;
        // Level publishing begins only once the capture has started.
        startLevelTick();
        platform::debugLog(QStringLiteral("Recording started, saving to: ") + path);
        if (device)
            platform::debugLog(QStringLiteral("Using input device: ") + device->label);
        co_return path;
    } catch (const SoundServerException &error) {
        platform::debugLog(QStringLiteral("Error starting recording: ") + error.text());
        failure = RecordingFailure::soundServerSilent;
    } catch (const InputDeviceException &error) {
        // No microphone and no room for the file are the user's to mend, not faults to report.
        platform::debugLog(QStringLiteral("Error starting recording: ") + error.text());
        failure = RecordingFailure::microphoneUnavailable;
    } catch (const RecordingFileException &error) {
        platform::debugLog(QStringLiteral("Error starting recording: ") + error.text());
        failure = RecordingFailure::fileNotWritable;
    } catch (...) {
        platform::debugLog(QStringLiteral("Error starting recording: ") + currentExceptionText(std::current_exception()));
        // Any other error is reported to the crash client and leaves failure empty.
        CrashReportClient::instance().captureException(std::current_exception());
    }
    // A stop or newer start that arrived during the awaits now owns the state, so none of it is
    // touched here.
    if (superseded())
        co_return std::nullopt;
    // Nothing records after a failed start, and the volume goes back at once.
    m_failure = failure;
    m_isRecording = false;
    // restoreVolume reads m_currentDevice, so it must run before the device is cleared;
    // onCaptureInterrupted and stopRecording keep the same order.
    restoreVolume();
    m_currentDevice.reset();
    co_return std::nullopt;
}

void RecordingService::restoreVolume()
{
    if (!m_volumeMaximized)
        return;
    platform::startDetached(m_volume.restoreInputVolume(m_currentDevice), QStringLiteral("Restoring the input volume"));
    m_volumeMaximized = false;
}

void RecordingService::onCaptureInterrupted(AudioCapture::Interruption why)
{
    // Interruptions are ignored once nothing records, for example after a stop or a failed start.
    if (!m_isRecording)
        return;
    m_isRecording = false;
    stopLevelTick();
    restoreVolume();
    m_currentDevice.reset();
    // deviceLost becomes microphoneLost; every other reason is treated as a write failure.
    m_failure = why == AudioCapture::Interruption::deviceLost ? RecordingFailure::microphoneLost
                                                              : RecordingFailure::fileNotWritable;
    platform::debugLog(QStringLiteral("Recording ended by itself, saved to: ") + m_currentPath.value_or(QString()));
    // Emitted after the state is updated, so receivers already see isRecording() as false.
    emit recordingInterrupted(*m_failure);
}

QCoro::Task<std::optional<QString>> RecordingService::stopRecording()
{
    // Also ends a start under way.
    ++m_startGeneration;
    // Answers the last path even when the capture had nothing running; a failure while stopping
    // answers nothing instead, though the state below is reset either way.
    std::optional<QString> result = m_currentPath;
    try {
        m_capture.stop();
    } catch (...) {
        platform::debugLog(QStringLiteral("Error stopping recording: ") + currentExceptionText(std::current_exception()));
        CrashReportClient::instance().captureException(std::current_exception());
        result.reset();
    }
    m_isRecording = false;
    stopLevelTick();
    restoreVolume();
    m_currentDevice.reset();
    if (result)
        platform::debugLog(QStringLiteral("Recording saved to: ") + *result);
    co_return result;
}

QCoro::Task<> RecordingService::dispose()
{
    stopLevelTick();
    // close ends the current stream; the next startLevelTick sees it closed and makes a new one.
    if (m_amplitudeController)
        m_amplitudeController->close();
    co_return;
}

void RecordingService::startLevelTick()
{
    // m_amplitudeController is a QPointer, so a stream destroyed elsewhere reads as null and is
    // replaced as well.
    if (!m_amplitudeController || m_amplitudeController->isClosed()) {
        // Streams taken before stay ended; the old source goes once nobody can
        // receive from it any more.
        if (m_amplitudeController)
            m_amplitudeController->deleteLater();
        m_amplitudeController = new LevelStream(this);
    }
    // Raising the generation makes any loop already running end at its next wake, and the new loop
    // gets the raised value. Example: a loop of generation 5 runs, this call makes it 6, and the
    // old loop wakes, sees 6 and returns.
    stopLevelTick();
    m_ticking = true;
    platform::startDetached(runLevelTick(m_tickGeneration), QStringLiteral("Level tick"));
}

void RecordingService::stopLevelTick()
{
    m_ticking = false;
    ++m_tickGeneration;
}

QCoro::Task<> RecordingService::runLevelTick(quint64 generation)
{
    QPointer self(this);
    while (true) {
        // Sleeps before the first reading, so the first level arrives levelIntervalMs after the
        // start.
        auto sleep = m_clock.sleep(std::chrono::milliseconds(levelIntervalMs));
        co_await sleep;
        // self is checked before any member is read, since the service may have been destroyed
        // during the sleep.
        if (!self || !m_ticking || m_tickGeneration != generation)
            co_return;
        // While not recording the loop keeps waking but publishes nothing.
        if (!m_isRecording)
            continue;
        try {
            const double level = levelFromDb(m_capture.levelDb());
            if (m_amplitudeController)
                m_amplitudeController->add(level);
        } catch (...) {
            // A failed reading is only logged; the loop carries on with the next tick.
            platform::debugLog(QStringLiteral("Error getting amplitude: ") + currentExceptionText(std::current_exception()));
        }
    }
}
