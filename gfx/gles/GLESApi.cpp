/*
 * Fills the table of GL function pointers for one context, learns which version and extensions
 * that context has, and brings GL and the cached copy of its state to one known default. Init sets
 * the order: entry points come first, since the version, the capability detection and the format
 * probes all call through the table. The extension list is built halfway through loading, because
 * reading it needs core functions and the later lookups need the list. ResetState reads the
 * capability record that Init has filled, so it can only run after Init.
 */
#include "gfx/gles/GLESApi.h"
#include "core/utility/CommandLine.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/GLESCaps.h"
#include "gfx/gles/PlatformHooksGLES.h"
#include <EGL/egl.h>
#include <algorithm>
#include <dlfcn.h>
#include <mutex>

// The OpenGL ES call layer: construction, entry points, extensions,
// initialisation and the reset of a context. Its state wrappers, buffers,
// programs, framebuffers, draws and debug output are each in a GLESApi*.cpp of
// their own, the translation tables in GLESTranslation.cpp.

namespace
{
// Not owned: Init stores the object here and nothing in this file deletes it. Access is a plain
// read or write without a lock.
GLESApi* gGLESApi = nullptr;

// The running program's own symbols, opened once with local, lazy binding.
void* gProgramHandle = nullptr;
std::once_flag gProgramHandleOnce;

// A null path makes dlopen return the main program, so dlsym on this handle searches the program,
// the libraries loaded with it at start and those opened with global visibility. A GL library
// opened locally elsewhere would not be found through it.
void* GetProgramHandle()
{
    // call_once lets several threads ask for the handle at the same time: one opens it, the others
    // wait until it is stored. The handle is not closed, so pointers found through it stay usable.
    std::call_once(gProgramHandleOnce, [] { gProgramHandle = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL); });
    return gProgramHandle;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction, entry points, initialisation

GLESApi* GetGLESApi() { return gGLESApi; }
void SetGLESApi(GLESApi* api) { gGLESApi = api; }

// Makes no GL call, so an object can be built before a context exists. The value -1 marks a mode
// as unknown, and the cache starts invalid until ResetState has run. m_TranslationPointer points
// into this same object, so a memberwise copy would go on reading the source's table.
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
    // The 2 is a texture dimension, as taken by BindTexture, not a GL target value.
    std::fill(std::begin(m_TextureTargets), std::end(m_TextureTargets), 2);
    std::fill(std::begin(m_Samplers), std::end(m_Samplers), 0u);
}

int GLESApi::GetLevel() const
{
    // With created level 4, a request of 5 or 15 gives 4, while a request of 2 gives 2. The result
    // can thus be lower than the level whose entry points were loaded.
    return m_RequestedLevel == kGfxLevelESLast || m_RequestedLevel == kGfxLevelCoreLast ? m_CreatedLevel : m_RequestedLevel;
}

// A failed lookup leaves the slot as it was, so a pointer from an earlier step survives. The
// result lets callers chain fallbacks with && and stop at the first name found.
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
    // The program's own symbol is preferred and EGL is asked only when there is none. As in
    // LoadCore, a failure does not touch the slot, so an extension form can replace a core one but
    // cannot erase it.
    void* entry = dlsym(GetProgramHandle(), name);
    if (entry == nullptr)
        entry = reinterpret_cast<void*>(eglGetProcAddress(name));
    if (entry == nullptr)
        return false;
    slot = reinterpret_cast<F>(entry);
    return true;
}

