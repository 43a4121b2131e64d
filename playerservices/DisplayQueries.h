#pragma once

struct RenderSurfaceBase;
namespace ios
{
class Screen;
}

// What the engine asks of the displays. The shell's display manager
// (shell/Classes/Quarn/DisplayManager.h) answers. Main thread only.

int GetDisplayCount();
bool IsDisplayAvailable(const ios::Screen* screen);
// Whether the display manager exists and has a display for the screen
// (asking creates no manager; a null screen has none).
bool IsKnownDisplay(const ios::Screen* screen);
// The system size of the screen's display (it is prepared first).
void GetDisplaySystemSize(const ios::Screen* screen, int* width, int* height);
// The engine's colour and depth surfaces of the screen's display; null out
// pointers are skipped.
void GetDisplayRenderingBuffers(const ios::Screen* screen, RenderSurfaceBase** color, RenderSurfaceBase** depth);
void SetDisplayRenderingResolution(const ios::Screen* screen, int width, int height);
