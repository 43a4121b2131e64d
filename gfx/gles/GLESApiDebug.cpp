#include "gfx/gles/GLESApi.h"
#include "gfx/gles/GLESApiInternal.h"
#include "core/log/LogOutput.h"
#include "gfx/device/GraphicsCaps.h"
#include <algorithm>

// The OpenGL ES call layer's debug output and object labels.

namespace
{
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
// Debug output and labels

void GLESApi::SetupDebugOutput()
{
    if (gl.glDebugMessageCallbackKHR == nullptr || gl.glDebugMessageControlKHR == nullptr)
        return;
    if (GLESApiInternal::Caps().enableDebugOutputState)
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
    if (!GLESApiInternal::Caps().useDebugOutput || gl.glDebugMessageInsertKHR == nullptr)
        return;
    const GLenum severity = GLESApiInternal::Caps().enableDebugOutputState ? GL_DEBUG_SEVERITY_NOTIFICATION : GL_DEBUG_SEVERITY_LOW;
    gl.glDebugMessageInsertKHR(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 0, severity, -1, text);
}

void GLESApi::ObjectLabel(int kind, uint32_t name, const char* text)
{
    if (kind < 0 || kind >= kGLESObjectKindCount || text == nullptr)
        return;
    const GLenum glKind = m_Translation.values[GLESTranslation::kObjectKind + kind];
    if (gl.glObjectLabelKHR != nullptr)
        gl.glObjectLabelKHR(glKind, name, -1, text);
    else if (GLESApiInternal::Caps().hasDebugLabel && gl.glLabelObjectEXT != nullptr)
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
    else if (GLESApiInternal::Caps().hasDebugLabel && gl.glGetObjectLabelEXT != nullptr)
        gl.glGetObjectLabelEXT(glKind, name, bufferSize, &length, text.data());
    text.resize(size_t(std::max<GLsizei>(0, std::min<GLsizei>(length, bufferSize))));
    return text;
}
