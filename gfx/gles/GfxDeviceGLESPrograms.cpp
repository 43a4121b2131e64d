/*
 * Keeps the device's record of bound textures, samplers and the current program in step with GL,
 * so that repeated bindings can be skipped. Textures are bound through BindTextureGLES, which
 * compares against the per-unit records. SetShadersThreadable and SetTextureCombinersThreadable
 * choose how the next draw shades: the first stores a GLSL program in m_State, the second clears
 * it, which sends the draw down the fixed-function path. ApplyShaderProperties writes single
 * values over those of the current program, so it has to follow SetShadersThreadable.
 */
#include "gfx/gles/GfxDeviceGLES.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/fixedfunction/TextureCombinerInputs.h"
#include "gfx/gles/GlslGpuProgramGLES.h"
#include "gfx/gles/TexturesGLES.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include "render/shaders/lumaform/ShaderProgram.h"
#include <algorithm>
#include <cstring>
#include <limits>

// The OpenGL ES device's texture combiners, texture bindings, shader
// properties and GPU programs.

namespace
{
// The fixed-function record of texture combiners: the stage count and the
// caller's stage descriptions.
struct TextureCombinersGLES
{
    int stageCount;
    // Borrowed, not copied: the array has to outlive the record.
    const ParsedTextureStage* stages;
};
}  // namespace

// ---------------------------------------------------------------------------
// Combiners, textures and programs

TextureCombinersHandle GfxDeviceGLES::CreateTextureCombiners(int stageCount, const ParsedTextureStage* stages,
                                                             const Lumaform::PropertySheet*, bool, bool)
{
    // The count plus three must stay below the unit limit: with 8 units, 4 stages are accepted and
    // 5 get an empty handle.
    if (stageCount < 0 || stageCount + 3 >= GetGraphicsCaps().maxTexUnits)
        return TextureCombinersHandle();
    TextureCombinersGLES* combiners = QuarnNew<TextureCombinersGLES>(kMemGfxDevice);
    combiners->stageCount = stageCount;
    combiners->stages = stages;
    return TextureCombinersHandle(combiners);
}

void GfxDeviceGLES::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    // Frees the record alone, since the stages belong to the caller. The reset keeps the handle
    // from pointing at freed memory.
    QuarnDelete(static_cast<TextureCombinersGLES*>(combiners.object), kMemGfxDevice);
    combiners.Reset();
}

void GfxDeviceGLES::SetTextureCombiners(TextureCombinersHandle combiners, const Lumaform::PropertySheet* materialSheet,
                                        const Lumaform::PropertySheet* globalSheet)
{
    // An empty handle, which is what CreateTextureCombiners returns for a refused count, changes
    // nothing.
    if (const TextureCombinersGLES* record = static_cast<const TextureCombinersGLES*>(combiners.object))
        SetTextureCombinersFromSheets(*this, combiners, record->stages, record->stageCount, materialSheet, globalSheet);
}

// Skips the GL calls that the records show to be redundant. Code that changes the active unit or a
// binding by another way must therefore update m_State too, or a needed call is left out. Kinds 0
// to 3 select a cached sampler object; any other kind, such as the 4 passed by SetTexture, binds
// sampler 0, so the texture's own settings apply.
void GfxDeviceGLES::BindTextureGLES(uint32_t texture, int dimension, int unit, int samplerKind)
{
    if (unit < 0 || unit >= DeviceStateGLES::kTextureUnitCount)
        return;
    DeviceStateGLES& s = m_State;
    // 1.
    if (s.activeUnit != unit)
    {
        m_Api.ActiveTexture(unit);
        s.activeUnit = unit;
    }
    TextureUnitStateGLES& record = s.textures[unit];
    // 2. Sampler objects are used only with compute.
    if (samplerKind != record.samplerKind && GetGraphicsCaps().hasCompute)
    {
        uint32_t sampler = 0;
        if (samplerKind >= 0 && samplerKind <= 3)
        {
            // A sampler is created on the first use of its kind and then reused. Bit 0 of the kind
            // becomes the first argument, and a clear bit 1 makes the second one 1: kind 1 gives
            // (1, 1, 0) and kind 2 gives (0, 0, 0).
            uint32_t& cached = s.samplers[samplerKind];
            if (!IsGLESName(cached))
                cached = m_Api.CreateSampler(samplerKind & 1, (samplerKind & 2) != 0 ? 0 : 1, 0);
            sampler = cached;
        }
        m_Api.BindSampler(unit, sampler);
        record.samplerKind = samplerKind;
    }
    // 3.
    if (unit >= s.usedUnitCount)
        s.usedUnitCount = unit + 1;
    else if (record.textureID == int32_t(texture))
        return;
    // 4.
    m_Api.BindTexture(unit, texture, dimension);
    // The next call compares against this: a unit below usedUnitCount that already holds the name
    // is not bound again. A unit at or above the count is bound regardless of its record.
    record.textureID = int32_t(texture);
    record.dimension = dimension;
}

