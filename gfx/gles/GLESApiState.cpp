/*
 * Wraps GL state calls with a shadow copy of what was last set, so that a call is sent only when
 * the requested value differs. While m_CacheValid is false many of the wrappers send the call
 * regardless and record it, which refills the shadow. Higher wrappers build on lower ones:
 * attributes bind their buffer through BindBuffer, textures select their unit through
 * ActiveTexture, and stencil and culling switch through Enable and Disable. Code that changes the
 * same state directly through gl leaves the shadow stale, and a later wrapper may then skip a call
 * that was needed.
 */
#include "gfx/gles/GLESApi.h"
#include "gfx/gles/GLESApiInternal.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/DeviceStateGLES.h"
#include <algorithm>

// The OpenGL ES call layer's state wrappers: capabilities, bindings, vertex
// attributes, stencil, culling, textures and samplers.

// ---------------------------------------------------------------------------
// State wrappers

void GLESApi::Enable(int capability)
{
    // Each capability index is one bit of the mask, so it must lie in 0 to 63; index 3 gives 8.
    // The cast comes before the shift because a 32-bit 1 could not reach the upper bits.
    const uint64_t bit = uint64_t(1) << capability;
    if (m_CacheValid && (m_EnabledCaps & bit) != 0)
        return;
    // Recorded even when the GL call is skipped below: for the rasteriser discard this mask holds
    // what the device asked for, which can differ from what GL has on.
    m_EnabledCaps |= bit;
    // Discarding pixels keeps the rasteriser's discard on already.
    if (m_DiscardsPixels && capability == kGLESCapRasterizerDiscard)
        return;
    gl.glEnable(GLESEnums::Capability(capability));
}

void GLESApi::Disable(int capability)
{
    const uint64_t bit = uint64_t(1) << capability;
    if (m_CacheValid && (m_EnabledCaps & bit) == 0)
        return;
    m_EnabledCaps &= ~bit;
    // Only the request is cleared while pixels are being discarded; GL's discard stays on until
    // SetDiscardsPixels(false).
    if (m_DiscardsPixels && capability == kGLESCapRasterizerDiscard)
        return;
    gl.glDisable(GLESEnums::Capability(capability));
}

// Lays a second reason for rasteriser discard over the device's own request, without touching
// m_EnabledCaps. GL's discard is on while either wants it, so the GL call is needed only when the
// device's request is off.
void GLESApi::SetDiscardsPixels(bool on)
{
    if (on == m_DiscardsPixels)
        return;
    m_DiscardsPixels = on;
    // OpenGL ES 2 has no rasteriser discard: its draws are not sent at all
    // while no pixel is filled (DrawsAreSkipped).
    if (GetLevel() == kGfxLevelES2)
        return;
    // The device's own discard, while it wants one, stays on.
    if (IsEnabled(kGLESCapRasterizerDiscard))
        return;
    if (on)
        gl.glEnable(GLESEnums::Capability(kGLESCapRasterizerDiscard));
    else
        gl.glDisable(GLESEnums::Capability(kGLESCapRasterizerDiscard));
}

void GLESApi::UseProgram(uint32_t program, bool hasTessellation)
{
    if (m_CacheValid && program == m_CurrentProgram)
    {
        // The same program may arrive with a different flag, so the flag is stored even though
        // glUseProgram is skipped.
        m_ProgramHasTessellation = hasTessellation;
        return;
    }
    gl.glUseProgram(program);
    m_CurrentProgram = program;
    m_ProgramHasTessellation = hasTessellation;
}

// Binding 0 is the draw framebuffer and 1 the read framebuffer; the result tells whether a bind
// was sent. Without separate targets GL_FRAMEBUFFER sets both, so both entries must match for a
// skip and both are updated, whichever binding was asked for.
bool GLESApi::BindFramebuffer(int binding, uint32_t name)
{
    const bool separate = GLESApiInternal::Caps().hasSeparateReadDrawFramebuffers;
    if (!separate)
    {
        if (m_FramebufferBindings[0] == name && m_FramebufferBindings[1] == name)
            return false;
        gl.glBindFramebuffer(GL_FRAMEBUFFER, name);
        m_FramebufferBindings[0] = m_FramebufferBindings[1] = name;
        return true;
    }
    if (m_FramebufferBindings[binding] == name)
        return false;
    gl.glBindFramebuffer(binding == 0 ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER, name);
    m_FramebufferBindings[binding] = name;
    return true;
}

