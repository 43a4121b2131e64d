#include "gfx/gles/GLESApi.h"
#include "core/log/LogOutput.h"
#include "core/utility/CommandLine.h"
#include "core/utility/StringUtility.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/DeviceStateGLES.h"
#include "gfx/gles/GLESCaps.h"
#include "gfx/gles/PlatformHooksGLES.h"
#include <EGL/egl.h>
#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace
{
GLESApi* gGLESApi = nullptr;

// GL values the OpenGL ES headers do not define (desktop and vendor enums).
enum : uint32_t
{
    kGL_COLOR_LOGIC_OP = 0x0BF2,
    kGL_DEPTH_CLAMP = 0x864F,
    kGL_FRAMEBUFFER_SRGB = 0x8DB9,
    kGL_LINE_SMOOTH = 0x0B20,
    kGL_MULTISAMPLE = 0x809D,
    kGL_POLYGON_OFFSET_LINE = 0x2A02,
    kGL_POLYGON_OFFSET_POINT = 0x2A01,
    kGL_POLYGON_SMOOTH = 0x0B41,
    kGL_PRIMITIVE_RESTART = 0x8F9D,
    kGL_SAMPLE_ALPHA_TO_ONE = 0x809F,
    kGL_SAMPLE_SHADING = 0x8C36,
    kGL_TEXTURE_CUBE_MAP_SEAMLESS = 0x884F,
    kGL_PROGRAM_POINT_SIZE = 0x8642,
    kGL_ALPHA_TEST_QCOM = 0x0BC0,
    kGL_PARAMETER_BUFFER = 0x80EE,
    kGL_QUERY_BUFFER = 0x9192,
    kGL_LINE = 0x1B01,
    kGL_FILL = 0x1B02,
    kGL_FRAMEBUFFER_INCOMPLETE_FORMATS = 0x8CDA,
    kGL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER = 0x8CDB,
    kGL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER = 0x8CDC,
    kGL_COVERAGE_BUFFERS_NV = 0x8ED3,
    kGL_COVERAGE_SAMPLES_NV = 0x8ED4,
    kGL_BUFFER_OBJECT_EXT = 0x9151,
    kGL_QUERY_OBJECT_EXT = 0x9153,
    kGL_VERTEX_ARRAY_OBJECT_EXT = 0x9154,
    kGL_SHADER_OBJECT_EXT = 0x8B48,
    kGL_PROGRAM_OBJECT_EXT = 0x8B40,
    kGL_PROGRAM_PIPELINE_OBJECT_EXT = 0x8A4F,
};

constexpr uint32_t kInvalid = kGLESInvalidValue;

// The process-wide translation table, by range.
const uint32_t kCompareFunctions[9] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL,
                                       GL_ALWAYS};
const uint32_t kStencilOperations[8] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const uint32_t kBlendFactors[11] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
                                    GL_ONE_MINUS_SRC_ALPHA};
const uint32_t kBlendOperations[36] = {
    GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX,
    kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid,
    kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid,
    0x9294, 0x9295, 0x9296, 0x9297, 0x9298, 0x9299, 0x929A, 0x929B, 0x929C, 0x929E, 0x92A0, 0x92AD, 0x92AE, 0x92AF, 0x92B0};
const uint32_t kShaderStages[6] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER,
                                   GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};
const uint32_t kTopologies[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, kInvalid, GL_LINES, GL_LINE_STRIP, GL_POINTS};
const uint32_t kMinFilters[6] = {GL_NEAREST, GL_LINEAR, kInvalid, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                 GL_LINEAR_MIPMAP_LINEAR};
const uint32_t kMagFilters[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
const uint32_t kCapabilities[kGLESCapabilityCount] = {
    GL_BLEND, kGL_COLOR_LOGIC_OP, GL_CULL_FACE, GL_DEBUG_OUTPUT, GL_DEBUG_OUTPUT_SYNCHRONOUS, kGL_DEPTH_CLAMP,
    GL_DEPTH_TEST, GL_DITHER, kGL_FRAMEBUFFER_SRGB, kGL_LINE_SMOOTH, kGL_MULTISAMPLE, GL_POLYGON_OFFSET_FILL,
    kGL_POLYGON_OFFSET_LINE, kGL_POLYGON_OFFSET_POINT, kGL_POLYGON_SMOOTH, kGL_PRIMITIVE_RESTART,
    GL_PRIMITIVE_RESTART_FIXED_INDEX, GL_RASTERIZER_DISCARD, GL_SAMPLE_ALPHA_TO_COVERAGE, kGL_SAMPLE_ALPHA_TO_ONE,
    GL_SAMPLE_COVERAGE, kGL_SAMPLE_SHADING, GL_SAMPLE_MASK, GL_SCISSOR_TEST, GL_STENCIL_TEST,
    kGL_TEXTURE_CUBE_MAP_SEAMLESS, kGL_PROGRAM_POINT_SIZE, kGL_ALPHA_TEST_QCOM};
const uint32_t kVertexTypeCodes[5] = {0, 16, 48, 32, 64};
const uint32_t kBarrierBits[13] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT, GL_UNIFORM_BARRIER_BIT, GL_TEXTURE_FETCH_BARRIER_BIT,
    GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT, GL_PIXEL_BUFFER_BARRIER_BIT, GL_TEXTURE_UPDATE_BARRIER_BIT,
    GL_BUFFER_UPDATE_BARRIER_BIT, GL_FRAMEBUFFER_BARRIER_BIT, GL_TRANSFORM_FEEDBACK_BARRIER_BIT,
    GL_ATOMIC_COUNTER_BARRIER_BIT, GL_SHADER_STORAGE_BARRIER_BIT};