void GfxDeviceGLES::SetTexture(ShaderType, int unit, int, TextureID texture, int dimension, float)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    // The texture was written after the last barrier of this kind, so one is queued;
    // BeforeDrawCall flushes the queue ahead of the draw.
    if (record != nullptr && record->writeStamp > m_State.barrierStamps[3])
        m_State.pendingBarriers |= GLESEnums::BarrierBit(3);
    // A texture without a record binds name 0, which leaves the unit without a texture.
    BindTextureGLES(record != nullptr ? record->name : 0, dimension, unit, 4);
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel,
                                     bool hasMipMaps, int)
{
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    // The GL name is made on demand, so parameters may be set before any other call has created
    // the texture.
    if (record->name == 0)
        record->name = m_Api.CreateTexture(dimension);
    // Goes through unit 0, which is left active and holding this texture.
    BindTextureGLES(record->name, dimension, 0, 4);
    // Without mipmaps there is nothing to filter between.
    const int filter = filterMode == 2 && !hasMipMaps ? 1 : filterMode;
    m_Api.TextureSampling(record->name, dimension, filter, wrapMode, anisoLevel, hasMipMaps);
}

// Needs a current GLSL program and its parameters. Properties the program does not declare, or
// declares with another row count, are passed over without an error.
void GfxDeviceGLES::ApplyShaderProperties(const MaterialPropertyBlock& block)
{
    const GpuProgramParameters* params = m_State.currentParameters;
    GlslGpuProgramGLES* program = dynamic_cast<GlslGpuProgramGLES*>(m_State.currentProgram);
    if (params == nullptr || program == nullptr || block.IsEmpty())
        return;
    const dynamic_array<uint32_t>& words = block.GetValues();
    for (const MaterialPropertyBlock::Property& property : block.GetProperties())
    {
        // A record whose words lie outside the block's values (a damaged
        // stream copy) is skipped rather than read past them.
        const size_t count = size_t(property.rows) * size_t(property.columns) * std::max<uint32_t>(property.arraySize, 1u);
        // For a 1x4 vector at offset 6 of 8 words, 6 + 4 exceeds 8 and the property is skipped.
        // The minimum of one word covers a texture, whose ID is read even if its rows are 0.
        if (size_t(property.offset) + std::max<size_t>(count, 1) > words.size())
            continue;
        const uint32_t* at = words.data() + property.offset;
        if (property.texDim != 0)
        {
            const GpuProgramParameters::TextureParameter* texture = params->FindTextureParam(property.nameIndex, property.texDim);
            if (texture == nullptr)
                continue;
            int32_t id = 0;
            // The word holds the bits of a signed ID, so they are copied rather than converted.
            std::memcpy(&id, at, sizeof(id));
            SetTexture(kShaderFragment, texture->textureUnit, texture->samplerUnit, TextureID(id), property.texDim,
                       std::numeric_limits<float>::infinity());
            continue;
        }
        int constantBuffer = -1;
        const GpuProgramParameters::ValueParameter* value = params->FindValueParam(property.nameIndex, &constantBuffer);
        // Only one-row vectors and four-row matrices are handled.
        if (value == nullptr || value->rows != property.rows || (property.rows != 1 && property.rows != 4))
            continue;
        const float* floats = reinterpret_cast<const float*>(at);
        if (constantBuffer >= 0)
        {
            // A value of a uniform block is written into the block's copy,
            // which the next draw uploads.
            const GpuProgramParameters::ConstantBuffer& buffer = params->GetConstantBuffers()[constantBuffer];
            const int index = m_ConstantBuffers.Find(buffer.nameID, buffer.size, -1);
            const size_t bytes = property.rows == 4 ? 64 : size_t(std::clamp<int>(value->columns, 1, 4)) * 4;
            // A write that would end past the block is dropped: 16 bytes at offset 56 of a 64-byte
            // block would end at 72.
            if (index >= 0 && value->index >= 0 && size_t(value->index) + bytes <= size_t(buffer.size))
                m_ConstantBuffers.SetData(index, size_t(value->index), floats, bytes);
            continue;
        }
        if (property.rows == 4)
        {
            // Matrices go straight to GL and do not pass through the uniform cache.
            m_Api.gl.glUniformMatrix4fv(value->index, 1, GL_FALSE, floats);
            continue;
        }
        // Missing components are 0: a two-column property sent to a four-column uniform arrives as
        // (x, y, 0, 0). The setter is chosen by the program's column count, not the property's.
        float vector[4] = {0, 0, 0, 0};
        std::memcpy(vector, floats, std::min<size_t>(property.columns, 4) * sizeof(float));
        UniformCacheGLES& cache = program->GetUniformCache();
        switch (value->columns)
        {
        case 1: cache.Set1(value->dataType, value->index, vector); break;
        case 2: cache.Set2(value->dataType, value->index, vector); break;
        case 3: cache.Set3(value->dataType, value->index, vector); break;
        default: cache.Set4(value->dataType, value->index, vector); break;
        }
    }
}

