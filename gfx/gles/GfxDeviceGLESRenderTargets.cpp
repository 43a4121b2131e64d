/*
 * Creates the surfaces that can be rendered to, selects them as targets, clears them and copies
 * their pixels out. SetRenderTargets records a setup in the current FramebufferGLES and applies it
 * at once only where the capabilities ask for it; the clear, the resolves, ReadbackImage and
 * GrabIntoRenderTexture call Apply first so that GL matches the setup. For those last two,
 * BindCurrentTargetForReading resolves a multisampled target into a temporary surface where GL
 * can. Surfaces travel as raw pointers inside handles and live until DestroyRenderSurface, which
 * first takes them out of each context's framebuffer.
 */
#include "gfx/gles/GfxDeviceGLES.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/FramebufferGLES.h"
#include "gfx/gles/TextureFormatsGLES.h"
#include "gfx/gles/TexturesGLES.h"
#include "render/textures/Image.h"
#include <algorithm>

// The OpenGL ES device's clears, render surfaces and targets, read-back and
// grabs.

// ---------------------------------------------------------------------------
// Clearing

void GfxDeviceGLES::ClearWithState(bool color, bool depth, bool stencil, const ColorRGBAf& clearColor, float clearDepth,
                                   int clearStencil)
{
    // GL clears obey the write masks, so each buffer to be cleared first gets a state with its
    // writes open; with a colour mask of 0 the clear would leave the target untouched. The states
    // are copies of the current ones with one field changed, and they stay set afterwards.
    DeviceStateGLES& s = m_State;
    uint32_t mask = 0;
    if (color)
    {
        GfxBlendState description = s.blendState->sourceState;
        description.renderTargetWriteMask = 15;
        SetBlendState(s.InternBlendState(description), s.alphaTestReference);
        mask |= GL_COLOR_BUFFER_BIT;
        // glClear refuses a mask with bits it does not know, so this one is added only where the
        // capability is reported.
        if (GetGraphicsCaps().gles.hasCoverageSample)
            mask |= 0x8000u;
    }
    if (depth)
    {
        GfxDepthState description = s.depthState->sourceState;
        description.depthWrite = 1;
        ApplyDepthState(s.InternDepthState(description));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil)
    {
        GfxStencilState description = s.stencilState->sourceState;
        // All eight bits are opened, since a narrower mask would leave old values in the others.
        // The stencil reference is passed on unchanged.
        description.writeMask = 255;
        SetStencilState(s.InternStencilState(description), s.stencilReference);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Reached when nothing was asked for or Clear dropped every flag.
    if (mask == 0)
        return;
    const float rgba[4] = {clearColor.r, clearColor.g, clearColor.b, clearColor.a};
    m_Api.Clear(mask, rgba, clearStencil, clearDepth);
}

// Flags for a buffer that the current target lacks are dropped, so the call can clear less than
// was asked for, or nothing.
void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    FramebufferGLES& framebuffer = GetFramebuffer();
    const RenderTargetSetupGLES& setup = framebuffer.GetCurrentSetup();
    RenderSurfaceGLES* colorSurface = setup.color[0];
    RenderSurfaceGLES* depthSurface = setup.depth;
    // 1. A clear of the whole target replaces the clear on first use.
    const RectInt& viewport = framebuffer.GetViewport();
    // The load actions are changed before Apply, so that it does no load work on a target about to
    // be overwritten. The viewport has to match the colour surface exactly: 256x256 on a 512x512
    // surface does not qualify.
    if (GetGraphicsCaps().gles.clearDontCareAttachments && colorSurface != nullptr && viewport.x == 0 && viewport.y == 0 &&
        viewport.width == colorSurface->width && viewport.height == colorSurface->height)
    {
        colorSurface->loadAction = RenderSurfaceGLES::kLoadKeep;
        if (depthSurface != nullptr)
            depthSurface->loadAction = RenderSurfaceGLES::kLoadKeep;
    }
    // 2.
    framebuffer.Apply(*this);
    // 3.
    const bool clearColor = (clearFlags & kGfxClearColor) != 0 && colorSurface != nullptr && colorSurface->HasStorage();
    const bool depthStorage = depthSurface != nullptr && depthSurface->HasStorage();
    const bool clearDepth = (clearFlags & kGfxClearDepth) != 0 && depthStorage;
    const uint32_t format = depthStorage ? depthSurface->glFormat : 0;
    // Stencil is cleared only if the depth surface can hold it: one of GL_DEPTH_COMPONENT16 fails
    // the test and the flag is dropped. The back buffer passes without a look at its format.
    const bool clearStencil = (clearFlags & kGfxClearStencil) != 0 && depthStorage &&
                              (depthSurface->backBuffer || format == GL_DEPTH_STENCIL || format == 0x84FA ||
                               format == GL_DEPTH24_STENCIL8 || format == GL_DEPTH32F_STENCIL8);
    // 4.
    ClearWithState(clearColor, clearDepth, clearStencil, color, depth, stencil);
}