const uint32_t kWrapModes[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
const uint32_t kBlitMasks[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
const uint32_t kAttributeKindCodes[3] = {0, 1, 2};
const uint32_t kComponentCountCodes[5] = {3, 0, 4, 8, 12};

template<size_t N>
uint32_t Lookup(const uint32_t (&table)[N], int index)
{
    return index >= 0 && size_t(index) < N ? table[index] : kInvalid;
}

// The running program's own symbols, opened once with local, lazy binding.
void* gProgramHandle = nullptr;
std::once_flag gProgramHandleOnce;

void* GetProgramHandle()
{
    std::call_once(gProgramHandleOnce, [] { gProgramHandle = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL); });
    return gProgramHandle;
}

const GraphicsCapsGLES& Caps() { return GetGraphicsCaps().gles; }

void MarkTransformDirty()
{
    if (DeviceStateGLES* state = GetDeviceStateGLES())
        state->transformDirty |= kTransformAllDirty;
}

const char* StageName(GLint type)
{
    switch (type)
    {
        case GL_VERTEX_SHADER: return "vertex shader";
        case GL_TESS_CONTROL_SHADER: return "tessellation control shader";
        case GL_TESS_EVALUATION_SHADER: return "tessellation evaluation shader";
        case GL_GEOMETRY_SHADER: return "geometry evaluation shader";
        case GL_FRAGMENT_SHADER: return "fragment evaluation shader";
        case GL_COMPUTE_SHADER: return "compute evaluation shader";
        default: return "";
    }
}

const char* AttachmentTypeName(GLint type)
{
    switch (type)
    {
        case GL_RENDERBUFFER: return "GL_RENDERBUFFER";
        case GL_TEXTURE: return "GL_TEXTURE";
        default: return "GL_NONE";
    }
}

void GL_APIENTRY DebugMessageCallback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei, const GLchar* message,
                                      const void*)
{
    const char* sourceName = "Other";
    switch (source)
    {
        case GL_DEBUG_SOURCE_API: sourceName = "OpenGL"; break;
        case GL_DEBUG_SOURCE_WINDOW_SYSTEM: sourceName = "Windows"; break;
        case GL_DEBUG_SOURCE_SHADER_COMPILER: sourceName = "Shader Compiler"; break;
        case GL_DEBUG_SOURCE_THIRD_PARTY: sourceName = "Third Party"; break;
        case GL_DEBUG_SOURCE_APPLICATION: sourceName = "Application"; break;
        default: break;
    }
    const char* typeName = "";
    switch (type)
    {
        case GL_DEBUG_TYPE_ERROR: typeName = "error"; break;
        case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR: typeName = "deprecated behavior"; break;
        case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR: typeName = "undefined behavior"; break;
        case GL_DEBUG_TYPE_PORTABILITY: typeName = "portability"; break;
        case GL_DEBUG_TYPE_PERFORMANCE: typeName = "performance"; break;
        case GL_DEBUG_TYPE_OTHER: typeName = "message"; break;
        case GL_DEBUG_TYPE_MARKER: typeName = "marker"; break;
        case GL_DEBUG_TYPE_PUSH_GROUP: typeName = "push group"; break;
        case GL_DEBUG_TYPE_POP_GROUP: typeName = "pop group"; break;
        default: break;
    }
    const char* severityName = "";
    switch (severity)
    {
        case GL_DEBUG_SEVERITY_HIGH: severityName = "high"; break;
        case GL_DEBUG_SEVERITY_MEDIUM: severityName = "medium"; break;
        case GL_DEBUG_SEVERITY_LOW: severityName = "low"; break;
        case GL_DEBUG_SEVERITY_NOTIFICATION: severityName = "notification"; break;
        default: break;
    }
    PrintConsole("OPENGL DEBUG: %s: %s(%s) %d: %s\n", sourceName, typeName, severityName, int(id), message);
}
}  // namespace

// ---------------------------------------------------------------------------
// Translation tables

namespace GLESEnums
{
uint32_t CompareFunction(int function) { return Lookup(kCompareFunctions, function); }
uint32_t StencilOperation(int operation) { return Lookup(kStencilOperations, operation); }
uint32_t BlendFactor(int factor) { return Lookup(kBlendFactors, factor); }
uint32_t BlendOperation(int operation) { return Lookup(kBlendOperations, operation); }
uint32_t ShaderStage(int stage) { return Lookup(kShaderStages, stage); }
uint32_t Topology(int topology) { return Lookup(kTopologies, topology); }
uint32_t MinFilter(bool mipmaps, int filterMode) { return filterMode >= 0 && filterMode < 3 ? kMinFilters[(mipmaps ? 3 : 0) + filterMode] : kInvalid; }
uint32_t MagFilter(int filterMode) { return Lookup(kMagFilters, filterMode); }
uint32_t Capability(int capability) { return Lookup(kCapabilities, capability); }
uint32_t BarrierBit(int index) { return Lookup(kBarrierBits, index); }
uint32_t WrapMode(int mode) { return Lookup(kWrapModes, mode); }
uint32_t BlitMask(int index) { return Lookup(kBlitMasks, index); }
uint32_t VertexTypeCode(int dataType) { return Lookup(kVertexTypeCodes, dataType); }
uint32_t AttributeKindCode(int kind) { return Lookup(kAttributeKindCodes, kind); }
uint32_t ComponentCountCode(int count) { return Lookup(kComponentCountCodes, count); }
}

void GLESTranslation::Init(int level)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool separate = caps.gles.hasSeparateReadDrawFramebuffers;
    values[kDrawFramebuffer] = separate ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    values[kReadFramebuffer] = separate ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
    values[kTextureTarget + 0] = GL_TEXTURE_2D;
    values[kTextureTarget + 1] = caps.has3DTextures ? GL_TEXTURE_3D : kInvalid;
    values[kTextureTarget + 2] = GL_TEXTURE_CUBE_MAP;
    values[kVertexType + 0] = GL_FLOAT;
    values[kVertexType + 1] = level == kGfxLevelES2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    values[kVertexType + 2] = GL_UNSIGNED_BYTE;
    values[kVertexType + 3] = GL_BYTE;
    values[kVertexType + 4] = GL_UNSIGNED_INT;
    const uint32_t targets[14] = {GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER, GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER,
                                  GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER, GL_DISPATCH_INDIRECT_BUFFER,
                                  GL_DRAW_INDIRECT_BUFFER, kGL_PARAMETER_BUFFER, kGL_QUERY_BUFFER, GL_UNIFORM_BUFFER,
                                  GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER};
    for (int i = 0; i < 14; ++i)
        values[kBufferTarget + i] = targets[i];
    // Object kinds of labels: the KHR_debug names when its entry points were
    // found, else those of EXT_debug_label.
    const GLESApi* api = GetGLESApi();
    const bool khrDebug = api != nullptr && api->gl.glObjectLabelKHR != nullptr;
    const uint32_t khr[6] = {GL_BUFFER, GL_SHADER, GL_PROGRAM, GL_VERTEX_ARRAY, GL_QUERY, GL_PROGRAM_PIPELINE};
    const uint32_t ext[6] = {kGL_BUFFER_OBJECT_EXT, kGL_SHADER_OBJECT_EXT, kGL_PROGRAM_OBJECT_EXT, kGL_VERTEX_ARRAY_OBJECT_EXT,
                             kGL_QUERY_OBJECT_EXT, kGL_PROGRAM_PIPELINE_OBJECT_EXT};
    for (int i = 0; i < 6; ++i)
        values[kObjectKind + i] = khrDebug ? khr[i] : ext[i];
    values[kObjectKind + 6] = GL_TRANSFORM_FEEDBACK;
    values[kObjectKind + 7] = GL_SAMPLER;
    values[kObjectKind + 8] = GL_TEXTURE;
    values[kObjectKind + 9] = GL_RENDERBUFFER;
    values[kObjectKind + 10] = GL_FRAMEBUFFER;
}

// ---------------------------------------------------------------------------
// Construction, entry points, initialisation

GLESApi* GetGLESApi() { return gGLESApi; }
void SetGLESApi(GLESApi* api) { gGLESApi = api; }

GLESApi::GLESApi()
    : m_TranslationPointer(&m_Translation)
    , m_CurrentProgram(0)
    , m_ProgramHasTessellation(false)
    , m_FramebufferBindings{0, 0}
    , m_VertexArray(0)
    , m_ContextVertexArray(0)
    , m_EnabledAttributes(0)
    , m_CullMode(-1)
    , m_PatchVertices(-1)
    , m_StencilState(nullptr)
    , m_StencilReference(-1)
    , m_EnabledCaps(0)
    , m_PolygonMode(-1)
    , m_ActiveTexture(-1)
    , m_CreatedLevel(0)
    , m_RequestedLevel(0)
    , m_Version(0)
    , m_ShellContext(nullptr)
    , m_UploadTarget(kGLESBufferCopyWrite)
    , m_HasDirectStateAccessExtension(false)
    , m_UseDirectStateAccess(false)
    , m_CacheValid(false)
    , m_NoExtensions(false)
{
    std::fill(std::begin(m_BufferBindings), std::end(m_BufferBindings), 0u);
    std::fill(std::begin(m_UniformBuffers), std::end(m_UniformBuffers), 0u);
    std::fill(std::begin(m_TransformFeedbackBuffers), std::end(m_TransformFeedbackBuffers), 0u);
    std::fill(std::begin(m_ShaderStorageBuffers), std::end(m_ShaderStorageBuffers), 0u);
    std::fill(std::begin(m_AtomicCounterBuffers), std::end(m_AtomicCounterBuffers), 0u);
    std::fill(std::begin(m_Textures), std::end(m_Textures), 0u);
    std::fill(std::begin(m_TextureTargets), std::end(m_TextureTargets), 2);
    std::fill(std::begin(m_Samplers), std::end(m_Samplers), 0u);
}

