#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ios
{
class View;
class Window;

// The window back end: windows of the host appear as X11 windows on the
// display named by DISPLAY. Frames presented from the layer of a shown view
// are copied into its window at present; mouse buttons become touches and
// keys become key presses through the injection API. Main thread only.

// Opens the X display. False with the reason when there is none.
bool StartWindowBackend(std::string* reason);
// Closes every X window and the display.
void StopWindowBackend();
bool IsWindowBackendRunning();
// Shows the window on the display, at its bounds times the content view's
// scale in pixels, with the title; frames presented from the content view's
// layer are drawn into it. On a display without room for that size the
// window takes the largest size that fits its work area (WindowFit.h),
// keeping the aspect: the frames are scaled down into it and mouse positions
// mapped back to the content's points. False with the reason when the back end is not
// running or the window cannot be made.
bool ShowWindowOnDisplay(Window* window, View* contentView, const std::string& title, std::string* reason);
// Handles pending events of the display (input, exposure, closing).
void PumpWindowEvents();
// Whether the user closed the window.
bool WindowCloseRequested();
// Reads what the window shows now from the display: RGBA8, rows from top to
// bottom. False with the reason when the window is not shown.
bool CaptureWindowContents(Window* window, std::vector<uint8_t>* rgba, int* width, int* height, std::string* reason);
}
