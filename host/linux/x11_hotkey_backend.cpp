/*
 * Turns the shared display's events into hotkey callbacks. handle sends XInput2 raw presses and
 * releases to rawKey, a grabbed Escape KeyPress to escapePressed, and a change of the active
 * window to resync. rawKey keeps the set of X keycodes held down, and the modifiers reported for
 * raw keys are derived from that set. resync rebuilds the set from the server's keymap whenever a
 * release may have been missed. setEscapeCaptured takes and drops a passive Escape grab on the
 * root window.
 */
#include "host/linux/x11_hotkey_backend.h"

#include "host/linux/mac_key_codes.h"
#include "host/linux/x11_display.h"
#include "platform/log.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace host {
namespace {

// Escape alone, whatever the state of Caps Lock and Num Lock. Escape with a
// modifier is left to the focused window (and to an Escape hotkey).
constexpr unsigned int lockStates[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

ModifierKeys modifiersOfState(unsigned int state)
{
    ModifierKeys held;
    held.setFlag(ModifierKey::Shift, state & ShiftMask);
    held.setFlag(ModifierKey::Control, state & ControlMask);
    held.setFlag(ModifierKey::Option, state & Mod1Mask);
    if (state & Mod4Mask)
        held |= ModifierKey::Command | ModifierKey::Function;
    return held;
}

}

X11HotkeyBackend::X11HotkeyBackend(std::shared_ptr<X11Display> display) : m_display(std::move(display))
{
    m_activeWindowAtom = XInternAtom(m_display->display(), "_NET_ACTIVE_WINDOW", False);
    // The listener captures this, so the destructor removes it before the object goes away.
    m_listener = m_display->addListener([this](XEvent &event) { handle(event); });
}

X11HotkeyBackend::~X11HotkeyBackend()
{
    // No grab or event selection outlives the backend; both calls return early when already off.
    setEscapeCaptured(false);
    stopWatching();
    m_display->removeListener(m_listener);
}

bool X11HotkeyBackend::startWatching()
{
    if (!m_display->hasRawKeyEvents())
        return false;
    if (m_watching)
        return true;
    selectRawEvents(true);
    m_watching = true;
    // Keys already held when watching begins are read from the keymap instead of staying unknown
    // until released.
    resync();
    return true;
}

void X11HotkeyBackend::stopWatching()
{
    if (!m_watching)
        return;
    selectRawEvents(false);
    m_watching = false;
    m_keysDown.clear();
}

void X11HotkeyBackend::selectRawEvents(bool on)
{
    Display *display = m_display->display();
    // Turning off sends an all-zero mask, which deselects the raw events.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
    }
    XIEventMask mask{XIAllMasterDevices, sizeof(bits), bits};
    XISelectEvents(display, m_display->rootWindow(), &mask, 1);
    // The focus moving to another window is when a lost key release shows.
    XSelectInput(display, m_display->rootWindow(), on ? PropertyChangeMask : NoEventMask);
    XFlush(display);
}

bool X11HotkeyBackend::canCaptureEscape() const
{
    return true;
}

bool X11HotkeyBackend::setEscapeCaptured(bool captured)
{
    // A request for the current state succeeds without a server round trip.
    if (captured == m_escapeCaptured)
        return true;
    Display *display = m_display->display();
    const int escape = XKeysymToKeycode(display, XK_Escape);
    if (captured) {
        // All four grabs run inside one checked call, so an error from any one of them fails the
        // whole capture.
        const bool grabbed = m_display->checked([&] {
            for (const unsigned int state : lockStates)
                XGrabKey(display, escape, state, m_display->rootWindow(), False, GrabModeAsync, GrabModeAsync);
        });
        if (!grabbed) {
            // Another program holds Escape; what we did take goes back.
            for (const unsigned int state : lockStates)
                XUngrabKey(display, escape, state, m_display->rootWindow());
            XFlush(display);
            // The log line is written only on the first failure after a success; every failure
            // still returns false.
            if (!m_reportedEscapeTaken)
                platform::consoleLog(QStringLiteral("Escape is taken by another program"));
            m_reportedEscapeTaken = true;
            return false;
        }
        m_reportedEscapeTaken = false;
    } else {
        for (const unsigned int state : lockStates)
            XUngrabKey(display, escape, state, m_display->rootWindow());
        XFlush(display);
    }
    m_escapeCaptured = captured;
    return true;
}

