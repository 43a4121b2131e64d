/*
 * Builds, presents and tears down the OpenGL ES objects behind one display surface, keeping the GL
 * names in the record passed in. InitRenderingGLES has to run first, since the capability flags it
 * sets decide how surfaces are made. Creation then goes from system surface to rendering surface
 * to depth buffer to engine buffers, because the later steps read names and formats the earlier
 * ones stored. At the end of a frame PreparePresentGLES resolves, captures, copies and discards,
 * and PresentGLES shows the system renderbuffer. The functions that create GL objects call their
 * destroy counterpart first, so they also serve for re-creation.
 */
#include "shell/Classes/Quarn/GlesHelper.h"
#include "core/log/LogOutput.h"
#include "platform/ios/GLContext.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "shell/Classes/Quarn/CVTextureCache.h"
#include "shell/Classes/QuarnAppControllerViewHandling.h"
#include "shell/platform/RenderPluginDelegate.h"
#include "render/textures/Screenshot.h"
#include "shell/player/RenderingGlue.h"
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

// __LINE__ expands where the macro is used, so the message points at the check that found the
// error. The error itself may come from any GL call since the previous check, not just the one
// directly above.
#define CHECK_GLES() CheckGLESError("GlesHelper", __LINE__)

namespace
{
// These flags stay false until InitRenderingGLES runs; until then a surface with a sample count of
// 4 is still built without multisampling.
bool gDiscardSupported = false;
bool gMultisamplingSupported = false;
bool gPackedDepthStencilSupported = false;

// Discards attachments of the framebuffer bound to the target: with
// glInvalidateFramebuffer on OpenGL ES 3, with the discard extension on
// OpenGL ES 2 (looked up only when the context advertises it).
void Discard(const QuarnDisplaySurfaceGLES* surface, GLenum target, int count, const GLenum* attachments)
{
    // Invalidation is core in OpenGL ES 3, so that branch needs neither the flag nor a lookup.
    if (surface->api > apiOpenGLES2)
    {
        glInvalidateFramebuffer(target, count, attachments);
        CHECK_GLES();
    }
    else if (gDiscardSupported)
    {
        // The entry point is looked up the first time this branch is reached and kept for later
        // calls. A null result is kept too, and discarding is then skipped; the picture does not
        // depend on it, as a discard only tells GL that contents need not be stored.
        static auto discard = reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(GetGLESExtensionEntryPoint("glDiscardFramebufferEXT"));
        if (discard != nullptr)
        {
            discard(target, count, attachments);
            CHECK_GLES();
        }
    }
}
bool IsMultisampled(const QuarnDisplaySurfaceGLES* surface)
{
    // Sample counts of 0 and 1 both mean no multisampling; 2 is the smallest count that turns it
    // on.
    return gMultisamplingSupported && surface->msaaSampleCount > 1;
}

// Multisampled storage for the bound renderbuffer: the core call on an
// OpenGL ES 3 context, the Apple extension on OpenGL ES 2.
void MultisampledStorage(const QuarnDisplaySurfaceGLES* surface, GLenum format)
{
    // The size is the target size, not the system size, for colour and depth alike, so the
    // attachments match each other and the resolve can copy one to one.
    const GLsizei width = GLsizei(surface->targetWidth), height = GLsizei(surface->targetHeight);
    if (surface->context->API() > apiOpenGLES2)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, surface->msaaSampleCount, format, width, height);
    else if (auto storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLEPROC>(
                 GetGLESExtensionEntryPoint("glRenderbufferStorageMultisampleAPPLE")))
        storage(GL_RENDERBUFFER, surface->msaaSampleCount, format, width, height);
    CHECK_GLES();
}
}  // namespace

