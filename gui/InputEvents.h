#pragma once
// The immediate-mode GUI's input on a touch device: once per frame, after the
// touches have been updated, the touches become the mouse buttons 0 to 2 and
// one pointer, and the pointer events (pressed, released, moved, dragged) go
// into the GUI event queue. Main thread only.

// Called once per frame at the end of the platform's touch update.
//   Buttons: with n the touches neither ended nor cancelled, slot i is down
//   while i < n; with the input manager's touch-to-mouse flag the key states
//   of the mouse buttons follow (released for the slots that were down).
//   Pointer: the mean position of the frame's touches; its delta against the
//   mean of the last frame that had touches.
//   Events: a move (a drag while slot 0 or 1 stays down) when the pointer
//   moved, then a press or release for slots 0 and 1 when they changed; a
//   release is followed by a release far off screen, so that nothing stays
//   under the pointer.
void EmulatePointerFromTouches();

// Forgets what the emulation kept between frames (touch count, mean
// position, the slots' down states): engine start-up.
void ResetPointerEmulation();