int GLESApi::GetLevel() const
{
    return m_RequestedLevel == kGfxLevelESLast || m_RequestedLevel == kGfxLevelCoreLast ? m_CreatedLevel : m_RequestedLevel;
}

template<class F>
bool GLESApi::LoadCore(F& slot, const char* name)
{
    void* entry = dlsym(GetProgramHandle(), name);
    if (entry == nullptr)
        return false;
    slot = reinterpret_cast<F>(entry);
    return true;
}

template<class F>
bool GLESApi::LoadExtension(F& slot, const char* name, bool advertised)
{
    // eglGetProcAddress answers for any name, so an extension's entry point is
    // taken only when the context advertises the extension.
    if (!advertised)
        return false;
    void* entry = dlsym(GetProgramHandle(), name);
    if (entry == nullptr)
        entry = reinterpret_cast<void*>(eglGetProcAddress(name));
    if (entry == nullptr)
        return false;
    slot = reinterpret_cast<F>(entry);
    return true;
}

void GLESApi::ReadExtensions(int level)
{
    m_Extensions.clear();
    std::string all;
    if (level == kGfxLevelES2 || gl.glGetStringi == nullptr)
    {
        const char* text = gl.glGetString != nullptr ? reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS)) : nullptr;
        all = text != nullptr ? text : "";
    }
    else
    {
        GLint count = 0;
        gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i)
        {
            const char* name = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i)));
            if (name != nullptr)
            {
                all += ' ';
                all += name;
            }
        }
    }
    size_t start = 0;
    while (start < all.size())
    {
        size_t end = all.find(' ', start);
        if (end == std::string::npos)
            end = all.size();
        if (end > start)
            m_Extensions.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    std::sort(m_Extensions.begin(), m_Extensions.end());
}

bool GLESApi::HasExtension(const char* name) const
{
    if (m_NoExtensions || name == nullptr)
        return false;
    return std::binary_search(m_Extensions.begin(), m_Extensions.end(), std::string(name));
}

std::string GLESApi::GetExtensionString() const
{
    if (m_CreatedLevel == kGfxLevelES2 || gl.glGetStringi == nullptr)
    {
        const char* text = gl.glGetString != nullptr ? reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS)) : nullptr;
        return text != nullptr ? text : "";
    }
    std::string all;
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* name = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i)));
        all += ' ';
        all += name != nullptr ? name : "";
    }
    return all;
}

const char* GLESApi::GetString(int index) const
{
    if (gl.glGetString == nullptr || index < 0 || index > 3)
        return "";
    const char* text = reinterpret_cast<const char*>(gl.glGetString(GLenum(GL_VENDOR + index)));
    return text != nullptr ? text : "";
}

void GLESApi::QueryVersion()
{
    if (m_CreatedLevel == kGfxLevelES2)
    {
        m_Version = 20;
        return;
    }
    GLint major = 0, minor = 0;
    gl.glGetIntegerv(GL_MAJOR_VERSION, &major);
    gl.glGetIntegerv(GL_MINOR_VERSION, &minor);
    m_Version = major * 10 + minor;
}

