#pragma once

#include <QtGlobal>

namespace host {

// How a window is placed, in the numbers the window-level channel's rules use:
// a level (0 normal, 3 floating, 8 modal panel, 25 status bar, 101 pop-up menu,
// 1000 screen saver), collection-behaviour bits (1 on every desktop, 8
// transient, 64 not in window cycling, 256 beside full-screen windows) and
// style-mask bits (1 titled, 2 closable, 4 minimisable, 8 resizable, 128 does
// not take the focus). A backend maps them onto what its windowing system has.
struct WindowPlacement
{
    int level = 0;
    int collectionBehavior = 0;
};

enum class ActivationPolicy { Regular = 0, Accessory = 1, Prohibited = 2 };

// The windows of this process, for the window-level channel. Each operation
// answers false when the window it needs does not exist.
class WindowLevelBackend
{
public:
    virtual ~WindowLevelBackend() = default;

    // Regular: the application has a taskbar entry; otherwise it has none.
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    // The first window floats over everything without taking the focus from
    // the application the user works in.
    virtual bool showFirstWindowWithoutFocus(WindowPlacement placement) = 0;
    virtual bool placeFirstWindow(WindowPlacement placement) = 0;
    // The main panel becomes a focusable window (and takes the focus), or
    // a panel that does not take it.
    virtual bool setPanelFocus(bool allowFocus, int styleMask, WindowPlacement placement) = 0;
    // `windowId` is the windowing system's number of one of our windows.
    virtual bool placeWindow(qint64 windowId, WindowPlacement placement) = 0;
    // The focused window of this process, else the main window, to the front.
    virtual bool floatCurrentWindow(WindowPlacement placement) = 0;
    // Centred on the screen under the pointer and to the front.
    virtual bool showWindowOnActiveScreen(qint64 windowId, WindowPlacement placement) = 0;
};

}
