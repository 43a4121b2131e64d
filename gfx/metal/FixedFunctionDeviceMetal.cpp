// The Metal device's fixed-function state, its key and its generated programs.
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/fixedfunction/TextureCombinerInputs.h"
#include "gfx/metal/FixedFunctionMetal.h"
#include "gfx/metal/GfxDeviceMetal.h"
#include "gfx/metal/GpuProgramMetal.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include <algorithm>
#include <cmath>

namespace
{
// The generated programs of every key, kept for the process's life (null
// after a failed compile), and the constant layouts of the generated stages.
struct FixedFunctionPrograms
{
    std::map<FixedFunctionKey, GpuProgramMetal*, FixedFunctionKeyBytesLess> vertex, fragment;
    GpuProgramParameters vertexParams, fragmentParams;
    // Set once the two layouts are registered. They come from fixed tables and do not depend on
    // the key, so one registration serves all programs.
    bool paramsBound = false;
};
FixedFunctionPrograms& GetPrograms()
{
    // Built on the first call and shared by every device object, since it belongs to the function
    // and not to an instance.
    static FixedFunctionPrograms programs;
    return programs;
}

std::string ToString(const FixedFunctionSource& source) { return std::string(source.begin(), source.end()); }

int BuiltinVector(const char* name)
{
    // Gives -1 for a name that is not a built-in vector.
    int index = 0;
    return FindBuiltinVectorParam(name, &index) ? index : -1;
}

// Indices of the built-in vectors the generated programs read, looked up by name once. For
// numbered names just entry 0 is kept, and users add the stage or light number, which needs the
// numbered entries to have consecutive indices.
struct FixedFunctionBuiltins
{
    int ffColor = BuiltinVector("_glesFFColor");
    int envColor0 = BuiltinVector("_glesTextureEnvColor0");
    int textureST0 = BuiltinVector("_glesTextureST0");
    int emission = BuiltinVector("_glesFrontMaterial.emission");
    int ambient = BuiltinVector("_glesFrontMaterial.ambient");
    int diffuse = BuiltinVector("_glesFrontMaterial.diffuse");
    int specular = BuiltinVector("_glesFrontMaterial.specular");
    int shininess = BuiltinVector("_glesFrontMaterial.shininess");
    int fogColor = BuiltinVector("_glesFogColor");
    int fogParams = BuiltinVector("_glesFogParams");
    int lightColor0 = BuiltinVector("_glesLightColor0");
};
const FixedFunctionBuiltins& Builtins()
{
    static const FixedFunctionBuiltins builtins;
    return builtins;
}
} // namespace

size_t GfxDeviceMetal::GetFixedFunctionProgramCount()
{
    // Programs that failed to compile are counted too, as they keep a null entry in the maps.
    return GetPrograms().vertex.size() + GetPrograms().fragment.size();
}

// Just stores the state; it takes effect when the next fixed-function draw builds its key. For
// colorMaterial, 1 lets the vertex colour replace the emission and 2 the ambient and diffuse
// colours.
void GfxDeviceMetal::SetStateFlags(bool lighting, bool separateSpecular, int colorMaterial)
{
    m_Lighting = lighting;
    m_SeparateSpecular = separateSpecular;
    m_ColorMaterial = colorMaterial;
}

void GfxDeviceMetal::SetMaterial(const GfxMaterialParams& material)
{
    m_Material = material;
    // Diffuse keeps its own alpha, because the generated lighting code takes the output alpha from
    // the diffuse colour.
    m_Material.ambient.w = m_Material.specular.w = m_Material.emission.w = 1.0f;
    // The 0 to 1 input becomes the exponent of the specular term: 0.5 gives 64, and anything above
    // 1 stays at 128.
    m_Material.shininess = std::clamp(material.shininess, 0.0f, 1.0f) * 128.0f;
}

void GfxDeviceMetal::SetColor(const ColorRGBAf& color)
{
    // The generated vertex program uses this colour in place of a vertex colour when the mesh
    // supplies none.
    m_BuiltinParamValues.SetVectorParam(Builtins().ffColor, Vector4f(color.r, color.g, color.b, color.a));
}

void GfxDeviceMetal::SetAmbient(const ColorRGBAf& ambient)
{
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient, Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));
}

void GfxDeviceMetal::EnableFog(const GfxFogParams& fog) { m_FogParams = fog; }