void GLESApi::LoadEntryPoints(int level)
{
    gl = GLESEntryPoints();
    m_NoExtensions = HasCommandLineArgument("no-extensions");

    // 1. The base set.
#define CORE(name) LoadCore(gl.name, #name)
    CORE(glCopyTexImage2D); CORE(glCopyTexSubImage2D); CORE(glTexSubImage2D); CORE(glCompressedTexSubImage2D);
    CORE(glCompressedTexImage2D); CORE(glTexImage2D); CORE(glBindAttribLocation); CORE(glBlendEquation);
    CORE(glBlendEquationSeparate); CORE(glBlendFuncSeparate); CORE(glColorMask); CORE(glDepthFunc); CORE(glDepthMask);
    CORE(glFinish); CORE(glFlush); CORE(glFramebufferRenderbuffer); CORE(glFramebufferTexture2D); CORE(glFrontFace);
    CORE(glGenerateMipmap); CORE(glGenFramebuffers); CORE(glGetActiveAttrib); CORE(glGetActiveUniform);
    CORE(glGetAttribLocation); CORE(glGetError); CORE(glGetFramebufferAttachmentParameteriv); CORE(glGetIntegerv);
    CORE(glGetProgramiv); CORE(glGetTexParameteriv); CORE(glGetUniformiv); CORE(glGetUniformLocation);
    CORE(glGetVertexAttribfv); CORE(glGetVertexAttribiv); CORE(glGetVertexAttribPointerv); CORE(glPixelStorei);
    CORE(glPolygonOffset); CORE(glReadPixels); CORE(glRenderbufferStorage); CORE(glScissor); CORE(glTexParameteri);
    CORE(glUniform1fv); CORE(glUniform1i); CORE(glUniform1iv); CORE(glUniform2fv); CORE(glUniform2iv); CORE(glUniform3fv);
    CORE(glUniform3iv); CORE(glUniform4fv); CORE(glUniform4iv); CORE(glUniformMatrix3fv); CORE(glUniformMatrix4fv);
    CORE(glVertexAttrib4f); CORE(glViewport); CORE(glDrawArrays); CORE(glDrawElements); CORE(glClear); CORE(glClearColor);
    CORE(glClearDepthf); CORE(glClearStencil); CORE(glCreateShader); CORE(glShaderSource); CORE(glCompileShader);
    CORE(glDeleteShader); CORE(glGetShaderiv); CORE(glGetShaderInfoLog); CORE(glGetShaderSource); CORE(glCreateProgram);
    CORE(glDeleteProgram); CORE(glUseProgram); CORE(glLinkProgram); CORE(glAttachShader); CORE(glGetProgramInfoLog);
    CORE(glValidateProgram); CORE(glDeleteFramebuffers); CORE(glBindFramebuffer); CORE(glCheckFramebufferStatus);
    CORE(glGenRenderbuffers); CORE(glBindRenderbuffer); CORE(glDeleteRenderbuffers); CORE(glGenBuffers);
    CORE(glDeleteBuffers); CORE(glBindBuffer); CORE(glBufferData); CORE(glBufferSubData); CORE(glVertexAttribPointer);
    CORE(glDisableVertexAttribArray); CORE(glEnableVertexAttribArray); CORE(glCullFace); CORE(glStencilFunc);
    CORE(glStencilFuncSeparate); CORE(glStencilMask); CORE(glStencilOp); CORE(glStencilOpSeparate); CORE(glIsEnabled);
    CORE(glEnable); CORE(glDisable); CORE(glActiveTexture); CORE(glBindTexture); CORE(glGenTextures);
    CORE(glDeleteTextures); CORE(glGetString);

    // 2. OpenGL ES 3.0 and above.
    if (level > kGfxLevelES2)
    {
        CORE(glGenQueries); CORE(glDeleteQueries); CORE(glBeginQuery); CORE(glEndQuery); CORE(glGetQueryObjectuiv);
        CORE(glBindVertexArray); CORE(glDeleteVertexArrays); CORE(glGenVertexArrays); CORE(glBeginTransformFeedback);
        CORE(glEndTransformFeedback); CORE(glTransformFeedbackVaryings); CORE(glBindTransformFeedback);
        CORE(glDeleteTransformFeedbacks); CORE(glGenTransformFeedbacks); CORE(glTexImage3D); CORE(glTexSubImage3D);
        CORE(glTexStorage2D); CORE(glTexStorage3D); CORE(glBlitFramebuffer); CORE(glRenderbufferStorageMultisample);
        CORE(glGetStringi); CORE(glGetIntegeri_v); CORE(glMapBufferRange); CORE(glUnmapBuffer);
        CORE(glFlushMappedBufferRange); CORE(glInvalidateFramebuffer); CORE(glDrawArraysInstanced);
        CORE(glDrawElementsInstanced); CORE(glCopyBufferSubData); CORE(glDrawBuffers); CORE(glReadBuffer);
        CORE(glBindBufferBase); CORE(glGetActiveUniformsiv); CORE(glGetUniformBlockIndex); CORE(glGetActiveUniformBlockiv);
        CORE(glGetActiveUniformBlockName); CORE(glUniformBlockBinding); CORE(glVertexAttribIPointer);
        CORE(glGetProgramBinary); CORE(glProgramBinary); CORE(glGenSamplers); CORE(glDeleteSamplers); CORE(glBindSampler);
        CORE(glSamplerParameteri); CORE(glGetInternalformativ);
        CORE(glUniform1uiv); CORE(glUniform2uiv); CORE(glUniform3uiv); CORE(glUniform4uiv);
    }
    // 3. OpenGL ES 3.1 and above.
    if (level > kGfxLevelES3)
    {
        CORE(glProgramUniform1fv); CORE(glProgramUniform1iv); CORE(glProgramUniform2fv); CORE(glProgramUniform2iv);
        CORE(glProgramUniform3fv); CORE(glProgramUniform3iv); CORE(glProgramUniform4fv); CORE(glProgramUniform4iv);
        CORE(glProgramUniformMatrix2fv); CORE(glProgramUniformMatrix3fv); CORE(glProgramUniformMatrix4fv);
        CORE(glProgramUniformMatrix2x3fv); CORE(glProgramUniformMatrix3x2fv); CORE(glProgramUniformMatrix2x4fv);
        CORE(glProgramUniformMatrix4x2fv); CORE(glProgramUniformMatrix3x4fv); CORE(glProgramUniformMatrix4x3fv);
        CORE(glProgramUniform1uiv); CORE(glProgramUniform2uiv); CORE(glProgramUniform3uiv); CORE(glProgramUniform4uiv);
        CORE(glBindImageTexture); CORE(glDispatchCompute); CORE(glGetProgramInterfaceiv); CORE(glGetProgramResourceName);
        CORE(glGetProgramResourceiv); CORE(glDrawArraysIndirect);
        if (level < kGfxLevelES31AEP)
            CORE(glMemoryBarrier);
        else
        {
            // The extension forms of the patch parameters follow once the
            // extension list is known (below).
            CORE(glTexStorage2DMultisample);
            CORE(glPatchParameteri);
            CORE(glPatchParameterfv);
        }
    }
    // 4.
    if ((level >= kGfxLevelES31 && level <= kGfxLevelESLast) || (level >= 12 && level <= kGfxLevelCoreLast))
        CORE(glMemoryBarrier);

    ReadExtensions(level);
    auto has = [this](const char* name) { return HasExtension(name); };
#define EXT(slot, name, advertised) LoadExtension(gl.slot, name, advertised)

    if (level >= kGfxLevelES31AEP)
    {
        if (gl.glPatchParameteri == nullptr && !EXT(glPatchParameteri, "glPatchParameteriEXT", has("GL_EXT_tessellation_shader")))
            EXT(glPatchParameteri, "glPatchParameteriOES", has("GL_OES_tessellation_shader"));
        if (gl.glPatchParameterfv == nullptr && !EXT(glPatchParameterfv, "glPatchParameterfvEXT", has("GL_EXT_tessellation_shader")))
            EXT(glPatchParameterfv, "glPatchParameterfvOES", has("GL_OES_tessellation_shader"));
    }

    // 5. Direct state access.
    if (has("GL_ARB_direct_state_access"))
    {
        const bool dsa = true;
        EXT(glCreateBuffers, "glCreateBuffers", dsa); EXT(glNamedBufferData, "glNamedBufferData", dsa);
        EXT(glNamedBufferSubData, "glNamedBufferSubData", dsa); EXT(glCopyNamedBufferSubData, "glCopyNamedBufferSubData", dsa);
        EXT(glFlushMappedNamedBufferRange, "glFlushMappedNamedBufferRange", dsa);
        EXT(glMapNamedBufferRange, "glMapNamedBufferRange", dsa); EXT(glUnmapNamedBuffer, "glUnmapNamedBuffer", dsa);
        EXT(glBlitNamedFramebuffer, "glBlitNamedFramebuffer", dsa);
        EXT(glCheckNamedFramebufferStatus, "glCheckNamedFramebufferStatus", dsa);
        EXT(glGetNamedFramebufferParameteriv, "glGetNamedFramebufferParameteriv", dsa);
        EXT(glGetNamedFramebufferAttachmentParameteriv, "glGetNamedFramebufferAttachmentParameteriv", dsa);
        EXT(glCreateRenderbuffers, "glCreateRenderbuffers", dsa);
        EXT(glNamedRenderbufferStorage, "glNamedRenderbufferStorage", dsa);
        EXT(glNamedRenderbufferStorageMultisample, "glNamedRenderbufferStorageMultisample", dsa);
    }
    // 6. Desktop levels.
    if (level > 6)
    {
        CORE(glDrawBuffer);
        CORE(glPolygonMode);
        CORE(glDrawElementsInstancedBaseVertex);
    }
    // 7-10. Multisampling and the alpha test of vendors.
    if (has("GL_EXT_multisampled_render_to_texture"))
    {
        EXT(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT", true);
        EXT(glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleEXT", true);
    }
    if (has("GL_APPLE_framebuffer_multisample"))
    {
        EXT(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE", true);
        EXT(glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE", true);
    }
    if (level == kGfxLevelES2 && has("GL_NV_framebuffer_multisample") && has("GL_NV_framebuffer_blit"))
        EXT(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV", true);
    EXT(glAlphaFuncQCOM, "glAlphaFuncQCOM", has("GL_QCOM_alpha_test"));
    // 11-13. Debug output, markers and labels.
    if (has("GL_KHR_debug"))
    {
        const bool es = level <= kGfxLevelESLast;
        EXT(glDebugMessageControlKHR, es ? "glDebugMessageControlKHR" : "glDebugMessageControl", true);
        EXT(glDebugMessageCallbackKHR, es ? "glDebugMessageCallbackKHR" : "glDebugMessageCallback", true);
        EXT(glDebugMessageInsertKHR, es ? "glDebugMessageInsertKHR" : "glDebugMessageInsert", true);
        EXT(glObjectLabelKHR, es ? "glObjectLabelKHR" : "glObjectLabel", true);
        EXT(glGetObjectLabelKHR, es ? "glGetObjectLabelKHR" : "glGetObjectLabel", true);
        EXT(glPushDebugGroupKHR, es ? "glPushDebugGroupKHR" : "glPushDebugGroup", true);
        EXT(glPopDebugGroupKHR, es ? "glPopDebugGroupKHR" : "glPopDebugGroup", true);
    }
    if ((gl.glDebugMessageControlKHR == nullptr || gl.glDebugMessageCallbackKHR == nullptr) && has("GL_ARB_debug_output"))
    {
        EXT(glDebugMessageControlKHR, "glDebugMessageControlARB", true);
        EXT(glDebugMessageCallbackKHR, "glDebugMessageCallbackARB", true);
    }
    if (has("GL_EXT_debug_marker"))
    {
        EXT(glPushGroupMarkerEXT, "glPushGroupMarkerEXT", true);
        EXT(glPopGroupMarkerEXT, "glPopGroupMarkerEXT", true);
    }
    if (has("GL_EXT_debug_label"))
    {
        EXT(glLabelObjectEXT, "glLabelObjectEXT", true);
        EXT(glGetObjectLabelEXT, "glGetObjectLabelEXT", true);
    }
    // 14. OpenGL ES 2.0 extensions that OpenGL ES 3 has in its core.
    if (level == kGfxLevelES2)
    {
        if (has("GL_OES_texture_3D"))
        {
            if (gl.glTexImage3D == nullptr)
                EXT(glTexImage3D, "glTexImage3DOES", true);
            if (gl.glTexSubImage3D == nullptr)
                EXT(glTexSubImage3D, "glTexSubImage3DOES", true);
        }
        if (has("GL_OES_vertex_array_object"))
        {
            EXT(glBindVertexArray, "glBindVertexArrayOES", true);
            EXT(glDeleteVertexArrays, "glDeleteVertexArraysOES", true);
            EXT(glGenVertexArrays, "glGenVertexArraysOES", true);
        }
        EXT(glGenQueries, "glGenQueriesEXT", has("GL_EXT_disjoint_timer_query"));
        EXT(glDrawBuffers, "glDrawBuffersNV", has("GL_NV_draw_buffers"));
        if (has("GL_OES_mapbuffer"))
        {
            EXT(glMapBufferOES, "glMapBufferOES", true);
            EXT(glUnmapBuffer, "glUnmapBufferOES", true);
        }
        if (has("GL_EXT_map_buffer_range"))
        {
            EXT(glMapBufferRange, "glMapBufferRangeEXT", true);
            EXT(glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT", true);
            if (!EXT(glUnmapBuffer, "glUnmapBufferOES", true))
                EXT(glUnmapBuffer, "glUnmapBufferEXT", true);
        }
    }
    // 15. Base-vertex draws of OpenGL ES.
    if (level <= kGfxLevelESLast)
    {
        EXT(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT", has("GL_EXT_draw_elements_base_vertex"));
        EXT(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES", has("GL_OES_draw_elements_base_vertex"));
    }
    // 16. Timer queries and the blend barrier.
    if (!CORE(glQueryCounter) && !EXT(glQueryCounter, "glQueryCounterEXT", has("GL_EXT_disjoint_timer_query")))
        EXT(glQueryCounter, "glQueryCounterNV", has("GL_NV_timer_query"));
    if (!CORE(glGetQueryObjectui64v) &&
        !EXT(glGetQueryObjectui64v, "glGetQueryObjectui64vEXT", has("GL_EXT_disjoint_timer_query")))
        EXT(glGetQueryObjectui64v, "glGetQueryObjectui64vNV", has("GL_NV_timer_query"));
    if (!EXT(glBlendBarrierKHR, "glBlendBarrierKHR", has("GL_KHR_blend_equation_advanced")))
        EXT(glBlendBarrierKHR, "glBlendBarrierNV", has("GL_NV_blend_equation_advanced"));
    // 17. Extension forms for slots still empty.
    const bool queries = has("GL_EXT_disjoint_timer_query") || has("GL_EXT_occlusion_query_boolean");
    if (gl.glGenQueries == nullptr) EXT(glGenQueries, "glGenQueriesEXT", queries);
    if (gl.glDeleteQueries == nullptr) EXT(glDeleteQueries, "glDeleteQueriesEXT", queries);
    if (gl.glBeginQuery == nullptr) EXT(glBeginQuery, "glBeginQueryEXT", queries);
    if (gl.glEndQuery == nullptr) EXT(glEndQuery, "glEndQueryEXT", queries);
    if (gl.glGetQueryObjectuiv == nullptr) EXT(glGetQueryObjectuiv, "glGetQueryObjectuivEXT", queries);
    if (gl.glGetProgramBinary == nullptr) EXT(glGetProgramBinary, "glGetProgramBinaryOES", has("GL_OES_get_program_binary"));
    if (gl.glProgramBinary == nullptr) EXT(glProgramBinary, "glProgramBinaryOES", has("GL_OES_get_program_binary"));
    if (gl.glMapBufferOES == nullptr) EXT(glMapBufferOES, "glMapBufferOES", has("GL_OES_mapbuffer"));
    if (gl.glMapBufferRange == nullptr) EXT(glMapBufferRange, "glMapBufferRangeEXT", has("GL_EXT_map_buffer_range"));
    if (gl.glFlushMappedBufferRange == nullptr)
        EXT(glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT", has("GL_EXT_map_buffer_range"));
    if (gl.glUnmapBuffer == nullptr)
        EXT(glUnmapBuffer, "glUnmapBufferOES", has("GL_OES_mapbuffer") || has("GL_EXT_map_buffer_range"));
    if (gl.glDrawBuffers == nullptr) EXT(glDrawBuffers, "glDrawBuffersNV", has("GL_NV_draw_buffers"));
    if (gl.glReadBuffer == nullptr) EXT(glReadBuffer, "glReadBufferNV", has("GL_NV_read_buffer"));
    if (gl.glInvalidateFramebuffer == nullptr)
        EXT(glInvalidateFramebuffer, "glDiscardFramebufferEXT", has("GL_EXT_discard_framebuffer"));
    if (gl.glBlitFramebuffer == nullptr) EXT(glBlitFramebuffer, "glBlitFramebufferNV", has("GL_NV_framebuffer_blit"));
    if (gl.glTexStorage2D == nullptr && !EXT(glTexStorage2D, "glTexStorage2DEXT", has("GL_EXT_texture_storage")))
        CORE(glTexStorage2D);
    if (gl.glTexStorage3D == nullptr && !EXT(glTexStorage3D, "glTexStorage3DEXT", has("GL_EXT_texture_storage")))
        CORE(glTexStorage3D);
#undef EXT
#undef CORE
}

void GLESApi::Init(const void* shellContext, int createdLevel, int requestedLevel)
{
    m_ShellContext = shellContext;
    SetGLESApi(this);
    m_CreatedLevel = createdLevel;
    m_RequestedLevel = requestedLevel;
    LoadEntryPoints(createdLevel);
    QueryVersion();
    m_HasDirectStateAccessExtension = HasExtension("GL_EXT_direct_state_access");
    m_UseDirectStateAccess = false;

    // The framebuffer bindings are compared even while the cache is not
    // valid, so take them from GL before anything binds: the probes below
    // restore what was bound.
    GLint draw = 0, read = 0;
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &draw);
    read = draw;
    if (createdLevel != kGfxLevelES2)
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    m_FramebufferBindings[0] = uint32_t(draw);
    m_FramebufferBindings[1] = uint32_t(read);

    GraphicsCaps& caps = GetGraphicsCaps();
    GLESCaps::Detect(*this, caps, GetLevel());
    m_UploadTarget = caps.gles.hasCopyBuffer ? kGLESBufferCopyWrite : kGLESBufferArray;
    m_Translation.Init(GetLevel());
    GLESCaps::DetectTextureFormats(*this, caps);
    if (caps.gles.useDebugOutput)
        SetupDebugOutput();
}

// ---------------------------------------------------------------------------
// Resetting the context

void GLESApi::ResetState()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGLES& gles = caps.gles;
    const int level = GetLevel();

    // 1.
    m_ShellContext = GetCurrentGLESContext();
    m_CacheValid = false;
    m_EnabledCaps = 0;

    // 2.
    Disable(kGLESCapDepthTest);
    Disable(kGLESCapBlend);
    Disable(kGLESCapStencilTest);
    if (gles.hasQcomAlphaTest)
        Disable(kGLESCapAlphaTestQCOM);
    Disable(kGLESCapPolygonOffsetFill);
    Disable(kGLESCapScissorTest);
    Enable(kGLESCapDither);
    if (IsGfxLevelCore(level))
        Enable(kGLESCapMultisample);
    if (gles.hasSeamlessCubeMap)
        Enable(kGLESCapTextureCubeMapSeamless);

    // 3.
    gl.glDepthFunc(GL_NEVER);
    gl.glDepthMask(GL_FALSE);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    gl.glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_ALWAYS, 0, 255);
    gl.glStencilOpSeparate(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, GL_KEEP);
    gl.glStencilMask(255);
    m_StencilState = nullptr;
    m_StencilReference = -1;
    SetCullMode(2);
    gl.glFrontFace(GL_CW);
    if (gles.hasPolygonMode)
        SetPolygonMode(false);

    // 4.
    const int unitLimit = std::min(std::max(caps.maxTexUnits, 1), int(kMaxTextureUnits));
    std::fill(std::begin(m_Samplers), std::end(m_Samplers), kGLESNoName);
    if (gles.hasSamplerObjects && gl.glBindSampler != nullptr)
    {
        for (int unit = 0; unit < unitLimit; ++unit)
            BindSampler(unit, 0);
    }

    // 5.
    std::fill(std::begin(m_BufferBindings), std::end(m_BufferBindings), kGLESNoName);
    BindElementBuffer(0);
    BindBuffer(kGLESBufferArray, 0);
    if (gles.hasQueryBufferObject)
        BindBuffer(kGLESBufferQuery, 0);
    if (gles.hasIndirectParameters)
        BindBuffer(kGLESBufferParameter, 0);
    if (gles.hasDrawIndirect)
        BindBuffer(kGLESBufferDrawIndirect, 0);
    if (gles.hasCopyBuffer)
    {
        BindBuffer(kGLESBufferCopyWrite, 0);
        BindBuffer(kGLESBufferCopyRead, 0);
    }

    // 6.
    if (gles.hasUniformBuffers)
    {
        for (int point = 0; point < std::min(gles.maxUniformBufferBindings, int(kMaxUniformBuffers)); ++point)
            BindUniformBuffer(point, 0);
    }
    m_PatchVertices = -1;
    if (caps.hasTransformFeedback)
    {
        for (int point = 0; point < std::min(gles.maxTransformFeedbackBuffers, int(kMaxTransformFeedbackBuffers)); ++point)
            BindTransformFeedbackBuffer(point, 0);
    }
    if (caps.hasCompute)
    {
        for (int point = 0; point < std::min(gles.maxShaderStorageBufferBindings, int(kMaxShaderStorageBuffers)); ++point)
            BindShaderStorageBuffer(point, 0);
        for (int point = 0; point < std::min(gles.maxAtomicCounterBufferBindings, int(kMaxAtomicCounterBuffers)); ++point)
            BindAtomicCounterBuffer(point, 0);
        BindBuffer(kGLESBufferDispatchIndirect, 0);
    }

    // 7.
    gl.glUseProgram(0);
    m_CurrentProgram = 0;
    m_ProgramHasTessellation = false;

    // 8.
    m_ActiveTexture = -1;
    for (int unit = unitLimit - 1; unit >= 0; --unit)
    {
        m_Textures[unit] = kGLESNoName;
        BindTexture(unit, 0, 2);
    }

    // 9.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // 10.
    GLint draw = 0;
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &draw);
    GLint read = draw;
    if (gles.hasSeparateReadDrawFramebuffers)
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    m_FramebufferBindings[0] = uint32_t(draw);
    m_FramebufferBindings[1] = uint32_t(read);

    // 11. The element-array binding belongs to the vertex-array object, so
    // it is sent again once that is bound.
    if (gles.useVertexArrayObjects && gl.glBindVertexArray != nullptr)
    {
        m_VertexArray = kGLESNoName;
        BindVertexArray(m_ContextVertexArray);
        m_BufferBindings[kGLESBufferElementArray] = kGLESNoName;
        BindElementBuffer(0);
    }

    // 12.
    for (int attribute = 0; attribute < std::min(gles.maxVertexAttributes, int(kMaxVertexAttributes)); ++attribute)
    {
        gl.glDisableVertexAttribArray(GLuint(attribute));
        m_Attributes[attribute] = GLESVertexAttribute();
    }
    m_EnabledAttributes = 0;

    // 13.
    m_CacheValid = true;
}

// ---------------------------------------------------------------------------
// State wrappers

void GLESApi::Enable(int capability)
{
    const uint64_t bit = uint64_t(1) << capability;
    if (m_CacheValid && (m_EnabledCaps & bit) != 0)
        return;
    gl.glEnable(GLESEnums::Capability(capability));
    m_EnabledCaps |= bit;
}

void GLESApi::Disable(int capability)
{
    const uint64_t bit = uint64_t(1) << capability;
    if (m_CacheValid && (m_EnabledCaps & bit) == 0)
        return;
    gl.glDisable(GLESEnums::Capability(capability));
    m_EnabledCaps &= ~bit;
}

void GLESApi::UseProgram(uint32_t program, bool hasTessellation)
{
    if (m_CacheValid && program == m_CurrentProgram)
    {
        m_ProgramHasTessellation = hasTessellation;
        return;
    }
    gl.glUseProgram(program);
    m_CurrentProgram = program;
    m_ProgramHasTessellation = hasTessellation;
}

bool GLESApi::BindFramebuffer(int binding, uint32_t name)
{
    const bool separate = Caps().hasSeparateReadDrawFramebuffers;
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
    if (target == kGLESBufferElementArray)
        MarkTransformDirty();
}

void GLESApi::BindElementBuffer(uint32_t name)
{
    BindBuffer(kGLESBufferElementArray, name);
}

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
    if (gl.glBindVertexArray == nullptr || (m_CacheValid && m_VertexArray == name))
        return;
    gl.glBindVertexArray(name);
    m_VertexArray = name;
}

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
    record.format = uint8_t(GLESEnums::AttributeKindCode(kind) | GLESEnums::ComponentCountCode(components) |
                            GLESEnums::VertexTypeCode(dataType));
    if (m_CacheValid && m_Attributes[attribute] == record)
        return;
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
    m_EnabledAttributes &= ~bit;
}

void GLESApi::SetPatchVertices(int count)
{
    if (gl.glPatchParameteri == nullptr || (m_CacheValid && m_PatchVertices == count))
        return;
    gl.glPatchParameteri(GL_PATCH_VERTICES, count);
    m_PatchVertices = count;
}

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
    gl.glStencilMask(d.writeMask);
    m_StencilState = state;
    m_StencilReference = reference;
}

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

void GLESApi::SetPolygonMode(bool lines)
{
    if (!Caps().hasPolygonMode || gl.glPolygonMode == nullptr || (m_CacheValid && m_PolygonMode == int(lines)))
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
    const int active = m_ActiveTexture;
    const int units = std::min(int(kMaxTextureUnits), GetGraphicsCaps().maxTexUnits);
    for (int unit = 0; unit < units; ++unit)
        if (m_Textures[unit] == texture)
            BindTexture(unit, 0, m_TextureTargets[unit] >= 2 ? m_TextureTargets[unit] : 2);
    if (active >= 0)
        ActiveTexture(active);
    const GLuint name = texture;
    gl.glDeleteTextures(1, &name);
    texture = kGLESNoName;
}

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
    if (caps.hasAnisoFilter && anisotropy > 0)
        gl.glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, caps.maxAnisoLevel));
}

