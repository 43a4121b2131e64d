#pragma once
#include "shell/Classes/Quarn/RenderingSurfaceParams.h"
#include <cstdint>

struct RenderSurfaceBase;
namespace ios
{
class GLContext;
class GLDrawable;
}

// The part of a display surface common to both APIs.
struct QuarnDisplaySurfaceBase
{
    RenderSurfaceBase* engineColorBuffer = nullptr;
    RenderSurfaceBase* engineDepthBuffer = nullptr;
    RenderSurfaceBase* systemColorBuffer = nullptr;
    RenderSurfaceBase* systemDepthBuffer = nullptr;
    void* videoTextureCache = nullptr;
    void* videoTexture = nullptr;
    void* videoPixelBuffer = nullptr;
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
    uint32_t systemWidth = 0;
    uint32_t systemHeight = 0;
    int32_t msaaSampleCount = 0;
    int32_t useVideoTextureCache = 0;
    int32_t srgb = 0;
    int32_t disableDepthAndStencil = 0;
    int32_t allowScreenshot = 0;
    int32_t api = 0;
};

// The OpenGL ES display surface: the drawable (the view's layer), the
// display's context and the GL objects made over them.
struct QuarnDisplaySurfaceGLES : QuarnDisplaySurfaceBase
{
    ios::GLDrawable* layer = nullptr;
    ios::GLContext* context = nullptr;
    uint32_t systemFramebuffer = 0;
    uint32_t systemColorRenderbuffer = 0;
    uint32_t targetFramebuffer = 0;
    uint32_t targetColorTexture = 0;
    uint32_t msaaFramebuffer = 0;
    uint32_t msaaColorRenderbuffer = 0;
    uint32_t depthRenderbuffer = 0;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0;
};

// The main display. Only the main screen's display is kept here so far, and
// only with OpenGL ES: external screens, off-screen targets at another size,
// multisampling and video texture caches come with the rest of the display
// manager.

// The main view's layer, made on first use at the main screen's size in
// pixels (empty without a running device host).
ios::GLDrawable* GetMainDisplayLayer();
// The main display's surface; null before rendering starts on it.
QuarnDisplaySurfaceGLES* GetMainDisplaySurfaceGLES();
// The main display surface's context (the same answer from both names).
ios::GLContext* GetMainDisplayGLESContext();
ios::GLContext* GetMainEAGLContext();

// Prepares the main display for rendering: the rendering size is the main
// view's size in pixels; it is requested from the screen and the main
// display's surface record is made (initRendering). Returns the size.
void InitMainDisplayRendering(int* width, int* height);
// Prints "Requesting Resolution: %ux%u\n" (the screen manager takes the
// request once it exists).
void RequestMainDisplayResolution(unsigned width, unsigned height);
// Makes (or remakes) the main display's GL objects and engine surfaces for
// the parameters. OpenGL ES only; a size other than the system size or
// multisampling are reported as not available and the system size is used.
void RecreateMainDisplaySurface(const RenderingSurfaceParams& params);
void RecreateMainDisplaySurface();
// Present of every display that has a surface: prepare, then present.
void PresentDisplays();
// Frame start of every display that has a surface (nothing for OpenGL ES).
void StartFrameRendering();
// Destroys the main display's surface, its GL objects and its layer.
void DestroyMainDisplay();
