#pragma once

#include "host/hotkey_backend.h"

#include <QSet>
#include <memory>

typedef union _XEvent XEvent;

namespace host {

class X11Display;

// Watches the session's keyboard through XInput2 raw key events, which reach
// us without a grab and whoever holds one; captures Escape with a passive grab
// on the root window. The function modifier is Super (X11 never sees Fn),
// command is Super too, option is Alt.
class X11HotkeyBackend final : public HotkeyBackend
{
public:
    explicit X11HotkeyBackend(std::shared_ptr<X11Display> display);
    ~X11HotkeyBackend() override;

    void setEvents(HotkeyEvents *events) override { m_events = events; }
    bool startWatching() override;
    void stopWatching() override;
    bool canCaptureEscape() const override;
    bool setEscapeCaptured(bool captured) override;

private:
    void handle(XEvent &event);
    void rawKey(int keycode, bool press, bool repeat);
    void resync();
    ModifierKeys heldModifiers() const;
    ModifierKeys modifiersOfKeycode(int keycode) const;
    int virtualKeyCode(int keycode) const;
    void selectRawEvents(bool on);

    std::shared_ptr<X11Display> m_display;
    HotkeyEvents *m_events = nullptr;
    int m_listener = 0;
    bool m_watching = false;
    bool m_escapeCaptured = false;
    // Said once while Escape stays taken by another program.
    bool m_reportedEscapeTaken = false;
    QSet<int> m_keysDown;
    unsigned long m_activeWindowAtom = 0;
};

}