void GLESApi::BindBuffer(int target, uint32_t name)
{
    if (m_CacheValid && m_BufferBindings[target] == name)
        return;
    gl.glBindBuffer(m_Translation.BufferTarget(target), name);
    m_BufferBindings[target] = name;
    // A cache hit returns earlier, so the transform is marked dirty only when an element buffer
    // bind was really sent.
    if (target == kGLESBufferElementArray)
        GLESApiInternal::MarkTransformDirty();
}

void GLESApi::BindElementBuffer(uint32_t name)
{
    BindBuffer(kGLESBufferElementArray, name);
}

// The cache is the caller's array for this one target and is indexed by point without a check, so
// the range tests in the four wrappers below are what keep the access in bounds. They drop an
// out-of-range point silently.
void GLESApi::BindBufferBase(int target, uint32_t* cache, int point, uint32_t name)
{
    if (m_CacheValid && cache[point] == name)
        return;
    gl.glBindBufferBase(m_Translation.BufferTarget(target), GLuint(point), name);
    cache[point] = name;
}

void GLESApi::BindUniformBuffer(int point, uint32_t name)
{
    if (point >= 0 && point < kMaxUniformBuffers)
        BindBufferBase(kGLESBufferUniform, m_UniformBuffers, point, name);
}

void GLESApi::BindTransformFeedbackBuffer(int point, uint32_t name)
{
    if (point >= 0 && point < kMaxTransformFeedbackBuffers)
        BindBufferBase(kGLESBufferTransformFeedback, m_TransformFeedbackBuffers, point, name);
}

void GLESApi::BindShaderStorageBuffer(int point, uint32_t name)
{
    if (point >= 0 && point < kMaxShaderStorageBuffers)
        BindBufferBase(kGLESBufferShaderStorage, m_ShaderStorageBuffers, point, name);
}

void GLESApi::BindAtomicCounterBuffer(int point, uint32_t name)
{
    if (point >= 0 && point < kMaxAtomicCounterBuffers)
        BindBufferBase(kGLESBufferAtomicCounter, m_AtomicCounterBuffers, point, name);
}

void GLESApi::BindVertexArray(uint32_t name)
{
    // Where the context offers no vertex array objects the entry point is null and the call does
    // nothing.
    if (gl.glBindVertexArray == nullptr || (m_CacheValid && m_VertexArray == name))
        return;
    gl.glBindVertexArray(name);
    m_VertexArray = name;
}

// Enables the array if needed, then compares buffer, offset, stride and packed format with the
// last pointer set for this attribute. When all match, neither the buffer nor the pointer is sent
// again.
void GLESApi::EnableVertexAttribute(int attribute, uint32_t buffer, int kind, int components, int dataType, int stride,
                                    uint64_t offset)
{
    if (attribute < 0 || attribute >= kMaxVertexAttributes)
        return;
    const uint32_t bit = 1u << attribute;
    if (!m_CacheValid || (m_EnabledAttributes & bit) == 0)
    {
        gl.glEnableVertexAttribArray(GLuint(attribute));
        m_EnabledAttributes |= bit;
    }
    GLESVertexAttribute record;
    record.offset = offset;
    record.stride = stride;
    record.buffer = buffer;
    // Kind, component count and data type share one byte, so their codes must occupy separate bits
    // or two different layouts would compare as equal.
    record.format = uint8_t(GLESEnums::AttributeKindCode(kind) | GLESEnums::ComponentCountCode(components) |
                            GLESEnums::VertexTypeCode(dataType));
    if (m_CacheValid && m_Attributes[attribute] == record)
        return;
    // The pointer call captures whatever buffer is bound to the array target, so the bind has to
    // come first. With a buffer bound, GL reads the pointer as a byte offset: 12 means 12 bytes
    // into the buffer.
    BindBuffer(kGLESBufferArray, buffer);
    const GLenum type = m_Translation.VertexType(dataType);
    const void* pointer = reinterpret_cast<const void*>(uintptr_t(offset));
    if (kind == kGLESAttributeInteger && gl.glVertexAttribIPointer != nullptr)
        gl.glVertexAttribIPointer(GLuint(attribute), components, type, stride, pointer);
    else
        gl.glVertexAttribPointer(GLuint(attribute), components, type, kind == kGLESAttributeNormalized ? GL_TRUE : GL_FALSE,
                                 stride, pointer);
    m_Attributes[attribute] = record;
}

