/*
 * Gives the shell free functions for wrapping its own OpenGL ES and Metal objects as engine
 * surfaces, making them the back buffer and copying a colour surface to the screen. Two questions
 * steer the code: which API was selected, which can be asked without a device, and which device
 * exists now, which may be none. Surfaces are created first, then adopted through
 * QuarnSetBackBufferSurfaces or QuarnStartFrame, optionally blitted, and finally given to
 * DestroyRenderSurface. A surface record is cast without a check to the type of its API, so
 * records of the two APIs must never be mixed.
 */
#include "shell/player/RenderingGlue.h"
#include "core/log/LogOutput.h"
#include "gfx/gles/BlitShaderGLES.h"
#include "gfx/gles/FramebufferGLES.h"
#include "gfx/gles/PlatformHooksGLES.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "gfx/metal/GfxDeviceMetal.h"
#include "core/memory/MemoryManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include <algorithm>
#include "shell/Classes/Quarn/DisplayManager.h"
#include "input/ScreenManager.h"
#include "input/LowerResBlitTexture.h"
#include <EGL/egl.h>
#include <GLES3/gl3.h>

namespace
{
// The OpenGL ES device behind the current device, or null.
GfxDeviceGLES* GetDeviceGLES()
{
    // This has to be asked first, since GetRealGfxDevice answers a reference and leaves no way to
    // say that there is no device.
    if (!IsGfxDevice())
        return nullptr;
    // The downcast is valid only after the renderer check; with a Metal device the answer is null,
    // and callers treat that like having no device.
    GfxDevice& device = GetRealGfxDevice();
    return IsOpenGLGfxDeviceRenderer(device.GetRenderer()) ? static_cast<GfxDeviceGLES*>(&device) : nullptr;
}

// An unchecked cast: the caller must know that the surface was made for OpenGL ES. Null stays
// null.
RenderSurfaceGLES* AsGLES(RenderSurfaceBase* surface) { return static_cast<RenderSurfaceGLES*>(surface); }
}  // namespace

bool HasGLESExtension(const char* name)
{
    GLESApi* api = GetGLESApi();
    return api != nullptr && api->HasExtension(name);
}

void* GetGLESExtensionEntryPoint(const char* name)
{
    // eglGetProcAddress may answer a non-null pointer even for a function the context does not
    // support, so the pointer proves nothing by itself. Ask HasGLESExtension first.
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void BindFramebufferGLES(int index, uint32_t framebuffer)
{
    // Without the device's API object there is no state cache to keep right, so GL is called
    // directly. In that case index 0 binds GL_FRAMEBUFFER, which sets the draw and the read
    // binding together, and any other index sets the read binding alone.
    if (GLESApi* api = GetGLESApi())
        api->BindFramebuffer(index, framebuffer);
    else
        glBindFramebuffer(index == 0 ? GL_FRAMEBUFFER : GL_READ_FRAMEBUFFER, framebuffer);
}

void DeleteFramebufferGLES(uint32_t framebuffer)
{
    if (GLESApi* api = GetGLESApi())
        api->DeleteFramebuffer(framebuffer);
    else
        glDeleteFramebuffers(1, &framebuffer);
}

bool CheckFramebufferGLES(uint32_t framebuffer)
{
    if (GLESApi* api = GetGLESApi())
        return api->CheckFramebufferStatus(framebuffer, 1);
    // GL can only check a framebuffer that is bound. The current draw binding is read first and
    // put back before the status is looked at, so it is restored on failure as well as on success.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    if (status == GL_FRAMEBUFFER_COMPLETE)
        return true;
    ReportError(LogModeError, __LINE__, "OPENGL ERROR, framebuffer fail: %s\n", GLESApi::GetFramebufferStatusName(status));
    return false;
}

RenderSurfaceBase* CreateRenderSurfaceGLES(RenderSurfaceBase* surface, bool color, uint32_t texture, uint32_t renderbuffer,
                                           uint32_t format, const RenderSurfaceDescription& description)
{
    return CreateRenderSurfaceRecordGLES(AsGLES(surface), color, texture, renderbuffer, format, description);
}

namespace
{
// Asks for the selected API, not for a device, so surfaces can be made and freed while no device
// exists. GetDeviceMetal below is for work that needs the device itself.
bool IsMetalAPI() { return QuarnSelectedRenderingAPI() == apiMetal; }

GfxDeviceMetal* GetDeviceMetal()
{
    if (!IsGfxDevice() || GetRealGfxDevice().GetRenderer() != kGfxRendererMetal)
        return nullptr;
    return static_cast<GfxDeviceMetal*>(&GetRealGfxDevice());
}

RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface) { return static_cast<RenderSurfaceMetal*>(surface); }

// The shell's surfaces are its own: the device never frees them.
RenderSurfaceMetal* MetalSurfaceRecord(RenderSurfaceBase* surface, bool color, const RenderSurfaceDescription& d,
                                       mtl::Texture* texture, mtl::Texture* second)
{
    // A null surface means a new record, allocated under the label DestroyRenderSurface frees it
    // with. A given record is refilled in place, so pointers the shell already holds stay valid;
    // its textureID is left as it was.
    RenderSurfaceMetal* s = surface != nullptr ? AsMetal(surface) : QuarnNew<RenderSurfaceMetal>(kMemGfxDevice);
    s->colorSurface = color;
    s->width = d.width;
    s->height = d.height;
    s->depth = d.depth;
    // A description with 0 samples is stored as 1, and 4 stays 4, so later code can test samples >
    // 1 for multisampling.
    s->samples = std::max(1, d.samples);
    s->backBuffer = true;
    // The flags are overwritten, not added to: a record first made without a texture loses the
    // no-storage mark when it is refilled with one.
    s->flags = texture != nullptr ? 0 : RenderSurfaceMetal::kFlagNoStorage;
    s->texture = texture;
    // What the second texture means depends on the kind of surface: the resolve target for colour,
    // the stencil texture for depth.
    s->secondTexture = second;
    return s;
}
} // namespace

