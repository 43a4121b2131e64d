#include "shell/Classes/Quarn/GlesHelper.h"
#include "core/log/LogOutput.h"
#include "platform/ios/GLContext.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "shell/player/RenderingGlue.h"
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#define CHECK_GLES() CheckGLESError("GlesHelper", __LINE__)

namespace
{
bool gDiscardSupported = false;
bool gMultisamplingSupported = false;
bool gPackedDepthStencilSupported = false;

// Discards attachments of the framebuffer bound to the target: with
// glInvalidateFramebuffer on OpenGL ES 3, with the discard extension on
// OpenGL ES 2 (looked up only when the context advertises it).
void Discard(const QuarnDisplaySurfaceGLES* surface, GLenum target, int count, const GLenum* attachments)
{
    if (surface->api > apiOpenGLES2)
    {
        glInvalidateFramebuffer(target, count, attachments);
        CHECK_GLES();
    }
    else if (gDiscardSupported)
    {
        static auto discard = reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(GetGLESExtensionEntryPoint("glDiscardFramebufferEXT"));
        if (discard != nullptr)
        {
            discard(target, count, attachments);
            CHECK_GLES();
        }
    }
}
}  // namespace

EAGLContextScope::EAGLContextScope(ios::GLContext* context)
    : m_Previous(ios::GLContext::Current()), m_Current(context)
{
    if (m_Current != nullptr && m_Current != m_Previous)
        ios::GLContext::SetCurrent(m_Current);
    else
        m_Current = m_Previous;
}

EAGLContextScope::EAGLContextScope(QuarnDisplaySurfaceGLES* surface)
    : EAGLContextScope(surface != nullptr && surface->api != apiMetal ? surface->context : nullptr)
{
}

EAGLContextScope::~EAGLContextScope()
{
    if (m_Current != m_Previous)
        ios::GLContext::SetCurrent(m_Previous);
}

bool IsDiscardSupportedGLES() { return gDiscardSupported; }
bool IsMultisamplingSupportedGLES() { return gMultisamplingSupported; }
bool IsPackedDepthStencilSupportedGLES() { return gPackedDepthStencilSupported; }

void InitRenderingGLES()
{
    const int api = QuarnSelectedRenderingAPI();
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
    {
        ReportError(LogModeAssert, __LINE__, "api == apiOpenGLES2 || api == apiOpenGLES3");
        return;
    }
    if (api == apiOpenGLES2)
    {
        gDiscardSupported = HasGLESExtension("GL_EXT_discard_framebuffer");
        gMultisamplingSupported = HasGLESExtension("GL_APPLE_framebuffer_multisample");
        gPackedDepthStencilSupported = HasGLESExtension("GL_OES_packed_depth_stencil");
    }
    else
    {
        gDiscardSupported = true;
        gMultisamplingSupported = true;
        gPackedDepthStencilSupported = true;
    }
}

ios::GLContext* CreateSharedEAGLContext(ios::GLContext* context, int api)
{
    return ios::GLContext::Create(context != nullptr ? context->API() : api, context);
}

void SetCurrentEAGLContext(ios::GLContext* context) { ios::GLContext::SetCurrent(context); }
ios::GLContext* GetCurrentEAGLContext() { return ios::GLContext::Current(); }

void CheckGLESError(const char* source, int line)
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        PrintConsole("OpenGLES error 0x%04X in %s:%i\n", unsigned(error), source, line);
}

