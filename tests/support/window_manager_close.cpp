/*
 * Sends the standard close request for a window to the root window, over a display connection
 * opened for this call alone.
 */
#include "support/window_manager_close.h"

#include <X11/Xlib.h>

bool closeThroughWindowManager(unsigned long windowId)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // Zero-initialised, so every field not set below, the timestamp in data.l[0] included, is
    // zero.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = windowId;
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    // Source indication 2: a pager or taskbar, the user's direct action.
    event.xclient.data.l[1] = 2;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Closing the display flushes the queued event; true means it was sent, not that the window
    // closed.
    XCloseDisplay(display);
    return true;
}