bool GfxDeviceGLES::IsShaderActive(ShaderType stage) const
{
    // The static cast relies on SetShadersThreadable storing nothing but GLSL programs. On the
    // fixed-function path there is no current program and the answer is false.
    const GlslGpuProgramGLES* program = static_cast<const GlslGpuProgramGLES*>(m_State.currentProgram);
    return program != nullptr && program->HasStage(stage);
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // The state lets go of the program before it is deleted, so no later draw follows a dangling
    // pointer.
    if (m_State.currentProgram == program)
    {
        m_State.currentProgram = nullptr;
        m_State.currentParameters = nullptr;
        m_State.parameterValueSize = 0;
    }
    // Programs of other types are left to the base class.
    if (GlslGpuProgramGLES* glsl = dynamic_cast<GlslGpuProgramGLES*>(program))
        QuarnDelete(glsl, kMemShader);
    else
        GfxThreadableDevice::DestroyGpuProgram(program);
}

void GfxDeviceGLES::DestroySubProgram(Lumaform::SubProgram* subProgram)
{
    if (subProgram != nullptr)
        QuarnDelete(subProgram, kMemShader);
}

void GfxDeviceGLES::SetTextureCombinersThreadable(TextureCombinersHandle combiners, const void* textureBindings,
                                                  const Vector4f* texelParams, const Vector4f* colors)
{
    const TextureCombinersGLES* record = static_cast<const TextureCombinersGLES*>(combiners.object);
    if (record == nullptr)
        return;
    const Lumaform::TextureBinding* bindings = static_cast<const Lumaform::TextureBinding*>(textureBindings);
    const int stages = std::clamp(std::min(record->stageCount, GetGraphicsCaps().maxTexUnits), 0,
                                  int(DeviceStateGLES::kTextureUnitCount));
    // Set before the loop so that SetTexture finds these units in use and can skip names that are
    // already bound.
    m_State.usedUnitCount = stages;
    m_State.lightmapMask = 0;
    for (int i = 0; i < stages; ++i)
    {
        const ParsedTextureStage& stage = record->stages[i];
        // Null bindings leave the textures of the units as they are. Only the low four bits of the
        // dimension field are passed on.
        if (bindings != nullptr)
            SetTexture(kShaderFragment, i, i, TextureID(int32_t(bindings[i].textureID)), bindings[i].dimension & 0xF,
                       bindings[i].mipBias);
        if (stage.usesLightmapMatrix)
            m_State.lightmapMask |= 1u << i;
        TextureUnitStateGLES& unit = m_State.textures[i];
        // Without the caller's arrays the colour is zero and the scale is 1 with offset 0, which
        // leaves texture coordinates unchanged.
        unit.color = colors != nullptr ? colors[i] : Vector4f(0, 0, 0, 0);
        unit.scaleOffset = texelParams != nullptr ? texelParams[i] : Vector4f(1, 1, 0, 0);
        unit.colorCombiner = stage.colorCombiner;
        unit.alphaCombiner = stage.alphaCombiner;
    }
    // With no program set, BeforeDrawCall builds its fixed-function key from the units filled
    // above.
    m_State.currentProgram = nullptr;
    m_State.currentParameters = nullptr;
    m_State.parameterValueSize = 0;
    // GL and the record change together; otherwise BindTextureGLES would trust a stale unit and
    // bind to the wrong one.
    m_Api.ActiveTexture(0);
    m_State.activeUnit = 0;
}

// Only the vertex entries of the three arrays are read. The parameters are kept by pointer, so
// they must live as long as the program is current.
void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                         const GpuProgramParameters* const params[kShaderTypeCount],
                                         const uint8_t* const values[kShaderTypeCount])
{
    GlslGpuProgramGLES* program = dynamic_cast<GlslGpuProgramGLES*>(programs[kShaderVertex]);
    if (program == nullptr || params[kShaderVertex] == nullptr)
    {
        // No GLSL program: the next draws take the fixed-function path.
        m_State.currentProgram = nullptr;
        m_State.currentParameters = nullptr;
        m_State.parameterValueSize = 0;
        return;
    }
    const GpuProgramParameters& parameters = *params[kShaderVertex];
    m_State.currentProgram = program;
    m_State.currentParameters = &parameters;
    // The values are kept so the program can be applied again without the caller's block.
    const size_t size = size_t(std::max(parameters.GetValuesSize(), 0));
    // The buffer only grows, so parameterValueSize and not its length tells how many bytes belong
    // to this program.
    if (m_ParameterValues.size() < size)
        m_ParameterValues.resize(size);
    if (size > 0 && values[kShaderVertex] != nullptr)
        memcpy(m_ParameterValues.data(), values[kShaderVertex], size);
    m_State.parameterValueSize = size;
    // Without values from the caller the program gets null rather than bytes left by an earlier
    // one.
    program->ApplyGpuProgram(parameters, values[kShaderVertex] != nullptr ? m_ParameterValues.data() : nullptr);
}

bool GfxDeviceGLES::IsThreadableReady(int) { return true; }

