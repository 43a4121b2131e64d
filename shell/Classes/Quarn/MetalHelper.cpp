/*
 * Manages the Metal textures of a display surface and ties the layer's drawable to the engine's
 * surfaces for each frame. The create functions make the lasting textures and then the engine
 * buffers over them, with dummies where the drawable's texture will go. Each frame
 * StartFrameRenderingMTL takes a drawable and puts its texture in place, PreparePresentMTL
 * captures and copies, PresentMTL queues the drawable, and EndFrameRenderingMTL lets it go. That
 * order matters, because presenting needs the drawable that the frame end releases.
 */
#include "shell/Classes/Quarn/MetalHelper.h"
#include "core/log/LogOutput.h"
#include "gfx/metal/GfxDeviceMetal.h"
#include "shell/Classes/Quarn/CVTextureCache.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "shell/Classes/QuarnAppControllerViewHandling.h"
#include "shell/platform/RenderPluginDelegate.h"
#include "render/textures/Screenshot.h"
#include "shell/player/RenderingGlue.h"
#include "shell/player/ShellGlue.h"

namespace
{
// This is only reported to callers; the texture code below goes by msaaSampleCount alone.
bool gMultisamplingSupported = false;

const mtl::PixelFormat kDepthFormat = mtl::PixelFormatDepth32Float;
const mtl::PixelFormat kStencilFormat = mtl::PixelFormatStencil8;

// Layer, off-screen target and multisampled texture take their format from here, since Metal
// requires a resolve texture to have the same format as its source.
mtl::PixelFormat ColorFormat(const QuarnDisplaySurfaceMTL* s)
{
    return s->srgb ? mtl::PixelFormatBGRA8Unorm_sRGB : mtl::PixelFormatBGRA8Unorm;
}

// The descriptor class of the framework bundle loaded at the API choice,
// looked up once.
const mtl::Class* TextureDescriptorClass()
{
    static const mtl::Class* cls = nullptr;
    // A failed lookup leaves cls null, so the next call tries again; only a found class is kept.
    if (cls == nullptr)
        if (const mtl::Bundle* bundle = static_cast<const mtl::Bundle*>(GetMetalBundle()))
            cls = bundle->classNamed("MTLTextureDescriptor");
    return cls;
}

mtl::Ref<mtl::Texture> NewTexture(QuarnDisplaySurfaceMTL* s, mtl::PixelFormat format, int samples, const char* label)
{
    const mtl::Class* cls = TextureDescriptorClass();
    // Without the descriptor class or a device the result is null, and callers store that as a
    // texture that does not exist.
    if (cls == nullptr || !s->device)
        return nullptr;
    mtl::Ref<mtl::TextureDescriptor> d = cls->make<mtl::TextureDescriptor>();
    // Type and sample count must agree: 4 samples give a 2D multisample texture, while 0 and 1
    // both give a plain 2D texture with a count of 1.
    d->textureType = samples > 1 ? mtl::TextureType2DMultisample : mtl::TextureType2D;
    d->pixelFormat = format;
    d->width = int(s->targetWidth);
    d->height = int(s->targetHeight);
    d->depth = 1;
    d->arrayLength = 1;
    d->mipmapLevelCount = 1;
    d->sampleCount = samples > 1 ? samples : 1;
    mtl::Ref<mtl::Texture> texture = s->device->newTextureWithDescriptor(d.get());
    if (texture && label != nullptr)
        texture->label = label;
    return texture;
}

RenderSurfaceDescription Description(uint32_t width, uint32_t height, int samples)
{
    RenderSurfaceDescription d;
    d.width = int32_t(width);
    d.height = int32_t(height);
    d.depth = 1;
    d.samples = samples;
    d.flags = 1;
    return d;
}
} // namespace

void InitRenderingMTL() { gMultisamplingSupported = true; }
bool IsMultisamplingSupportedMTL() { return gMultisamplingSupported; }
void ResetRenderingMTLForTests() { gMultisamplingSupported = false; }

void CreateSystemRenderingSurfaceMTL(QuarnDisplaySurfaceMTL* s)
{
    DestroySystemRenderingSurfaceMTL(s);
    // Without a layer the function stops here, and colorFormat keeps its earlier value.
    if (!s->layer)
        return;
    mtl::MetalLayer& layer = *s->layer;
    // The drawable is presented through the command buffer in PresentMTL, not as part of a Core
    // Animation transaction.
    layer.presentsWithTransaction = false;
    layer.drawsAsynchronously = true;
    layer.backgroundColor = {0, 0, 0, 1};
    layer.device = s->device;
    layer.pixelFormat = ColorFormat(s);
    // This allows the drawable's texture to be read or sampled as well as rendered into, at some
    // cost in display optimisation.
    layer.framebufferOnly = false;
    s->colorFormat = ColorFormat(s);
}