EAGLContextScope::EAGLContextScope(ios::GLContext* context)
    : m_Previous(ios::GLContext::Current()), m_Current(context)
{
    // With a null context, or one that is already current, nothing is switched and m_Current is
    // set equal to m_Previous, which is how the destructor knows there is nothing to restore.
    // Nested scopes, as when a create function calls its destroy function, therefore cost no
    // further switch.
    if (m_Current != nullptr && m_Current != m_Previous)
        ios::GLContext::SetCurrent(m_Current);
    else
        m_Current = m_Previous;
}

// A null surface or a Metal one passes null on, so the scope leaves the current context as it is.
EAGLContextScope::EAGLContextScope(QuarnDisplaySurfaceGLES* surface)
    : EAGLContextScope(surface != nullptr && surface->api != apiMetal ? surface->context : nullptr)
{
}

EAGLContextScope::~EAGLContextScope()
{
    // Restoring may set a null context when none was current before the scope.
    if (m_Current != m_Previous)
        ios::GLContext::SetCurrent(m_Previous);
}

bool IsDiscardSupportedGLES() { return gDiscardSupported; }
bool IsMultisamplingSupportedGLES() { return gMultisamplingSupported; }
bool IsPackedDepthStencilSupportedGLES() { return gPackedDepthStencilSupported; }

void InitRenderingGLES()
{
    const int api = QuarnSelectedRenderingAPI();
    // For another API the flags keep their values and only the assertion is reported.
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
    {
        ReportError(LogModeAssert, __LINE__, "api == apiOpenGLES2 || api == apiOpenGLES3");
        return;
    }
    if (api == apiOpenGLES2)
    {
        // On OpenGL ES 2 these three features are extensions, so each flag depends on what the
        // context advertises.
        gDiscardSupported = HasGLESExtension("GL_EXT_discard_framebuffer");
        gMultisamplingSupported = HasGLESExtension("GL_APPLE_framebuffer_multisample");
        gPackedDepthStencilSupported = HasGLESExtension("GL_OES_packed_depth_stencil");
    }
    else
    {
        // OpenGL ES 3 has all three in its core, so no extension string is consulted.
        gDiscardSupported = true;
        gMultisamplingSupported = true;
        gPackedDepthStencilSupported = true;
    }
}

ios::GLContext* CreateSharedEAGLContext(ios::GLContext* context, int api)
{
    // Contexts in one share group must use the same API version, so the given context's API wins
    // and the api argument counts only when there is no context to share with.
    return ios::GLContext::Create(context != nullptr ? context->API() : api, context);
}

void SetCurrentEAGLContext(ios::GLContext* context) { ios::GLContext::SetCurrent(context); }
ios::GLContext* GetCurrentEAGLContext() { return ios::GLContext::Current(); }

void CheckGLESError(const char* source, int line)
{
    // glGetError also clears the flag it returns, so the same error is not reported again by the
    // next check. GL_INVALID_OPERATION, for instance, prints as 0x0502.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        PrintConsole("OpenGLES error 0x%04X in %s:%i\n", unsigned(error), source, line);
}