void GfxDeviceMetal::DisableFog()
{
    // Mode 0 leaves the fog code out of the generated programs and skips the fog constants in
    // PrepareFixedFunction.
    m_FogParams.mode = 0;
    m_FogParams.density = 0.0f;
}

// A light number beyond the device's limit, or beyond the 8 the key can hold, is ignored. The type
// goes into the program key, the rest into shader parameters, so changing a light's colour needs
// no new program.
void GfxDeviceMetal::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= std::min(GetGraphicsCaps().maxLights, 8))
        return;
    m_LightTypes[light] = data.type;
    SetLightShaderParams(light, data);
}

// The first disabled light becomes the light count, so lights 0 to firstLight - 1 stay active.
// With 3, lights 3 to 7 turn black and get a plain direction along z, which leaves no old values
// for programs that read all eight.
void GfxDeviceMetal::DisableLights(int firstLight)
{
    m_LightCount = std::clamp(firstLight, 0, 8);
    for (int i = m_LightCount; i < 8; ++i)
    {
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + i, Vector4f(0, 0, 0, 0));
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + i, Vector4f(0, 0, 1, 0));
    }
}

TextureCombinersHandle GfxDeviceMetal::CreateTextureCombiners(int stageCount, const ParsedTextureStage* stages,
                                                              const Lumaform::PropertySheet*, bool, bool)
{
    TextureCombinersMetal* combiners = QuarnNew<TextureCombinersMetal>(kMemGfxDevice);
    combiners->stageCount = stageCount;
    // Keeps the pointer without copying the stages, so the array must outlive the combiners;
    // SetTextureCombinersThreadable reads it again on each call.
    combiners->stages = stages;
    return TextureCombinersHandle(combiners);
}

void GfxDeviceMetal::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    // Deletes the record with the label it was allocated with; the handle is then reset so that it
    // does not keep pointing at freed memory.
    QuarnDelete(static_cast<TextureCombinersMetal*>(combiners.object), kMemGfxDevice);
    combiners.Reset();
}

void GfxDeviceMetal::SetTextureCombiners(TextureCombinersHandle combiners, const Lumaform::PropertySheet* materialSheet,
                                         const Lumaform::PropertySheet* globalSheet)
{
    if (const TextureCombinersMetal* record = static_cast<const TextureCombinersMetal*>(combiners.object))
        SetTextureCombinersFromSheets(*this, combiners, record->stages, record->stageCount, materialSheet, globalSheet);
}

// Copies the stage state for the next key and binds the textures. Each of the three arrays may be
// null; one that is given needs an entry for every stage used, up to 4.
void GfxDeviceMetal::SetTextureCombinersThreadable(TextureCombinersHandle combiners, const void* textureBindings,
                                                   const Vector4f* texelParams, const Vector4f* colors)
{
    const TextureCombinersMetal* record = static_cast<const TextureCombinersMetal*>(combiners.object);
    if (record == nullptr)
        return;
    const Lumaform::TextureBinding* bindings = static_cast<const Lumaform::TextureBinding*>(textureBindings);
    const int count = std::clamp(std::min(record->stageCount, GetGraphicsCaps().maxTexUnits), 0, 4);
    m_FFStageCount = count;
    for (int i = 0; i < count; ++i)
    {
        const ParsedTextureStage& stage = record->stages[i];
        // Stage i uses texture unit i, the slot the generated fragment function declares for it.
        // The low four bits of the dimension field are the texture dimension.
        if (bindings != nullptr)
            SetTexture(kShaderFragment, i, i, TextureID(int32_t(bindings[i].textureID)), bindings[i].dimension & 0xF,
                       bindings[i].mipBias);
        FixedFunctionStage& s = m_FFStages[i];
        s.color = colors != nullptr ? colors[i] : Vector4f(0, 0, 0, 0);
        // The default scale of 1 and offset of 0 leave the texture coordinates unchanged.
        s.scaleOffset = texelParams != nullptr ? texelParams[i] : Vector4f(1, 1, 0, 0);
        s.colorCombiner = stage.colorCombiner;
        s.alphaCombiner = stage.alphaCombiner;
        s.dimension = bindings != nullptr ? uint8_t(bindings[i].dimension & 0xF) : 0;
        s.usesLightmap = stage.usesLightmapMatrix ? 1 : 0;
    }
}