// ---------------------------------------------------------------------------
// Render targets

void GfxDeviceGLES::AllocateSurfaceStorage(RenderSurfaceGLES& surface, TextureID texture)
{
    // Gives a surface its GL storage, either a renderbuffer or the texture itself. The caller must
    // have filled in samples, size, format, dimension and flags beforehand, as they are read from
    // the surface here.
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A multisampled surface renders into a renderbuffer that is resolved into
    // the texture, unless GL can render to the texture multisampled.
    const bool wantsRenderbuffer = !texture.IsValid() || (surface.samples > 1 && !caps.gles.hasMultisampledRenderToTexture);
    // Stays null when a renderbuffer is wanted, which is what the later test goes by: 4 samples
    // without multisampled render-to-texture end up in a renderbuffer even with a valid texture.
    TextureRecordGLES* record = nullptr;
    if (!wantsRenderbuffer)
    {
        record = GetOrCreateTextureRecordGLES(texture);
        if (record != nullptr && record->name == 0)
            record->name = m_Api.CreateTexture(surface.dimension);
    }
    // Tells DestroyRenderSurface to delete the storage instead of only unregistering the texture.
    surface.ownsStorage = true;
    // Also the fallback when the texture got no record or no GL name.
    if (record == nullptr || !IsGLESName(record->name))
    {
        surface.renderbuffer = m_Api.CreateRenderbuffer(surface.samples, surface.glFormat, surface.width, surface.height);
        return;
    }
    // AllocateRenderSurfaceTexture is given no texture name, so it depends on the texture being
    // bound here on unit 0.
    SetTexture(kShaderFragment, 0, 0, texture, surface.dimension, 0.0f);
    // The outside texture provider of the shell has no hook here: storage is
    // always made by the device.
    AllocateRenderSurfaceTexture(surface.dimension, surface.glFormat, surface.width, surface.height, surface.depth,
                                 (surface.flags & RenderSurfaceGLES::kMipmapped) != 0,
                                 caps.gles.hasMultisampledRenderToTexture ? 1 : surface.samples);
    // GL's default minification filter reads mipmaps, and a texture without a full set would count
    // as incomplete; sampling without mipmaps avoids that.
    if (surface.dimension == 2)
        m_Api.TextureSampling(record->name, 2, 1, 1, 0, false);
}

