/*
 * Links generated vertex and fragment shaders into GL programs, one per fixed-function key, and
 * makes a program current with its uniform values. GetFixedFunctionProgramGLES looks in the
 * program cache first, then takes each shader from its own cache or compiles it, and
 * FixedFunctionProgramGLES links the pair. Apply then binds the program through UseProgramGLES
 * before it uploads values. The three caches live for the whole process until
 * ReleaseFixedFunctionProgramsGLES empties them, and the shader caches, not the programs, own the
 * shader names.
 */
#include "gfx/gles/FixedFunctionProgramGLES.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/LabelledAllocator.h"
#include "gfx/gles/ConstantBufferListGLES.h"
#include "gfx/gles/DeviceStateGLES.h"
#include "gfx/gles/FixedFunctionGLES.h"
#include "gfx/gles/GLESApi.h"
#include "gfx/gles/ProgramUniformsGLES.h"
#include "gfx/gles/VertexDeclarationGLES.h"
#include <cstdio>

void UseProgramGLES(DeviceStateGLES& state, uint32_t program, bool hasTessellation, int patchVertices)
{
    GLESApi& api = *state.api;
    if (api.GetCurrentProgram() != program)
        api.UseProgram(program, hasTessellation);
    else if (GetGraphicsCaps().gles.rebindSameProgram)
    {
        // A driver workaround: the program already current is bound again,
        // through program 0 so that the call reaches the driver.
        api.UseProgram(0, false);
        api.UseProgram(program, hasTessellation);
    }
    // Sent even when the program was already current, because the same program can be drawn with
    // another patch size.
    if (hasTessellation)
        api.SetPatchVertices(patchVertices);
    // GL keeps uniform values per program, so matrices sent to the previous program do not reach
    // this one.
    state.transformDirty |= kTransformAllDirty;
}

FixedFunctionProgramGLES::FixedFunctionProgramGLES(GLESApi& api, uint32_t vertexShader, uint32_t fragmentShader)
    : m_Api(api), m_VertexShader(vertexShader), m_FragmentShader(fragmentShader)
{
    // Link runs in the body, not in the initializer list, because it fills m_Parameters and
    // m_Cache, which are constructed after m_Program.
    m_Program = Link(api);
    if (m_Program != 0)
        api.ObjectLabel(2, m_Program, "FFP emulation");
}

FixedFunctionProgramGLES::~FixedFunctionProgramGLES()
{
    m_Cache.Free();
    if (m_Program != 0)
    {
        // GL puts off deleting a program while it is current, so it is unbound first.
        if (m_Api.GetCurrentProgram() == m_Program)
            m_Api.UseProgram(0, false);
        m_Api.DeleteProgram(m_Program);
    }
}

uint32_t FixedFunctionProgramGLES::Link(GLESApi& api)
{
    // The vertex shader goes first and the fragment shader last; the three zero slots between them
    // mean no shader for those stages.
    const uint32_t shaders[kGLESShaderStageCount - 1] = {m_VertexShader, 0, 0, 0, m_FragmentShader};
    uint32_t program = api.CreateProgram(shaders);
    // Attribute locations take effect at link time, so they are bound before glLinkProgram.
    BindFixedFunctionVertexAttributes(api, program);
    api.gl.glLinkProgram(program);
    if (!api.CheckProgram(program))
        return 0;
    // glUniform1i below writes to the current program, so the program is made current here,
    // through the device state when there is one.
    if (DeviceStateGLES* state = GetDeviceStateGLES())
        UseProgramGLES(*state, program, false, 0);
    else
        api.UseProgram(program, false);
    DiscoverProgramUniforms(program, m_Parameters, nullptr, false);
    for (int unit = 0; unit < 4; ++unit)
    {
        char name[16];
        snprintf(name, sizeof(name), "u_sampler%d", unit);
        const GLint location = api.gl.glGetUniformLocation(program, name);
        // Sampler u_samplerN reads texture unit N, for example u_sampler2 reads unit 2. A location
        // of -1 means the linked program has no such active uniform.
        if (location != -1)
            api.gl.glUniform1i(location, unit);
    }
    if (IsGfxDevice())
        for (const GpuProgramParameters::ConstantBuffer& buffer : m_Parameters.GetConstantBuffers())
            GetRealGfxDevice().CreateConstantBuffer(buffer.nameID, buffer.size);
    m_Parameters.MakeReady();
    m_Cache.Create(m_Parameters);
    return program;
}