uint32_t GLESApi::CreateSampler(int filter, int wrap, int anisotropy)
{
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
    for (uint32_t& bound : m_Samplers)
        if (bound == sampler)
            bound = 0;
    const GLuint name = sampler;
    if (gl.glDeleteSamplers != nullptr)
        gl.glDeleteSamplers(1, &name);
    sampler = kGLESNoName;
}

void GLESApi::GenerateMipmaps(uint32_t texture, int dimension)
{
    const int unit = m_ActiveTexture >= 0 ? m_ActiveTexture : 0;
    const uint32_t previous = m_Textures[unit];
    const int previousDimension = m_TextureTargets[unit];
    BindTexture(unit, texture, dimension);
    gl.glGenerateMipmap(m_Translation.TextureTarget(dimension));
    if (IsGLESName(previous) || previous == 0)
        BindTexture(unit, previous, previousDimension >= 2 ? previousDimension : dimension);
}

// ---------------------------------------------------------------------------
// Buffers

uint32_t GLESApi::CreateBuffer(size_t size, const void* data, uint32_t usage)
{
    GLuint name = 0;
    gl.glGenBuffers(1, &name);
    BufferData(name, size, data, usage);
    return name;
}

void GLESApi::BufferData(uint32_t buffer, size_t size, const void* data, uint32_t usage)
{
    BindUploadBuffer(buffer);
    gl.glBufferData(m_Translation.BufferTarget(m_UploadTarget), GLsizeiptr(size), data, usage);
    if (Caps().unbindAfterUpload)
        BindUploadBuffer(0);
}