// Reduces the current state to what changes the generated source. Values such as colours, fog
// distances and light positions stay out, since they travel as constants and would otherwise cause
// needless compiles.
FixedFunctionKey GfxDeviceMetal::BuildFixedFunctionKey(const ChannelAssigns& channels) const
{
    // Starts from zero, and with lighting off the light fields stay that way, so states that
    // differ just in unused lights share their programs.
    FixedFunctionKey key = {};
    if (m_Lighting)
    {
        key.lightCount = uint8_t(m_LightCount);
        bool allDirectional = true;
        for (int i = 0; i < m_LightCount; ++i)
        {
            // Four bits for each light, light 0 lowest: types 1 and 2 for lights 0 and 1 give
            // 0x21. Eight lights fill the 32 bits.
            key.lightTypes |= (uint32_t(m_LightTypes[i]) & 0xF) << (4 * i);
            // Stays true with no lights at all; the generator then skips the eye position, which
            // no light would need.
            allDirectional = allDirectional && m_LightTypes[i] == kGfxLightDirectional;
        }
        key.flags |= kFFKeyLighting;
        if (m_SeparateSpecular)
            key.flags |= kFFKeySpecular;
        if (allDirectional)
            key.flags |= kFFKeyAllLightsDirectional;
        if (m_ColorMaterial == 1)
            key.flags |= kFFKeyColorMaterialEmission;
        else if (m_ColorMaterial == 2)
            key.flags |= kFFKeyColorMaterialAmbientDiffuse;
        else if (m_ColorMaterial != 0)
            ReportError(LogModeError, __LINE__, "Unsupported color material mode");
    }
    key.textureCount = uint8_t(std::min(m_FFStageCount, 4));
    for (int i = 0; i < key.textureCount; ++i)
    {
        key.colorCombiner[i] = m_FFStages[i].colorCombiner;
        key.alphaCombiner[i] = m_FFStages[i].alphaCombiner;
        // Dimension 4 gives the stage a cube texture with three-component coordinates.
        if (m_FFStages[i].dimension == 4)
            key.cubeTexCoordMask |= uint8_t(1u << i);
    }
    key.fogMode = int8_t(m_FogParams.mode < 0 ? 0 : m_FogParams.mode);
    const int alphaTest = m_BlendState != nullptr ? m_BlendState->sourceState.alphaTest : 0;
    // Functions 8 and 255 share key value 0 with the case of no blend state, so these do not
    // produce separate programs.
    key.alphaTestFunc = alphaTest == 8 || alphaTest == 255 ? 0 : uint8_t(alphaTest);
    if (!m_VertexColor)
        key.flags |= kFFKeyNoVertexColor;
    for (int c = 0; c < 12; ++c)
        if (channels.GetSourceForTarget(c) == kShaderChannelNormal)
            key.flags |= kFFKeyHasNormals;
    return key;
}

