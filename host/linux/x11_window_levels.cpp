/*
 * Keeps three window-manager states for each top-level window (above, sticky, and skip-taskbar
 * together with skip-pager) and pushes them through EWMH. place turns a WindowPlacement into these
 * states. apply sends _NET_WM_STATE and _NET_WM_DESKTOP client messages to the root window for a
 * window that is already shown. For a window about to be shown, the event filter writes the same
 * states directly into its properties. statesOf registers a window the first time it is used,
 * installing the filter and dropping the entry when the window is destroyed.
 */
#include "host/linux/x11_window_levels.h"

#include "host/linux/x11_display.h"
#include "host/main_panel.h"
#include "platform/linux/x11_desktop.h"
#include "platform/window_unminimize.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace host {
namespace {

// The collectionBehavior bit that place reads as "on every desktop".
constexpr int onEveryDesktop = 1;
constexpr unsigned long allDesktops = 0xFFFFFFFF;

}

X11WindowLevels::X11WindowLevels(std::shared_ptr<X11Display> display, MainPanel &panel)
    : m_display(std::move(display)), m_panel(&panel)
{
    // A panel window that is already visible gets its states at once; otherwise the filter
    // installed by statesOf writes them when it is shown.
    if (QWidget *window = panel.window()) {
        statesOf(window);
        apply(window);
    }
}

X11WindowLevels::States &X11WindowLevels::statesOf(QWidget *window)
{
    // Kept apart from the window so the states survive it being hidden and shown.
    auto found = m_states.find(window);
    if (found == m_states.end()) {
        States states;
        // Only the panel window takes skipTaskbar from the policy; any other window starts with
        // every state off until it is placed.
        if (m_panel && window == m_panel->window())
            states.skipTaskbar = !m_regular;
        found = m_states.insert(window, states);
        window->installEventFilter(this);
        // The hash is keyed on the raw pointer, so the entry must go with the window, or a new
        // widget at the same address would inherit stale states.
        connect(window, &QObject::destroyed, this, [this, window] { m_states.remove(window); });
    }
    return *found;
}

void X11WindowLevels::setActivationPolicy(ActivationPolicy policy)
{
    // Stored even without a panel window, so statesOf can use it when that window is first
    // registered.
    m_regular = policy == ActivationPolicy::Regular;
    if (!m_panel || !m_panel->window())
        return;
    statesOf(m_panel->window()).skipTaskbar = !m_regular;
    apply(m_panel->window());
}

bool X11WindowLevels::showFirstWindowWithoutFocus(WindowPlacement placement)
{
    QWidget *window = m_panel ? m_panel->window() : nullptr;
    if (!window)
        return false;
    // The floating overlay never takes the keyboard, not even on a click, so
    // the paste lands in the application the user works in.
    m_panel->setAllowFocus(false);
    // A hidden window only has its states recorded here; the Show filter writes them before the
    // window is mapped.
    place(window, placement);
    platform::unminimize(window);
    window->show();
    window->raise();
    return true;
}

bool X11WindowLevels::placeFirstWindow(WindowPlacement placement)
{
    QWidget *window = m_panel ? m_panel->window() : nullptr;
    if (!window)
        return false;
    // Off the floating level the window is an ordinary one (sign-in, first
    // run) that the user types into. A non-activating panel can take the
    // keyboard on a click; X has no such middle, so it accepts the focus.
    m_panel->setAllowFocus(true);
    place(window, placement);
    return true;
}

bool X11WindowLevels::setPanelFocus(bool allowFocus, int, WindowPlacement placement)
{
    if (!m_panel || !m_panel->window())
        return false;
    QWidget *window = m_panel->window();
    // The focus flags are set before placing and showing, so the window already says whether it
    // may take focus when it maps.
    m_panel->setAllowFocus(allowFocus);
    place(window, placement);
    // Only an allowed focus shows and activates the window; refusing focus changes flags and
    // placement alone.
    if (allowFocus) {
        platform::unminimize(window);
        window->show();
        window->raise();
        window->activateWindow();
    }
    return true;
}

bool X11WindowLevels::placeWindow(qint64 windowId, WindowPlacement placement)
{
    QWidget *window = windowNumbered(windowId);
    if (!window)
        return false;
    place(window, placement);
    return true;
}

bool X11WindowLevels::floatCurrentWindow(WindowPlacement placement)
{
    // Falls back to the panel window when the application has no active window, as when the user
    // is working in another program.
    QWidget *window = QApplication::activeWindow();
    if (!window && m_panel)
        window = m_panel->window();
    if (!window)
        return false;
    place(window, placement);
    platform::unminimize(window);
    window->show();
    window->raise();
    return true;
}