// A request without storage still yields a surface, with only its kind, size and flag set. An
// empty handle is returned only for a format that has no colour storage.
RenderSurfaceHandle GfxDeviceGLES::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                            int dimension, int colorFormat, uint32_t createFlags)
{
    RenderSurfaceGLES* surface = QuarnNew<RenderSurfaceGLES>(kMemGfxDevice);
    surface->colorSurface = true;
    surface->width = width;
    surface->height = height;
    if ((createFlags & RenderSurfaceGLES::kNoStorage) != 0)
    {
        surface->flags = RenderSurfaceGLES::kNoStorage;
        return RenderSurfaceHandle(surface);
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    uint32_t glFormat = GetRenderTextureInternalFormat(colorFormat);
    // The sRGB format replaces the one chosen above only where it is supported; otherwise the
    // surface keeps the plain format.
    if ((createFlags & RenderSurfaceGLES::kSRGB) != 0 && caps.gles.hasSRGB)
        glFormat = caps.gles.srgbAlphaInternalFormat;
    // The surface is deleted here because no handle will ever own it.
    if (glFormat == 0)
    {
        QuarnDelete(surface, kMemGfxDevice);
        ReportError(LogModeError, __LINE__, "OpenGL ES device: render-texture format %d has no colour storage", colorFormat);
        return RenderSurfaceHandle();
    }
    surface->textureID = texture;
    surface->depth = std::max(depth, 1);
    // Asking for 8 samples where 4 are the limit gives 4, and asking for 0 gives 1. The inner
    // maximum keeps the upper bound from falling below the lower one, which std::clamp does not
    // allow.
    surface->samples = std::clamp(samples, 1, std::max(1, caps.gles.maxSamples));
    surface->flags = createFlags;
    surface->format = colorFormat;
    surface->dimension = dimension;
    surface->glFormat = glFormat;
    AllocateSurfaceStorage(*surface, texture);
    return RenderSurfaceHandle(surface);
}

// A depth format of 0 counts as a request without storage. Unlike the colour version this one has
// no failing format: a missing capability lowers the precision instead.
RenderSurfaceHandle GfxDeviceGLES::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                            int depthFormat, uint32_t createFlags)
{
    RenderSurfaceGLES* surface = QuarnNew<RenderSurfaceGLES>(kMemGfxDevice);
    surface->colorSurface = false;
    surface->width = width;
    surface->height = height;
    if ((createFlags & RenderSurfaceGLES::kNoStorage) != 0 || depthFormat == 0)
    {
        surface->flags = RenderSurfaceGLES::kNoStorage;
        return RenderSurfaceHandle(surface);
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    uint32_t glFormat = caps.gles.hasDepthNonlinear ? 0x8E2Cu : uint32_t(GL_DEPTH_COMPONENT16);
    // Format 2 tries packed 24-bit depth with stencil first, then plain 24-bit depth. If neither
    // is supported, the format chosen above stands and the surface has no stencil.
    if (depthFormat == 2)
    {
        if (caps.hasPackedDepthStencil)
            glFormat = GL_DEPTH24_STENCIL8;
        else if (caps.gles.hasDepth24)
            glFormat = GL_DEPTH_COMPONENT24;
    }
    surface->textureID = texture;
    surface->samples = std::clamp(samples, 1, std::max(1, caps.gles.maxSamples));
    surface->flags = createFlags;
    surface->format = depthFormat;
    surface->dimension = dimension;
    surface->glFormat = glFormat;
    AllocateSurfaceStorage(*surface, texture);
    // A shadow map compares against the stored depth when sampled.
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    // A renderbuffer cannot be sampled, so only a surface that renders straight into its texture
    // gets the compare mode.
    if (!IsGLESName(surface->renderbuffer) && record != nullptr && IsGLESName(record->name) &&
        (createFlags & RenderSurfaceGLES::kDepthCompare) != 0 && (surface->samples <= 1 || caps.gles.hasTextureMultisample))
    {
        const GLenum target = m_Api.GetTranslation().TextureTarget(dimension);
        // These calls act on the texture that AllocateSurfaceStorage bound to the active unit.
        // With GL_LEQUAL a reference depth of 0.4 against a stored 0.5 passes and samples as 1.
        m_Api.gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        m_Api.gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return RenderSurfaceHandle(surface);
}

void GfxDeviceGLES::DestroyRenderSurface(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(handle.object);
    if (surface == nullptr)
        return;
    bool wasCurrent = false;
    // The framebuffers keep plain pointers to surfaces, so each context has to forget this one
    // before it is deleted. The |= still makes the call for the remaining contexts after one has
    // answered true.
    if (m_Context != nullptr)
        m_Context->ForEach([&](ContextGLES& context) { wasCurrent |= context.framebuffer.ForgetSurface(surface); });
    if (wasCurrent)
        ReportError(LogModeError, __LINE__, "RenderTexture warning: Destroying active render texture. Switching to main context.");
    // The caller's handle is emptied even when it named a back buffer, whose record survives.
    handle.Reset();
    // The two back-buffer records are the device's own and stay.
    if (surface == &FramebufferGLES::BackBufferColor() || surface == &FramebufferGLES::BackBufferDepth())
        return;
    if (surface->ownsStorage)
    {
        // The texture is deleted only if it was the storage itself. When rendering went into a
        // renderbuffer, that is deleted and the texture is left alone.
        if (surface->textureID.IsValid() && !IsGLESName(surface->renderbuffer))
            DeleteTexture(surface->textureID);
        m_Api.DeleteRenderbuffer(surface->renderbuffer);
    }
    else
        UnregisterNativeTexture(surface->textureID);   // the shell's texture stays
    // Last, because the storage above is found through the surface's fields.
    QuarnDelete(surface, kMemGfxDevice);
}

// A null colour or depth handle stands for the back buffer. With a colour count of 0 no colour
// surface is set, but there is still a depth one.
void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    RenderTargetSetupGLES target;
    target.colorCount = std::clamp(setup.colorCount, 0, int(kMaxSupportedRenderTargets));
    for (int i = 0; i < target.colorCount; ++i)
    {
        RenderSurfaceGLES* color = static_cast<RenderSurfaceGLES*>(setup.color[i].object);
        target.color[i] = color != nullptr ? color : &FramebufferGLES::BackBufferColor();
        // Actions the caller took off the surface into the setup apply to
        // this binding: the surface keeps them until the framebuffer is bound.
        if (setup.colorLoadAction[i] != 0)
            target.color[i]->loadAction = setup.colorLoadAction[i];
        // An action of 0 means the caller gave none, and the one already on the surface stays in
        // force.
        if (setup.colorStoreAction[i] != 0)
            target.color[i]->storeAction = setup.colorStoreAction[i];
    }
    RenderSurfaceGLES* depth = static_cast<RenderSurfaceGLES*>(setup.depth.object);
    target.depth = depth != nullptr ? depth : &FramebufferGLES::BackBufferDepth();
    if (setup.depthLoadAction != 0)
        target.depth->loadAction = setup.depthLoadAction;
    if (setup.depthStoreAction != 0)
        target.depth->storeAction = setup.depthStoreAction;
    target.mipLevel = setup.mipLevel;
    target.cubeFace = setup.cubemapFace;
    FramebufferGLES& framebuffer = GetFramebuffer();
    // When SetTarget returns false, the change is neither counted nor applied.
    if (!framebuffer.SetTarget(target))
        return;
    ++m_Stats.GetDrawStats().renderTargetChanges;
    // Elsewhere the binding waits for the next call that applies the framebuffer, so a setup
    // replaced before then costs no binding.
    if (GetGraphicsCaps().gles.applyRenderTargetsImmediately)
        framebuffer.Apply(*this);
}

// The blit reads the bound draw framebuffer rather than the source handle, so the source has to be
// the current target. The handle itself serves only for the checks.
void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    RenderSurfaceGLES* from = static_cast<RenderSurfaceGLES*>(source.object);
    RenderSurfaceGLES* to = static_cast<RenderSurfaceGLES*>(destination.object);
    if (from == nullptr || to == nullptr || !from->colorSurface || !to->colorSurface)
    {
        ReportError(LogModeWarning, __LINE__, "RenderTexture: Resolving non-color surfaces.");
        return;
    }
    // The samples to resolve live in a renderbuffer and the result goes to a texture; without both
    // there is nothing to copy from or to.
    if (!IsGLESName(from->renderbuffer) || !IsGLESName(GetSurfaceTextureGLES(*to)))
    {
        ReportError(LogModeWarning, __LINE__, "RenderTexture: Resolving NULL buffers.");
        return;
    }
    // Earlier writes to the destination texture have to be finished before the blit writes it as a
    // framebuffer attachment.
    BarrierIfWritten(GetTextureWriteStamp(to->textureID), kBarrierFramebuffer);
    FramebufferGLES& framebuffer = GetFramebuffer();
    // Has to come before the draw binding is read below, since that binding names the framebuffer
    // to resolve from.
    framebuffer.Apply(*this);
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    if (!gles.hasFramebufferBlit && !gles.hasAppleMultisample)
        return;
    RenderSurfaceGLES* boundDepth = framebuffer.GetBoundSetup().depth;
    // Depth that is to be thrown away does not have to survive the colour resolve, so it is
    // invalidated ahead of it.
    if (boundDepth != nullptr && boundDepth->storeAction == RenderSurfaceGLES::kStoreInvalidate)
        framebuffer.InvalidateBound(0, true);
    // A setup with nothing but the destination yields a framebuffer to resolve into.
    RenderTargetSetupGLES alone;
    alone.color[0] = to;
    alone.colorCount = 1;
    const uint32_t resolved = framebuffer.GetFramebuffer(alone);
    m_Api.ResolveFramebuffer(m_Api.GetFramebufferBinding(0), resolved, to->width, to->height, kGLESBlitColor);
    // The store actions run last: one that invalidated the colour before the blit would leave
    // nothing to resolve.
    framebuffer.RunStoreActions();
}

