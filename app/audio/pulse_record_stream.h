#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <optional>

class SampleRingBuffer;
struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

// One recording stream from the sound server, at 32-bit float mono, on a
// connection of its own made when it opens. Qt 6.4's own PulseAudio engine
// gives up for good when its one reconnect finds no server, so a server that
// went away and came back would never record again through it; a connection
// per recording uses the server that is there now. The server's thread copies
// the samples into the ring buffer and does nothing else.
class PulseRecordStream
{
public:
    explicit PulseRecordStream(SampleRingBuffer &ring);
    ~PulseRecordStream();
    PulseRecordStream(const PulseRecordStream &) = delete;
    PulseRecordStream &operator=(const PulseRecordStream &) = delete;

    // Records `source` (empty: the server's default input), handing samples
    // over every `fragment`; the failure's text, or nothing once it records.
    std::optional<QString> open(const QByteArray &source, int sampleRate, std::chrono::microseconds fragment);
    void close();

    // When the first samples came; nothing before.
    std::optional<std::chrono::steady_clock::time_point> firstSamplesTime() const;
    // The server's name of the source that the open stream records.
    QByteArray sourceName() const { return m_sourceName; }
    // The server ended the open stream or its connection: no samples will come.
    bool isBroken() const { return m_broken.load(std::memory_order_acquire); }

private:
    static void signalLoop(pa_context *context, void *self);
    static void signalLoopForStream(pa_stream *stream, void *self);
    static void takeSamples(pa_stream *stream, size_t, void *self);
    QString failure(const char *what) const;

    SampleRingBuffer &m_ring;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    std::atomic<std::chrono::steady_clock::rep> m_firstSamples;
    std::atomic<bool> m_broken{false};
    QByteArray m_sourceName;
};
