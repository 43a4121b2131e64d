#pragma once
#include "gfx/gles/GLESApi.h"

// Compiles and links a vertex and a fragment source; the program name, or 0
// when a stage fails to compile or the link fails (the API layer has logged
// why). The shaders are deleted either way.
inline uint32_t LinkTestProgram(GLESApi& api, const char* vertexSource, const char* fragmentSource)
{
    uint32_t vertex = api.CompileShader(kGLESShaderVertex, vertexSource);
    uint32_t fragment = api.CompileShader(kGLESShaderFragment, fragmentSource);
    uint32_t program = 0;
    if (api.CheckShader(vertex) & api.CheckShader(fragment))
    {
        const uint32_t shaders[kGLESShaderStageCount - 1] = {vertex, 0, 0, 0, fragment};
        program = api.CreateProgram(shaders);
        api.gl.glLinkProgram(program);
        if (!api.CheckProgram(program))
            program = 0;
    }
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    return program;
}