// The colour handle is ignored, and the depth is taken from the current target. That target is
// applied even when the depth handle is empty.
void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle depth)
{
    RenderSurfaceGLES* to = static_cast<RenderSurfaceGLES*>(depth.object);
    if (to != nullptr)
        BarrierIfWritten(GetTextureWriteStamp(to->textureID), kBarrierFramebuffer);
    FramebufferGLES& framebuffer = GetFramebuffer();
    framebuffer.Apply(*this);
    // Without framebuffer blits the texture keeps its old depth, and no error is reported.
    if (to == nullptr || !GetGraphicsCaps().gles.hasFramebufferBlit)
        return;
    RenderTargetSetupGLES alone;
    alone.depth = to;
    const uint32_t resolved = framebuffer.GetFramebuffer(alone);
    // The blit restores the bindings of the current target.
    m_Api.ResolveFramebuffer(m_Api.GetFramebufferBinding(0), resolved, to->width, to->height, kGLESBlitDepth);
}

// Only sets the actions on the surface; no GL invalidation is issued here.
void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(handle.object);
    if (surface == nullptr)
        return;
    const RenderTargetSetupGLES& setup = GetFramebuffer().GetCurrentSetup();
    bool active = false;
    if (surface->colorSurface)
    {
        // A surface may sit in any colour slot, so all slots in use are compared.
        for (int i = 0; i < setup.colorCount; ++i)
            active |= setup.color[i] == surface;
    }
    else
        active = setup.depth == surface;
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    // GL invalidates attachments of a bound framebuffer, so only a surface in the current setup is
    // marked for it. One that is not part of the setup gets the keep action.
    surface->storeAction = active && gles.hasInvalidateFramebuffer ? RenderSurfaceGLES::kStoreInvalidate : RenderSurfaceGLES::kStoreKeep;
    // The old contents are declared unimportant only where the device can gain from it, by
    // invalidating or clearing. Elsewhere they are kept.
    surface->loadAction = gles.invalidateDontCareAttachments || gles.clearDontCareAttachments ? RenderSurfaceGLES::kLoadDontCare
                                                                                              : RenderSurfaceGLES::kLoadKeep;
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface(int index) const
{
    // GetFramebuffer is not const, hence the cast; the setup is only read here.
    const RenderTargetSetupGLES& setup = const_cast<GfxDeviceGLES*>(this)->GetFramebuffer().GetCurrentSetup();
    if (index < 0 || index >= setup.colorCount)
        return RenderSurfaceHandle();
    return RenderSurfaceHandle(setup.color[index]);
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface() const
{
    return RenderSurfaceHandle(const_cast<GfxDeviceGLES*>(this)->GetFramebuffer().GetCurrentSetup().depth);
}

int GfxDeviceGLES::GetActiveRenderTargetCount() const
{
    return const_cast<GfxDeviceGLES*>(this)->GetFramebuffer().GetCurrentSetup().colorCount;
}

void GfxDeviceGLES::ConfigureRenderSurface(RenderSurfaceHandle, int, int, int) {}

// ---------------------------------------------------------------------------
// Read-back and grabs

namespace
{
// The size of the first colour surface of a setup (its depth surface without one).
void GetTargetSize(const RenderTargetSetupGLES& setup, int& width, int& height)
{
    // With neither surface the size is 0 by 0, and RectangleFits then refuses every rectangle.
    const RenderSurfaceGLES* surface = setup.color[0] != nullptr ? setup.color[0] : setup.depth;
    width = surface != nullptr ? surface->width : 0;
    height = surface != nullptr ? surface->height : 0;
}

bool RectangleFits(int x, int y, int width, int height, int limitWidth, int limitHeight)
{
    // The sums are made in 64 bits: x = 2147483000 with width = 1000 would overflow an int and
    // could pass as negative. Empty rectangles are refused as well.
    return width > 0 && height > 0 && x >= 0 && y >= 0 && int64_t(x) + width <= limitWidth && int64_t(y) + height <= limitHeight;
}
}  // namespace

// Points the read framebuffer at pixels of the current target. Null is not a failure: it means
// that no resolve was made and the target itself is bound for reading. A surface returned belongs
// to the caller, who must restore the read binding and then destroy it.
RenderSurfaceGLES* GfxDeviceGLES::BindCurrentTargetForReading()
{
    const uint32_t draw = m_Api.GetFramebufferBinding(0);
    // Binding point 1 is the read framebuffer and 0 the draw one.
    m_Api.BindFramebuffer(1, draw);
    RenderSurfaceGLES* color = GetFramebuffer().GetCurrentSetup().color[0];
    if (color == nullptr)
        return nullptr;
    int samples = color->samples;
    // For the back buffer the sample count is asked from GL instead of being taken from the
    // record.
    if (color->backBuffer)
    {
        GLint glSamples = 0;
        m_Api.gl.glGetIntegerv(GL_SAMPLES, &glSamples);
        samples = glSamples;
    }
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    // glReadPixels and texture copies refuse a multisampled framebuffer, so from two samples on a
    // resolved copy is made if GL offers a way to resolve.
    if (samples <= 1 || (!gles.hasFramebufferBlit && !gles.hasAppleMultisample))
        return nullptr;
    // A single-sampled copy of the whole target to read from.
    RenderSurfaceGLES* temporary = QuarnNew<RenderSurfaceGLES>(kMemGfxDevice);
    temporary->colorSurface = true;
    temporary->width = color->width;
    temporary->height = color->height;
    // The copy takes the target's own format, as a multisample resolve needs matching formats. A
    // target with no recorded format is treated as GL_RGBA8.
    temporary->glFormat = color->glFormat != 0 ? color->glFormat : uint32_t(GL_RGBA8);
    temporary->renderbuffer = m_Api.CreateRenderbuffer(1, temporary->glFormat, temporary->width, temporary->height);
    // Lets DestroyRenderSurface delete the renderbuffer along with the surface.
    temporary->ownsStorage = true;
    RenderTargetSetupGLES alone;
    alone.color[0] = temporary;
    alone.colorCount = 1;
    const uint32_t resolved = GetFramebuffer().GetFramebuffer(alone);
    m_Api.ResolveFramebuffer(draw, resolved, temporary->width, temporary->height, kGLESBlitColor);
    // From here on reads see the resolved pixels, while the draw binding is left to the target.
    m_Api.BindFramebuffer(1, resolved);
    return temporary;
}

bool GfxDeviceGLES::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    // Only a rectangle inside the target being read is read.
    int targetWidth = 0, targetHeight = 0;
    // The bound setup is measured, not the current one, because this method does not apply pending
    // target changes.
    GetTargetSize(GetFramebuffer().GetBoundSetup(), targetWidth, targetHeight);
    if (rgba32 == nullptr || !RectangleFits(x, y, width, height, targetWidth, targetHeight))
        return false;
    const uint32_t previousRead = m_Api.GetFramebufferBinding(1);
    // The read binding is borrowed from the draw framebuffer and put back after the read.
    m_Api.BindFramebuffer(1, m_Api.GetFramebufferBinding(0));
    // Rows are written without padding, so the buffer needs width * height * 4 bytes: 100x50 takes
    // 20000.
    m_Api.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    m_Api.BindFramebuffer(1, previousRead);
    return true;
}