RenderSurfaceBase* CreateColorRenderSurfaceMTL(RenderSurfaceBase* surface, mtl::Texture* texture, mtl::Texture* resolve,
                                               const RenderSurfaceDescription& description)
{
    return MetalSurfaceRecord(surface, true, description, texture, resolve);
}

RenderSurfaceBase* CreateDepthRenderSurfaceMTL(RenderSurfaceBase* surface, mtl::Texture* depth, mtl::Texture* stencil,
                                               const RenderSurfaceDescription& description)
{
    return MetalSurfaceRecord(surface, false, description, depth, stencil);
}

void SetActiveRenderBuffersMTL(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceMetal* device = GetDeviceMetal();
    // Both surfaces are required; with either missing, or without a Metal device, the current
    // target stays as it is.
    if (device == nullptr || color == nullptr || depth == nullptr)
        return;
    RenderTargetSetup setup;
    setup.color[0] = RenderSurfaceHandle(color);
    setup.depth = RenderSurfaceHandle(depth);
    setup.colorCount = 1;
    device->BindRenderTargets(setup);
}

RenderSurfaceBase* CreateDummyRenderSurface(RenderSurfaceBase* surface, bool color, const RenderSurfaceDescription& description)
{
    // Null textures make MetalSurfaceRecord mark the record as having no storage.
    if (IsMetalAPI())
        return MetalSurfaceRecord(surface, color, description, nullptr, nullptr);
    return CreateDummyRenderSurfaceRecordGLES(AsGLES(surface), color, description);
}

void DestroyRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // The selected API decides the record's type, because the device may already be gone. The
    // record is freed either way; the device is told only if there is one.
    if (IsMetalAPI())
    {
        RenderSurfaceMetal* s = AsMetal(surface);
        if (GfxDeviceMetal* device = GetDeviceMetal())
        {
            // The device forgets the surface (and the texture id it was given for blits).
            if (s->textureID.IsValid())
                device->RemoveNativeTexture(s->textureID);
            // Must come before the delete, or the device could keep a pointer to a freed record.
            device->ForgetSurface(s);
        }
        QuarnDelete(s, kMemGfxDevice);
        return;
    }
    // With a device the surface is destroyed through it, so that its framebuffer bookkeeping is
    // updated too. Without one, the record is all there is to free.
    if (GfxDeviceGLES* device = GetDeviceGLES())
    {
        RenderSurfaceHandle handle(surface);
        device->DestroyRenderSurface(handle);
        return;
    }
    DestroyRenderSurfaceRecordGLES(AsGLES(surface));
}

void SetRenderBuffersFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    GfxDeviceGLES* device = GetDeviceGLES();
    if (device == nullptr)
    {
        ReportError(LogModeError, __LINE__, "SetRenderBuffersFramebufferGLES: there is no OpenGL ES device to record the framebuffer");
        return;
    }
    RenderTargetSetupGLES setup;
    setup.color[0] = AsGLES(color);
    setup.depth = AsGLES(depth);
    setup.colorCount = 1;
    // AdoptBackBuffer describes a pair in the same form, one colour and one depth surface, when it
    // asks for its framebuffer. Keep the two setups alike.
    device->GetFramebuffer().RegisterFramebuffer(setup, framebuffer);
}

namespace
{
// The OpenGL ES device adopts the pair as its back buffer and binds it.
void AdoptBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceGLES* device = GetDeviceGLES();
    if (device == nullptr || color == nullptr || depth == nullptr)
        return;
    FramebufferGLES& framebuffer = device->GetFramebuffer();
    RenderTargetSetupGLES setup;
    setup.color[0] = AsGLES(color);
    setup.depth = AsGLES(depth);
    setup.colorCount = 1;
    // The order matters: the pair's framebuffer name is obtained, the pair is recorded as back
    // buffer under it, the back buffer becomes the target, and only then is the target applied to
    // GL.
    const uint32_t name = framebuffer.GetFramebuffer(setup);
    framebuffer.SetBackBuffer(AsGLES(color), AsGLES(depth), name);
    framebuffer.SetBackBufferTarget();
    device->ApplyCurrentTarget();
}
}  // namespace

void QuarnSetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Checked here as well as in AdoptBackBuffer, because the colour surface's size is read at the
    // end on every path.
    if (color == nullptr || depth == nullptr)
        return;
    // With no device at all this takes the other branch, where AdoptBackBuffer does nothing; the
    // screen size is still set.
    if (GfxDeviceMetal* device = GetDeviceMetal())
    {
        device->SetBackBufferSurfaces(color, depth);
        // The default setup names no surfaces; it selects the back buffer set on the line before,
        // so the two calls cannot be swapped.
        device->BindRenderTargets(RenderTargetSetup());
    }
    else
        AdoptBackBuffer(color, depth);
    // The screen is as large as the surface the frames are drawn into.
    SetScreenSize(color->width, color->height);
}

void QuarnStartFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (GfxDeviceMetal* device = GetDeviceMetal())
    {
        device->StartFrame(color, depth);
        return;
    }
    // Repeated for every frame, so a pair the shell has replaced is picked up. A null pair is
    // skipped, but the displays still start their frame.
    AdoptBackBuffer(color, depth);
    StartFrameRendering();
}

namespace
{
// The colour surface is drawn through the screen manager's blit texture: it
// takes the surface's size and texture ID, and its ID is the one drawn.
TextureID PointBlitTextureAt(const RenderSurfaceBase& color, TextureID surfaceID)
{
    ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager the surface is drawn under its own ID.
    if (screen == nullptr)
        return surfaceID;
    LowerResBlitTexture* texture = screen->GetLowerResBlitTexture();
    // Size and ID are set again at each blit, so a surface refilled with other dimensions is
    // followed.
    texture->SetDataSize(color.width, color.height);
    texture->SetTextureID(surfaceID);
    return texture->GetTextureID();
}
}  // namespace

void BlitToSystemBuffers(RenderSurfaceBase* color, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth)
{
    if (IsMetalAPI())
    {
        GfxDeviceMetal* device = GetDeviceMetal();
        // With 4 samples and a second texture, the second one is read; with 4 samples and none, or
        // with 1 sample, it is the first. A null source gives a null texture and ends in the error
        // below.
        RenderSurfaceMetal* source = AsMetal(color);
        // A multisampled surface is read from the texture it resolves into.
        mtl::Texture* texture = source == nullptr                                 ? nullptr
                                : source->samples > 1 && source->secondTexture ? source->secondTexture.get()
                                                                                : source->texture.get();
        if (device == nullptr || texture == nullptr || systemColor == nullptr || systemDepth == nullptr)
        {
            ReportError(LogModeError, __LINE__, "BlitToSystemBuffers: no Metal device or no texture to copy to the screen");
            return;
        }
        // The ID is created at the first blit and kept in the record until DestroyRenderSurface
        // removes it.
        if (!source->textureID.IsValid())
            source->textureID = device->CreateTextureID();
        // Done at every blit, not just the first, because the record may have been refilled with
        // another texture while keeping its ID.
        device->SetNativeTextureImpl(source->textureID, texture, true);
        FinalBlitState& state = FinalBlitState::Get();
        if (FinalBlitState::Prepare(state, *device, AsMetal(systemColor)))
            FinalBlitState::Blit(state, *device, PointBlitTextureAt(*source, source->textureID));
        return;
    }
    GfxDeviceGLES* device = GetDeviceGLES();
    RenderSurfaceGLES* source = AsGLES(color);
    // A texture name of 0 means the surface lies over a renderbuffer or has no storage, and
    // neither can be sampled by the blit shader.
    if (device == nullptr || source == nullptr || source->texture == 0 || systemColor == nullptr || systemDepth == nullptr)
    {
        ReportError(LogModeError, __LINE__, "BlitToSystemBuffers: no OpenGL ES device or no texture to copy to the screen");
        return;
    }
    BlitShaderGLES* blitter = GetGLESBlitter();
    if (blitter == nullptr || blitter->program == 0)
    {
        ReportError(LogModeError, __LINE__, "BlitToSystemBuffers: the blit program could not be built");
        return;
    }
    // The shell's texture is known to the device under a texture ID of its own.
    if (!source->textureID.IsValid())
    {
        source->textureID = device->CreateTextureID();
        device->RegisterNativeTexture(source->textureID, intptr_t(source->texture));
    }
    FramebufferGLES& framebuffers = device->GetFramebuffer();
    RenderTargetSetupGLES setup;
    setup.color[0] = AsGLES(systemColor);
    setup.depth = AsGLES(systemDepth);
    setup.colorCount = 1;
    // The system pair must be the applied target before Draw. The scissor test is switched off as
    // well, since a rectangle left over from earlier rendering would clip the copy.
    framebuffers.SetTarget(setup);
    device->DisableScissor();
    device->ApplyCurrentTarget();
    blitter->Draw(*device, PointBlitTextureAt(*source, source->textureID));
}