void GLESApi::BufferSubData(uint32_t buffer, size_t offset, size_t size, const void* data)
{
    BindUploadBuffer(buffer);
    gl.glBufferSubData(m_Translation.BufferTarget(m_UploadTarget), GLintptr(offset), GLsizeiptr(size), data);
    if (Caps().unbindAfterUpload)
        BindUploadBuffer(0);
}

void* GLESApi::MapBufferRange(uint32_t buffer, size_t offset, size_t length, uint32_t access)
{
    if (gl.glMapBufferRange == nullptr)
        return nullptr;
    BindUploadBuffer(buffer);
    void* pointer = gl.glMapBufferRange(m_Translation.BufferTarget(m_UploadTarget), GLintptr(offset), GLsizeiptr(length), access);
    if (Caps().unbindAfterUpload)
        BindUploadBuffer(0);
    return pointer;
}

bool GLESApi::UnmapBuffer(uint32_t buffer)
{
    if (gl.glUnmapBuffer == nullptr)
        return false;
    BindUploadBuffer(buffer);
    const bool result = gl.glUnmapBuffer(m_Translation.BufferTarget(m_UploadTarget)) == GL_TRUE;
    if (Caps().unbindAfterUpload)
        BindUploadBuffer(0);
    return result;
}

void GLESApi::FlushMappedBufferRange(uint32_t buffer, size_t offset, size_t length)
{
    if (gl.glFlushMappedBufferRange == nullptr)
        return;
    BindUploadBuffer(buffer);
    gl.glFlushMappedBufferRange(m_Translation.BufferTarget(m_UploadTarget), GLintptr(offset), GLsizeiptr(length));
    if (Caps().unbindAfterUpload)
        BindUploadBuffer(0);
}

