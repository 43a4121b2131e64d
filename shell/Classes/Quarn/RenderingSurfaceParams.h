#pragma once
#include <cstdint>

// The main display's surface record (OpenGL ES or Metal form); defined with
// the display manager.
struct QuarnDisplaySurfaceBase;

// A surface (re-)creation request, passed by value.
struct RenderingSurfaceParams
{
    int32_t msaaSampleCount;
    int32_t renderWidth;       // 0 or less: the system size
    int32_t renderHeight;
    int32_t srgb;
    int32_t disableDepthAndStencil;
    int32_t useVideoTextureCache;
};