void GLESApi::DisableVertexAttribute(int attribute)
{
    if (attribute < 0 || attribute >= kMaxVertexAttributes)
        return;
    const uint32_t bit = 1u << attribute;
    if (m_CacheValid && (m_EnabledAttributes & bit) == 0)
        return;
    gl.glDisableVertexAttribArray(GLuint(attribute));
    // The pointer record is left alone, as GL keeps the pointer of a disabled array. Enabling the
    // attribute again with the same layout then resends only the enable.
    m_EnabledAttributes &= ~bit;
}

void GLESApi::SetPatchVertices(int count)
{
    if (gl.glPatchParameteri == nullptr || (m_CacheValid && m_PatchVertices == count))
        return;
    gl.glPatchParameteri(GL_PATCH_VERTICES, count);
    m_PatchVertices = count;
}

// States are compared by address, so a state object must not be edited in place while it is
// current: the change would go unnoticed until another state or reference is applied.
void GLESApi::ApplyStencilState(const DeviceStencilStateGLES* state, int reference)
{
    if (state == nullptr || (state == m_StencilState && reference == m_StencilReference))
        return;
    const GfxStencilState& d = state->sourceState;
    if (d.stencilEnable)
        Enable(kGLESCapStencilTest);
    else
        Disable(kGLESCapStencilTest);
    // Separate front and back stencil is part of every OpenGL ES version.
    gl.glStencilFuncSeparate(GL_FRONT, state->frontFunction, reference, d.readMask);
    gl.glStencilOpSeparate(GL_FRONT, state->frontFail, state->frontDepthFail, state->frontPass);
    gl.glStencilFuncSeparate(GL_BACK, state->backFunction, reference, d.readMask);
    gl.glStencilOpSeparate(GL_BACK, state->backFail, state->backDepthFail, state->backPass);
    // glStencilMask covers both faces, so one write mask serves front and back.
    gl.glStencilMask(d.writeMask);
    m_StencilState = state;
    m_StencilReference = reference;
}

// Mode 0 turns culling off, 1 culls front faces and 2 back faces; other values are ignored. Mode 0
// leaves GL's face choice alone, which is harmless because each non-zero mode sets the face before
// enabling.
void GLESApi::SetCullMode(int mode)
{
    if (mode < 0 || mode > 2 || (m_CacheValid && mode == m_CullMode))
        return;
    if (mode == 0)
        Disable(kGLESCapCullFace);
    else
    {
        gl.glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        Enable(kGLESCapCullFace);
    }
    m_CullMode = mode;
}

// Needs both the capability flag, which GLESCaps sets for core levels, and the entry point. The
// line offset is switched along with the mode because GL applies polygon offset to line-mode
// polygons only under its own enable.
void GLESApi::SetPolygonMode(bool lines)
{
    if (!GLESApiInternal::Caps().hasPolygonMode || gl.glPolygonMode == nullptr || (m_CacheValid && m_PolygonMode == int(lines)))
        return;
    if (lines)
    {
        Enable(kGLESCapPolygonOffsetLine);
        gl.glPolygonMode(GL_FRONT_AND_BACK, kGL_LINE);
    }
    else
    {
        Disable(kGLESCapPolygonOffsetLine);
        gl.glPolygonMode(GL_FRONT_AND_BACK, kGL_FILL);
    }
    m_PolygonMode = int(lines);
}

void GLESApi::ActiveTexture(int unit)
{
    if (m_CacheValid && unit == m_ActiveTexture)
        return;
    gl.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    m_ActiveTexture = unit;
}

// A GL unit has a separate binding for each target, so a skip needs the same dimension as well as
// the same name. When a bind is sent, the given unit is left active.
void GLESApi::BindTexture(int unit, uint32_t name, int dimension)
{
    if (unit < 0 || unit >= kMaxTextureUnits)
        return;
    if (m_CacheValid && m_Textures[unit] == name && m_TextureTargets[unit] == dimension)
        return;
    ActiveTexture(unit);
    gl.glBindTexture(m_Translation.TextureTarget(dimension), name);
    m_Textures[unit] = name;
    m_TextureTargets[unit] = dimension;
}