// Gathers the names into one blank-separated string from either source, then splits and sorts it.
// The level is passed in by LoadEntryPoints, which must have filled the glGetString, glGetIntegerv
// and glGetStringi slots beforehand where the level has them.
void GLESApi::ReadExtensions(int level)
{
    m_Extensions.clear();
    std::string all;
    // OpenGL ES 2.0 has just the single string. A desktop core profile rejects GL_EXTENSIONS in
    // glGetString, so higher levels ask name by name, and the single string is their fallback when
    // glGetStringi was not found.
    if (level == kGfxLevelES2 || gl.glGetStringi == nullptr)
    {
        const char* text = gl.glGetString != nullptr ? reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS)) : nullptr;
        all = text != nullptr ? text : "";
    }
    else
    {
        // Preset to 0 so that a query that fails and writes nothing gives an empty list instead of
        // a random loop count.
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
        // For " GL_A GL_B" the first blank is at 0, so the empty piece is dropped and start
        // becomes 1. The next blank at 5 yields "GL_A", start becomes 6, no further blank sets end
        // to 10, and "GL_B" is added. Leading, doubled and trailing blanks therefore add no names.
        size_t end = all.find(' ', start);
        if (end == std::string::npos)
            end = all.size();
        if (end > start)
            m_Extensions.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    // HasExtension uses a binary search, which gives wrong answers on an unsorted list.
    std::sort(m_Extensions.begin(), m_Extensions.end());
}

// An exact match on the sorted list avoids the trap of a substring search, where a name would also
// match a longer one that begins with it. Before ReadExtensions has run the list is empty and the
// answer is false.
bool GLESApi::HasExtension(const char* name) const
{
    if (m_NoExtensions || name == nullptr)
        return false;
    return std::binary_search(m_Extensions.begin(), m_Extensions.end(), std::string(name));
}

// Asks GL again instead of joining m_Extensions, so the names keep the driver's order and the
// "no-extensions" switch has no effect on the text. The name-by-name path puts a blank before each
// name, so its result starts with one.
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

// Relies on GL_VENDOR, GL_RENDERER, GL_VERSION and GL_EXTENSIONS being consecutive values: index 2
// gives GL_VENDOR + 2, which is GL_VERSION. The result is never null; an index out of range, an
// unloaded function or a null from GL, as for index 3 on a core profile, gives an empty string.
const char* GLESApi::GetString(int index) const
{
    if (gl.glGetString == nullptr || index < 0 || index > 3)
        return "";
    const char* text = reinterpret_cast<const char*>(gl.glGetString(GLenum(GL_VENDOR + index)));
    return text != nullptr ? text : "";
}

// Reads m_CreatedLevel, so that must be set first. OpenGL ES 2.0 has no integer queries for its
// version, hence the fixed 20.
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
    // Version 3.1 gives 3 * 10 + 1 = 31. If the queries write nothing, both parts stay 0 and so
    // does the version.
    m_Version = major * 10 + minor;
}

