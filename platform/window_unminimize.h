#pragma once

#include <QWidget>

namespace platform {

// A show leaves a window the user minimised where it is, in the taskbar; a
// show meant to bring the window up takes it out of that state first. The
// window manager then maps it as at any show, without the focus where the
// window does not take it.
inline void unminimize(QWidget *window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

}
