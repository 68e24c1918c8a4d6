/*
 * Owns one Xlib connection for the host. It opens the connection, checks for XTest and XInput 2.1
 * or later, and pumps its events on the Qt main loop. A socket notifier and the dispatcher's
 * aboutToBlock both call dispatchPending, which hands each queued event to every listener in the
 * order they were added. checked wraps a request in XSync calls and a temporary error handler that
 * sets a thread-local flag.
 */
#include "host/linux/x11_display.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace host {
namespace {

// Errors of checked requests land here instead of ending the process.
thread_local bool requestFailed = false;

int noteError(Display *, XErrorEvent *)
{
    requestFailed = true;
    return 0;
}

}

std::shared_ptr<X11Display> X11Display::open()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    return std::shared_ptr<X11Display>(new X11Display(display));
}

X11Display::X11Display(Display *display) : m_display(display)
{
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    m_hasXTest = XTestQueryExtension(m_display, &event, &error, &major, &minor);
    int opcode = 0;
    if (XQueryExtension(m_display, "XInputExtension", &opcode, &event, &error)) {
        // 2.2 is sent as the wanted version and the server writes back the version it supports; a
        // 2.0 server leaves the opcode at -1, so hasRawKeyEvents is false.
        major = 2;
        minor = 2;
        if (XIQueryVersion(m_display, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 1)))
            m_xinputOpcode = opcode;
    }

    auto *notifier = new QSocketNotifier(ConnectionNumber(m_display), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &X11Display::dispatchPending);
    // Replies to our own requests can queue events without the socket
    // becoming readable again.
    if (QAbstractEventDispatcher *dispatcher = QCoreApplication::eventDispatcher())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &X11Display::dispatchPending);
}

X11Display::~X11Display()
{
    XCloseDisplay(m_display);
}

unsigned long X11Display::rootWindow() const
{
    return DefaultRootWindow(m_display);
}

int X11Display::addListener(Listener listener)
{
    const int id = m_nextListener++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void X11Display::removeListener(int id)
{
    std::erase_if(m_listeners, [id](const auto &entry) { return entry.first == id; });
}

bool X11Display::checked(const std::function<void()> &request)
{
    // The first sync drains earlier requests so their errors reach the previous handler and not
    // this check; the second waits for the server's answer, so any error is noted before the
    // handler is restored.
    XSync(m_display, False);
    requestFailed = false;
    const auto previous = XSetErrorHandler(noteError);
    request();
    XSync(m_display, False);
    XSetErrorHandler(previous);
    return !requestFailed;
}

void X11Display::dispatchPending()
{
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        // Cookie data is fetched before the listeners run and freed only after all of them have
        // seen it.
        const bool cookie = XGetEventData(m_display, &event.xcookie);
        // A listener may remove itself or others while it runs.
        const auto listeners = m_listeners;
        for (const auto &entry : listeners)
            entry.second(event);
        if (cookie)
            XFreeEventData(m_display, &event.xcookie);
    }
}

}
