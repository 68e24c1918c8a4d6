#pragma once

#include "app/audio/audio_capture.h"
#include "app/audio/pulse_record_stream.h"
#include "app/audio/sample_ring_buffer.h"
#include "app/audio/sound_file.h"

#include <QMediaDevices>
#include <QTimer>
#include <optional>
#include <vector>

// Lists the input devices through Qt Multimedia and records one through a
// sound server stream of its own, whose thread only copies samples into a
// lock-free ring buffer; the UI thread drains it every 20 ms, writes the WAV
// file and measures the level.
class QtAudioCapture final : public AudioCapture
{
    Q_OBJECT

public:
    explicit QtAudioCapture(QObject *parent = nullptr);
    ~QtAudioCapture() override;

    QList<CaptureDevice> listDevices() override;
    void start(int number, const QString &path) override;
    void stop() override;
    bool isRunning() const override { return m_file.has_value(); }
    double levelDb() override;
    std::optional<std::chrono::steady_clock::time_point> firstSamplesTime() const override;

private:
    void drain();
    // Ends the running recording by itself, keeping what was written.
    void interrupt(Interruption why);
    void onInputsChanged();
    void checkDeviceDelivers();

    QMediaDevices m_mediaDevices;
    SampleRingBuffer m_ring;
    PulseRecordStream m_stream;
    QTimer m_drainTimer;
    std::optional<SoundFile> m_file;
    QString m_path;
    QByteArray m_deviceId;
    std::optional<std::chrono::steady_clock::time_point> m_lastSamplesAt;
    int m_ticksSinceDeviceLook = 0;
    std::vector<float> m_chunk;
    float m_peakSinceReading = 0.0f;
    bool m_samplesSinceReading = false;
    double m_lastLevelDb = -160.0;
};
