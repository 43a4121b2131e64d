#include "gfx/gles/GLESApi.h"
#include "gfx/gles/GLESApiInternal.h"
#include "core/log/LogOutput.h"
#include "core/utility/StringUtility.h"
#include "gfx/device/GraphicsCaps.h"
#include <algorithm>

// The OpenGL ES call layer's framebuffers and renderbuffers.

namespace
{
const char* AttachmentTypeName(GLint type)
{
    switch (type)
    {
        case GL_RENDERBUFFER: return "GL_RENDERBUFFER";
        case GL_TEXTURE: return "GL_TEXTURE";
        default: return "GL_NONE";
    }
}
}  // namespace

// ---------------------------------------------------------------------------
// Framebuffers

const char* GLESApi::GetFramebufferStatusName(uint32_t status)
{
    switch (status)
    {
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "INCOMPLETE_ATTACHMENT";
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "INCOMPLETE_MISSING_ATTACHMENT";
        case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS: return "INCOMPLETE_DIMENSIONS";
        case kGL_FRAMEBUFFER_INCOMPLETE_FORMATS: return "INCOMPLETE_FORMATS";
        case kGL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER: return "INCOMPLETE_DRAW_BUFFER";
        case kGL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER: return "INCOMPLETE_READ_BUFFER";
        case GL_FRAMEBUFFER_UNSUPPORTED: return "UNSUPPORTED";
        default: return "unknown error";
    }
}

std::string GLESApi::DescribeFramebufferFailure(uint32_t framebuffer, uint32_t status)
{
    std::string text = FormatString("OPENGL ERROR, framebuffer fail: %s\nDetailed description:\n", GetFramebufferStatusName(status));
    if (framebuffer == 0)
        return text;   // the default framebuffer has no attachment objects
    const GLenum target = m_Translation.values[GLESTranslation::kDrawFramebuffer];
    auto describe = [&](GLenum attachment, const char* label, int index) {
        GLint type = GL_NONE, name = 0;
        gl.glGetFramebufferAttachmentParameteriv(target, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type != GL_NONE)
            gl.glGetFramebufferAttachmentParameteriv(target, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        if (name == 0)
            return;
        if (index >= 0)
            text += FormatString("GL_COLOR_ATTACHMENT%d Type:%s Value:%d\n", index, AttachmentTypeName(type), name);
        else
            text += FormatString("%s Type:%s Value:%d\n", label, AttachmentTypeName(type), name);
    };
    const int colorCount = std::max(1, std::min(GetGraphicsCaps().maxMRTs, 8));
    for (int i = 0; i < colorCount; ++i)
        describe(GLenum(GL_COLOR_ATTACHMENT0 + i), "", i);
    describe(GL_DEPTH_ATTACHMENT, "GL_DEPTH_ATTACHMENT", -1);
    describe(GL_STENCIL_ATTACHMENT, "GL_STENCIL_ATTACHMENT", -1);
    return text;
}

bool GLESApi::CheckFramebufferStatus(uint32_t framebuffer, int report)
{
    const uint32_t previous = m_FramebufferBindings[0];
    BindFramebuffer(0, framebuffer);
    const GLenum status = gl.glCheckFramebufferStatus(m_Translation.values[GLESTranslation::kDrawFramebuffer]);
    const bool complete = status == GL_FRAMEBUFFER_COMPLETE;
    // An incomplete framebuffer draws nothing: when asked for a report, it is
    // written to the error report rather than dropped.
    std::string description;
    if (!complete && (report & 1) != 0)
        description = DescribeFramebufferFailure(framebuffer, status);
    BindFramebuffer(0, previous);
    if (!description.empty())
        ReportError(LogModeError, __LINE__, "%s", description.c_str());
    return complete;
}

void GLESApi::DeleteFramebuffer(uint32_t& framebuffer)
{
    if (!IsGLESName(framebuffer))
        return;
    if (m_FramebufferBindings[0] == framebuffer)
        BindFramebuffer(0, 0);
    if (m_FramebufferBindings[1] == framebuffer)
        BindFramebuffer(1, 0);
    const GLuint name = framebuffer;
    gl.glDeleteFramebuffers(1, &name);
    framebuffer = kGLESNoName;
}

uint32_t GLESApi::CreateRenderbuffer(int samples, uint32_t internalFormat, int width, int height)
{
    GLuint name = 0;
    gl.glGenRenderbuffers(1, &name);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, name);
    if (samples > 1 && gl.glRenderbufferStorageMultisample != nullptr && GetGraphicsCaps().hasMultiSampleRT)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

void GLESApi::DeleteRenderbuffer(uint32_t& renderbuffer)
{
    if (!IsGLESName(renderbuffer))
        return;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    const GLuint name = renderbuffer;
    gl.glDeleteRenderbuffers(1, &name);
    renderbuffer = kGLESNoName;
}

void GLESApi::BlitFramebuffer(uint32_t source, uint32_t destination, int width, int height, int maskIndex)
{
    const uint32_t previousRead = m_FramebufferBindings[1];
    const uint32_t previousDraw = m_FramebufferBindings[0];
    // sRGB conversion is turned off for the copy while it is switched on
    // (only colour copies are converted, so the colour bit decides).
    const bool toggleSRGB = IsEnabled(kGLESCapFramebufferSRGB) && (GLESEnums::BlitMask(maskIndex) & GL_COLOR_BUFFER_BIT) != 0;
    if (toggleSRGB)
        Disable(kGLESCapFramebufferSRGB);
    BindFramebuffer(1, source);
    BindFramebuffer(0, destination);
    gl.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GLESEnums::BlitMask(maskIndex), GL_NEAREST);
    BindFramebuffer(1, previousRead);
    BindFramebuffer(0, previousDraw);
    if (toggleSRGB)
        Enable(kGLESCapFramebufferSRGB);
}

