#pragma once

// Asks the window manager to close a window, as its close button does; false
// without an X server.
bool closeThroughWindowManager(unsigned long windowId);