void GLESApi::CopyBufferSubData(uint32_t source, uint32_t destination, size_t sourceOffset, size_t destinationOffset,
                                size_t size)
{
    if (gl.glCopyBufferSubData == nullptr)
        return;
    BindUploadBuffer(destination);
    BindBuffer(kGLESBufferCopyRead, source);
    gl.glCopyBufferSubData(m_Translation.BufferTarget(kGLESBufferCopyRead), m_Translation.BufferTarget(m_UploadTarget),
                           GLintptr(sourceOffset), GLintptr(destinationOffset), GLsizeiptr(size));
}

void GLESApi::DeleteBuffer(uint32_t& buffer)
{
    if (!IsGLESName(buffer))
        return;
    // GL unbinds a deleted buffer from every binding of the current context;
    // the cache follows.
    for (int target = 0; target < kGLESBufferTargetCount; ++target)
    {
        if (m_BufferBindings[target] == buffer)
        {
            m_BufferBindings[target] = 0;
            if (target == kGLESBufferElementArray)
                MarkTransformDirty();
        }
    }
    for (uint32_t& binding : m_UniformBuffers)
        if (binding == buffer)
            binding = 0;
    for (uint32_t& binding : m_TransformFeedbackBuffers)
        if (binding == buffer)
            binding = 0;
    for (uint32_t& binding : m_ShaderStorageBuffers)
        if (binding == buffer)
            binding = 0;
    for (uint32_t& binding : m_AtomicCounterBuffers)
        if (binding == buffer)
            binding = 0;
    for (GLESVertexAttribute& attribute : m_Attributes)
        if (attribute.buffer == buffer)
            attribute = GLESVertexAttribute();
    const GLuint name = buffer;
    gl.glDeleteBuffers(1, &name);
    buffer = kGLESNoName;
}

// ---------------------------------------------------------------------------
// Shaders and programs

uint32_t GLESApi::CompileShader(int stage, const char* source)
{
    const GLuint shader = gl.glCreateShader(GLESEnums::ShaderStage(stage));
    const GLchar* text = source;
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

bool GLESApi::CheckShader(uint32_t& shader)
{
    GLint status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;

    GLint logLength = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        std::string log(size_t(logLength), '\0');
        gl.glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        log.resize(strlen(log.c_str()));
        GLint sourceLength = 0;
        gl.glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength > 0)
        {
            std::string source(size_t(sourceLength), '\0');
            gl.glGetShaderSource(shader, sourceLength, nullptr, source.data());
            source.resize(strlen(source.c_str()));
            GLint type = 0;
            gl.glGetShaderiv(shader, GL_SHADER_TYPE, &type);
            PrintConsole("-------- Shader compilation failed\n");
            PrintConsoleLines(source.c_str(), -1);
            PrintConsole("-------- failed compiling:\n");
            PrintConsole("%s\n", StageName(type));
        }
        PrintConsole("-------- GLSL error:\n\n");
        PrintConsoleLines(log.c_str(), -1);
    }
    else
        ReportError(LogModeError, __LINE__, "GLSL compilation failed, no infolog provided");
    gl.glDeleteShader(shader);
    shader = kGLESNoName;
    return false;
}

