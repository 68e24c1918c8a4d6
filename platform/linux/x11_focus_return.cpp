#include "platform/focus_return.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <optional>
#include <unistd.h>

namespace platform {
namespace {

// Through the window manager (EWMH) where one runs, else through X itself.
class X11FocusReturn final : public FocusReturn
{
public:
    ~X11FocusReturn() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    void remember() override
    {
        m_remembered.reset();
        Display *display = this->display();
        if (!display)
            return;
        const std::optional<Window> active = activeWindow(display);
        if (active && *active != None && *active != PointerRoot && !isOurs(display, *active))
            m_remembered = *active;
    }

    void giveBack() override
    {
        const std::optional<Window> window = m_remembered;
        m_remembered.reset();
        Display *display = this->display();
        if (!window || !display)
            return;
        if (hasWindowManager(display)) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = *window;
            event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
            event.xclient.format = 32;
            // Source 2: a pager acting for the user, which window managers obey
            // without their focus-stealing checks.
            event.xclient.data.l[0] = 2;
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, DefaultRootWindow(display), False,
                       SubstructureRedirectMask | SubstructureNotifyMask, &event);
        } else {
            XSetInputFocus(display, *window, RevertToParent, CurrentTime);
        }
        XFlush(display);
    }

private:
    Display *display()
    {
        if (!m_triedToOpen) {
            m_triedToOpen = true;
            m_display = XOpenDisplay(nullptr);
        }
        return m_display;
    }

    static std::optional<unsigned long> cardinalProperty(Display *display, Window window, const char *name, Atom type)
    {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char *data = nullptr;
        const Atom property = XInternAtom(display, name, False);
        std::optional<unsigned long> value;
        if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format, &count, &remaining,
                               &data)
                == Success
            && data && count == 1 && format == 32)
            value = *reinterpret_cast<unsigned long *>(data);
        if (data)
            XFree(data);
        return value;
    }

    static bool hasWindowManager(Display *display)
    {
        return cardinalProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW).has_value();
    }

    static std::optional<Window> activeWindow(Display *display)
    {
        if (const auto active = cardinalProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW))
            return Window(*active);
        Window focused = None;
        int revert = 0;
        XGetInputFocus(display, &focused, &revert);
        return focused;
    }

    static bool isOurs(Display *display, Window window)
    {
        const auto pid = cardinalProperty(display, window, "_NET_WM_PID", XA_CARDINAL);
        return pid && *pid == static_cast<unsigned long>(getpid());
    }

    Display *m_display = nullptr;
    bool m_triedToOpen = false;
    std::optional<Window> m_remembered;
};

}

std::unique_ptr<FocusReturn> makeSystemFocusReturn()
{
    return std::make_unique<X11FocusReturn>();
}

}
