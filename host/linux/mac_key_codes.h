#pragma once

// The host channels name keys by the virtual key codes of the Mac keyboard
// (Escape is 53); X11 names them by keysyms.
namespace host {

// -1 for a keysym that has no virtual key code.
int virtualKeyCodeOf(unsigned long keysym);
// 0 (NoSymbol) for a code without a keysym.
unsigned long keysymOf(int virtualKeyCode);

}