bool X11WindowLevels::showWindowOnActiveScreen(qint64 windowId, WindowPlacement placement)
{
    QWidget *window = windowNumbered(windowId);
    if (!window)
        return false;
    // Centres the window on the screen under the cursor, or else on the primary screen: a 500x250
    // frame on a 1920x1080 area at (0,0) moves to (710, 415).
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QSize size = window->frameGeometry().size();
        window->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
    }
    place(window, placement);
    platform::unminimize(window);
    window->show();
    window->raise();
    return true;
}

QWidget *X11WindowLevels::windowNumbered(qint64 windowId) const
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->internalWinId() && qint64(window->internalWinId()) == windowId)
            return window;
    return nullptr;
}

void X11WindowLevels::place(QWidget *window, WindowPlacement placement)
{
    States &states = statesOf(window);
    // Any positive level means above; zero or below clears it.
    states.above = placement.level > 0;
    states.sticky = placement.collectionBehavior & onEveryDesktop;
    apply(window);
}

void X11WindowLevels::apply(QWidget *window)
{
    // A hidden window, or one without a native window, only keeps its states; writeBeforeShow
    // applies them at the next show.
    if (!window->isVisible() || !window->internalWinId())
        return;
    const States &states = statesOf(window);
    sendChange(window, states.above, "_NET_WM_STATE_ABOVE");
    sendChange(window, states.sticky, "_NET_WM_STATE_STICKY");
    sendChange(window, states.skipTaskbar, "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER");
    // A window that is not sticky is sent to the current desktop, so clearing sticky brings it
    // back onto the desktop in view.
    sendDesktop(window, states.sticky ? allDesktops : platform::x11::currentDesktop(m_display->display()));
    XFlush(m_display->display());
}

// Window managers without a sticky state (openbox) put a window on every
// desktop by its desktop number.
void X11WindowLevels::sendDesktop(QWidget *window, unsigned long desktop)
{
    // In EWMH, data.l[1] is the source indication, and 1 marks a normal application.
    Display *display = m_display->display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window->internalWinId());
    event.xclient.message_type = XInternAtom(display, "_NET_WM_DESKTOP", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(desktop);
    event.xclient.data.l[1] = 1;
    XSendEvent(display, m_display->rootWindow(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void X11WindowLevels::sendChange(QWidget *window, bool add, const char *first, const char *second)
{
    Display *display = m_display->display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window->internalWinId());
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    // In EWMH, 1 adds and 0 removes the listed states; up to two atoms change in one message, and
    // the second is 0 when absent.
    event.xclient.data.l[0] = add ? 1 : 0;
    event.xclient.data.l[1] = long(XInternAtom(display, first, False));
    event.xclient.data.l[2] = second ? long(XInternAtom(display, second, False)) : 0;
    event.xclient.data.l[3] = 1;
    XSendEvent(display, m_display->rootWindow(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void X11WindowLevels::writeBeforeShow(QWidget *window)
{
    Display *display = m_display->display();
    // winId creates the native window if there is none yet, so the properties exist before Qt maps
    // it.
    const Window id = Window(window->winId());
    const States &states = statesOf(window);
    // Xlib passes format-32 property data as longs, which is what Atom and allDesktops are, so the
    // arrays are handed over as they are.
    QList<Atom> atoms;
    if (states.above)
        atoms.append(XInternAtom(display, "_NET_WM_STATE_ABOVE", False));
    if (states.sticky)
        atoms.append(XInternAtom(display, "_NET_WM_STATE_STICKY", False));
    if (states.skipTaskbar) {
        atoms.append(XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False));
        atoms.append(XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False));
    }
    const Atom property = XInternAtom(display, "_NET_WM_STATE", False);
    // PropModeReplace writes the whole list; an empty list clears every state in the property.
    XChangeProperty(display, id, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(atoms.constData()), int(atoms.size()));
    const Atom desktopProperty = XInternAtom(display, "_NET_WM_DESKTOP", False);
    if (states.sticky)
        XChangeProperty(display, id, desktopProperty, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&allDesktops), 1);
    else
        XDeleteProperty(display, id, desktopProperty);
    // Written before the toolkit maps the window on its own connection.
    XSync(display, False);
}

bool X11WindowLevels::eventFilter(QObject *watched, QEvent *event)
{
    // Sent before the toolkit maps the window.
    if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(watched);
        // Only top-level widgets are written; the filter never consumes the event.
        if (window->isWindow())
            writeBeforeShow(window);
    }
    return false;
}

}
