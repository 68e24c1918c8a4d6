/*
 * Keeps the list of PulseAudio input sources on a threaded main loop of its own. When the context
 * becomes ready it subscribes to source events and requests the whole list again on each one; the
 * list callback gathers entries and publishes them, sorted, into the locked copy that sources()
 * hands out. When the context fails or ends, the list is withdrawn and a timer reconnects from
 * scratch a second later, repeating while no server answers. ask queues a lookup of one source by
 * name, whose outcome comes back as a queued answered signal.
 */
#include "app/audio/pulse_source_list.h"

#include <algorithm>
#include <pulse/pulseaudio.h>
#include <utility>

namespace {

// One second, in the microseconds that pa_timeval_add takes.
constexpr pa_usec_t retryDelay = 1000 * PA_USEC_PER_MSEC;

// These requests report through callbacks, so the operation is released at once; a failed request
// gives null and needs nothing.
void finish(pa_operation *operation)
{
    if (operation)
        pa_operation_unref(operation);
}

}

struct PulseSourceList::Callbacks
{
    static void state(pa_context *context, void *self)
    {
        auto *owner = static_cast<PulseSourceList *>(self);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            // Counted before the first listing is requested, so any listing published afterwards
            // is read with this connection's number.
            owner->countSession();
            pa_context_set_subscribe_callback(context, event, self);
            finish(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr));
            owner->requestList();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            // Either end withdraws the list and schedules a reconnect.
            owner->serverLost();
            break;
        default:
            break;
        }
    }

    // Any new, changed or removed source asks for the whole list again rather than patching it.
    static void event(pa_context *, pa_subscription_event_type_t type, uint32_t, void *self)
    {
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SOURCE)
            static_cast<PulseSourceList *>(self)->requestList();
    }

    // Called once per source, then once with endOfList set; entries gather on the loop thread and
    // are published only at the end. A negative endOfList drops the partial listing and publishes
    // nothing.
    static void source(pa_context *, const pa_source_info *info, int endOfList, void *self)
    {
        auto *owner = static_cast<PulseSourceList *>(self);
        if (endOfList < 0) {
            owner->m_listing.clear();
            return;
        }
        if (endOfList == 0 && info) {
            // An output's monitor records what plays, not a microphone.
            if (info->monitor_of_sink == PA_INVALID_INDEX)
                owner->m_listing.append({info->index, SoundSource{info->name, QString::fromUtf8(info->description)}});
            return;
        }
        auto listing = std::exchange(owner->m_listing, {});
        // Sorting by server index sets the order of sources(): indexes 5, 2, 9 come out as 2, 5,
        // 9.
        std::sort(listing.begin(), listing.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QList<SoundSource> sources;
        for (const auto &entry : listing)
            sources.append(entry.second);
        owner->publish(sources);
    }

    static void answer(pa_context *context, const pa_source_info *info, int endOfList, void *self)
    {
        auto *owner = static_cast<PulseSourceList *>(self);
        // Replies come in the order the asks went out, so the front of m_asked is this reply's
        // name; an empty queue means dropContext cleared it.
        if (owner->m_asked.empty())
            return;
        if (endOfList == 0 && info) {
            owner->m_askFound = true;
            return;
        }
        QByteArray name = owner->m_asked.front();
        owner->m_asked.pop_front();
        // Reset so the next ask's rows start from not found.
        const bool found = std::exchange(owner->m_askFound, false);
        // Any other failure says nothing about the source.
        if (!found && !(endOfList < 0 && pa_context_errno(context) == PA_ERR_NOENTITY))
            return;
        // Queued, so slots run on this object's thread and never on the loop thread.
        QMetaObject::invokeMethod(
            owner, [owner, name, found] { emit owner->answered(name, found); }, Qt::QueuedConnection);
    }

    // The timer fires once and is freed here; the old context is dropped because a failed one is
    // not reused.
    static void retry(pa_mainloop_api *api, pa_time_event *event, const struct timeval *, void *self)
    {
        auto *owner = static_cast<PulseSourceList *>(self);
        api->time_free(event);
        owner->m_retry = nullptr;
        owner->dropContext();
        owner->connectToServer();
    }
};

// Without a loop no connection is ever made: the list is settled as empty of any listing, so
// sources() gives nullopt and no changed signal comes.
PulseSourceList::PulseSourceList(QObject *parent) : QObject(parent), m_loop(pa_threaded_mainloop_new())
{
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
        if (m_loop)
            pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        m_settled = true;
        return;
    }
    // The loop thread is already running, so the context is made under its lock.
    pa_threaded_mainloop_lock(m_loop);
    connectToServer();
    pa_threaded_mainloop_unlock(m_loop);
}

PulseSourceList::~PulseSourceList()
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    // Freed first so a pending retry cannot reconnect during teardown.
    if (m_retry) {
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
        api->time_free(m_retry);
        m_retry = nullptr;
    }
    dropContext();
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

std::optional<QList<SoundSource>> PulseSourceList::sources(quint64 *session)
{
    const std::lock_guard lock(m_mutex);
    // A new connection is counted only after the lost one's listing was
    // withdrawn: a listing is always the current connection's.
    if (session)
        *session = m_session;
    return m_sources;
}

void PulseSourceList::ask(const QByteArray &name)
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    // The name is queued only once the request went out, keeping m_asked one-to-one with replies;
    // otherwise no answer comes.
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY) {
        if (pa_operation *operation =
                pa_context_get_source_info_by_name(m_context, name.constData(), Callbacks::answer, this)) {
            m_asked.push_back(name);
            pa_operation_unref(operation);
        }
    }
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseSourceList::countSession()
{
    const std::lock_guard lock(m_mutex);
    ++m_session;
}

void PulseSourceList::connectToServer()
{
    // Failures here go to serverLost at once; later ones arrive through Callbacks::state.
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Murmelo");
    if (!m_context) {
        serverLost();
        return;
    }
    pa_context_set_state_callback(m_context, Callbacks::state, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        serverLost();
}

void PulseSourceList::dropContext()
{
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
    // A half-gathered listing and pending asks are forgotten, since their replies can no longer
    // arrive.
    m_listing.clear();
    m_asked.clear();
    m_askFound = false;
}

void PulseSourceList::serverLost()
{
    publish(std::nullopt);
    // Each loss publishes nullopt, but only one retry timer is kept.
    if (m_retry)
        return;
    timeval when;
    // The wall-clock time one second ahead, as time_new expects.
    pa_timeval_add(pa_gettimeofday(&when), retryDelay);
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
    m_retry = api->time_new(api, &when, Callbacks::retry, this);
}

void PulseSourceList::requestList()
{
    finish(pa_context_get_source_info_list(m_context, Callbacks::source, this));
}

void PulseSourceList::publish(std::optional<QList<SoundSource>> sources)
{
    bool differs = false;
    {
        const std::lock_guard lock(m_mutex);
        // The first publish always signals, even of nullopt, so listeners learn the first state;
        // after that, only a change signals, so a second loss publishing nullopt again stays
        // silent.
        differs = !m_settled || m_sources != sources;
        m_sources = std::move(sources);
        m_settled = true;
    }
    if (differs)
        QMetaObject::invokeMethod(this, [this] { emit changed(); }, Qt::QueuedConnection);
}