void GLESApi::ResolveFramebuffer(uint32_t source, uint32_t destination, int width, int height, int maskIndex)
{
    const GraphicsCapsGLES& gles = GLESApiInternal::Caps();
    if (gles.hasFramebufferBlit && gl.glBlitFramebuffer != nullptr)
    {
        BlitFramebuffer(source, destination, width, height, maskIndex);
        return;
    }
    if (gles.hasAppleMultisample && gl.glResolveMultisampleFramebufferAPPLE != nullptr)
    {
        const uint32_t previousRead = m_FramebufferBindings[1];
        const uint32_t previousDraw = m_FramebufferBindings[0];
        BindFramebuffer(1, source);
        BindFramebuffer(0, destination);
        gl.glResolveMultisampleFramebufferAPPLE();
        BindFramebuffer(1, previousRead);
        BindFramebuffer(0, previousDraw);
    }
}

GLESApi::FramebufferBits GLESApi::QueryFramebufferBits()
{
    FramebufferBits bits;
    const GraphicsCapsGLES& gles = GLESApiInternal::Caps();
    gl.glGetIntegerv(GL_RED_BITS, &bits.red);
    gl.glGetIntegerv(GL_GREEN_BITS, &bits.green);
    gl.glGetIntegerv(GL_BLUE_BITS, &bits.blue);
    gl.glGetIntegerv(GL_ALPHA_BITS, &bits.alpha);
    gl.glGetIntegerv(GL_DEPTH_BITS, &bits.depth);
    gl.glGetIntegerv(GL_STENCIL_BITS, &bits.stencil);
    if (GetGraphicsCaps().hasMultiSampleRT)
    {
        gl.glGetIntegerv(GL_SAMPLES, &bits.samples);
        gl.glGetIntegerv(GL_SAMPLE_BUFFERS, &bits.sampleBuffers);
    }
    if (gles.hasCoverageSample)
    {
        gl.glGetIntegerv(kGL_COVERAGE_SAMPLES_NV, &bits.coverageSamples);
        gl.glGetIntegerv(kGL_COVERAGE_BUFFERS_NV, &bits.coverageBuffers);
    }
    return bits;
}

void GLESApi::InvalidateFramebuffer(int count, const uint32_t* attachments)
{
    if (count <= 0 || gl.glInvalidateFramebuffer == nullptr)
        return;
    gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
}