void CreateSystemRenderingSurfaceGLES(QuarnDisplaySurfaceGLES* surface)
{
    // The layer and context must already be set in the record: the scope tolerates a null context,
    // but the calls below use both directly.
    EAGLContextScope scope(surface);
    DestroySystemRenderingSurfaceGLES(surface);
    // The layer's properties are set before storage is allocated from it. Without retained backing
    // the contents of the renderbuffer are undefined after a present, so each frame has to draw
    // the whole picture again.
    surface->layer->SetOpaque(true);
    surface->layer->SetRetainedBacking(false);
    // The multisampled storage and the engine colour surfaces take their format from here, which
    // is one reason this function runs before CreateRenderingSurfaceGLES.
    surface->colorFormat = GL_RGBA8;

    glGenRenderbuffers(1, &surface->systemColorRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    CHECK_GLES();
    // The layer provides the storage for whichever renderbuffer is bound, so the bind above must
    // come first. The size follows the layer and not a width or height passed in.
    surface->context->RenderbufferStorageFromDrawable(surface->layer);

    glGenFramebuffers(1, &surface->systemFramebuffer);
    BindFramebufferGLES(0, surface->systemFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    CHECK_GLES();
}

void DestroySystemRenderingSurfaceGLES(QuarnDisplaySurfaceGLES* surface)
{
    EAGLContextScope scope(surface);
    // Unbinding first keeps the context from holding on to objects that are about to be deleted.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    BindFramebufferGLES(0, 0);
    if (surface->systemColorRenderbuffer != 0)
    {
        glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
        // Passing null detaches the layer's storage from the bound renderbuffer, so the name is
        // bound once more for this call and deleted afterwards.
        surface->context->RenderbufferStorageFromDrawable(nullptr);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &surface->systemColorRenderbuffer);
        surface->systemColorRenderbuffer = 0;
    }
    // With neither an off-screen nor a multisampled framebuffer, the depth buffer is attached to
    // the system framebuffer and goes with it. If targetFramebuffer is non-zero, the depth buffer
    // belongs to that one and is left alone.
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

void CreateRenderingSurfaceGLES(QuarnDisplaySurfaceGLES* surface)
{
    EAGLContextScope scope(surface);
    DestroyRenderingSurfaceGLES(surface);
    const GLsizei width = GLsizei(surface->targetWidth), height = GLsizei(surface->targetHeight);
    // An off-screen target is needed when the rendering size differs from the screen or when
    // frames must land in a video texture. A 1024x768 target on a 2048x1536 system surface gets
    // one; equal sizes without the cache get none, and drawing goes to the system framebuffer or
    // the multisampled one.
    if (surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight || surface->useVideoTextureCache)
    {
        if (surface->useVideoTextureCache)
            surface->videoTextureCache = CreateVideoTextureCache();
        if (surface->videoTextureCache != nullptr)
        {
            surface->videoTexture = CreateTextureWithPixelBuffer(surface->videoTextureCache, int(width), int(height),
                                                                 &surface->videoPixelBuffer);
            surface->targetColorTexture = surface->videoTexture != nullptr ? GetGLTextureFromCVTextureCache(surface->videoTexture) : 0;
        }
        // Without a texture of the cache (none made, or its texture failed)
        // the target is a plain texture: a framebuffer without colour
        // storage would render nothing.
        if (surface->targetColorTexture == 0)
        {
            // A texture or pixel buffer left from a half-successful attempt is released here and
            // both pointers are cleared. A null videoTexture then tells the code below, and the
            // destroy function, that the GL texture is a plain one.
            if (surface->videoTexture != nullptr)
                ReleaseVideoTextureCacheObject(surface->videoTexture);
            if (surface->videoPixelBuffer != nullptr)
                ReleaseVideoTextureCacheObject(surface->videoPixelBuffer);
            surface->videoTexture = surface->videoPixelBuffer = nullptr;
            glGenTextures(1, &surface->targetColorTexture);
        }

        // The binding is remembered and put back at the end of the block, so code that runs later
        // in this context still finds its own texture bound.
        GLint previousTexture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
        glBindTexture(GL_TEXTURE_2D, surface->targetColorTexture);
        // The default minification filter expects mipmaps, and this texture has a single level, so
        // it would be incomplete without the change. Clamping is also what OpenGL ES 2 requires
        // for sizes that are not powers of two.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        CHECK_GLES();
        // A video texture already has its storage from the pixel buffer; allocating here would cut
        // that link, so only a plain texture gets its own.
        if (surface->videoTexture == nullptr)
        {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            CHECK_GLES();
        }
        glGenFramebuffers(1, &surface->targetFramebuffer);
        BindFramebufferGLES(0, surface->targetFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetColorTexture, 0);
        CHECK_GLES();
        glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
    }

    // This does not depend on the off-screen target: with 4 samples and equal sizes there is only
    // this framebuffer, and it resolves straight into the system one.
    if (IsMultisampled(surface))
    {
        glGenRenderbuffers(1, &surface->msaaColorRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRenderbuffer);
        glGenFramebuffers(1, &surface->msaaFramebuffer);
        BindFramebufferGLES(0, surface->msaaFramebuffer);
        CHECK_GLES();
        MultisampledStorage(surface, surface->colorFormat);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->msaaColorRenderbuffer);
        CHECK_GLES();
    }
}

void DestroyRenderingSurfaceGLES(QuarnDisplaySurfaceGLES* surface)
{
    EAGLContextScope scope(surface);
    // A texture of the video cache belongs to the cache.
    if (surface->targetColorTexture != 0 && surface->videoTexture == nullptr)
        glDeleteTextures(1, &surface->targetColorTexture);
    // The name is cleared even when the texture was not deleted here, since for a video texture it
    // goes stale once the cache object is released below.
    surface->targetColorTexture = 0;
    // Both binding points are reset, because the framebuffers deleted below may be bound for
    // drawing or for reading.
    BindFramebufferGLES(0, 0);
    BindFramebufferGLES(1, 0);
    // The texture and its pixel buffer are released before the cache they were made from.
    if (surface->videoTexture != nullptr)
        ReleaseVideoTextureCacheObject(surface->videoTexture);
    if (surface->videoPixelBuffer != nullptr)
        ReleaseVideoTextureCacheObject(surface->videoPixelBuffer);
    if (surface->videoTextureCache != nullptr)
        ReleaseVideoTextureCacheObject(surface->videoTextureCache);
    surface->videoTexture = surface->videoPixelBuffer = surface->videoTextureCache = nullptr;
    if (surface->targetFramebuffer != 0)
        DeleteFramebufferGLES(surface->targetFramebuffer);
    if (surface->msaaColorRenderbuffer != 0)
        glDeleteRenderbuffers(1, &surface->msaaColorRenderbuffer);
    if (surface->msaaFramebuffer != 0)
        DeleteFramebufferGLES(surface->msaaFramebuffer);
    surface->targetFramebuffer = surface->msaaColorRenderbuffer = surface->msaaFramebuffer = 0;
    CHECK_GLES();
}

void CreateSharedDepthbufferGLES(QuarnDisplaySurfaceGLES* surface)
{
    EAGLContextScope scope(surface);
    DestroySharedDepthbufferGLES(surface);
    // The old buffer is already gone at this point, so turning depth off on an existing surface
    // also frees it; depthRenderbuffer stays 0 and the engine gets a dummy depth surface.
    if (surface->disableDepthAndStencil)
        return;
    // Without the packed format there is depth but no stencil, and the stencil attachment below is
    // skipped to match.
    surface->depthFormat = gPackedDepthStencilSupported ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    glGenRenderbuffers(1, &surface->depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRenderbuffer);
    CHECK_GLES();
    // Sample count and size have to equal those of the colour attachment, or the framebuffer would
    // be incomplete.
    if (IsMultisampled(surface))
        MultisampledStorage(surface, surface->depthFormat);
    else
    {
        glRenderbufferStorage(GL_RENDERBUFFER, surface->depthFormat, GLsizei(surface->targetWidth), GLsizei(surface->targetHeight));
        CHECK_GLES();
    }
    // The depth buffer goes to the framebuffer the engine draws into: multisampled if there is
    // one, else off-screen, else system. These must therefore exist before this call, and
    // DestroySystemRenderingSurfaceGLES relies on the same order of choice.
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
        // No renderbuffer stays bound after this, so code that allocates storage next has to bind
        // its own.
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
    // A count of 0 is described to the engine as 1 sample.
    target.samples = surface->msaaSampleCount > 1 ? surface->msaaSampleCount : 1;
    target.flags = RenderSurfaceGLES::kExternalStorage;
    RenderSurfaceDescription system;
    system.width = int(surface->systemWidth);
    system.height = int(surface->systemHeight);
    system.flags = RenderSurfaceGLES::kExternalStorage;

    // The colour source: the multisampled framebuffer, else the off-screen
    // target, else the system framebuffer.
    uint32_t framebuffer = surface->systemFramebuffer, texture = 0, renderbuffer = surface->systemColorRenderbuffer;
    if (surface->msaaFramebuffer != 0)
        framebuffer = surface->msaaFramebuffer, renderbuffer = surface->msaaColorRenderbuffer;
    else if (surface->targetFramebuffer != 0)
        framebuffer = surface->targetFramebuffer, texture = surface->targetColorTexture, renderbuffer = 0;
    // The existing engine surface is passed in and the result stored back, so the pointer must be
    // taken from the record again after each call. At most one of texture and renderbuffer is
    // non-zero: the off-screen target is a texture, the other two are renderbuffers.
    surface->engineColorBuffer = CreateRenderSurfaceGLES(surface->engineColorBuffer, true, texture, renderbuffer, surface->colorFormat, target);
    if (surface->depthRenderbuffer != 0)
        surface->engineDepthBuffer = CreateRenderSurfaceGLES(surface->engineDepthBuffer, false, 0, surface->depthRenderbuffer,
                                                             surface->depthFormat, target);
    else
        surface->engineDepthBuffer = CreateDummyRenderSurface(surface->engineDepthBuffer, false, target);
    SetRenderBuffersFramebufferGLES(surface->engineColorBuffer, surface->engineDepthBuffer, framebuffer);

    // Separate system surfaces are needed once the engine draws somewhere other than the system
    // framebuffer. Their depth is a dummy, as no depth storage is attached there in this case.
    if (surface->msaaFramebuffer != 0 || surface->targetFramebuffer != 0)
    {
        surface->systemColorBuffer = CreateRenderSurfaceGLES(surface->systemColorBuffer, true, 0, surface->systemColorRenderbuffer,
                                                             surface->colorFormat, system);
        surface->systemDepthBuffer = CreateDummyRenderSurface(surface->systemDepthBuffer, false, system);
        SetRenderBuffersFramebufferGLES(surface->systemColorBuffer, surface->systemDepthBuffer, surface->systemFramebuffer);
    }
    else
    {
        // Rendering goes straight into the system framebuffer: no copy at present.
        if (surface->systemColorBuffer != nullptr)
            DestroyRenderSurface(surface->systemColorBuffer);
        if (surface->systemDepthBuffer != nullptr)
            DestroyRenderSurface(surface->systemDepthBuffer);
        surface->systemColorBuffer = nullptr;
        surface->systemDepthBuffer = nullptr;
    }
}

void DestroyEngineRenderBuffersGLES(QuarnDisplaySurfaceGLES* surface)
{
    // Clearing each pointer makes a second call harmless and lets the next creation start from
    // null.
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
    const GLenum kColor = GL_COLOR_ATTACHMENT0, kDepth = GL_DEPTH_ATTACHMENT, kStencil = GL_STENCIL_ATTACHMENT;
    {
        EAGLContextScope scope(surface);
        if (IsMultisampled(surface) && surface->msaaFramebuffer != 0)
        {
            // Index 1 selects the framebuffer to read from and 0 the one to draw into, so this
            // sets up a copy from the multisampled framebuffer to the off-screen target or,
            // without one, to the system framebuffer.
            BindFramebufferGLES(1, surface->msaaFramebuffer);
            BindFramebufferGLES(0, surface->targetFramebuffer != 0 ? surface->targetFramebuffer : surface->systemFramebuffer);
            const GLenum depthStencil[2] = {kDepth, kStencil};
            // Depth and stencil are not resolved, so they are dropped before the copy and need not
            // be written out to memory.
            Discard(surface, GL_READ_FRAMEBUFFER, 2, depthStencil);
            if (surface->context->API() > apiOpenGLES2)
            {
                // A multisample resolve cannot scale, so source and destination rectangles are
                // identical. That also fits when the destination is the system framebuffer, since
                // without an off-screen target both sizes are equal.
                const GLint w = GLint(surface->targetWidth), h = GLint(surface->targetHeight);
                glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
                CHECK_GLES();
            }
            else if (auto resolve = reinterpret_cast<PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC>(
                         GetGLESExtensionEntryPoint("glResolveMultisampleFramebufferAPPLE")))
            {
                resolve();
                CHECK_GLES();
            }
        }
        if (surface->allowScreenshot && Screenshot::IsPending())
        {
            // Pixels cannot be read from a multisampled framebuffer, so the capture reads the
            // resolved one. It has to happen before the discards below, and with an off-screen
            // target the picture has the target size.
            BindFramebufferGLES(1, surface->targetFramebuffer != 0 ? surface->targetFramebuffer : surface->systemFramebuffer);
            Screenshot::CaptureAndSave();
        }
    }

    // The scope above has ended, so the delegate runs with the caller's context current. The frame
    // is resolved by now, but an off-screen picture has not yet been copied to the system buffers.
    if (RenderPluginDelegate* delegate = GetAppRenderDelegate())
        if (delegate->RespondsTo(RenderPluginDelegate::kOnFrameResolved))
            delegate->OnFrameResolved();

    // Only an off-screen target needs this copy. With multisampling alone the resolve has already
    // written the system framebuffer.
    if (surface->targetColorTexture != 0)
    {
        // The copy runs under the main display's context, even when the surface belongs to another
        // display.
        EAGLContextScope scope(GetMainDisplayGLESContext());
        if (surface->systemColorBuffer == nullptr || surface->systemDepthBuffer == nullptr)
            ReportError(LogModeAssert, __LINE__, "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        else
            BlitToSystemBuffers(surface->engineColorBuffer, surface->systemColorBuffer, surface->systemDepthBuffer);
    }

    if (gDiscardSupported)
    {
        EAGLContextScope scope(surface);
        // The order of the array matters: the full list is used for intermediate framebuffers, and
        // skipping its first entry leaves depth and stencil.
        const GLenum all[3] = {kColor, kDepth, kStencil};
        if (surface->msaaFramebuffer != 0)
        {
            BindFramebufferGLES(1, surface->msaaFramebuffer);
            Discard(surface, GL_READ_FRAMEBUFFER, 3, all);
        }
        // The off-screen colour can go because the copy to the system buffers is done; discarding
        // earlier would lose the frame.
        if (surface->targetFramebuffer != 0)
        {
            BindFramebufferGLES(0, surface->targetFramebuffer);
            Discard(surface, GL_FRAMEBUFFER, 3, all);
        }
        BindFramebufferGLES(0, surface->systemFramebuffer);
        // The system framebuffer keeps its colour, which PresentGLES is about to show, and loses
        // just depth and stencil.
        Discard(surface, GL_FRAMEBUFFER, 2, all + 1);
    }
}

void PresentGLES(QuarnDisplaySurfaceGLES* surface)
{
    // A surface without a context or without a system renderbuffer has nothing to show, so the
    // call is skipped quietly.
    if (surface->context == nullptr || surface->systemColorRenderbuffer == 0)
        return;
    EAGLContextScope scope(surface);
    // The present acts on the bound renderbuffer, and earlier steps may have left another one
    // bound.
    glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    surface->context->PresentRenderbuffer();
    CHECK_GLES();
}

// The system renderbuffer keeps its link to the layer between frames, so there is nothing to fetch
// or release per frame as there is for Metal.
void StartFrameRenderingGLES(QuarnDisplaySurfaceGLES*) {}
void EndFrameRenderingGLES(QuarnDisplaySurfaceGLES*) {}
