#pragma once
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/fixedfunction/FixedFunctionKey.h"
#include "gfx/gles/UniformCacheGLES.h"
#include <cstdint>

class ConstantBufferListGLES;
class GLESApi;
struct BuiltinShaderParamValues;
struct DeviceStateGLES;

// Makes the program current unless it already is (with its patch size when
// it has tessellation stages) and marks the transform matrices dirty, so the
// next draw sends them to it.
void UseProgramGLES(DeviceStateGLES& state, uint32_t program, bool hasTessellation, int patchVertices);

// A GL program linked from a generated fixed-function vertex and fragment
// shader, with the parameters it reads and its uniform value cache.
class FixedFunctionProgramGLES
{
public:
    // Links the two shaders with the fixed-function attribute locations; on
    // failure GetProgram() is 0 (the API layer has logged why).
    FixedFunctionProgramGLES(GLESApi& api, uint32_t vertexShader, uint32_t fragmentShader);
    ~FixedFunctionProgramGLES();
    FixedFunctionProgramGLES(const FixedFunctionProgramGLES&) = delete;
    FixedFunctionProgramGLES& operator=(const FixedFunctionProgramGLES&) = delete;

    uint32_t GetProgram() const { return m_Program; }
    uint32_t GetVertexShader() const { return m_VertexShader; }
    uint32_t GetFragmentShader() const { return m_FragmentShader; }
    GpuProgramParameters& GetParameters() { return m_Parameters; }

    // Makes the program current, unbinds the device's uniform buffers when
    // it uses them, and sends the uniform values from the built-in table.
    void Apply(DeviceStateGLES& state, ConstantBufferListGLES& constantBuffers, const BuiltinShaderParamValues& table);

private:
    uint32_t Link(GLESApi& api);

    GLESApi& m_Api;
    uint32_t m_Program = 0;
    uint32_t m_VertexShader;
    uint32_t m_FragmentShader;
    GpuProgramParameters m_Parameters;
    UniformCacheGLES m_Cache;
};

// The program for a key from the process-wide caches: on a miss the vertex
// and fragment shaders come from their own caches or are generated for the
// GLSL version and compiled (a shader that failed is remembered as failed and
// never compiled again); a key whose shaders are not both usable, or whose
// link failed, is remembered with no program. Null when there is none.
FixedFunctionProgramGLES* GetFixedFunctionProgramGLES(GLESApi& api, const FixedFunctionKey& key, int glslVersion);

// Deletes every cached fixed-function shader and program and empties the caches.
void ReleaseFixedFunctionProgramsGLES(GLESApi& api);
