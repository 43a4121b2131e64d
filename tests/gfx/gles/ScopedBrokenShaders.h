#pragma once
#include "gfx/gles/GLESApi.h"

// While alive, the API layer's glCompileShader compiles the shaders of one
// type (GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, or 0 for every type) from a
// text that is not GLSL, so they fail as a driver would fail them. Install it
// before a counting table so the counts see the stand-in.
class ScopedBrokenShaders
{
public:
    ScopedBrokenShaders(GLESApi& api, GLenum type) : m_Api(api)
    {
        s_Compile = api.gl.glCompileShader;
        s_Source = api.gl.glShaderSource;
        s_GetShaderiv = api.gl.glGetShaderiv;
        s_Type = type;
        api.gl.glCompileShader = &Compile;
    }
    ~ScopedBrokenShaders() { m_Api.gl.glCompileShader = s_Compile; }

private:
    static void GL_APIENTRY Compile(GLuint shader)
    {
        GLint type = 0;
        s_GetShaderiv(shader, GL_SHADER_TYPE, &type);
        if (s_Type == 0 || GLenum(type) == s_Type)
        {
            const GLchar* text = "this is not a shader";
            s_Source(shader, 1, &text, nullptr);
        }
        s_Compile(shader);
    }

    GLESApi& m_Api;
    static inline PFNGLCOMPILESHADERPROC s_Compile = nullptr;
    static inline PFNGLSHADERSOURCEPROC s_Source = nullptr;
    static inline PFNGLGETSHADERIVPROC s_GetShaderiv = nullptr;
    static inline GLenum s_Type = 0;
};