void FixedFunctionProgramGLES::Apply(DeviceStateGLES& state, ConstantBufferListGLES& constantBuffers,
                                     const BuiltinShaderParamValues& table)
{
    UseProgramGLES(state, m_Program, false, 0);
    if (GetGraphicsCaps().gles.hasUniformBuffers)
        constantBuffers.ResetBindings();
    UploadProgramValues(m_Cache, m_Parameters, &table, nullptr);
}

namespace
{
// Shader names by key; kFailedShader marks a shader that did not compile.
const uint32_t kFailedShader = 0xFFFFFFFFu;

template<class Less>
using ShaderCache = LabelledMap<FixedFunctionKey, uint32_t, Less>;
using ProgramCache = LabelledMap<FixedFunctionKey, FixedFunctionProgramGLES*, FixedFunctionProgramLessGLES>;

struct FixedFunctionCaches
{
    ShaderCache<FixedFunctionVertexShaderLessGLES> vertexShaders{FixedFunctionVertexShaderLessGLES(),
                                                                 LabelledAllocator<std::pair<const FixedFunctionKey, uint32_t>>(kMemGfxDevice)};
    ShaderCache<FixedFunctionFragmentShaderLessGLES> fragmentShaders{
        FixedFunctionFragmentShaderLessGLES(), LabelledAllocator<std::pair<const FixedFunctionKey, uint32_t>>(kMemGfxDevice)};
    ProgramCache programs{FixedFunctionProgramLessGLES(),
                          LabelledAllocator<std::pair<const FixedFunctionKey, FixedFunctionProgramGLES*>>(kMemGfxDevice)};
};

// Built on the first call and held by pointer, so no destructor runs for the caches at process
// exit.
FixedFunctionCaches& GetCaches()
{
    static FixedFunctionCaches* caches = QuarnNew<FixedFunctionCaches>(kMemGfxDevice);
    return *caches;
}

// The cache's ordering decides which keys count as equal, so the source generated for the first
// such key serves the later ones too.
template<class Cache, class Generate>
uint32_t GetShader(GLESApi& api, Cache& cache, const FixedFunctionKey& key, int stage, Generate generate)
{
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    const FixedFunctionSource source = generate();
    uint32_t shader = api.CompileShader(stage, source.c_str());
    if (!api.CheckShader(shader))
        shader = kFailedShader;
    cache.emplace(key, shader);
    return shader;
}
}  // namespace

// Two keys that differ only in the alpha test get two programs and two fragment shaders but share
// one vertex shader. glslVersion takes no part in the lookup: a hit returns the program built
// earlier.
FixedFunctionProgramGLES* GetFixedFunctionProgramGLES(GLESApi& api, const FixedFunctionKey& key, int glslVersion)
{
    FixedFunctionCaches& caches = GetCaches();
    auto found = caches.programs.find(key);
    if (found != caches.programs.end())
        return found->second;

    const uint32_t vertex = GetShader(api, caches.vertexShaders, key, kGLESShaderVertex,
                                      [&] { return GenerateFixedFunctionVertexShaderGLES(key, glslVersion); });
    const uint32_t fragment = GetShader(api, caches.fragmentShaders, key, kGLESShaderFragment,
                                        [&] { return GenerateFixedFunctionFragmentShaderGLES(key, glslVersion); });
    FixedFunctionProgramGLES* program = nullptr;
    if (vertex != kFailedShader && fragment != kFailedShader)
    {
        program = QuarnNew<FixedFunctionProgramGLES>(kMemGfxDevice, api, vertex, fragment);
        if (program->GetProgram() == 0)
        {
            QuarnDelete(program, kMemGfxDevice);
            program = nullptr;
        }
    }
    // A null program is stored as well, so a key that failed costs one lookup the next time
    // instead of another link.
    caches.programs.emplace(key, program);
    return program;
}

void ReleaseFixedFunctionProgramsGLES(GLESApi& api)
{
    FixedFunctionCaches& caches = GetCaches();
    for (auto& entry : caches.programs)
        QuarnDelete(entry.second, kMemGfxDevice);
    // Programs go before the shaders, because GL keeps a deleted shader alive while it is still
    // attached to a program.
    caches.programs.clear();
    for (auto& entry : caches.vertexShaders)
        if (entry.second != kFailedShader)
            api.DeleteShader(entry.second);
    for (auto& entry : caches.fragmentShaders)
        if (entry.second != kFailedShader)
            api.DeleteShader(entry.second);
    caches.vertexShaders.clear();
    caches.fragmentShaders.clear();
}