// Finds or compiles the program pair for the current state, makes it current, reserves its
// constants and fills them in. It returns false when a program is missing or the constants do not
// fit. DrawBuffers then draws nothing.
bool GfxDeviceMetal::PrepareFixedFunction(const ChannelAssigns& channels)
{
    FixedFunctionPrograms& cache = GetPrograms();
    const FixedFunctionKey key = BuildFixedFunctionKey(channels);
    auto vertex = cache.vertex.find(key);
    auto fragment = cache.fragment.find(key);
    // With both stages missing, one library is compiled from a common source and both functions
    // are taken from it. A failed compile stores null for both, so later draws find the entries
    // and do not compile again.
    if (vertex == cache.vertex.end() && fragment == cache.fragment.end())
    {
        const FixedFunctionSource source = GenerateFixedFunctionProgramMetal(key);
        mtl::Ref<mtl::Library> library = CompileMetalLibrary(std::string(source.begin(), source.end()));
        GpuProgramMetal* v = library ? CreateMetalProgramFromLibrary(kShaderVertex, library.get(), "ffpMtlVProgMain") : nullptr;
        GpuProgramMetal* f =
            library ? CreateMetalProgramFromLibrary(kShaderFragment, library.get(), "ffpMtlFShaderMain") : nullptr;
        vertex = cache.vertex.emplace(key, v).first;
        fragment = cache.fragment.emplace(key, f).first;
    }
    else if (vertex == cache.vertex.end())
        vertex = cache.vertex
                     .emplace(key, CreateMetalProgramFromSource(kShaderVertex, ToString(GenerateFixedFunctionVertexSourceMetal(key)),
                                                                "ffpMtlVProgMain"))
                     .first;
    else if (fragment == cache.fragment.end())
        fragment = cache.fragment
                       .emplace(key, CreateMetalProgramFromSource(
                                         kShaderFragment, ToString(GenerateFixedFunctionFragmentSourceMetal(key)),
                                         "ffpMtlFShaderMain"))
                       .first;
    if (!cache.paramsBound)
    {
        BindFixedFunctionUniformsMetal(cache.vertexParams, cache.fragmentParams);
        cache.paramsBound = true;
    }
    // Assigned even when null. BuildPipelineKey reads the programs from here, so this must come
    // before the key is built.
    m_Programs[kShaderVertex] = vertex->second;
    m_Programs[kShaderFragment] = fragment->second;
    m_Params[kShaderVertex] = &cache.vertexParams;
    m_Params[kShaderFragment] = &cache.fragmentParams;

    // Reserves one constant section for both stages. The sizes come from the registered layouts,
    // 912 bytes for the vertex stage and 80 for the fragment stage, whatever the key holds.
    m_Ring.BeginSection();
    m_Ring.AddStage(kShaderVertex, size_t(cache.vertexParams.GetConstantBuffers()[0].size));
    m_Ring.AddStage(kShaderFragment, size_t(cache.fragmentParams.GetConstantBuffers()[0].size));
    BindConstantSection();

    const FixedFunctionBuiltins& b = Builtins();
    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    for (int i = 0; i < m_FFStageCount; ++i)
    {
        values.SetVectorParam(b.envColor0 + i, m_FFStages[i].color);
        // A stage marked for the lightmap takes the current lightmap scale and offset instead of
        // its own.
        values.SetVectorParam(b.textureST0 + i, m_FFStages[i].usesLightmap ? values.GetVectorParam(kShaderVecLightmapST)
                                                                           : m_FFStages[i].scaleOffset);
    }
    if (m_Lighting)
    {
        values.SetVectorParam(b.ambient, m_Material.ambient);
        values.SetVectorParam(b.diffuse, m_Material.diffuse);
        values.SetVectorParam(b.specular, m_Material.specular);
        values.SetVectorParam(b.emission, m_Material.emission);
        const float s = m_Material.shininess;
        // The generated program reads just the x component.
        values.SetVectorParam(b.shininess, Vector4f(s, s, s, s));
        for (int i = 0; i < m_LightCount; ++i)
        {
            const Vector4f& c = values.GetVectorParam(kShaderVecLightColor0 + i);
            // The programs receive half of each light colour: (1, 0.8, 0.6, 1) is passed as (0.5,
            // 0.4, 0.3, 0.5).
            values.SetVectorParam(b.lightColor0 + i, Vector4f(c.x * 0.5f, c.y * 0.5f, c.z * 0.5f, c.w * 0.5f));
        }
    }
    if (m_FogParams.mode >= 1)
    {
        const GfxFogParams& fog = m_FogParams;
        values.SetVectorParam(b.fogColor, fog.color);
        float z = 0.0f, w = 0.0f;
        // Linear fog becomes z * depth + w. A start of 10 and an end of 60 give z = -0.02 and w =
        // 1.2, so the result is 1 at depth 10 and 0 at depth 60. When start and end nearly
        // coincide the division is skipped and both stay 0, which the program turns into full fog.
        if (fog.mode == 1 && std::fabs(fog.end - fog.start) > 0.0001f)
        {
            z = -1.0f / (fog.end - fog.start);
            w = fog.end / (fog.end - fog.start);
        }
        // The factors fit the generated code, which uses exp2: 1.442695 is 1 / ln 2, so
        // exp2(-density * 1.442695 * depth) equals exp(-density * depth). The other is its square
        // root, because the squared mode multiplies before it squares.
        values.SetVectorParam(b.fogParams, Vector4f(fog.density * 1.2011224f, fog.density * 1.442695f, z, w));
    }
    // Leaves before the constants are written, as the section has no room for them.
    if (m_SectionTooLarge)
        return false;
    if (vertex->second != nullptr)
        vertex->second->WriteBuiltinParameters(cache.vertexParams, values);
    if (fragment->second != nullptr)
        fragment->second->WriteBuiltinParameters(cache.fragmentParams, values);
    // Both stages are needed to draw, though the one that exists has had its constants written.
    return vertex->second != nullptr && fragment->second != nullptr;
}