// The steps depend on their order. Some later steps deliberately overwrite a slot, others fill it
// only if it is still null, so moving a step can change which variant of a function is called.
// Most lookup results are ignored here: a function that is not found just leaves its slot empty.
void GLESApi::LoadEntryPoints(int level)
{
    // Starting from a fresh table keeps pointers of an earlier load from passing as found in the
    // null tests below. Anything a test has put into gl is lost here too.
    gl = GLESEntryPoints();
    // Must be read before the first extension test. With the switch on, every lookup that depends
    // on an advertised extension fails and only the core names remain.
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
        // This block also serves the desktop levels, whose numbers are higher. glGetStringi has to
        // be loaded here, before ReadExtensions, or the list would be read from the single string.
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
        // Level 3 alone takes the first branch. Higher levels get glMemoryBarrier from step 4,
        // which covers 3 to 5 and 12 to 15, so at levels 7 to 11 the slot stays empty.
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

    // Has to stand between the core lookups, whose functions it calls, and the first use of has,
    // which searches the list it builds.
    ReadExtensions(level);
    auto has = [this](const char* name) { return HasExtension(name); };
// Slot and name are separate arguments because one slot can take functions of different names, as
// long as their parameters agree.
#define EXT(slot, name, advertised) LoadExtension(gl.slot, name, advertised)

    if (level >= kGfxLevelES31AEP)
    {
        // The core name wins, then the EXT form, and the OES form is tried only if the EXT one is
        // not advertised or not found.
        if (gl.glPatchParameteri == nullptr && !EXT(glPatchParameteri, "glPatchParameteriEXT", has("GL_EXT_tessellation_shader")))
            EXT(glPatchParameteri, "glPatchParameteriOES", has("GL_OES_tessellation_shader"));
        if (gl.glPatchParameterfv == nullptr && !EXT(glPatchParameterfv, "glPatchParameterfvEXT", has("GL_EXT_tessellation_shader")))
            EXT(glPatchParameterfv, "glPatchParameterfvOES", has("GL_OES_tessellation_shader"));
    }

    // 5. Direct state access.
    if (has("GL_ARB_direct_state_access"))
    {
        const bool dsa = true;
        // The functions of this ARB extension carry no suffix, so each name equals its slot. They
        // are still looked up as extension functions, which adds the EGL lookup as a second
        // source.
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
        // Replaces the core function from step 2 when the lookup succeeds, so on such a context
        // even an ES 3 level creates its multisampled renderbuffers through the EXT form. If the
        // lookup fails, the core pointer stays.
        EXT(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT", true);
        EXT(glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleEXT", true);
    }
    if (has("GL_APPLE_framebuffer_multisample"))
    {
        EXT(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE", true);
        EXT(glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE", true);
    }
    // Both extensions are required because a multisampled renderbuffer of this kind is resolved
    // with a framebuffer blit, which ES 2.0 lacks.
    if (level == kGfxLevelES2 && has("GL_NV_framebuffer_multisample") && has("GL_NV_framebuffer_blit"))
        EXT(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV", true);
    EXT(glAlphaFuncQCOM, "glAlphaFuncQCOM", has("GL_QCOM_alpha_test"));
    // 11-13. Debug output, markers and labels.
    if (has("GL_KHR_debug"))
    {
        // GL_KHR_debug has suffixed names on OpenGL ES and plain ones on desktop GL: level 2 looks
        // up glObjectLabelKHR, level 7 glObjectLabel. Both land in the same slot, so callers need
        // not tell them apart.
        const bool es = level <= kGfxLevelESLast;
        EXT(glDebugMessageControlKHR, es ? "glDebugMessageControlKHR" : "glDebugMessageControl", true);
        EXT(glDebugMessageCallbackKHR, es ? "glDebugMessageCallbackKHR" : "glDebugMessageCallback", true);
        EXT(glDebugMessageInsertKHR, es ? "glDebugMessageInsertKHR" : "glDebugMessageInsert", true);
        EXT(glObjectLabelKHR, es ? "glObjectLabelKHR" : "glObjectLabel", true);
        EXT(glGetObjectLabelKHR, es ? "glGetObjectLabelKHR" : "glGetObjectLabel", true);
        EXT(glPushDebugGroupKHR, es ? "glPushDebugGroupKHR" : "glPushDebugGroup", true);
        EXT(glPopDebugGroupKHR, es ? "glPopDebugGroupKHR" : "glPopDebugGroup", true);
    }
    // One missing function is enough to try both ARB names, since message control and callback are
    // used as a pair. Labels and groups have no ARB form and are left as they are.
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
            // The OES name comes first even if GL_OES_mapbuffer itself is not advertised, because
            // the range extension shares that unmap function.
            if (!EXT(glUnmapBuffer, "glUnmapBufferOES", true))
                EXT(glUnmapBuffer, "glUnmapBufferEXT", true);
        }
    }
    // 15. Base-vertex draws of OpenGL ES.
    if (level <= kGfxLevelESLast)
    {
        // If both extensions are advertised and found, the OES form on the next line replaces this
        // one.
        EXT(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT", has("GL_EXT_draw_elements_base_vertex"));
        EXT(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES", has("GL_OES_draw_elements_base_vertex"));
    }
    // 16. Timer queries and the blend barrier.
    if (!CORE(glQueryCounter) && !EXT(glQueryCounter, "glQueryCounterEXT", has("GL_EXT_disjoint_timer_query")))
        EXT(glQueryCounter, "glQueryCounterNV", has("GL_NV_timer_query"));
    // Core, EXT and NV names are tried in that order, and && stops the chain at the first success,
    // so a found core function is not replaced.
    if (!CORE(glGetQueryObjectui64v) &&
        !EXT(glGetQueryObjectui64v, "glGetQueryObjectui64vEXT", has("GL_EXT_disjoint_timer_query")))
        EXT(glGetQueryObjectui64v, "glGetQueryObjectui64vNV", has("GL_NV_timer_query"));
    if (!EXT(glBlendBarrierKHR, "glBlendBarrierKHR", has("GL_KHR_blend_equation_advanced")))
        EXT(glBlendBarrierKHR, "glBlendBarrierNV", has("GL_NV_blend_equation_advanced"));
    // 17. Extension forms for slots still empty.
    const bool queries = has("GL_EXT_disjoint_timer_query") || has("GL_EXT_occlusion_query_boolean");
    // Either extension brings the basic query functions, so one of them is enough. The timestamp
    // functions above depend on the timer extensions alone.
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
    // glDiscardFramebufferEXT takes the same target, count and attachment list as
    // glInvalidateFramebuffer, so it can stand in the same slot.
    if (gl.glInvalidateFramebuffer == nullptr)
        EXT(glInvalidateFramebuffer, "glDiscardFramebufferEXT", has("GL_EXT_discard_framebuffer"));
    if (gl.glBlitFramebuffer == nullptr) EXT(glBlitFramebuffer, "glBlitFramebufferNV", has("GL_NV_framebuffer_blit"));
    // The last try looks for the plain name without asking the extension list. A filled slot
    // therefore shows only that the symbol exists, not that the context supports it.
    if (gl.glTexStorage2D == nullptr && !EXT(glTexStorage2D, "glTexStorage2DEXT", has("GL_EXT_texture_storage")))
        CORE(glTexStorage2D);
    if (gl.glTexStorage3D == nullptr && !EXT(glTexStorage3D, "glTexStorage3DEXT", has("GL_EXT_texture_storage")))
        CORE(glTexStorage3D);
#undef EXT
#undef CORE
}

// The context must already be current, as GL is called from here on. Created level 4 with
// requested level 2 loads the functions of 4 but detects capabilities and fills the translation
// for 2. The cache is still invalid afterwards; ResetState makes it valid.
void GLESApi::Init(const void* shellContext, int createdLevel, int requestedLevel)
{
    m_ShellContext = shellContext;
    SetGLESApi(this);
    // Both levels are stored before QueryVersion and GetLevel read them.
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
    // On ES 2.0 there is one framebuffer binding, so the read value is a copy of the draw value.
    // Asking for the read binding there would raise a GL error.
    gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &draw);
    read = draw;
    if (createdLevel != kGfxLevelES2)
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    m_FramebufferBindings[0] = uint32_t(draw);
    m_FramebufferBindings[1] = uint32_t(read);

    GraphicsCaps& caps = GetGraphicsCaps();
    GLESCaps::Detect(*this, caps, GetLevel());
    // The copy-write target serves no draw, so editing a buffer through it leaves the vertex
    // buffer binding alone. Without it, uploads share the array target. The choice must follow
    // Detect, which sets the flag.
    m_UploadTarget = caps.gles.hasCopyBuffer ? kGLESBufferCopyWrite : kGLESBufferArray;
    // The table depends on the capability record, so it comes after Detect, and it is complete
    // when the texture-format probes run.
    m_Translation.Init(GetLevel());
    GLESCaps::DetectTextureFormats(*this, caps);
    if (caps.gles.useDebugOutput)
        SetupDebugOutput();
}

// ---------------------------------------------------------------------------
// Resetting the context

void GLESApi::ResetState()
{
    // Marks the cache invalid, sends the defaults partly through the wrappers and partly straight
    // to GL, then marks it valid. Where a raw call touches cached state, the cached field is set
    // by hand beside it.
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGLES& gles = caps.gles;
    const int level = GetLevel();

    // 1.
    m_ShellContext = GetCurrentGLESContext();
    // While this is false the wrappers send a call even if the cached value already matches, which
    // is needed because the context may have changed behind the cache.
    m_CacheValid = false;
    // The rasteriser discard below is sent straight to GL, so its bit stays clear and IsEnabled
    // goes on reporting only the device's own use of it.
    m_EnabledCaps = 0;
    // A context reset or made anew while no pixel is filled fills none.
    if (m_DiscardsPixels && level != kGfxLevelES2)
        gl.glEnable(GLESEnums::Capability(kGLESCapRasterizerDiscard));

    // 2.
    Disable(kGLESCapDepthTest);
    Disable(kGLESCapBlend);
    Disable(kGLESCapStencilTest);
    // GL answers a capability it does not know with an error, so the optional ones are guarded by
    // their flags.
    if (gles.hasQcomAlphaTest)
        Disable(kGLESCapAlphaTestQCOM);
    Disable(kGLESCapPolygonOffsetFill);
    Disable(kGLESCapScissorTest);
    Enable(kGLESCapDither);
    // OpenGL ES has no such switch in its core, so only levels 7 to 15 send it.
    if (IsGfxLevelCore(level))
        Enable(kGLESCapMultisample);
    if (gles.hasSeamlessCubeMap)
        Enable(kGLESCapTextureCubeMapSeamless);

    // 3.
    gl.glDepthFunc(GL_NEVER);
    // The mask governs clears as well as draws, so a depth clear has no effect until depth writes
    // are turned on again.
    gl.glDepthMask(GL_FALSE);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    gl.glStencilFuncSeparate(GL_FRONT_AND_BACK, GL_ALWAYS, 0, 255);
    gl.glStencilOpSeparate(GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, GL_KEEP);
    gl.glStencilMask(255);
    // The raw stencil calls above have replaced whatever state was last applied, so the cache must
    // forget it. Null and -1 stand for none applied.
    m_StencilState = nullptr;
    m_StencilReference = -1;
    // Going through the wrapper keeps m_CullMode in step. Back faces are culled with clockwise
    // triangles as front faces, the reverse of GL's own default winding.
    SetCullMode(2);
    gl.glFrontFace(GL_CW);
    if (gles.hasPolygonMode)
        SetPolygonMode(false);

    // 4.
    const int unitLimit = std::min(std::max(caps.maxTexUnits, 1), int(kMaxTextureUnits));
    // The unit limit is held between 1 and 32: a reported 80 gives 32, a reported 0 gives 1.
    // Filling with kGLESNoName rather than 0 makes each entry differ from the 0 bound next, and
    // units beyond the limit keep it.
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
    // A target the context does not support is not sent, and its cached entry stays kGLESNoName.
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
        // The smaller of the two limits keeps the loop inside both the context's binding points
        // and the cache array: with 72 points reported, 64 are reset.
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
    // glUseProgram was called directly, so the cached program and its tessellation flag are set
    // here to match.
    m_CurrentProgram = 0;
    m_ProgramHasTessellation = false;

    // 8.
    m_ActiveTexture = -1;
    // Counting down makes unit 0 the last one touched, so it is left as the active unit. With
    // m_ActiveTexture at -1 the first selection cannot be taken as already made.
    for (int unit = unitLimit - 1; unit >= 0; --unit)
    {
        m_Textures[unit] = kGLESNoName;
        BindTexture(unit, 0, 2);
    }

    // 9.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // 10.
    GLint draw = 0;
    // The framebuffers are not rebound; the cache takes over what is bound now. Unlike in Init,
    // the capability record is already filled, so its flag decides about the separate read
    // binding.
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
        // Must come before the attribute loop, because enabled attributes belong to the bound
        // vertex-array object. The name is the one given to SetContextVertexArray, or 0 if there
        // was none.
        BindVertexArray(m_ContextVertexArray);
        m_BufferBindings[kGLESBufferElementArray] = kGLESNoName;
        BindElementBuffer(0);
    }

    // 12.
    for (int attribute = 0; attribute < std::min(gles.maxVertexAttributes, int(kMaxVertexAttributes)); ++attribute)
    {
        gl.glDisableVertexAttribArray(GLuint(attribute));
        // The fresh entry cannot equal a real set-up: its format is 0xFF, while a packed format
        // uses bits 0 to 6 and reaches at most 0x7F. The next set-up of each attribute is
        // therefore sent.
        m_Attributes[attribute] = GLESVertexAttribute();
    }
    m_EnabledAttributes = 0;

    // 13.
    m_CacheValid = true;
}

