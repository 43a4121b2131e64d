#include "shell/Classes/Quarn/DisplayManager.h"
#include "core/log/LogOutput.h"
#include "platform/ios/Device.h"
#include "platform/ios/GLContext.h"
#include "shell/Classes/Quarn/GlesHelper.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include <cmath>

namespace
{
ios::GLDrawable* gMainLayer = nullptr;
QuarnDisplaySurfaceGLES* gMainSurface = nullptr;

// initRendering: the record, once, with the display's own context in the
// share group of the context made at the API choice.
QuarnDisplaySurfaceGLES* InitRendering()
{
    if (gMainSurface != nullptr)
        return gMainSurface;
    const int api = QuarnSelectedRenderingAPI();
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
        return nullptr;
    QuarnDisplaySurfaceGLES* surface = new QuarnDisplaySurfaceGLES();
    surface->layer = GetMainDisplayLayer();
    surface->context = CreateSharedEAGLContext(GetMainEAGLContextForAPI(), api);
    surface->api = api;
    gMainSurface = surface;
    return surface;
}
}  // namespace

ios::GLDrawable* GetMainDisplayLayer()
{
    if (gMainLayer == nullptr)
    {
        const ios::Screen* screen = ios::Screen::Main();
        const double scale = screen != nullptr ? (screen->NativeScale() > 0 ? screen->NativeScale() : screen->Scale()) : 0.0;
        const int width = screen != nullptr ? int(std::lround(screen->Width()) * scale) : 0;
        const int height = screen != nullptr ? int(std::lround(screen->Height()) * scale) : 0;
        gMainLayer = new ios::GLDrawable(width, height);
    }
    return gMainLayer;
}

QuarnDisplaySurfaceGLES* GetMainDisplaySurfaceGLES() { return gMainSurface; }

ios::GLContext* GetMainDisplayGLESContext()
{
    return gMainSurface != nullptr ? gMainSurface->context : nullptr;
}

ios::GLContext* GetMainEAGLContext()
{
    return GetMainDisplayGLESContext();
}

void RequestMainDisplayResolution(unsigned width, unsigned height)
{
    PrintConsole("Requesting Resolution: %ux%u\n", width, height);
}

void InitMainDisplayRendering(int* width, int* height)
{
    ios::GLDrawable* layer = GetMainDisplayLayer();
    *width = layer->Width();
    *height = layer->Height();
    RequestMainDisplayResolution(unsigned(*width), unsigned(*height));
    InitRendering();
}

void RecreateMainDisplaySurface(const RenderingSurfaceParams& params)
{
    QuarnDisplaySurfaceGLES* surface = InitRendering();
    if (surface == nullptr || surface->context == nullptr)
        return;
    const uint32_t systemWidth = uint32_t(surface->layer->Width());
    const uint32_t systemHeight = uint32_t(surface->layer->Height());
    const bool systemChanged = systemWidth != surface->systemWidth || systemHeight != surface->systemHeight;
    const uint32_t targetWidth = params.renderWidth > 0 ? uint32_t(params.renderWidth) : systemWidth;
    const uint32_t targetHeight = params.renderHeight > 0 ? uint32_t(params.renderHeight) : systemHeight;
    if (targetWidth != systemWidth || targetHeight != systemHeight || params.msaaSampleCount > 1 || params.useVideoTextureCache)
        LogOutputOnce("Rendering at another size than the screen's, multisampled or through a video texture is not available; "
                      "the screen's own size is used",
                      LogModeWarning, 0);
    const bool depthChanged = systemChanged || params.disableDepthAndStencil != surface->disableDepthAndStencil;
    surface->disableDepthAndStencil = params.disableDepthAndStencil;
    surface->systemWidth = systemWidth;
    surface->systemHeight = systemHeight;
    surface->targetWidth = systemWidth;
    surface->targetHeight = systemHeight;
    surface->msaaSampleCount = 0;
    surface->useVideoTextureCache = 0;
    surface->srgb = params.srgb;

    const bool systemDue = systemChanged || surface->systemFramebuffer == 0;
    if (systemDue)
        CreateSystemRenderingSurfaceGLES(surface);
    if (systemDue || depthChanged)
        CreateSharedDepthbufferGLES(surface);
    if (systemDue || depthChanged || surface->engineColorBuffer == nullptr)
        CreateEngineRenderBuffersGLES(surface);
}

void RecreateMainDisplaySurface()
{
    RenderingSurfaceParams params = {};
    params.renderWidth = -1;
    params.renderHeight = -1;
    RecreateMainDisplaySurface(params);
}

void PresentDisplays()
{
    if (gMainSurface == nullptr)
        return;
    PreparePresentGLES(gMainSurface);
    PresentGLES(gMainSurface);
}

void StartFrameRendering()
{
    if (gMainSurface != nullptr)
        StartFrameRenderingGLES(gMainSurface);
}

void DestroyMainDisplay()
{
    if (gMainSurface != nullptr)
    {
        DestroySystemRenderingSurfaceGLES(gMainSurface);
        DestroySharedDepthbufferGLES(gMainSurface);
        DestroyEngineRenderBuffersGLES(gMainSurface);
        if (ios::GLContext::Current() == gMainSurface->context)
            ios::GLContext::SetCurrent(nullptr);
        delete gMainSurface->context;
        delete gMainSurface;
        gMainSurface = nullptr;
    }
    delete gMainLayer;
    gMainLayer = nullptr;
}