// Reads straight into the image where GL can deliver its exact layout; otherwise it reads RGBA
// into a temporary block and lets the image blit convert it. False means that the rectangle did
// not fit, the format is not handled or memory ran out.
bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    FramebufferGLES& framebuffer = GetFramebuffer();
    framebuffer.Apply(*this);
    // The rectangle must lie inside the target and, at the destination
    // position, inside the image.
    int targetWidth = 0, targetHeight = 0;
    GetTargetSize(framebuffer.GetCurrentSetup(), targetWidth, targetHeight);
    if (!image.HasData() || !RectangleFits(x, y, width, height, targetWidth, targetHeight) ||
        !RectangleFits(destX, destY, width, height, image.GetWidth(), image.GetHeight()))
        return false;

    // Saved before BindCurrentTargetForReading changes it.
    const uint32_t previousRead = m_Api.GetFramebufferBinding(1);
    RenderSurfaceGLES* color = framebuffer.GetCurrentSetup().color[0];
    // The format is needed below to tell float targets from byte ones, and a target without one is
    // taken as GL_RGBA8. The surface keeps the value.
    if (color != nullptr && color->glFormat == 0)
        color->glFormat = GL_RGBA8;
    RenderSurfaceGLES* temporary = BindCurrentTargetForReading();
    // Every exit from here on goes through this, or the read binding would stay changed and the
    // temporary surface would leak. The binding is restored before the surface behind it is
    // destroyed.
    auto finish = [&](bool result) {
        m_Api.BindFramebuffer(1, previousRead);
        if (temporary != nullptr)
        {
            RenderSurfaceHandle handle(temporary);
            DestroyRenderSurface(handle);
        }
        return result;
    };
    // GL pads rows to 4 bytes by default: 5 pixels of 3 bytes are 15 bytes, and the padded 16
    // would shift each following row.
    m_Api.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);

    const int format = image.GetFormat();
    int pixelSize = 0;
    GLenum ownFormat = 0, ownType = 0;
    // Gives the bytes per pixel and the GL format that matches the image. Format 5 has no matching
    // pair, so it takes the converting path; a format not listed ends the call with false.
    switch (format)
    {
        case 1: pixelSize = 1; ownFormat = GL_ALPHA; ownType = GL_UNSIGNED_BYTE; break;
        case 3: pixelSize = 3; ownFormat = GL_RGB; ownType = GL_UNSIGNED_BYTE; break;
        case 4: pixelSize = 4; ownFormat = GL_RGBA; ownType = GL_UNSIGNED_BYTE; break;
        case 5: pixelSize = 4; break;
        case 6: case 20: pixelSize = 16; ownFormat = GL_RGBA; ownType = GL_FLOAT; break;
        case 7: pixelSize = 2; ownFormat = GL_RGB; ownType = GL_UNSIGNED_SHORT_5_6_5; break;
        case 17: pixelSize = 8; ownFormat = GL_RGBA; ownType = GL_HALF_FLOAT; break;
        default: return finish(false);
    }
    // For byte targets OpenGL ES guarantees RGBA bytes and one further pair that the
    // implementation names here, so other layouts cannot be requested blindly.
    GLint preferredFormat = 0, preferredType = 0;
    m_Api.gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &preferredFormat);
    m_Api.gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &preferredType);
    // Rows are counted from GetRowPtr and columns in bytes: a destX of 10 at 4 bytes per pixel
    // starts 40 bytes into the row.
    uint8_t* destination = image.GetRowPtr(destY) + size_t(destX) * pixelSize;
    // A direct read writes whole rows of the image: its rows must be exactly
    // the read's rows.
    const bool wholeRows = image.GetWidth() == width && image.GetRowBytes() == width * pixelSize;
    // A 256-pixel-wide RGBA image with rows of 1024 bytes can be filled directly by a read of
    // width 256, while a read of width 128 goes through the temporary block. Given the earlier fit
    // test, whole rows also imply a destX of 0.
    const bool direct = ownFormat != 0 && ((GLenum(preferredFormat) == ownFormat && GLenum(preferredType) == ownType && wholeRows) ||
                                           (GLenum(preferredType) == GL_FLOAT && format == 20 && wholeRows) ||
                                           (GLenum(preferredType) == GL_FLOAT && IsGfxLevelCore(m_Api.GetLevel()) &&
                                            format == 17 && wholeRows));
    if (direct)
    {
        m_Api.gl.glReadPixels(x, y, width, height, ownFormat, ownType, destination);
        return finish(true);
    }
    // A floating-point target can only be read as floats (bytes are refused
    // for it); a float image is read as floats where the implementation
    // prefers them.
    const uint32_t targetType = color != nullptr ? GetGLESPixelType(color->glFormat) : 0;
    const bool floatTarget = targetType == GL_FLOAT || targetType == GL_HALF_FLOAT || targetType == 0x8D61u;
    const bool floats = floatTarget || (GLenum(preferredType) == GL_FLOAT && (format == 6 || format == 17 || format == 20));
    // Format 20 takes 16 bytes per pixel and format 4 takes 4, matching the GL_FLOAT or
    // GL_UNSIGNED_BYTE type of the read below.
    const int readFormat = floats ? 20 : 4;
    const int readRow = int(GetRowBytesFromWidthAndFormat(width, readFormat));
    // The product is made in size_t, since row bytes times height can exceed an int for large
    // float reads.
    uint8_t* pixels = static_cast<uint8_t*>(QUARN_MALLOC(kMemTempAlloc, size_t(readRow) * height));
    if (pixels == nullptr)
        return finish(false);
    m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, floats ? GL_FLOAT : GL_UNSIGNED_BYTE, pixels);
    // Only wraps the block, so the memory has to stay until the blit is done and is freed by hand
    // afterwards.
    const ImageReference read(width, height, readRow, readFormat, pixels);
    ImageReference::BlitImageRect(image, destX, destY, read);
    QUARN_FREE(kMemTempAlloc, pixels);
    return finish(true);
}