void CreateSystemRenderingSurfaceGLES(QuarnDisplaySurfaceGLES* surface)
{
    EAGLContextScope scope(surface);
    DestroySystemRenderingSurfaceGLES(surface);
    surface->layer->SetOpaque(true);
    surface->layer->SetRetainedBacking(false);
    surface->colorFormat = GL_RGBA8;

    glGenRenderbuffers(1, &surface->systemColorRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    CHECK_GLES();
    surface->context->RenderbufferStorageFromDrawable(surface->layer);

    glGenFramebuffers(1, &surface->systemFramebuffer);
    BindFramebufferGLES(0, surface->systemFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    CHECK_GLES();
}

void DestroySystemRenderingSurfaceGLES(QuarnDisplaySurfaceGLES* surface)
{
    EAGLContextScope scope(surface);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    BindFramebufferGLES(0, 0);
    if (surface->systemColorRenderbuffer != 0)
    {
        glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
        surface->context->RenderbufferStorageFromDrawable(nullptr);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &surface->systemColorRenderbuffer);
        surface->systemColorRenderbuffer = 0;
    }
    if (surface->targetFramebuffer == 0 && surface->msaaFramebuffer == 0 && surface->depthRenderbuffer != 0)
    {
        glDeleteRenderbuffers(1, &surface->depthRenderbuffer);
        surface->depthRenderbuffer = 0;
    }
    if (surface->systemFramebuffer != 0)
    {
        DeleteFramebufferGLES(surface->systemFramebuffer);
        surface->systemFramebuffer = 0;
    }
    CHECK_GLES();
}

void CreateSharedDepthbufferGLES(QuarnDisplaySurfaceGLES* surface)
{
    EAGLContextScope scope(surface);
    DestroySharedDepthbufferGLES(surface);
    if (surface->disableDepthAndStencil)
        return;
    surface->depthFormat = gPackedDepthStencilSupported ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    glGenRenderbuffers(1, &surface->depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, surface->depthFormat, GLsizei(surface->targetWidth), GLsizei(surface->targetHeight));
    CHECK_GLES();
    const uint32_t framebuffer = surface->msaaFramebuffer != 0 ? surface->msaaFramebuffer
                                 : surface->targetFramebuffer != 0 ? surface->targetFramebuffer
                                                                    : surface->systemFramebuffer;
    BindFramebufferGLES(0, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer);
    if (gPackedDepthStencilSupported)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer);
    CHECK_GLES();
    // A framebuffer the engine cannot render into is reported, not passed over.
    CheckFramebufferGLES(framebuffer);
}

void DestroySharedDepthbufferGLES(QuarnDisplaySurfaceGLES* surface)
{
    EAGLContextScope scope(surface);
    if (surface->depthRenderbuffer != 0)
    {
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &surface->depthRenderbuffer);
        surface->depthRenderbuffer = 0;
        CHECK_GLES();
    }
}

void CreateEngineRenderBuffersGLES(QuarnDisplaySurfaceGLES* surface)
{
    RenderSurfaceDescription target;
    target.width = int(surface->targetWidth);
    target.height = int(surface->targetHeight);
    target.samples = surface->msaaSampleCount > 1 ? surface->msaaSampleCount : 1;
    uint32_t framebuffer = surface->systemFramebuffer;
    uint32_t colorRenderbuffer = surface->systemColorRenderbuffer;
    if (surface->msaaFramebuffer != 0)
    {
        framebuffer = surface->msaaFramebuffer;
        colorRenderbuffer = surface->msaaColorRenderbuffer;
    }
    surface->engineColorBuffer = CreateRenderSurfaceGLES(surface->engineColorBuffer, true, 0, colorRenderbuffer, surface->colorFormat, target);
    if (surface->depthRenderbuffer != 0)
        surface->engineDepthBuffer = CreateRenderSurfaceGLES(surface->engineDepthBuffer, false, 0, surface->depthRenderbuffer,
                                                                 surface->depthFormat, target);
    else
        surface->engineDepthBuffer = CreateDummyRenderSurface(surface->engineDepthBuffer, false, target);
    SetRenderBuffersFramebufferGLES(surface->engineColorBuffer, surface->engineDepthBuffer, framebuffer);
    // Rendering goes straight into the system framebuffer: no copy at present.
    surface->systemColorBuffer = nullptr;
    surface->systemDepthBuffer = nullptr;
}

void DestroyEngineRenderBuffersGLES(QuarnDisplaySurfaceGLES* surface)
{
    for (RenderSurfaceBase** buffer : {&surface->engineColorBuffer, &surface->systemColorBuffer, &surface->engineDepthBuffer,
                                       &surface->systemDepthBuffer})
    {
        if (*buffer != nullptr)
            DestroyRenderSurface(*buffer);
        *buffer = nullptr;
    }
}

void PreparePresentGLES(QuarnDisplaySurfaceGLES* surface)
{
    // Without multisampling or an off-screen target there is nothing to
    // resolve or copy: the engine rendered into the system framebuffer.
    if (!gDiscardSupported || surface->systemFramebuffer == 0)
        return;
    EAGLContextScope scope(surface);
    BindFramebufferGLES(0, surface->systemFramebuffer);
    const GLenum attachments[2] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    Discard(surface, GL_FRAMEBUFFER, 2, attachments);
}

void PresentGLES(QuarnDisplaySurfaceGLES* surface)
{
    if (surface->context == nullptr || surface->systemColorRenderbuffer == 0)
        return;
    EAGLContextScope scope(surface);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    surface->context->PresentRenderbuffer();
    CHECK_GLES();
}

void StartFrameRenderingGLES(QuarnDisplaySurfaceGLES*) {}
void EndFrameRenderingGLES(QuarnDisplaySurfaceGLES*) {}
