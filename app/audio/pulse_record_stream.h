#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

class SampleRingBuffer;
struct pa_context;
struct pa_sample_spec;
struct pa_stream;
struct pa_threaded_mainloop;

// One recording stream from the sound server, at 32-bit float mono, on a
// connection of its own made when it opens. Qt 6.4's own PulseAudio engine
// gave up for good when its one reconnect found no server; a connection per
// recording uses the server that is there now. Opening never waits for the
// server: the connection's thread moves the stream on as the server answers,
// and the owner watches `phase()`. The same thread copies the samples into the
// ring buffer and does nothing else.
class PulseRecordStream
{
public:
    enum class Phase {
        closed,
        connecting,
        recording,
        // The server was never reached, or it ended the connection.
        serverFailed,
        // The server refused the stream or ended it.
        streamFailed,
    };

    explicit PulseRecordStream(SampleRingBuffer &ring);
    ~PulseRecordStream();
    PulseRecordStream(const PulseRecordStream &) = delete;
    PulseRecordStream &operator=(const PulseRecordStream &) = delete;

    // Starts recording `source` (empty: the server's default input), to hand
    // samples over every `fragment`; returns at once.
    void open(const QByteArray &source, int sampleRate, std::chrono::microseconds fragment);
    void close();

    Phase phase() const { return m_phase.load(std::memory_order_acquire); }
    // What went wrong, once the phase says it failed.
    QString failureText() const;
    // When the first samples came; nothing before.
    std::optional<std::chrono::steady_clock::time_point> firstSamplesTime() const;
    // The server's name of the source that the stream records, once it records.
    QByteArray sourceName() const;
    // The server ended the stream or its connection: no samples will come.
    bool isBroken() const
    {
        const Phase now = phase();
        return now == Phase::serverFailed || now == Phase::streamFailed;
    }

private:
    struct Callbacks;
    friend struct Callbacks;

    void connectStream();
    void fail(Phase phase, const char *what);

    SampleRingBuffer &m_ring;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    QByteArray m_source;
    int m_sampleRate = 0;
    std::chrono::microseconds m_fragment{0};
    std::atomic<Phase> m_phase{Phase::closed};
    std::atomic<std::chrono::steady_clock::rep> m_firstSamples;

    mutable std::mutex m_mutex;
    QString m_failure;
    QByteArray m_sourceName;
};
