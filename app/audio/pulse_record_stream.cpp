#include "app/audio/pulse_record_stream.h"

#include "app/audio/sample_ring_buffer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <pulse/pulseaudio.h>

namespace {

constexpr std::chrono::steady_clock::rep noSamples = std::numeric_limits<std::chrono::steady_clock::rep>::min();

}

PulseRecordStream::PulseRecordStream(SampleRingBuffer &ring) : m_ring(ring), m_firstSamples(noSamples) {}

PulseRecordStream::~PulseRecordStream()
{
    close();
}

void PulseRecordStream::signalLoop(pa_context *context, void *self)
{
    auto *owner = static_cast<PulseRecordStream *>(self);
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        owner->m_broken.store(true, std::memory_order_release);
    pa_threaded_mainloop_signal(owner->m_loop, 0);
}

void PulseRecordStream::signalLoopForStream(pa_stream *stream, void *self)
{
    auto *owner = static_cast<PulseRecordStream *>(self);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        owner->m_broken.store(true, std::memory_order_release);
    pa_threaded_mainloop_signal(owner->m_loop, 0);
}

void PulseRecordStream::takeSamples(pa_stream *stream, size_t, void *self)
{
    auto *owner = static_cast<PulseRecordStream *>(self);
    const void *data = nullptr;
    size_t bytes = 0;
    while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
        // No data with a length is a hole in the stream: nothing to keep.
        if (data) {
            if (owner->m_firstSamples.load(std::memory_order_relaxed) == noSamples)
                owner->m_firstSamples.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                                            std::memory_order_release);
            // Copied through an aligned block: the server's bytes need not be.
            float block[256];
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

QString PulseRecordStream::failure(const char *what) const
{
    const int error = m_context ? pa_context_errno(m_context) : PA_ERR_CONNECTIONREFUSED;
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(pa_strerror(error)));
}

std::optional<QString> PulseRecordStream::open(const QByteArray &source, int sampleRate,
                                               std::chrono::microseconds fragment)
{
    close();
    m_firstSamples.store(noSamples, std::memory_order_relaxed);
    m_broken.store(false, std::memory_order_relaxed);
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
        close();
        return QStringLiteral("Cannot start the sound server connection");
    }
    pa_threaded_mainloop_lock(m_loop);
    std::optional<QString> error;
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Murmelo");
    if (m_context) {
        pa_context_set_state_callback(m_context, signalLoop, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0) {
            while (PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))
                   && pa_context_get_state(m_context) != PA_CONTEXT_READY)
                pa_threaded_mainloop_wait(m_loop);
        }
    }
    if (!m_context || pa_context_get_state(m_context) != PA_CONTEXT_READY)
        error = failure("Cannot reach the sound server");

    if (!error) {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, uint32_t(sampleRate), 1};
        m_stream = pa_stream_new(m_context, "Recording", &spec, nullptr);
        pa_buffer_attr buffer;
        buffer.maxlength = uint32_t(-1);
        buffer.tlength = uint32_t(-1);
        buffer.prebuf = uint32_t(-1);
        buffer.minreq = uint32_t(-1);
        // The server gathers this much before it hands it over; its default
        // would keep a dictation's first samples waiting.
        buffer.fragsize = uint32_t(pa_usec_to_bytes(pa_usec_t(fragment.count()), &spec));
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, signalLoopForStream, this);
            pa_stream_set_read_callback(m_stream, takeSamples, this);
            if (pa_stream_connect_record(m_stream, source.isEmpty() ? nullptr : source.constData(), &buffer,
                                         PA_STREAM_ADJUST_LATENCY)
                == 0) {
                while (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))
                       && pa_stream_get_state(m_stream) != PA_STREAM_READY)
                    pa_threaded_mainloop_wait(m_loop);
            }
        }
        if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
            error = failure(source.isEmpty() ? "Cannot record the default input"
                                             : "Cannot record the input device");
        else if (const char *name = pa_stream_get_device_name(m_stream))
            m_sourceName = name;
    }
    pa_threaded_mainloop_unlock(m_loop);
    if (error)
        close();
    return error;
}

void PulseRecordStream::close()
{
    m_sourceName.clear();
    if (!m_loop)
        return;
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
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
}

std::optional<std::chrono::steady_clock::time_point> PulseRecordStream::firstSamplesTime() const
{
    const auto ticks = m_firstSamples.load(std::memory_order_acquire);
    if (ticks == noSamples)
        return std::nullopt;
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
}
