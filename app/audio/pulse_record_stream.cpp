/*
 * Runs one recording stream on a threaded PulseAudio main loop of its own. open creates the loop,
 * a context and a connection request, then returns. Once the context is ready, its callback makes
 * the record stream, and the stream callback moves the phase from connecting to recording. The
 * sample callback copies float samples into the shared ring buffer and stamps the time of the
 * first ones. Every failing step goes through fail, which keeps the first reason and sets a failed
 * phase that the owner polls; close tears everything down under the loop's lock and is also called
 * by open and the destructor.
 */
#include "app/audio/pulse_record_stream.h"

#include "app/audio/sample_ring_buffer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <pulse/pulseaudio.h>

namespace {

// Marks m_firstSamples as unset: firstSamplesTime turns it into nullopt, and open stores it again
// before each recording.
constexpr std::chrono::steady_clock::rep noSamples = std::numeric_limits<std::chrono::steady_clock::rep>::min();

}

// The sound server's callbacks, on the connection's thread with its lock held.
struct PulseRecordStream::Callbacks
{
    // Runs on the loop thread with its lock held, so connectStream needs no locking of its own;
    // the intermediate connecting states are ignored.
    static void context(pa_context *context, void *self)
    {
        auto *owner = static_cast<PulseRecordStream *>(self);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            owner->connectStream();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            owner->fail(Phase::serverFailed, "Cannot reach the sound server");
            break;
        default:
            break;
        }
    }

    static void stream(pa_stream *stream, void *self)
    {
        auto *owner = static_cast<PulseRecordStream *>(self);
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY: {
            const char *name = pa_stream_get_device_name(stream);
            {
                // Written under m_mutex because sourceName reads it from the owner's thread.
                const std::lock_guard lock(owner->m_mutex);
                owner->m_sourceName = name ? QByteArray(name) : QByteArray();
            }
            Phase connecting = Phase::connecting;
            // Only connecting becomes recording, so a phase already failed or closed is never
            // overwritten.
            owner->m_phase.compare_exchange_strong(connecting, Phase::recording, std::memory_order_acq_rel);
            break;
        }
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            // An empty m_source means the default input was asked for, so the message names that
            // case.
            owner->fail(Phase::streamFailed, owner->m_source.isEmpty() ? "Cannot record the default input"
                                                                         : "Cannot record the input device");
            break;
        default:
            break;
        }
    }

    // Takes every fragment the server has ready in one call; each peek with a length must be
    // followed by a drop, holes included, or the next peek returns the same data.
    static void samples(pa_stream *stream, size_t, void *self)
    {
        auto *owner = static_cast<PulseRecordStream *>(self);
        const void *data = nullptr;
        size_t bytes = 0;
        while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
            // No data with a length is a hole in the stream: nothing to keep.
            if (data) {
                // Only the first fragment after open sets the time; the release store pairs with
                // the acquire load in firstSamplesTime.
                if (owner->m_firstSamples.load(std::memory_order_relaxed) == noSamples)
                    owner->m_firstSamples.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                                                std::memory_order_release);
                // Copied through an aligned block: the server's bytes need not be.
                float block[256];
                // Trailing bytes that do not fill a float are not copied. For example, 1200 bytes
                // give 300 floats, pushed as parts of 256 and 44.
                const size_t count = bytes / sizeof(float);
                for (size_t done = 0; done < count;) {
                    const size_t part = std::min(count - done, std::size(block));
                    std::memcpy(block, static_cast<const char *>(data) + done * sizeof(float), part * sizeof(float));
                    owner->m_ring.push(block, part);
                    done += part;
                }
            }
            pa_stream_drop(stream);
        }
    }
};

// The ring is borrowed: the callbacks push into it until close has stopped the loop.
PulseRecordStream::PulseRecordStream(SampleRingBuffer &ring) : m_ring(ring), m_firstSamples(noSamples) {}

PulseRecordStream::~PulseRecordStream()
{
    // Stopping the loop thread first means no callback can reach this object once it is gone.
    close();
}

// Only a connecting or recording phase takes a failure, so a later error, or one after close,
// keeps the first text. Without a context, a refused connection is reported.
void PulseRecordStream::fail(Phase phase, const char *what)
{
    // The first failure is the one that tells why.
    Phase now = m_phase.load(std::memory_order_acquire);
    if (now != Phase::connecting && now != Phase::recording)
        return;
    const int error = m_context ? pa_context_errno(m_context) : PA_ERR_CONNECTIONREFUSED;
    {
        const std::lock_guard lock(m_mutex);
        m_failure = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(pa_strerror(error)));
    }
    // Stored after the text, with release, so an owner that sees the failed phase finds the text
    // already set.
    m_phase.store(phase, std::memory_order_release);
}

