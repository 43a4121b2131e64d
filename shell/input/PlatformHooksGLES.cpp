/*
 * Connects the OpenGL ES device to the main display's contexts, frame presentation and blit
 * shader. InitGLESPlatform() brings up the display and stores the contexts that the acquire and
 * master-context calls use later. The blitter is shared state, built on first request and
 * destroyed by ReleaseGLESBlitter().
 */
#include "shell/input/PlatformHooksGLES.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/gles/BlitShaderGLES.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "platform/ios/GLContext.h"
#include "render/camera/RenderManager.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include <cstring>

namespace
{
ios::GLContext* gMasterContext = nullptr;
ios::GLContext* gMainContext = nullptr;
BlitShaderGLES gBlitter;
}  // namespace

bool InitGLESPlatform()
{
    gMasterContext = GetMainEAGLContextForAPI();
    int width = 0, height = 0;
    InitMainDisplayRendering(&width, &height);
    gMainContext = GetMainDisplayGLESContext();
    if (gMainContext == nullptr)
        gMainContext = GetMainDisplayGLESContext();
    if (gMainContext != nullptr)
        ios::GLContext::SetCurrent(gMainContext);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetWindowRect(Rectf(0.0f, 0.0f, float(width), float(height)));
    // Back to an uncreated blitter, so that the next GetGLESBlitter() builds its program for the
    // device then in use.
    gBlitter = BlitShaderGLES();
    return gMasterContext != nullptr && gMainContext != nullptr;
}

bool IsGLESStateValid()
{
    return true;
}

bool RecoverGLESState(bool* lost)
{
    *lost = false;
    return true;
}

bool AcquireGLESContext()
{
    // Looked up again here when initialisation found no main context.
    if (gMainContext == nullptr)
        gMainContext = GetMainDisplayGLESContext();
    ios::GLContext::SetCurrent(gMainContext);
    return true;
}

void ReleaseGLESContext()
{
    ios::GLContext::SetCurrent(nullptr);
}

ios::GLContext* GetCurrentGLESContext()
{
    return ios::GLContext::Current();
}

ios::GLContext* GetMasterGLESContext()
{
    return gMasterContext;
}

void PresentGLESFrame()
{
    QuarnFrameStats stats;
    // Figures not filled below go out as zero.
    memset(&stats, 0, sizeof(stats));
    // The per-frame figures the player loop accumulates come with the player
    // loop; the device's own figures follow.
    if (IsGfxDevice())
    {
        const GfxDeviceStats::DrawStats& draw = GetRealGfxDevice().GetFrameStats().GetDrawStats();
        // The copy goes by position, so this order is the layout of deviceCounts: calls first,
        // render target changes last, 8 values of 4 bytes making 32.
        const int32_t figures[8] = {draw.calls, draw.ranges, draw.rangePrimitives, draw.rangeVertices,
                                    draw.batches, draw.batchedDraws, draw.setPassCalls, draw.renderTargetChanges};
        memcpy(stats.deviceCounts, figures, sizeof(figures));
    }
    NotifyPresent(stats);
}

BlitShaderGLES* GetGLESBlitter()
{
    // The renderer check must come before the cast, which holds only for an OpenGL device. Until
    // one exists, callers get a blitter whose program is still 0.
    if (gBlitter.program == 0 && IsGfxDevice() && IsOpenGLGfxDeviceRenderer(GetRealGfxDevice().GetRenderer()))
        gBlitter.Create(static_cast<GfxDeviceGLES&>(GetRealGfxDevice()));
    return &gBlitter;
}

void ReleaseGLESBlitter()
{
    gBlitter.Destroy();
}
