/*
 * Holds the OpenGL ES contexts, gathers the per-frame statistics and owns the blit shader.
 * InitGLESPlatform fills the two context pointers, which the acquire and master-context functions
 * then use. PresentGLESFrame passes a freshly filled statistics record to NotifyPresent. The
 * blitter is reset at initialisation and created on demand once a suitable device exists.
 */
#include "gfx/gles/PlatformHooksGLES.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/gles/BlitShaderGLES.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "platform/ios/GLContext.h"
#include "render/camera/RenderManager.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "shell/player/PlayerLoop.h"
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
    // Without a render manager the window rectangle is simply not set; the result depends on the
    // two contexts alone.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetWindowRect(Rectf(0.0f, 0.0f, float(width), float(height)));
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

void FillGLESFrameStats(QuarnFrameStats& stats)
{
    // Clearing first gives every figure a defined value on the early return below; callers pass an
    // uninitialised record.
    memset(&stats, 0, sizeof(stats));
    const FrameTimingRecord& timing = GetFrameTimingRecord();
    // The spans take values[0] to values[6]; an eighth would land in values[7], which the device's
    // time overwrites below.
    static_assert(kFrameTimingSpanCount == 7, "the record carries seven spans of the player loop");
    for (int i = 0; i < kFrameTimingSpanCount; ++i)
        stats.values[i] = timing.spans[i];
    stats.counts[0] = timing.fixedStepCount;
    // Without a device only the spans and the fixed step count are filled.
    if (!IsGfxDevice())
        return;
    const GfxDeviceStats& device = GetRealGfxDevice().GetFrameStats();
    const GfxDeviceStats::DrawStats& draw = device.GetDrawStats();
    stats.values[7] = uint64_t(draw.timeAccumulator);
    stats.values[8] = uint64_t(draw.dynamicBatchingTime);
    stats.counts[1] = draw.draws;
    stats.value9 = uint64_t(device.GetScreenStats().totalBytes);
    stats.counts2[0] = draw.primitives;
    stats.counts2[1] = draw.vertices;
    stats.counts2[2] = draw.subMeshes;
    stats.value10 = uint64_t(draw.batchedPrimitives);
    // The order here is the layout of deviceCounts: draw.batches, for example, is entry 4. The
    // copy takes 8 * 4 = 32 bytes, so the destination needs at least that much room.
    const int32_t figures[8] = {draw.calls, draw.ranges, draw.rangePrimitives, draw.rangeVertices,
                                draw.batches, draw.batchedDraws, draw.setPassCalls, draw.renderTargetChanges};
    memcpy(stats.deviceCounts, figures, sizeof(figures));
}

void PresentGLESFrame()
{
    QuarnFrameStats stats;
    FillGLESFrameStats(stats);
    NotifyPresent(stats);
}

BlitShaderGLES* GetGLESBlitter()
{
    // The cast holds only for an OpenGL renderer, so the renderer is tested first. Otherwise
    // nothing is created, yet the returned pointer is still not null. While program stays 0, each
    // call tries again.
    if (gBlitter.program == 0 && IsGfxDevice() && IsOpenGLGfxDeviceRenderer(GetRealGfxDevice().GetRenderer()))
        gBlitter.Create(static_cast<GfxDeviceGLES&>(GetRealGfxDevice()));
    return &gBlitter;
}

void ReleaseGLESBlitter()
{
    gBlitter.Destroy();
}
