/*
 * Supplies the Linux versions of the session checks and the backend factory. An X11 display is
 * required, while a Wayland session only yields a notice. The hotkey, window-level and
 * accessibility backends share one X11Display connection; the permission dialog, PulseAudio volume
 * and autostart backends do not take it.
 */
#include "host/host_backends.h"

#include "host/linux/focused_element_reader.h"
#include "host/linux/pulse_input_volume.h"
#include "host/linux/x11_accessibility.h"
#include "host/linux/x11_display.h"
#include "host/linux/x11_hotkey_backend.h"
#include "host/linux/x11_window_levels.h"
#include "host/permission_dialog.h"

#include <X11/Xlib.h>

namespace host {

std::optional<QString> sessionProblem()
{
    const QByteArray display = qgetenv("DISPLAY");
    // An unset DISPLAY is caught before any attempt to open it, so the message can name the cause.
    if (display.isEmpty())
        return QStringLiteral("Murmelo needs an X11 session: no X display is set (DISPLAY is empty).");
    Display *connection = XOpenDisplay(nullptr);
    if (!connection)
        return QStringLiteral("Murmelo needs an X11 session: the X display \"%1\" cannot be opened.")
            .arg(QString::fromLocal8Bit(display));
    // Opening the connection only proves the display is reachable; it is closed at once, and
    // makeSystemBackends opens its own.
    XCloseDisplay(connection);
    return std::nullopt;
}

std::optional<QString> sessionNotice()
{
    // Either a non-empty WAYLAND_DISPLAY or an XDG_SESSION_TYPE of "wayland" marks a Wayland
    // session. sessionProblem() does not reject such a session as long as DISPLAY opens.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qgetenv("XDG_SESSION_TYPE") != "wayland")
        return std::nullopt;
    return QStringLiteral("Murmelo runs in a Wayland session: the global hotkey and paste need an X11 session; "
                          "here they work only while an X11 (XWayland) application has the focus.");
}

HostBackends makeSystemBackends(MainPanel &panel)
{
    std::shared_ptr<X11Display> display = X11Display::open();
    HostBackends backends;
    backends.hotkey = std::make_unique<X11HotkeyBackend>(display);
    backends.windowLevels = std::make_unique<X11WindowLevels>(display, panel);
    // The accessibility backend is given an AT-SPI reader for focused elements along with the
    // display.
    backends.accessibility = std::make_unique<X11Accessibility>(display, std::make_unique<AtSpiFocusedElement>());
    backends.permissionPrompt = std::make_unique<PermissionDialog>();
    backends.inputVolume = std::make_unique<PulseInputVolume>();
    backends.launchAtLogin = platform::makeSystemAutostart();
    return backends;
}

}