void GLESApi::BindSampler(int unit, uint32_t sampler)
{
    if (unit < 0 || unit >= kMaxTextureUnits || gl.glBindSampler == nullptr || (m_CacheValid && m_Samplers[unit] == sampler))
        return;
    gl.glBindSampler(GLuint(unit), sampler);
    m_Samplers[unit] = sampler;
}

// Only reserves a name; GL fixes the texture's type at its first bind, so the argument plays no
// part.
uint32_t GLESApi::CreateTexture(int)
{
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    return name;
}

void GLESApi::DeleteTexture(uint32_t& texture)
{
    if (!IsGLESName(texture))
        return;
    // The unbinding below goes through BindTexture, which moves the active unit, so the current
    // one is remembered and put back.
    const int active = m_ActiveTexture;
    const int units = std::min(int(kMaxTextureUnits), GetGraphicsCaps().maxTexUnits);
    // Clearing the cached bindings matters because GL may hand the same name out again, and a
    // stale entry would make BindTexture skip binding the new texture. A cached dimension below 2
    // is replaced by 2.
    for (int unit = 0; unit < units; ++unit)
        if (m_Textures[unit] == texture)
            BindTexture(unit, 0, m_TextureTargets[unit] >= 2 ? m_TextureTargets[unit] : 2);
    if (active >= 0)
        ActiveTexture(active);
    const GLuint name = texture;
    gl.glDeleteTextures(1, &name);
    texture = kGLESNoName;
}

// The texture name is not used: the parameters go to whatever is bound to this dimension's target
// on the active unit, so the caller must bind the texture first.
void GLESApi::TextureSampling(uint32_t, int dimension, int filter, int wrap, int anisotropy, bool hasMipmaps)
{
    const GLenum target = m_Translation.TextureTarget(dimension);
    const GLint wrapMode = GLint(GLESEnums::WrapMode(wrap));
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    if (GetGraphicsCaps().has3DTextures)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapMode);
    if (target != GL_TEXTURE_2D_MULTISAMPLE)
    {
        gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(GLESEnums::MagFilter(filter)));
        gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(GLESEnums::MinFilter(hasMipmaps, filter)));
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The request is capped at the device's limit: 16 with a limit of 8 sets 8. Zero or less sends
    // nothing.
    if (caps.hasAnisoFilter && anisotropy > 0)
        gl.glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, caps.maxAnisoLevel));
}

uint32_t GLESApi::CreateSampler(int filter, int wrap, int anisotropy)
{
    // Sampler 0 is what GL binds for "use the texture's own parameters", so the result can still
    // be passed to BindSampler.
    if (gl.glGenSamplers == nullptr)
        return 0;
    GLuint sampler = 0;
    gl.glGenSamplers(1, &sampler);
    const GLint wrapMode = GLint(GLESEnums::WrapMode(wrap));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrapMode);
    if (GetGraphicsCaps().has3DTextures)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrapMode);
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GLint(GLESEnums::MagFilter(filter)));
    // There is no mipmap argument here, so the minification filter is chosen as for a texture
    // without mipmaps.
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(GLESEnums::MinFilter(false, filter)));
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasAnisoFilter && anisotropy > 0)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, caps.maxAnisoLevel));
    return sampler;
}

void GLESApi::DeleteSampler(uint32_t& sampler)
{
    if (!IsGLESName(sampler))
        return;
    // GL itself resets units that use a deleted sampler to 0, so only the cache needs changing and
    // no bind is sent.
    for (uint32_t& bound : m_Samplers)
        if (bound == sampler)
            bound = 0;
    const GLuint name = sampler;
    if (gl.glDeleteSamplers != nullptr)
        gl.glDeleteSamplers(1, &name);
    sampler = kGLESNoName;
}

// Borrows the active unit, or unit 0 when none is known, because glGenerateMipmap works on the
// bound texture.
void GLESApi::GenerateMipmaps(uint32_t texture, int dimension)
{
    const int unit = m_ActiveTexture >= 0 ? m_ActiveTexture : 0;
    const uint32_t previous = m_Textures[unit];
    const int previousDimension = m_TextureTargets[unit];
    BindTexture(unit, texture, dimension);
    gl.glGenerateMipmap(m_Translation.TextureTarget(dimension));
    // The old binding is restored only if it was a real name or 0. Any other cached value gives
    // nothing to restore, and the mipmapped texture stays bound.
    if (IsGLESName(previous) || previous == 0)
        BindTexture(unit, previous, previousDimension >= 2 ? previousDimension : dimension);
}