// This drops just the reference to the current drawable's texture; the layer and the drawable
// stay.
void DestroySystemRenderingSurfaceMTL(QuarnDisplaySurfaceMTL* s) { s->systemColorTexture.reset(); }

void CreateRenderingSurfaceMTL(QuarnDisplaySurfaceMTL* s)
{
    DestroyRenderingSurfaceMTL(s);
    // The same rule as for OpenGL ES: a 1024x768 target on a 2048x1536 system surface gets an
    // off-screen texture, while equal sizes without the video cache leave targetColorRT null and
    // the drawable is used directly.
    if (s->targetWidth != s->systemWidth || s->targetHeight != s->systemHeight || s->useVideoTextureCache)
    {
        // Without CoreVideo the cache fails and the target is a plain texture.
        if (s->useVideoTextureCache)
            s->videoTextureCache = CreateVideoTextureCache();
        if (s->videoTextureCache != nullptr)
        {
            s->videoTexture = CreateTextureWithPixelBuffer(s->videoTextureCache, int(s->targetWidth),
                                                           int(s->targetHeight), &s->videoPixelBuffer);
            s->targetColorRT = static_cast<mtl::Texture*>(GetMetalTextureFromCVTextureCache(s->videoTexture));
            if (s->targetColorRT)
                s->targetColorRT->label = "targetColorRT";
        }
        else
            s->targetColorRT = NewTexture(s, ColorFormat(s), 1, "targetColorRT");
    }
    // This is independent of the off-screen target. With one, the samples resolve into
    // targetColorRT; without one, they resolve into the drawable's texture of each frame.
    if (s->msaaSampleCount > 1)
        s->targetAAColorRT = NewTexture(s, ColorFormat(s), s->msaaSampleCount, "targetAAColorRT");
}

void DestroyRenderingSurfaceMTL(QuarnDisplaySurfaceMTL* s)
{
    // The references go first, since targetColorRT may be the texture obtained from the video
    // objects released below; the cache itself comes last.
    s->targetColorRT.reset();
    s->targetAAColorRT.reset();
    for (void** object : {&s->videoTexture, &s->videoPixelBuffer, &s->videoTextureCache})
    {
        if (*object != nullptr)
            ReleaseVideoTextureCacheObject(*object);
        *object = nullptr;
    }
}

void CreateSharedDepthbufferMTL(QuarnDisplaySurfaceMTL* s)
{
    DestroySharedDepthbufferMTL(s);
    // Made whatever disableDepthAndStencil says.
    const int samples = s->msaaSampleCount > 1 ? s->msaaSampleCount : 1;
    // Depth and stencil are separate textures here. Both use the target size and the colour sample
    // count, because the attachments of one render pass must have equal sample counts.
    s->depthTexture = NewTexture(s, kDepthFormat, samples, nullptr);
    s->stencilTexture = NewTexture(s, kStencilFormat, samples, nullptr);
    s->depthFormat = kDepthFormat;
}

void DestroySharedDepthbufferMTL(QuarnDisplaySurfaceMTL* s)
{
    s->depthTexture.reset();
    s->stencilTexture.reset();
}

void CreateEngineRenderBuffersMTL(QuarnDisplaySurfaceMTL* s)
{
    const RenderSurfaceDescription system = Description(s->systemWidth, s->systemHeight, 1);
    const RenderSurfaceDescription target = Description(s->targetWidth, s->targetHeight, s->msaaSampleCount);
    // With multisampling the second texture is where the samples resolve to; it is null when there
    // is no off-screen target, until StartFrameRenderingMTL supplies the drawable's texture.
    if (s->targetAAColorRT)
        s->engineColorBuffer = CreateColorRenderSurfaceMTL(s->engineColorBuffer, s->targetAAColorRT.get(),
                                                           s->targetColorRT.get(), target);
    else if (s->targetColorRT)
        s->engineColorBuffer = CreateColorRenderSurfaceMTL(s->engineColorBuffer, s->targetColorRT.get(), nullptr, target);
    else
        s->engineColorBuffer = CreateDummyRenderSurface(s->engineColorBuffer, true, system);
    s->engineDepthBuffer =
        CreateDepthRenderSurfaceMTL(s->engineDepthBuffer, s->depthTexture.get(), s->stencilTexture.get(), target);
    // The system surfaces serve the copy from the off-screen target. The colour one is a dummy
    // until a frame starts, and the depth one remains a dummy.
    if (s->targetColorRT)
    {
        s->systemColorBuffer = CreateDummyRenderSurface(s->systemColorBuffer, true, system);
        s->systemDepthBuffer = CreateDummyRenderSurface(s->systemDepthBuffer, false, system);
    }
    else
    {
        DestroyRenderSurface(s->systemColorBuffer);
        DestroyRenderSurface(s->systemDepthBuffer);
        s->systemColorBuffer = s->systemDepthBuffer = nullptr;
    }
}

