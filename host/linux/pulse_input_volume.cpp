/*
 * Reads and sets PulseAudio source volumes by opening a fresh server connection for each public
 * call. Each call drives a private main loop on the calling thread until every asynchronous answer
 * arrives or two seconds pass. Query callbacks collect sources into a SourceQuery. The list and
 * volume lookups skip monitors of outputs, while the default-device lookup keeps them. Volumes are
 * averaged over channels and scaled so that PA_VOLUME_NORM is 1.0.
 */
#include "host/linux/pulse_input_volume.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <pulse/pulseaudio.h>

namespace host {
namespace {

constexpr qint64 answerWaitMs = 2000;

// One connection to the server for the length of one call, driven here on the
// calling thread.
class PulseSession
{
public:
    PulseSession() : m_loop(pa_mainloop_new())
    {
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Murmelo");
        // With PA_CONTEXT_NOAUTOSPAWN a server that is not running is not started; isReady() then
        // stays false, and every call fails or returns empty.
        if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        // Waits until the context is ready or has failed, for up to answerWaitMs; a timeout leaves
        // it connecting, which isReady() also rejects.
        waitFor([this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
    }

    ~PulseSession()
    {
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        pa_mainloop_free(m_loop);
    }

    bool isReady() const { return m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY; }
    pa_context *context() const { return m_context; }
    // The context's error code is returned negated; with no context it reports
    // PA_ERR_CONNECTIONREFUSED, negated the same way.
    int error() const { return m_context ? -pa_context_errno(m_context) : -PA_ERR_CONNECTIONREFUSED; }

    // Runs the operation to its end; false when it failed or took too long.
    bool finish(pa_operation *operation)
    {
        if (!operation)
            return false;
        const bool done = waitFor([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        const bool succeeded = done && pa_operation_get_state(operation) == PA_OPERATION_DONE;
        // Cancelling before unref keeps a timed-out operation from later calling its callback with
        // a pointer to the caller's stack variable.
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return succeeded;
    }

private:
    bool waitFor(const std::function<bool()> &ready)
    {
        QElapsedTimer waited;
        waited.start();
        while (!ready()) {
            // The remaining time is recomputed on each turn, so the whole wait is bounded rather
            // than each poll. pa_mainloop_prepare takes microseconds, hence the factor of 1000.
            const qint64 left = answerWaitMs - waited.elapsed();
            if (left <= 0)
                return false;
            // Any main-loop error ends the wait as a failure.
            if (pa_mainloop_prepare(m_loop, int(left * 1000)) < 0 || pa_mainloop_poll(m_loop) < 0
                || pa_mainloop_dispatch(m_loop) < 0)
                return false;
        }
        return true;
    }

    pa_mainloop *m_loop;
    pa_context *m_context = nullptr;
};

struct SourceQuery
{
    QList<InputDevice> devices;
    // Filled in step with devices by collectSource, though sourceVolume reads only this list.
    QList<pa_cvolume> volumes;
};

void collectSource(pa_context *, const pa_source_info *info, int endOfList, void *userdata)
{
    // The callback also runs once with endOfList set, carrying no source, to mark the end.
    if (endOfList || !info)
        return;
    // An output's monitor records what plays, not a microphone.
    if (info->monitor_of_sink != PA_INVALID_INDEX)
        return;
    auto *query = static_cast<SourceQuery *>(userdata);
    query->devices.append({QString::fromUtf8(info->name), QString::fromUtf8(info->description)});
    query->volumes.append(info->volume);
}

std::optional<pa_cvolume> sourceVolume(PulseSession &session, const InputDevice &device)
{
    SourceQuery query;
    const QByteArray name = device.id.toUtf8();
    if (!session.finish(pa_context_get_source_info_by_name(session.context(), name.constData(), collectSource, &query))
        || query.volumes.isEmpty())
        return std::nullopt;
    // A monitor is skipped by collectSource, so naming a monitor here gives nullopt.
    return query.volumes.constFirst();
}

}

QList<InputDevice> PulseInputVolume::inputDevices()
{
    PulseSession session;
    SourceQuery query;
    // Any failure, including no reachable server, gives an empty list rather than an error.
    if (!session.isReady() || !session.finish(pa_context_get_source_info_list(session.context(), collectSource, &query)))
        return {};
    return query.devices;
}

std::optional<InputDevice> PulseInputVolume::defaultInputDevice()
{
    PulseSession session;
    if (!session.isReady())
        return std::nullopt;
    QByteArray defaultName;
    const auto readServer = [](pa_context *, const pa_server_info *info, void *userdata) {
        if (info && info->default_source_name)
            *static_cast<QByteArray *>(userdata) = info->default_source_name;
    };
    // Two steps run on one session: first the server's default source name, then that source's
    // details, which supply its description.
    if (!session.finish(pa_context_get_server_info(session.context(), readServer, &defaultName)) || defaultName.isEmpty())
        return std::nullopt;
    SourceQuery query;
    // The default may be a monitor; it is still the system's default input.
    const auto collectAny = [](pa_context *, const pa_source_info *info, int endOfList, void *userdata) {
        if (!endOfList && info)
            static_cast<SourceQuery *>(userdata)->devices.append(
                {QString::fromUtf8(info->name), QString::fromUtf8(info->description)});
    };
    if (!session.finish(pa_context_get_source_info_by_name(session.context(), defaultName.constData(), collectAny, &query))
        || query.devices.isEmpty())
        return std::nullopt;
    return query.devices.constFirst();
}

VolumeReading PulseInputVolume::readVolume(const InputDevice &device)
{
    PulseSession session;
    if (!session.isReady())
        return {VolumeReading::Outcome::Failed, 0, session.error()};
    const std::optional<pa_cvolume> volume = sourceVolume(session, device);
    if (!volume)
        return {VolumeReading::Outcome::Failed, 0, session.error()};
    // pa_cvolume_avg averages the channels. For a stereo source at 65536 and 32768, with
    // PA_VOLUME_NORM being 65536, the level is 49152 / 65536 = 0.75. Volumes above normal, which
    // PulseAudio allows, clamp to 1.0.
    const float level = float(pa_cvolume_avg(&*volume)) / float(PA_VOLUME_NORM);
    return {VolumeReading::Outcome::Read, std::clamp(level, 0.0f, 1.0f), 0};
}

VolumeWrite PulseInputVolume::writeVolume(const InputDevice &device, float volume)
{
    PulseSession session;
    if (!session.isReady())
        return {VolumeWriteOutcome::Failed, session.error()};
    std::optional<pa_cvolume> current = sourceVolume(session, device);
    if (!current)
        return {VolumeWriteOutcome::Failed, session.error()};
    // Every channel gets the same value, so any balance between channels is lost; 0.5 becomes
    // lround(0.5 * 65536) = 32768.
    pa_cvolume_set(&*current, current->channels, pa_volume_t(std::lround(volume * PA_VOLUME_NORM)));
    bool written = false;
    // Records whether the server accepted the change; finish() alone only shows that the operation
    // completed.
    const auto noteSuccess = [](pa_context *, int success, void *userdata) { *static_cast<bool *>(userdata) = success; };
    const QByteArray name = device.id.toUtf8();
    if (!session.finish(pa_context_set_source_volume_by_name(session.context(), name.constData(), &*current, noteSuccess,
                                                             &written))
        || !written)
        return {VolumeWriteOutcome::Failed, session.error()};
    return {VolumeWriteOutcome::Written, 0};
}

}