void X11HotkeyBackend::handle(XEvent &event)
{
    // Without a receiver every event is dropped, active-window changes included.
    if (!m_events)
        return;
    if (event.type == GenericEvent && event.xcookie.extension == m_display->xinputOpcode() && event.xcookie.data) {
        if (!m_watching)
            return;
        const auto *raw = static_cast<const XIRawEvent *>(event.xcookie.data);
        if (raw->evtype == XI_RawKeyPress || raw->evtype == XI_RawKeyRelease)
            rawKey(raw->detail, raw->evtype == XI_RawKeyPress, raw->flags & XIKeyRepeat);
        return;
    }
    if (event.type == KeyPress && m_escapeCaptured
        && int(event.xkey.keycode) == XKeysymToKeycode(m_display->display(), XK_Escape)) {
        m_events->escapePressed(modifiersOfState(event.xkey.state));
        return;
    }
    if (event.type == PropertyNotify && m_watching && event.xproperty.atom == m_activeWindowAtom)
        resync();
}

void X11HotkeyBackend::rawKey(int keycode, bool press, bool repeat)
{
    // A key seen going down twice without a repeat: its release went missing.
    if (press && !repeat && m_keysDown.contains(keycode))
        resync();
    // Comparing before and after means modifiersChanged fires only on a real change, and before
    // keyDown or keyUp: pressing Shift_R while Shift_L is held leaves held unchanged, so no
    // callback.
    const ModifierKeys before = heldModifiers();
    if (press)
        m_keysDown.insert(keycode);
    else
        m_keysDown.remove(keycode);
    const ModifierKeys held = heldModifiers();
    if (held != before)
        m_events->modifiersChanged(held);
    if (press)
        m_events->keyDown(virtualKeyCode(keycode), held, repeat);
    else
        m_events->keyUp(virtualKeyCode(keycode));
}

void X11HotkeyBackend::resync()
{
    // XQueryKeymap fills 32 bytes with one bit per keycode: keycode 50 is bit 2 of byte 6. X never
    // uses keycodes below 8.
    char keymap[32] = {};
    XQueryKeymap(m_display->display(), keymap);
    m_keysDown.clear();
    QSet<int> virtualKeysDown;
    for (int keycode = 8; keycode < 256; ++keycode) {
        if (!(keymap[keycode / 8] & (1 << (keycode % 8))))
            continue;
        m_keysDown.insert(keycode);
        virtualKeysDown.insert(virtualKeyCode(keycode));
    }
    if (m_events)
        m_events->keyboardResynced(heldModifiers(), virtualKeysDown);
}

ModifierKeys X11HotkeyBackend::heldModifiers() const
{
    ModifierKeys held;
    for (const int keycode : m_keysDown)
        held |= modifiersOfKeycode(keycode);
    return held;
}

ModifierKeys X11HotkeyBackend::modifiersOfKeycode(int keycode) const
{
    // Only the keysym at group 0, level 0 is read, so a key counts as a modifier only by its base
    // symbol.
    switch (XkbKeycodeToKeysym(m_display->display(), KeyCode(keycode), 0, 0)) {
    case XK_Shift_L:
    case XK_Shift_R:
        return ModifierKey::Shift;
    case XK_Control_L:
    case XK_Control_R:
        return ModifierKey::Control;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
        return ModifierKey::Option;
    case XK_Super_L:
    case XK_Super_R:
    case XK_Hyper_L:
    case XK_Hyper_R:
        return ModifierKey::Command | ModifierKey::Function;
    default:
        return {};
    }
}

int X11HotkeyBackend::virtualKeyCode(int keycode) const
{
    return virtualKeyCodeOf(XkbKeycodeToKeysym(m_display->display(), KeyCode(keycode), 0, 0));
}

}
