#pragma once
// A mouse press from another client of the display, for window tests: kept
// apart from the tests' batched units, as the X headers' macros (Status,
// None, Bool) clash with engine names.
#include <string>

// Sends a press of the first mouse button at (x, y) of the only top-level
// window of the display DISPLAY names. False with the reason when there is
// no display or not exactly one window.
bool PressPointerInOnlyWindow(int x, int y, std::string* reason);
