#pragma once

struct _XDisplay;

namespace platform::x11 {

// The EWMH number of the workspace the user is on; 0 where no window manager
// says.
unsigned long currentDesktop(_XDisplay *display);

}
