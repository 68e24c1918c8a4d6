#pragma once

#include <QMargins>
#include <QRect>

namespace platform {

// The client geometry that keeps a window's whole frame (the client plus the
// window manager's `frame` around it) inside `area`: the size cut down by what
// does not fit, then the frame moved inside.
QRect fitIntoArea(QRect client, QMargins frame, QRect area);

}
