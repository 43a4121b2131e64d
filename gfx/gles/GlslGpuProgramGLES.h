#pragma once
#include "gfx/device/GpuProgram.h"
#include "gfx/gles/UniformCacheGLES.h"
#include <cstdint>
#include <string>

class ChannelAssigns;
class GpuProgramParameters;
struct GpuProgramCreationOutput;

// Splits a source into its leading preprocessor part (blank space and whole
// lines whose first non-blank character is '#') and the rest.
void SplitShaderHeader(const std::string& source, std::string& header, std::string& body);
// The source with the cube-map calls of GL_EXT_shader_texture_lod renamed
// for drivers whose extension is broken: each "textureCube" followed by
// "LodEXT" loses the "EXT" (blanked, so positions stay), one followed by
// "GradEXT" has it replaced by "ARB".
std::string ReplaceCubeLodExtensionCalls(std::string source);

// A GLSL program of the OpenGL ES device, built from one text holding the
// blocks of every stage ("#ifdef VERTEX" ... "#endif" and so on) and a part
// common to all of them. Built completely when constructed; a program whose
// build failed stays unsupported.
class GlslGpuProgramGLES : public GpuProgram
{
public:
    enum { kImplementationGLSL = 6 };

    // An empty text gives an empty, supported program. Otherwise the text is
    // compiled and linked (or loaded from the binary program cache); on
    // success the parameters are discovered into output.parameters.
    // shaderName is only used in messages (null: "<unknown>").
    GlslGpuProgramGLES(const std::string& text, GpuProgramCreationOutput& output, const char* shaderName = nullptr);
    ~GlslGpuProgramGLES() override;
    GlslGpuProgramGLES(const GlslGpuProgramGLES&) = delete;
    GlslGpuProgramGLES& operator=(const GlslGpuProgramGLES&) = delete;

    // Makes the program current and sends the values of the packed block:
    // the plain values, then a 16-byte entry per texture parameter, then an
    // 8-byte handle per buffer parameter.
    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values) override;

    uint32_t GetGLProgram() const { return m_Program; }
    uint32_t GetShader(int shaderType) const { return m_Shaders[shaderType]; }
    bool HasTessellation() const { return m_HasStage[3] || m_HasStage[4]; }
    // Whether the linked program has the stage (a program read from the
    // binary cache has no shader objects, only its stages).
    bool HasStage(ShaderType stage) const
    {
        switch (stage)
        {
        case kShaderVertex: return m_HasStage[0];
        case kShaderFragment: return m_HasStage[1];
        case kShaderGeometry: return m_HasStage[2];
        case kShaderHull: return m_HasStage[3];
        case kShaderDomain: return m_HasStage[4];
        default: return false;
        }
    }
    int GetPatchVertices() const { return m_PatchVertices; }
    int GetGeometryInputType() const { return m_GeometryInputType; }
    UniformCacheGLES& GetUniformCache() { return m_Cache; }

    // Cuts the text into its five stage sources, each trimmed of blanks at
    // both ends: [0] vertex, [1] fragment, [2] geometry, [3] hull, [4] domain.
    static void CutStageSources(const std::string& text, std::string (&sources)[5]);

private:
    bool Create(const std::string& text, ChannelAssigns& channels);
    bool CompileAndLink(const std::string (&sources)[5], ChannelAssigns& channels);
    void FillProgramParameters(GpuProgramParameters& params);

    UniformCacheGLES m_Cache;
    uint32_t m_Shaders[6] = {0, 0, 0, 0, 0, 0};   // by ShaderType
    bool m_HasStage[5] = {false, false, false, false, false};   // vertex, fragment, geometry, hull, domain
    uint32_t m_Program = 0;
    int32_t m_GeometryInputType = 0;
    int32_t m_PatchVertices = 0;
};

// The program factory entry of the OpenGL ES device (the text after its tag).
GpuProgram* CreateGlslGpuProgramGLES(const char* source, GpuProgramCreationOutput& output);
