/*
 * Turns the raw key events from a HotkeyBackend into onShortPress, onLongPress and onEscPress
 * calls on the hotkey channel. A hotkey is either a key code with required modifiers, matched in
 * keyDown and keyUp, or modifiers alone, matched in modifiersChanged. Each press starts a detached
 * long-press wait tagged with the hold counter m_hold. A release, a reset or a newer press bumps
 * that counter, so an older wait ends without effect. Escape capture is on only while Escape
 * listening is requested and the main panel is visible.
 */
#include "host/global_hotkey_plugin.h"

#include "host/channel_arguments.h"
#include "platform/clock.h"
#include "platform/detached.h"
#include "platform/platform_exception.h"

#include <QPointer>

namespace host {
namespace {

// Takes the channel and the method by value, so the detached coroutine holds them itself rather
// than references into the caller's frame. The call's answer is discarded.
QCoro::Task<> send(platform::HostChannel channel, QString method)
{
    co_await channel.invokeMethod(std::move(method));
}

}

GlobalHotkeyPlugin::GlobalHotkeyPlugin(platform::BinaryMessenger *messenger, std::unique_ptr<HotkeyBackend> backend,
                                       platform::Clock &clock, QObject *parent)
    : QObject(parent), m_channel(QString::fromLatin1(channelName), messenger), m_backend(std::move(backend)),
      m_clock(clock)
{
    // From here on, the backend reports key events to this object.
    m_backend->setEvents(this);
    m_channel.setMethodCallHandler([this](platform::MethodCall call) { return handleMethodCall(std::move(call)); });
}

GlobalHotkeyPlugin::~GlobalHotkeyPlugin()
{
    // The teardown runs in order: clear the handler, release Escape capture, stop watching, and
    // only then detach the events, so no callback arrives during destruction.
    m_channel.setMethodCallHandler({});
    m_backend->setEscapeCaptured(false);
    m_backend->stopWatching();
    m_backend->setEvents(nullptr);
}

QCoro::Task<platform::Value> GlobalHotkeyPlugin::handleMethodCall(platform::MethodCall call)
{
    if (call.method == QLatin1String("startListening"))
        co_return startListening(call.arguments);
    if (call.method == QLatin1String("stopListening")) {
        stopListening();
        co_return true;
    }
    if (call.method == QLatin1String("startEscListening"))
        co_return startEscListening();
    if (call.method == QLatin1String("stopEscListening")) {
        stopEscListening();
        co_return true;
    }
    throw platform::NotImplementedException(call.method);
}

void GlobalHotkeyPlugin::setMainPanelVisible(bool visible)
{
    m_mainPanelVisible = visible;
    updateEscapeCapture();
}

bool GlobalHotkeyPlugin::startListening(const platform::Value &arguments)
{
    // The app stops and starts again to change the combination.
    if (m_isListening)
        return true;
    // Modifiers keep their previous value when the list is absent or not all strings. The key code
    // is set only from an integer in a non-empty map. Otherwise it is cleared, which makes this a
    // modifiers-only hotkey; for example, {"modifiers": ["cmd"]} gives one.
    const platform::ValueMap map = arguments::asMap(arguments);
    if (const std::optional<QStringList> modifiers = arguments::stringList(map.value(QStringLiteral("modifiers"))))
        m_requiredModifiers = *modifiers;
    const platform::Value keyCode = map.value(QStringLiteral("keyCode"));
    if (!map.isEmpty() && arguments::isInteger(keyCode))
        m_requiredKeyCode = int(keyCode.toLongLong());
    else
        m_requiredKeyCode.reset();
    // When the backend cannot watch, listening stays off and the answer is false. The combination
    // read above is kept.
    if (!m_backend->startWatching())
        return false;
    m_isListening = true;
    return true;
}

void GlobalHotkeyPlugin::stopListening()
{
    m_backend->stopWatching();
    resetHold();
    m_isListening = false;
}

bool GlobalHotkeyPlugin::startEscListening()
{
    // m_isEscListening is switched on first because updateEscapeCapture reads it. It is switched
    // off again when the backend's answer is false.
    if (!m_backend->canCaptureEscape())
        return false;
    m_isEscListening = true;
    if (updateEscapeCapture())
        return true;
    m_isEscListening = false;
    return false;
}

void GlobalHotkeyPlugin::stopEscListening()
{
    m_isEscListening = false;
    updateEscapeCapture();
}

bool GlobalHotkeyPlugin::updateEscapeCapture()
{
    return m_backend->setEscapeCaptured(m_isEscListening && m_mainPanelVisible);
}

// Every required name must map to a known modifier that is held, and an unknown name fails the
// match. Extra held modifiers do not matter, and an empty list always matches.
bool GlobalHotkeyPlugin::modifiersMatch(ModifierKeys held) const
{
    for (const QString &name : m_requiredModifiers) {
        const std::optional<ModifierKey> key = modifierKeyNamed(name);
        if (!key || !held.testFlag(*key))
            return false;
    }
    return true;
}

void GlobalHotkeyPlugin::pressStart()
{
    m_keysCurrentlyHeld = true;
    m_longPressDetected = false;
    // ++m_hold gives this wait a new number, so waits started by earlier holds no longer match.
    platform::startDetached(watchLongPress(++m_hold), QStringLiteral("Long-press wait"));
}

QCoro::Task<> GlobalHotkeyPlugin::watchLongPress(quint64 hold)
{
    QPointer self(this);
    // After the sleep the plugin may be gone, so the QPointer is checked before any member is
    // read. For example, a press at hold 5 followed by a release bumps m_hold to 6; this wait
    // wakes, sees 6 ≠ 5 and returns.
    co_await m_clock.sleep(longPressThreshold);
    if (!self || hold != m_hold || !m_keysCurrentlyHeld || m_longPressDetected)
        co_return;
    m_longPressDetected = true;
    notify(QStringLiteral("onLongPress"));
}

// A release before the threshold sends onShortPress. After a long press, nothing is sent at
// release.
void GlobalHotkeyPlugin::release()
{
    m_keysCurrentlyHeld = false;
    ++m_hold;
    if (!m_longPressDetected)
        notify(QStringLiteral("onShortPress"));
    m_longPressDetected = false;
}

// Unlike release, this ends the hold without notifying the app.
void GlobalHotkeyPlugin::resetHold()
{
    m_keysCurrentlyHeld = false;
    m_longPressDetected = false;
    ++m_hold;
}

void GlobalHotkeyPlugin::notify(const QString &method)
{
    platform::startDetached(send(m_channel, method), method);
}

void GlobalHotkeyPlugin::keyDown(int keyCode, ModifierKeys held, bool repeat)
{
    // Repeats are ignored so that a held key does not restart the wait. Modifiers-only hotkeys
    // never pass this check.
    if (!m_isListening || !m_requiredKeyCode || repeat || keyCode != *m_requiredKeyCode)
        return;
    // A fresh press of a key we think is down: its release went missing, and
    // waiting for it would leave the hotkey dead.
    if (m_keysCurrentlyHeld)
        resetHold();
    if (modifiersMatch(held))
        pressStart();
}

void GlobalHotkeyPlugin::keyUp(int keyCode)
{
    if (m_isListening && m_requiredKeyCode && keyCode == *m_requiredKeyCode && m_keysCurrentlyHeld)
        release();
}

void GlobalHotkeyPlugin::modifiersChanged(ModifierKeys held)
{
    // Only modifiers-only hotkeys are handled here. A hotkey with a key code follows keyDown and
    // keyUp.
    if (!m_isListening || m_requiredKeyCode)
        return;
    // A combination of no modifiers would start a hold that no change ends.
    const bool match = !m_requiredModifiers.isEmpty() && modifiersMatch(held);
    if (match && !m_keysCurrentlyHeld)
        pressStart();
    else if (!match && m_keysCurrentlyHeld)
        release();
}

void GlobalHotkeyPlugin::keyboardResynced(ModifierKeys held, const QSet<int> &keysDown)
{
    if (!m_isListening || !m_keysCurrentlyHeld)
        return;
    // If a key-up went missing, the resync finds the key absent and ends the hold silently,
    // without sending onShortPress.
    const bool stillHeld = m_requiredKeyCode ? keysDown.contains(*m_requiredKeyCode) : modifiersMatch(held);
    if (!stillHeld)
        resetHold();
}

void GlobalHotkeyPlugin::escapePressed(ModifierKeys held)
{
    if (!m_isEscListening || !m_mainPanelVisible)
        return;
    // An Escape hotkey pressed again while Escape is captured is the hotkey's
    // press (it stops a recording), not a cancel.
    if (m_isListening && m_requiredKeyCode == escapeKeyCode && modifiersMatch(held))
        return;
    notify(QStringLiteral("onEscPress"));
}

}
