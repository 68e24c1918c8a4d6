#pragma once

#include "app/audio/audio_capture.h"
#include "app/audio/audio_device.h"
#include "app/audio/recording_failure.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class LevelStream;
class VolumeController;
namespace platform {
class Clock;
}

// The only code that drives the microphone: records the chosen device into
// "recording_<epoch ms>.wav" in the private recordings folder, raises the input
// volume meanwhile when the user allows it, and publishes the input level every
// 50 ms.
class RecordingService : public QObject
{
    Q_OBJECT

public:
    static constexpr int levelIntervalMs = 50;

    RecordingService(AudioCapture &capture, VolumeController &volume, platform::Clock &clock, QObject *parent = nullptr);
    ~RecordingService() override;

    static RecordingService &instance();
    static void setInstance(std::unique_ptr<RecordingService> service);

    // The path of the new recording, or nothing when it did not start (then
    // nothing records and a raised volume is put back). A recording still
    // running is finished first. A stop, or another start, while it waits for
    // the device ends it with nothing.
    QCoro::Task<std::optional<QString>> startRecording(std::optional<AudioDevice> device);
    // The path of the finished recording, or nothing on failure or when no
    // recording was ever started.
    QCoro::Task<std::optional<QString>> stopRecording();
    // The current level source; a new one replaces it after dispose().
    LevelStream *amplitudeStream() const { return m_amplitudeController; }
    QCoro::Task<> dispose();

    bool isRecording() const { return m_isRecording; }
    const std::optional<AudioDevice> &currentDevice() const { return m_currentDevice; }
    bool volumeMaximized() const { return m_volumeMaximized; }
    const std::optional<QString> &currentPath() const { return m_currentPath; }
    // Why the latest recording did not start or ended by itself; nothing when
    // it did neither, or failed for another reason.
    std::optional<RecordingFailure> failure() const { return m_failure; }

    // (dB + 45) / 45 clamped to [0, 1].
    static double levelFromDb(double db);

signals:
    // The running recording ended by itself (`why`: microphoneLost or
    // fileNotWritable); its file keeps what was recorded until then.
    void recordingInterrupted(RecordingFailure why);

private:
    void onCaptureInterrupted(AudioCapture::Interruption why);
    void restoreVolume();
    void startLevelTick();
    void stopLevelTick();
    QCoro::Task<> runLevelTick(quint64 generation);
    QString newRecordingPath(const QString &folderPath) const;
    void finishRunningRecording();

    AudioCapture &m_capture;
    VolumeController &m_volume;
    platform::Clock &m_clock;
    bool m_isRecording = false;
    std::optional<AudioDevice> m_currentDevice;
    bool m_volumeMaximized = false;
    std::optional<QString> m_currentPath;
    std::optional<RecordingFailure> m_failure;
    QPointer<LevelStream> m_amplitudeController;
    quint64 m_tickGeneration = 0;
    quint64 m_startGeneration = 0;
    bool m_ticking = false;
};