bool GLESApi::CheckProgram(uint32_t& program)
{
    GLint status = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        std::string log(size_t(logLength), '\0');
        gl.glGetProgramInfoLog(program, logLength, nullptr, log.data());
        log.resize(strlen(log.c_str()));
        ReportError(LogModeError, __LINE__, "-------- GLSL link error: %s\n\n", log.c_str());
    }
    else
        ReportError(LogModeError, __LINE__, "-------- GLSL link failed, no info log provided.");
    if (m_CurrentProgram == program)
        UseProgram(0, false);
    gl.glDeleteProgram(program);
    program = kGLESNoName;
    return false;
}

uint32_t GLESApi::CreateProgram(const uint32_t shaders[kGLESShaderStageCount - 1])
{
    const GLuint program = gl.glCreateProgram();
    for (int stage = 0; stage < kGLESShaderStageCount - 1; ++stage)
    {
        if (IsGLESName(shaders[stage]))
            gl.glAttachShader(program, shaders[stage]);
    }
    return program;
}

uint32_t GLESApi::CreateComputeProgram(uint32_t shader)
{
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, shader);
    gl.glLinkProgram(program);
    return program;
}

void GLESApi::DeleteShader(uint32_t& shader)
{
    if (!IsGLESName(shader))
        return;
    gl.glDeleteShader(shader);
    shader = kGLESNoName;
}

void GLESApi::DeleteProgram(uint32_t& program)
{
    if (!IsGLESName(program))
        return;
    if (m_CurrentProgram == program)
        m_CurrentProgram = 0;   // GL makes 0 current when the current program goes
    gl.glDeleteProgram(program);
    program = kGLESNoName;
}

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
    const GraphicsCapsGLES& gles = Caps();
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
    const GraphicsCapsGLES& gles = Caps();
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

// ---------------------------------------------------------------------------
// Draws

void GLESApi::DrawArrays(int topology, int first, int count, int instances)
{
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : GLESEnums::Topology(topology);
    if (GetGraphicsCaps().hasInstancing && instances > 1 && gl.glDrawArraysInstanced != nullptr)
        gl.glDrawArraysInstanced(mode, first, count, instances);
    else
        gl.glDrawArrays(mode, first, count);
}

void GLESApi::DrawElements(int topology, size_t byteOffset, int count, int baseVertex, int instances)
{
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : GLESEnums::Topology(topology);
    const void* indices = reinterpret_cast<const void*>(uintptr_t(byteOffset));
    if (GetGraphicsCaps().hasInstancing)
    {
        if (Caps().hasDrawBaseVertex && baseVertex != 0 && gl.glDrawElementsInstancedBaseVertex != nullptr)
        {
            gl.glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, std::max(instances, 1), baseVertex);
            return;
        }
        if (instances > 1 && gl.glDrawElementsInstanced != nullptr)
        {
            gl.glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, indices, instances);
            return;
        }
    }
    gl.glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}

void GLESApi::DrawTransformFeedback(int topology, int count)
{
    const GLenum mode = GLESEnums::Topology(topology);
    gl.glBeginTransformFeedback(mode);
    gl.glDrawArrays(mode, 0, count);
    gl.glEndTransformFeedback();
}

void GLESApi::DrawArraysIndirect(int topology, size_t byteOffset)
{
    if (gl.glDrawArraysIndirect == nullptr)
        return;
    const GLenum mode = m_ProgramHasTessellation ? GL_PATCHES : GLESEnums::Topology(topology);
    gl.glDrawArraysIndirect(mode, reinterpret_cast<const void*>(uintptr_t(byteOffset)));
}

void GLESApi::Clear(uint32_t mask, const float color[4], int stencil, float depth)
{
    if ((mask & GL_COLOR_BUFFER_BIT) != 0)
        gl.glClearColor(color[0], color[1], color[2], color[3]);
    if ((mask & GL_DEPTH_BUFFER_BIT) != 0)
        gl.glClearDepthf(depth);
    if ((mask & GL_STENCIL_BUFFER_BIT) != 0)
        gl.glClearStencil(stencil);
    gl.glClear(mask);
}

// ---------------------------------------------------------------------------
// Debug output and labels

void GLESApi::SetupDebugOutput()
{
    if (gl.glDebugMessageCallbackKHR == nullptr || gl.glDebugMessageControlKHR == nullptr)
        return;
    if (Caps().enableDebugOutputState)
        Enable(kGLESCapDebugOutput);
    Enable(kGLESCapDebugOutputSynchronous);
    gl.glDebugMessageCallbackKHR(&DebugMessageCallback, nullptr);
    gl.glDebugMessageControlKHR(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    gl.glDebugMessageControlKHR(GL_DONT_CARE, GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_LOW, 0, nullptr, GL_FALSE);
    gl.glDebugMessageControlKHR(GL_DONT_CARE, GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_FALSE);
    gl.glDebugMessageControlKHR(GL_DONT_CARE, GL_DEBUG_TYPE_PUSH_GROUP, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_FALSE);
    gl.glDebugMessageControlKHR(GL_DONT_CARE, GL_DEBUG_TYPE_POP_GROUP, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_FALSE);
}

void GLESApi::InsertDebugLog(const char* text)
{
    if (!Caps().useDebugOutput || gl.glDebugMessageInsertKHR == nullptr)
        return;
    const GLenum severity = Caps().enableDebugOutputState ? GL_DEBUG_SEVERITY_NOTIFICATION : GL_DEBUG_SEVERITY_LOW;
    gl.glDebugMessageInsertKHR(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 0, severity, -1, text);
}

void GLESApi::ObjectLabel(int kind, uint32_t name, const char* text)
{
    if (kind < 0 || kind >= kGLESObjectKindCount || text == nullptr)
        return;
    const GLenum glKind = m_Translation.values[GLESTranslation::kObjectKind + kind];
    if (gl.glObjectLabelKHR != nullptr)
        gl.glObjectLabelKHR(glKind, name, -1, text);
    else if (Caps().hasDebugLabel && gl.glLabelObjectEXT != nullptr)
        gl.glLabelObjectEXT(glKind, name, 0, text);
}

std::string GLESApi::GetObjectLabel(int kind, uint32_t name, int bufferSize)
{
    if (kind < 0 || kind >= kGLESObjectKindCount || bufferSize <= 0)
        return std::string();
    const GLenum glKind = m_Translation.values[GLESTranslation::kObjectKind + kind];
    std::string text(size_t(bufferSize), '\0');
    GLsizei length = 0;
    if (gl.glGetObjectLabelKHR != nullptr)
        gl.glGetObjectLabelKHR(glKind, name, bufferSize, &length, text.data());
    else if (Caps().hasDebugLabel && gl.glGetObjectLabelEXT != nullptr)
        gl.glGetObjectLabelEXT(glKind, name, bufferSize, &length, text.data());
    text.resize(size_t(std::max<GLsizei>(0, std::min<GLsizei>(length, bufferSize))));
    return text;
}
