/*
 * Keeps the app's side of the hotkey channel. One host-call handler routes the host's
 * onShortPress, onLongPress and onEscPress calls to stored callbacks, and the other methods ask
 * the host to start or stop watching the hotkey and Escape. The main hotkey is tracked by the
 * single flag m_isListening. Esc watching uses m_escRequested together with the counter
 * m_escRequest, so a stop or a newer start makes an earlier start's late answer stale.
 * m_escYielded sits over both: while it is set, Esc reports are dropped and the host is told to
 * stop, and clearing it restarts host watching if a request is still open.
 */
#include "app/hotkey/global_hotkey_listener.h"

#include "app/host_channels/host_messenger.h"
#include "app/hotkey/hotkey_storage.h"
#include "platform/clock.h"
#include "platform/exception.h"
#include "platform/log.h"
#include "platform/method_channel.h"

using platform::debugLog;

namespace {

const QString channel = QString::fromLatin1(MacOSHotkeyListener::channelName);

}

MacOSHotkeyListener::MacOSHotkeyListener(platform::Clock &clock) : m_clock(clock)
{
}

MacOSHotkeyListener::~MacOSHotkeyListener()
{
    // Removes the handler so the host cannot call into a destroyed listener; QPointer reads as
    // null once the messenger itself is gone.
    if (m_handlerMessenger)
        m_handlerMessenger->setHostCallHandler(channel, {});
}

MacOSHotkeyListener &MacOSHotkeyListener::instance()
{
    // A function-local static, built on the first call with the system clock and kept until the
    // program exits.
    static MacOSHotkeyListener listener(platform::Clock::system());
    return listener;
}

void MacOSHotkeyListener::installHostCallHandler()
{
    platform::BinaryMessenger *messenger = host_channels::mainMessenger();
    // Without a main messenger nothing is installed; a later start calls this again.
    if (!messenger)
        return;
    // Moving to a different messenger removes the handler from the old one, so only one messenger
    // routes calls here.
    if (m_handlerMessenger && m_handlerMessenger != messenger)
        m_handlerMessenger->setHostCallHandler(channel, {});
    m_handlerMessenger = messenger;
    messenger->setHostCallHandler(channel, [this](platform::MethodCall call) -> QCoro::Task<platform::Value> {
        // A callback only starts its work, so the host's answer does not wait for it.
        Callback callback;
        if (call.method == QLatin1String("onShortPress"))
            callback = m_onShortPress;
        else if (call.method == QLatin1String("onLongPress"))
            callback = m_onLongPress;
        else if (call.method == QLatin1String("onEscPress"))
            callback = m_escYielded ? Callback() : m_onEscPress;
        else
            debugLog(QStringLiteral("Unknown method: ") + call.method);
        if (callback)
            callback();
        co_return platform::Value();
    });
}

QCoro::Task<bool> MacOSHotkeyListener::startListening(Callback onShortPress, Callback onLongPress)
{
    if (m_isListening) {
        debugLog(QStringLiteral("Global hotkey listener already running"));
        // Returns without touching the stored callbacks or the host.
        co_return true;
    }
    m_onShortPress = std::move(onShortPress);
    m_onLongPress = std::move(onLongPress);
    // The handler is installed before the host is asked to start, so the very first press can
    // already be routed.
    installHostCallHandler();
    try {
        const HotkeyConfig config = co_await HotkeyStorage::loadHotkeyConfig();
        platform::ValueMap arguments{{QStringLiteral("modifiers"), QVariant(config.modifiers)}};
        // Modifier-only presets send no keyCode entry at all rather than a null one.
        if (config.keyCode)
            arguments.insert(QStringLiteral("keyCode"), qint64(*config.keyCode));
        auto call = host_channels::invoke(channel, QStringLiteral("startListening"), arguments);
        co_await call;
        // Set only after the host has answered, so a failed start leaves the listener stopped and
        // a later start tries again.
        m_isListening = true;
        debugLog(QStringLiteral("Global hotkey listener started for ") + constants::hotkeyKeysLabel(config));
        co_return true;
    } catch (...) {
        debugLog(QStringLiteral("Error starting global hotkey listener: ") + currentExceptionText(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<bool> MacOSHotkeyListener::restartListening(Callback onShortPress, Callback onLongPress)
{
    debugLog(QStringLiteral("Restarting global hotkey listener with new configuration"));
    // stopListening does nothing when the listener is not running, so a restart also works from
    // the stopped state.
    stopListening();
    co_await m_clock.sleep(std::chrono::milliseconds(100));
    auto start = startListening(std::move(onShortPress), std::move(onLongPress));
    co_return co_await start;
}

void MacOSHotkeyListener::stopListening()
{
    if (!m_isListening)
        return;
    host_channels::send(channel, QStringLiteral("stopListening"));
    m_isListening = false;
    debugLog(QStringLiteral("Global hotkey listener stopped"));
}

QCoro::Task<bool> MacOSHotkeyListener::startEscListening(Callback onEscPress)
{
    m_onEscPress = std::move(onEscPress);
    installHostCallHandler();
    // A stop while the host has not answered yet must still end what this
    // start asked for: the request counts from the moment it is sent.
    const quint64 request = ++m_escRequest;
    m_escRequested = true;
    // While Esc is yielded, no host call is made; the request stays open, and
    // yieldEscToPicker(false) sends the start later.
    if (m_escYielded) {
        m_isEscListening = true;
        co_return true;
    }
    try {
        auto call = host_channels::invoke(channel, QStringLiteral("startEscListening"));
        const platform::Value answer = co_await call;
        // A stop or a newer start bumped the counter during the wait, so this answer belongs to an
        // abandoned request and changes no state.
        if (request != m_escRequest)
            co_return false;
        if (!answer.toBool()) {
            m_escRequested = false;
            debugLog(QStringLiteral("Error starting Esc listener: the host could not take Escape"));
            co_return false;
        }
        m_isEscListening = true;
        debugLog(QStringLiteral("Esc key listener started"));
        co_return true;
    } catch (...) {
        // Only the current request may clear m_escRequested; a stale failure must not cancel a
        // newer start.
        if (request == m_escRequest)
            m_escRequested = false;
        debugLog(QStringLiteral("Error starting Esc listener: ") + currentExceptionText(std::current_exception()));
        co_return false;
    }
}

void MacOSHotkeyListener::stopEscListening()
{
    // With nothing requested, no host message is sent and nothing is logged.
    if (!m_escRequested)
        return;
    // Bumping the counter makes any start still waiting for its answer return false.
    ++m_escRequest;
    // While Esc is yielded, the host was already told to stop, so no second stop is sent.
    if (!m_escYielded)
        host_channels::send(channel, QStringLiteral("stopEscListening"));
    m_escRequested = false;
    m_isEscListening = false;
    debugLog(QStringLiteral("Esc key listener stopped"));
}

void MacOSHotkeyListener::yieldEscToPicker(bool yielded)
{
    if (m_escYielded == yielded)
        return;
    m_escYielded = yielded;
    // The host hears of the change only while Esc watching is requested; otherwise only the flag
    // changes, and a later start honours it.
    if (m_escRequested)
        host_channels::send(channel, yielded ? QStringLiteral("stopEscListening") : QStringLiteral("startEscListening"));
}

void MacOSHotkeyListener::dispose()
{
    // The two stops may run in either order, since each checks its own flag and does nothing when
    // that flag is already off.
    stopListening();
    stopEscListening();
}