void DestroyEngineRenderBuffersMTL(QuarnDisplaySurfaceMTL* s)
{
    for (RenderSurfaceBase** b : {&s->engineColorBuffer, &s->engineDepthBuffer, &s->systemColorBuffer, &s->systemDepthBuffer})
    {
        DestroyRenderSurface(*b);
        *b = nullptr;
    }
}

void StartFrameRenderingMTL(QuarnDisplaySurfaceMTL* s)
{
    // The previous drawable is given back before the next is requested: a layer has only a few,
    // and nextDrawable waits while none is free.
    s->drawable.reset();
    // When no drawable comes, the engine surfaces stay as they were and PresentMTL does nothing
    // for this frame.
    if (!s->layer || !(s->drawable = s->layer->nextDrawable()))
        return;
    s->systemColorTexture = s->drawable->texture();
    if (!s->systemColorTexture)
    {
        DisableRenderBuffers(s->engineColorBuffer, s->engineDepthBuffer);
        return;
    }
    const RenderSurfaceDescription system = Description(s->systemWidth, s->systemHeight, 1);
    const RenderSurfaceDescription target = Description(s->targetWidth, s->targetHeight, s->msaaSampleCount);
    // The drawable's texture goes where the picture ends up: into the system surface when an
    // off-screen frame is copied later, as the resolve texture when only multisampling is on, else
    // directly as the engine's colour surface. It differs from frame to frame, so this is repeated
    // each time.
    if (s->targetColorRT)
        s->systemColorBuffer = CreateColorRenderSurfaceMTL(s->systemColorBuffer, s->systemColorTexture.get(), nullptr, system);
    else if (s->targetAAColorRT)
        s->engineColorBuffer = CreateColorRenderSurfaceMTL(s->engineColorBuffer, s->targetAAColorRT.get(),
                                                           s->systemColorTexture.get(), target);
    else
        s->engineColorBuffer = CreateColorRenderSurfaceMTL(s->engineColorBuffer, s->systemColorTexture.get(), nullptr, target);
}

void EndFrameRenderingMTL(QuarnDisplaySurfaceMTL* s)
{
    // Must come after PresentMTL, which needs the drawable. Holding it longer would keep it from
    // returning to the layer's pool.
    s->systemColorTexture.reset();
    s->drawable.reset();
}

void PreparePresentMTL(QuarnDisplaySurfaceMTL* s)
{
    if (s->allowScreenshot && Screenshot::IsPending())
    {
        // The capture reads the engine's own buffers, so these are made active first, and the
        // picture has the target size even when the screen is larger.
        SetActiveRenderBuffersMTL(s->engineColorBuffer, s->engineDepthBuffer);
        Screenshot::CaptureAndSave();
    }
    if (s->targetColorRT)
    {
        // Drawing into missing system surfaces is skipped after the report.
        if (s->systemColorBuffer == nullptr || s->systemDepthBuffer == nullptr)
        {
            ReportError(LogModeAssert, __LINE__, "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
            // Returning here also skips the delegate call below.
            return;
        }
        BlitToSystemBuffers(s->engineColorBuffer, s->systemColorBuffer, s->systemDepthBuffer);
    }
    // The delegate is told after the copy to the system buffers, whereas the OpenGL ES path tells
    // it before.
    if (RenderPluginDelegate* delegate = GetAppRenderDelegate())
        if (delegate->RespondsTo(RenderPluginDelegate::kOnFrameResolved))
            delegate->OnFrameResolved();
}

void PresentMTL(QuarnDisplaySurfaceMTL* s)
{
    if (!s->drawable)
        return;
    // The renderer is checked before the cast, which is valid only for a Metal device. With no
    // device, another renderer or no current command buffer, nothing is presented.
    if (mtl::CommandBuffer* buffer = IsGfxDevice() && GetRealGfxDevice().GetRenderer() == kGfxRendererMetal
                                         ? static_cast<GfxDeviceMetal&>(GetRealGfxDevice()).GetCurrentCommandBuffer()
                                         : nullptr)
        buffer->presentDrawable(s->drawable.get());
}
