#include "shell/player/RenderingGlue.h"
#include "core/log/LogOutput.h"
#include "gfx/gles/BlitShaderGLES.h"
#include "gfx/gles/FramebufferGLES.h"
#include "shell/input/PlatformHooksGLES.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/input/ScreenManager.h"
#include <EGL/egl.h>
#include <GLES3/gl3.h>

namespace
{
// The OpenGL ES device behind the current device, or null.
GfxDeviceGLES* GetDeviceGLES()
{
    if (!IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetRealGfxDevice();
    return IsOpenGLGfxDeviceRenderer(device.GetRenderer()) ? static_cast<GfxDeviceGLES*>(&device) : nullptr;
}

RenderSurfaceGLES* AsGLES(RenderSurfaceBase* surface) { return static_cast<RenderSurfaceGLES*>(surface); }
}  // namespace

bool HasGLESExtension(const char* name)
{
    GLESApi* api = GetGLESApi();
    return api != nullptr && api->HasExtension(name);
}

void* GetGLESExtensionEntryPoint(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

void BindFramebufferGLES(int index, uint32_t framebuffer)
{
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

RenderSurfaceBase* CreateDummyRenderSurface(RenderSurfaceBase* surface, bool color, const RenderSurfaceDescription& description)
{
    return CreateDummyRenderSurfaceRecordGLES(AsGLES(surface), color, description);
}

void DestroyRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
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
    const uint32_t name = framebuffer.GetFramebuffer(setup);
    framebuffer.SetBackBuffer(AsGLES(color), AsGLES(depth), name);
    framebuffer.SetBackBufferTarget();
    device->ApplyCurrentTarget();
}
}  // namespace

void QuarnSetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color == nullptr || depth == nullptr)
        return;
    AdoptBackBuffer(color, depth);
    // The screen is as large as the surface the frames are drawn into.
    SetScreenSize(color->width, color->height);
}

void QuarnStartFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    AdoptBackBuffer(color, depth);
    StartFrameRendering();
}

void BlitToSystemBuffers(RenderSurfaceBase* color, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth)
{
    GfxDeviceGLES* device = GetDeviceGLES();
    RenderSurfaceGLES* source = AsGLES(color);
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
    framebuffers.SetTarget(setup);
    device->DisableScissor();
    device->ApplyCurrentTarget();
    blitter->Draw(*device, source->textureID);
}

bool IsScreenshotRequested()
{
    return false;
}

void CaptureScreenshot()
{
}
