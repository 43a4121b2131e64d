/*
 * Creates, checks and deletes GL shader and program objects. CompileShader, CreateProgram and
 * CreateComputeProgram return a name without looking at the outcome, so a failure shows up only in
 * CheckShader or CheckProgram, which log the driver's message, delete the object and overwrite the
 * caller's name with kGLESNoName. The two deletion paths for programs also keep m_CurrentProgram,
 * which UseProgram compares against, from naming a deleted program.
 */
#include "gfx/gles/GLESApi.h"
#include "core/log/LogOutput.h"
#include <cstring>

// The OpenGL ES call layer's shaders and programs.

namespace
{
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
}  // namespace

// ---------------------------------------------------------------------------
// Shaders and programs

uint32_t GLESApi::CompileShader(int stage, const char* source)
{
    const GLuint shader = gl.glCreateShader(GLESEnums::ShaderStage(stage));
    const GLchar* text = source;
    // A null length array tells GL that the source ends in a zero byte. GL copies the text during
    // this call, so the caller may free it afterwards.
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
        // The reported length counts the terminating zero, so the buffer is that large and is then
        // cut at the first zero: a log of "abc" reports 4 and ends with size 3.
        std::string log(size_t(logLength), '\0');
        gl.glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        log.resize(strlen(log.c_str()));
        GLint sourceLength = 0;
        // Only the shader's name is known here, so source and stage are read back from GL, which
        // must happen before the shader is deleted below.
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
    // GL merely flags a program for deletion while it is current, so it is unbound first. Going
    // through UseProgram keeps the cached name and the tessellation flag in step.
    if (m_CurrentProgram == program)
        UseProgram(0, false);
    gl.glDeleteProgram(program);
    program = kGLESNoName;
    return false;
}

// Slots that hold no GL name are skipped. The program comes back unlinked, so settings that GL
// applies at link time, such as attribute locations, can still be made.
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
    // The shader stays attached after linking, so a later glDeleteShader only flags it until the
    // program itself is deleted.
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

