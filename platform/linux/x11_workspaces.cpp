#include "platform/workspaces.h"

#include "platform/linux/x11_desktop.h"

#include <QGuiApplication>
#include <QWidget>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

unsigned long x11::currentDesktop(Display *display)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    unsigned long desktop = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CURRENT_DESKTOP", False), 0,
                           1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data)
            == Success
        && data && count == 1 && format == 32)
        desktop = *reinterpret_cast<unsigned long *>(data);
    if (data)
        XFree(data);
    return desktop;
}

namespace {

constexpr unsigned long allDesktops = 0xFFFFFFFF;

void sendToWindowManager(Display *display, Window window, const char *message, long first, long second)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}

// EWMH: the desktop number "all" (what window managers without a sticky
// state such as openbox go by) and the sticky state. A window that is not
// mapped carries them as its own properties, which the window manager reads
// when it maps it; a mapped one asks the window manager.
void setOnAllWorkspaces(QWidget *window, bool onAll)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!window || !display)
        return;
    const Window id = Window(window->winId());
    const Atom desktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
    const Atom sticky = XInternAtom(display, "_NET_WM_STATE_STICKY", False);
    if (window->isVisible()) {
        sendToWindowManager(display, id, "_NET_WM_DESKTOP", long(onAll ? allDesktops : x11::currentDesktop(display)), 1);
        sendToWindowManager(display, id, "_NET_WM_STATE", onAll ? 1 : 0, long(sticky));
    } else if (onAll) {
        XChangeProperty(display, id, desktop, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&allDesktops), 1);
        XChangeProperty(display, id, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeAppend,
                        reinterpret_cast<const unsigned char *>(&sticky), 1);
    } else {
        XDeleteProperty(display, id, desktop);
    }
    XFlush(display);
}

}
