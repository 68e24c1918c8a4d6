#pragma once

#include "app/audio/audio_capture.h"
#include "app/audio/pulse_record_stream.h"
#include "app/audio/pulse_source_list.h"
#include "app/audio/sample_ring_buffer.h"
#include "app/audio/sound_file.h"

#include <QTimer>
#include <optional>
#include <vector>

namespace platform {
class Clock;
}

// Lists the sound server's input sources and records one through a stream of
// its own, whose thread only copies samples into a lock-free ring buffer; the
// UI thread drains it every 20 ms, writes the WAV file and measures the level.
// Nothing here waits for the server: a server that hangs fails a start after
// `startLimit` and leaves the UI thread free meanwhile.
class PulseAudioCapture final : public AudioCapture
{
    Q_OBJECT

public:
    // Samples that stop for this long make the recorder ask the sound server
    // whether the source is still there: a stalled server or machine is not a
    // lost microphone.
    static constexpr std::chrono::milliseconds stallLimit{500};
    // Far longer than any stall: a source this silent is taken as lost even
    // when the server still lists it.
    static constexpr std::chrono::milliseconds silenceLimit{10000};
    // A server that has not let the recording begin by then is taken as hung.
    static constexpr std::chrono::milliseconds startLimit{5000};

    explicit PulseAudioCapture(QObject *parent = nullptr);
    explicit PulseAudioCapture(platform::Clock &clock, QObject *parent = nullptr);
    ~PulseAudioCapture() override;

    DeviceListing listDevices() override;
    [[nodiscard]] QCoro::Task<> start(int number, QString path) override;
    void stop() override;
    bool isRunning() const override { return m_file.has_value(); }
    double levelDb() override;
    std::optional<std::chrono::steady_clock::time_point> firstSamplesTime() const override;

private:
    // The server's name of device `number`; empty for the default input.
    QByteArray sourceOf(int number);
    void drain();
    // Ends the running recording by itself, keeping what was written.
    void interrupt(Interruption why);
    void onSourcesChanged();
    void onSourceAnswered(const QByteArray &name, bool present);
    void checkDeviceDelivers();
    void deviceLost(const QString &why);

    platform::Clock &m_clock;
    PulseSourceList m_sources;
    SampleRingBuffer m_ring;
    PulseRecordStream m_stream;
    QTimer m_drainTimer;
    std::optional<SoundFile> m_file;
    QString m_path;
    QByteArray m_sourceName;
    // Each start and stop ends the starts under way before it.
    quint64 m_startGeneration = 0;
    // Since when no samples came: the last samples, or the start.
    std::chrono::steady_clock::time_point m_lastSamplesAt;
    bool m_askedInSilence = false;
    std::vector<float> m_chunk;
    float m_peakSinceReading = 0.0f;
    bool m_samplesSinceReading = false;
    double m_lastLevelDb = -160.0;
};
