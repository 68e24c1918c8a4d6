#pragma once

#include <QObject>
#include <functional>
#include <memory>

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace host {

// A connection of the host's own to the X server, read on the main thread.
// Whoever needs events registers a listener; every event goes to every one.
class X11Display : public QObject
{
    Q_OBJECT

public:
    // None when no X server answers (no DISPLAY, a Wayland session without X).
    static std::shared_ptr<X11Display> open();
    ~X11Display() override;

    Display *display() const { return m_display; }
    unsigned long rootWindow() const;
    bool hasXTest() const { return m_hasXTest; }
    // XInput 2.1 or later: raw key events that reach us whoever grabs the keyboard.
    bool hasRawKeyEvents() const { return m_xinputOpcode >= 0; }
    int xinputOpcode() const { return m_xinputOpcode; }

    using Listener = std::function<void(XEvent &event)>;
    // The listener stays until removed by the returned id.
    int addListener(Listener listener);
    void removeListener(int id);

    // Runs `request` and waits for the server; false when it answered with an error.
    bool checked(const std::function<void()> &request);

    // Reads every event the connection has queued.
    void dispatchPending();

private:
    explicit X11Display(Display *display);

    Display *m_display;
    bool m_hasXTest = false;
    int m_xinputOpcode = -1;
    int m_nextListener = 1;
    std::vector<std::pair<int, Listener>> m_listeners;
};

}