void PulseRecordStream::open(const QByteArray &source, int sampleRate, std::chrono::microseconds fragment)
{
    // Ends any earlier recording and its thread before the fields that the callbacks read are
    // replaced.
    close();
    m_firstSamples.store(noSamples, std::memory_order_relaxed);
    {
        const std::lock_guard lock(m_mutex);
        m_failure.clear();
        m_sourceName.clear();
    }
    m_source = source;
    m_sampleRate = sampleRate;
    m_fragment = fragment;
    // Set before anything can fail, because fail ignores every other phase.
    m_phase.store(Phase::connecting, std::memory_order_release);
    m_loop = pa_threaded_mainloop_new();
    // With no loop thread there will be no callbacks, so the failure is set here and the phase
    // stays serverFailed.
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
        if (m_loop)
            pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        fail(Phase::serverFailed, "Cannot start the sound server connection");
        return;
    }
    // Holding the lock keeps the loop thread from running the state callback before it is
    // installed.
    pa_threaded_mainloop_lock(m_loop);
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Murmelo");
    if (!m_context) {
        fail(Phase::serverFailed, "Cannot reach the sound server");
    } else {
        pa_context_set_state_callback(m_context, Callbacks::context, this);
        // NOAUTOSPAWN reports a missing server instead of starting one; the outcome arrives later
        // through Callbacks::context.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            fail(Phase::serverFailed, "Cannot reach the sound server");
    }
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseRecordStream::connectStream()
{
    // One channel of little-endian 32-bit float, the layout the sample callback copies straight
    // into floats.
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, uint32_t(m_sampleRate), 1};
    m_stream = pa_stream_new(m_context, "Recording", &spec, nullptr);
    if (!m_stream) {
        fail(Phase::streamFailed, "Cannot record the input device");
        return;
    }
    // Every field set to -1 is left to the server; only fragsize is chosen. For example, a 10 ms
    // fragment at 16000 Hz mono float is 160 samples, 640 bytes.
    pa_buffer_attr buffer;
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(-1);
    buffer.prebuf = uint32_t(-1);
    buffer.minreq = uint32_t(-1);
    // The server gathers this much before it hands it over; its default
    // would keep a dictation's first samples waiting.
    buffer.fragsize = uint32_t(pa_usec_to_bytes(pa_usec_t(m_fragment.count()), &spec));
    // Both callbacks are installed before connecting so no state change or data is missed.
    pa_stream_set_state_callback(m_stream, Callbacks::stream, this);
    pa_stream_set_read_callback(m_stream, Callbacks::samples, this);
    // ADJUST_LATENCY makes the server arrange its latency around fragsize; a null device name
    // selects its default source.
    if (pa_stream_connect_record(m_stream, m_source.isEmpty() ? nullptr : m_source.constData(), &buffer,
                                 PA_STREAM_ADJUST_LATENCY)
        < 0)
        fail(Phase::streamFailed, m_source.isEmpty() ? "Cannot record the default input" : "Cannot record the input device");
}

// Callbacks are unhooked before disconnecting so the teardown's own state changes never reach fail
// or the ring; the stream goes before the context it was made on.
void PulseRecordStream::close()
{
    if (m_loop) {
        pa_threaded_mainloop_lock(m_loop);
        if (m_stream) {
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        pa_threaded_mainloop_unlock(m_loop);
        // The thread only polls: it ends at once, whether the server answers or not.
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
    // Stored once the loop is gone, so no callback can set a later phase over closed.
    m_phase.store(Phase::closed, std::memory_order_release);
    const std::lock_guard lock(m_mutex);
    m_sourceName.clear();
}

// Read under m_mutex because the loop thread writes these strings.
QString PulseRecordStream::failureText() const
{
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

QByteArray PulseRecordStream::sourceName() const
{
    const std::lock_guard lock(m_mutex);
    return m_sourceName;
}

std::optional<std::chrono::steady_clock::time_point> PulseRecordStream::firstSamplesTime() const
{
    const auto ticks = m_firstSamples.load(std::memory_order_acquire);
    if (ticks == noSamples)
        return std::nullopt;
    // Rebuilds the time point from the stored count of clock ticks.
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
}
