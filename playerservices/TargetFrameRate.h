#pragma once

// The frame rate scripts ask for. The player loop times its frames by it and
// the shell's display link follows it. Main thread only.

// The target frame rate (-1 at start, no range check); setting it tells the
// application delegate, which recomputes the display-link interval.
int GetTargetFrameRate();
void SetTargetFrameRate(int rate);
// Who hears of frame-rate changes (the application delegate's display link).
typedef void (*FramerateChangeCallback)(int rate);
void SetFramerateChangeCallback(FramerateChangeCallback callback);
