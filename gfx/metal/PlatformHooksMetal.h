#pragma once

struct RenderSurfaceBase;

// The Metal device's hooks into the shell. Main thread (or the thread that
// runs the device).

// The main screen's size in pixels; this also prepares the main display for
// rendering (its surface record is made).
void GetMetalMainDisplaySize(int* width, int* height);
// The Metal framework bundle (an mtl::Bundle) and device (an mtl::Device)
// kept by the rendering-API choice, or null.
void* GetMetalBundle();
void* GetMetalDevice();
// The main display's command queue (an mtl::CommandQueue) and its engine
// colour and depth surfaces; null without a Metal display surface.
void* GetMainDisplayCommandQueue();
RenderSurfaceBase* GetMainDisplayColorSurface();
RenderSurfaceBase* GetMainDisplayDepthSurface();
// Tells the display manager that frame rendering starts.
void StartFrameRendering();
// Hands the frame statistics to the shell's present callback.
void PresentMetalFrame();