// Copies a rectangle of the current target into the corner of the destination's texture. It does
// nothing if the destination is missing, is the back buffer or has no texture.
void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle, int x, int y, int width, int height)
{
    RenderSurfaceGLES* destination = static_cast<RenderSurfaceGLES*>(colorHandle.object);
    if (destination == nullptr || destination->backBuffer)
        return;
    FramebufferGLES& framebuffer = GetFramebuffer();
    framebuffer.Apply(*this);
    const uint32_t texture = GetSurfaceTextureGLES(*destination);
    if (!IsGLESName(texture))
        return;
    const uint32_t previousRead = m_Api.GetFramebufferBinding(1);
    const uint32_t draw = m_Api.GetFramebufferBinding(0);
    const RenderSurfaceGLES* target = framebuffer.GetCurrentSetup().color[0];
    // A target without a colour surface counts as single-sampled.
    int samples = target != nullptr ? target->samples : 1;
    if (target != nullptr && target->backBuffer)
    {
        GLint glSamples = 0;
        m_Api.gl.glGetIntegerv(GL_SAMPLES, &glSamples);
        samples = glSamples;
    }
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    const bool canResolve = gles.hasFramebufferBlit || gles.hasAppleMultisample;
    // Needs no temporary surface. A smaller rectangle cannot go this way, because the resolve
    // takes just a width and a height and no origin to read from.
    if (samples > 1 && canResolve && target != nullptr && x == 0 && y == 0 && width == target->width &&
        height == target->height)
    {
        // The whole target: resolved straight into the destination.
        BarrierIfWritten(GetTextureWriteStamp(destination->textureID), kBarrierFramebuffer);
        RenderTargetSetupGLES alone;
        alone.color[0] = destination;
        alone.colorCount = 1;
        m_Api.ResolveFramebuffer(draw, framebuffer.GetFramebuffer(alone), width, height, kGLESBlitColor);
        return;
    }
    if (samples > 1 && canResolve)
        BarrierIfWritten(GetTextureWriteStamp(destination->textureID), kBarrierFramebuffer);
    // The copy below reads from the framebuffer bound here, be it the target or a resolved copy of
    // it.
    RenderSurfaceGLES* temporary = BindCurrentTargetForReading();
    // glCopyTexSubImage2D writes to the texture on the active unit. BindTextureGLES makes unit 0
    // active even if it finds the texture already bound there.
    BindTextureGLES(texture, 2, 0, 4);
    BarrierIfWritten(GetTextureWriteStamp(destination->textureID), kBarrierTextureUpdate);
    // Writes level 0 starting at (0, 0), whatever x and y were: they only choose the source
    // pixels.
    m_Api.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    // The read framebuffer is put back before the temporary surface attached to the other one is
    // destroyed.
    m_Api.BindFramebuffer(1, previousRead);
    if (temporary != nullptr)
    {
        RenderSurfaceHandle handle(temporary);
        DestroyRenderSurface(handle);
        // The draw framebuffer noted at the start is bound again, in case creating or destroying
        // the temporary one has changed it.
        m_Api.BindFramebuffer(0, draw);
    }
}

