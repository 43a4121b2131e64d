#pragma once
// How the window back end fits the game's frames on a display: the window
// takes the frame's own size when the display has room for it, else the
// largest size that fits, with the frame's aspect. The game keeps drawing at
// its own size; each presented frame is scaled down into the window, and
// positions in the window are mapped back to the game's points. No X11 here:
// the sums are tested on their own.
#include <cstdint>
#include <vector>

namespace ios
{
struct WindowSize
{
    int width = 0;
    int height = 0;
};

// The room a window has on a display: its work area (the part the desktop's
// panels leave free; the whole display when not known) less a margin for the
// window's frame and title bar, which never takes more than an eighth of the
// area.
WindowSize WindowRoom(int areaWidth, int areaHeight);

// The window for frames of frameWidth x frameHeight pixels in that room: the
// frame's size when it fits, else scaled down to fit, keeping the aspect;
// never larger than the frame, at least one pixel each way.
WindowSize FitWindowToRoom(int frameWidth, int frameHeight, const WindowSize& room);

// A position along one axis of the window (window pixels from its top or
// left) in the content's points, for a window of windowSize pixels that
// shows contentPoints points along that axis.
double WindowToPoints(double windowPosition, int windowSize, double contentPoints);

// Scales an RGBA frame (rows from the top) down to width x height: each
// pixel of the result is the mean of the frame pixels it covers. A size
// equal to the frame's copies it.
void ScaleFrameDown(const uint8_t* rgba, int frameWidth, int frameHeight, int width, int height,
                    std::vector<uint8_t>* out);
}
