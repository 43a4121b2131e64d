/*
 * Turns texture and shader state into direct device calls or into stream commands that carry their
 * own values. Property sheets are not written to the stream: SetTextureCombiners and
 * SetShadersMainThread resolve them on the calling side and store the results behind the command.
 * While m_RecordingDepth is non-zero, the current context's patch list is filled too, so that a
 * recorded list can be updated before it is played. Combiner sets live in client records that are
 * created, set and deleted through a handle. CreateGpuProgram is the call here that waits for the
 * worker's answer.
 */
#include "gfx/threaded/GfxDeviceClient.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GfxPatchInfo.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/fixedfunction/TextureCombinerInputs.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/threaded/GfxDeviceClientInternal.h"
#include "gfx/threaded/GfxDeviceWorker.h"
#include "render/shaders/lumaform/ShaderProgram.h"

// The device client's texture combiners, texture bindings, shader properties
// and GPU programs.

// ---------------------------------------------------------------------------
// Combiners, textures and programs

TextureCombinersHandle GfxDeviceClient::CreateTextureCombiners(int stageCount, const ParsedTextureStage* stages,
                                                               const Lumaform::PropertySheet* sheet,
                                                               bool hasVertexColorOrLighting, bool hasSeparateSpecular)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Everything that can refuse the set is checked before the record is allocated, so the early
    // returns have nothing to release. Zero stages are allowed, even with a null array. With 8
    // texture units, a count of 9 gives an empty handle.
    if (stageCount < 0 || stageCount > caps.maxTexUnits || (stageCount > 0 && stages == nullptr))
        return TextureCombinersHandle();
    // The cast gives null both for a missing device and for one that is not a GfxThreadableDevice.
    // In either case the readiness test in the loop is skipped and does not count as a failure.
    GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(m_RealDevice);
    const Lumaform::PropertySheet* global = GetGlobalShaderProperties().sheet;
    for (int i = 0; i < stageCount; ++i)
    {
        // The second 32-bit field of a stage is its colour combiner.
        if (threadable != nullptr && !threadable->IsThreadableReady(int(stages[i].colorCombiner)))
            return TextureCombinersHandle();
        Lumaform::WhereFound where;
        // Looks the stage's texture up in the given sheet and the global one. A texture that is
        // not found does not block creation; a 3D texture on hardware without support for it
        // rejects the whole set, not just that stage.
        const Lumaform::TexEnv* env = Lumaform::PropertySheet::FindTexEnvAnyDimension(sheet, global, stages[i].texture, where);
        if (env != nullptr && env->textureDimension == Lumaform::kTexDim3D && !caps.has3DTextures)
            return TextureCombinersHandle();
    }
    ThreadedTextureCombiners* record = NewThreadedTextureCombiners(stages, stageCount);
    if (m_Serialize)
    {
        // The command names one particular record, so playing it again would create a second real
        // set for the same record.
        MarkNotReusable();
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_CreateTextureCombiners);
        writer.WriteValue<ThreadedTextureCombiners*>(record);
        writer.WriteRecord(GfxCmdCreateTextureCombiners{stageCount, uint8_t(hasVertexColorOrLighting ? 1 : 0),
                                                        uint8_t(hasSeparateSpecular ? 1 : 0), {0, 0}});
    }
    else if (m_RealDevice != nullptr)
    {
        // The device is given the stages held by the record, not the caller's array.
        // SetTextureCombiners later reads the same ones.
        record->real = m_RealDevice->CreateTextureCombiners(stageCount, record->stages, sheet, hasVertexColorOrLighting,
                                                            hasSeparateSpecular);
    }
    return TextureCombinersHandle(record);
}

// Empties the caller's handle first, so a second call with it does nothing. When serialising,
// ownership of the record passes to the worker with the command, and the client must not use it
// afterwards.
void GfxDeviceClient::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    ThreadedTextureCombiners* record = static_cast<ThreadedTextureCombiners*>(combiners.object);
    combiners.Reset();
    if (record == nullptr)
        return;
    if (m_Serialize)
    {
        // The worker deletes the real set and frees the record.
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_DeleteTextureCombiners);
        writer.WriteValue<ThreadedTextureCombiners*>(record);
        return;
    }
    // The real set goes before the record that stores its handle. Creation without a device leaves
    // no valid real set, and then the record alone is freed.
    if (m_RealDevice != nullptr && record->real.IsValid())
        m_RealDevice->DeleteTextureCombiners(record->real);
    DeleteThreadedTextureCombiners(record);
}

// Resolves the sheets now, on the calling side, so the worker gets finished bindings, scale and
// offset vectors and colours and needs no access to the sheets. An empty handle is ignored,
// leaving the earlier combiners in place.
void GfxDeviceClient::SetTextureCombiners(TextureCombinersHandle combiners, const Lumaform::PropertySheet* materialSheet,
                                          const Lumaform::PropertySheet* globalSheet)
{
    const ThreadedTextureCombiners* record = static_cast<const ThreadedTextureCombiners*>(combiners.object);
    if (record == nullptr)
        return;
    if (!m_Serialize)
        return QUARN_FORWARD(SetTextureCombiners(record->real, materialSheet, globalSheet));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetTextureCombiners);
    writer.WriteValue<const ThreadedTextureCombiners*>(record);
    const int count = GetStreamedCombinerCount(*record);
    // With no streamed stages the command ends after the record pointer, and no blocks are
    // reserved.
    if (count == 0)
    {
        writer.Submit();
        return;
    }
    StreamRingBuffer& stream = writer.GetStream();
    // One block holds two equal halves: the bindings, then a scale and offset vector for each
    // stage. For 3 stages it takes 3 * 2 * 16 = 96 bytes, with bindings at 0, 16 and 32 and
    // vectors from 48. The colours follow in a block of their own, so the reader must ask for both
    // with the same sizes and alignments.
    uint8_t* block = static_cast<uint8_t*>(stream.GetWriteDataPointer(size_t(count) * 2 * kGfxTextureBindingSize, 16));
    Vector4f* colors = static_cast<Vector4f*>(stream.GetWriteDataPointer(size_t(count) * sizeof(Vector4f), 4));
    if (block == nullptr || colors == nullptr)
        return;
    memset(block, 0, size_t(count) * 2 * kGfxTextureBindingSize);
    Vector4f* texelParams = reinterpret_cast<Vector4f*>(block + size_t(count) * kGfxTextureBindingSize);
    if (m_RecordingDepth != 0)
    {
        // Bindings and colours that may change before the list is called are
        // patched; a binding that cannot be patched makes the list single-use.
        const void* base = stream.GetBuffer();
        GfxPatchInfo& patches = m_CurrentContext->patches;
        for (int i = 0; i < count; ++i)
        {
            const ParsedTextureStage& stage = record->stages[i];
            // Scale one and offset zero, set before the lookup so that the vector has a defined
            // value whatever the lookup does.
            texelParams[i] = Vector4f(1, 1, 0, 0);
            if (!ResolveTexEnvForRecording(patches, stage.texture.index, Lumaform::kTexDimAny, block + i * kGfxTextureBindingSize,
                                           &texelParams[i], base, materialSheet, globalSheet))
                MarkNotReusable();
            ResolveVectorForRecording(patches, stage.constantColor, &colors[i], base, materialSheet, globalSheet);
        }
    }
    else
    {
        TextureCombinerInputs inputs;
        ResolveTextureCombinerInputs(record->stages, count, materialSheet, globalSheet, inputs);
        static_assert(sizeof(Lumaform::TextureBinding) == kGfxTextureBindingSize, "a texture binding fills its 16 bytes");
        for (int i = 0; i < count; ++i)
        {
            // Outside a recording nothing needs patching, so the finished values are copied as
            // they are. The size check above keeps a binding from running into the next stage's 16
            // bytes.
            memcpy(block + i * kGfxTextureBindingSize, &inputs.bindings[i], sizeof(Lumaform::TextureBinding));
            texelParams[i] = inputs.scaleOffsets[i];
            colors[i] = inputs.colors[i];
        }
    }
    writer.Submit();
}

void GfxDeviceClient::SetTexture(ShaderType stage, int unit, int samplerUnit, TextureID texture, int dimension, float mipBias)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetTexture(stage, unit, samplerUnit, texture, dimension, mipBias));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetTexture);
    writer.WriteRecord(GfxCmdSetTexture{int32_t(stage), unit, samplerUnit, 0, texture, dimension, mipBias});
}

void GfxDeviceClient::SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel,
                                       bool hasMipMaps, int colorSpace)
{
    if (!IsThreadedOrSerializing())
        return QUARN_FORWARD(SetTextureParams(texture, dimension, filterMode, wrapMode, anisoLevel, hasMipMaps, colorSpace));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetTextureParams);
    writer.WriteRecord(GfxCmdSetTextureParams{texture, dimension, filterMode, wrapMode, anisoLevel, uint8_t(hasMipMaps), {0, 0, 0},
                                              colorSpace});
    // Submitted straight away, whereas SetTexture leaves its command in the stream without a
    // submit of its own.
    writer.Submit();
}

// Copies the block's contents into the stream, so the caller may change or destroy the property
// block once this returns.
void GfxDeviceClient::ApplyShaderProperties(const MaterialPropertyBlock& properties)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ApplyShaderProperties(properties));
    const auto& records = properties.GetProperties();
    const auto& values = properties.GetValues();
    static_assert(sizeof(MaterialPropertyBlock::Property) == 16, "a property record is 16 bytes");
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ApplyShaderProperties);
    // The two counts come first because they give the sizes of the blocks that follow. For 2
    // properties with 8 values, the reader finds 2 * 16 = 32 bytes of records and then 8 * 4 = 32
    // bytes of values.
    writer.WriteRecord(GfxCmdShaderProperties{uint32_t(records.size()), uint32_t(values.size())});
    StreamRingBuffer& stream = writer.GetStream();
    // Space is requested even for an empty array, so the sequence of blocks stays the same; just
    // the copy is skipped.
    if (void* at = stream.GetWriteDataPointer(records.size() * sizeof(MaterialPropertyBlock::Property), 4); at && !records.empty())
        memcpy(at, records.data(), records.size() * sizeof(MaterialPropertyBlock::Property));
    if (void* at = stream.GetWriteDataPointer(values.size() * sizeof(uint32_t), 4); at && !values.empty())
        memcpy(at, values.data(), values.size() * sizeof(uint32_t));
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(const char* source, GpuProgramCreationOutput& output)
{
    if (!m_Threaded)
        return m_RealDevice != nullptr ? m_RealDevice->CreateGpuProgram(source, output) : nullptr;
    // Always through the live stream, also while recording; the source and
    // the output stay the caller's until the reply.
    GpuProgram* program = nullptr;
    // The command holds the address of the local program pointer, so the method may not return
    // before the worker has stored its result there. The wait below ensures that. The pointer
    // starts as null, which is what the caller gets if nothing is stored.
    GfxCommandWriter writer(GetLiveStream(), false);
    writer.WriteCommand(kGfxCmd_CreateGpuProgram);
    writer.WriteRecord(GfxCmdCreateGpuProgram{source, &output, &program});
    writer.Submit();
    if (m_Worker != nullptr)
        m_Worker->WaitForSignal();
    return program;
}

// Collects programs, parameters and value sizes into one record, works out which stages are
// active, then picks one of three routes: the stream, a threadable device fed with prepared
// values, or a plain device that receives the sheets themselves.
void GfxDeviceClient::SetShadersMainThread(Lumaform::SubProgram* const programs[kShaderTypeCount],
                                           const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet)
{
    DisplayListContext& context = *m_CurrentContext;
    GfxCmdSetShaders record = {};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        context.stageActive[stage] = false;
        if (programs[stage] == nullptr)
            continue;
        GpuProgramParameters& params = programs[stage]->GetParams();
        // Must precede GetValuesSize, because the size is used to reserve the memory that
        // PrepareValues fills later. A negative size is stored as 0.
        params.MakeReadyIfDirty();
        record.programs[stage] = programs[stage]->GetGpuProgram();
        record.params[stage] = &params;
        record.valueSizes[stage] = std::max(params.GetValuesSize(), 0);
    }
    // A separate pass, because one program can activate two stages. If a vertex-slot program
    // implements kShaderVertexFragment, it turns on the fragment flag too; in a single loop, the
    // reset at a stage visited later would switch that flag off again.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        const GpuProgram* program = record.programs[stage];
        if (program == nullptr)
            continue;
        const int implemented = program->GetImplementedStage();
        if (implemented == stage)
            context.stageActive[stage] = true;
        else if (implemented == kShaderVertexFragment)
            context.stageActive[kShaderVertex] = context.stageActive[kShaderFragment] = true;
    }
    context.shadersSet = true;

    if (m_Serialize)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_SetShaders);
        writer.WriteRecord(record);
        const bool recording = m_RecordingDepth != 0;
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            // Value blocks follow the record in stage order, and stages without values have none.
            // Sizes of 64, 0 and 32 give a block of 64 bytes followed directly by one of 32, so
            // the reader must skip the same stages by testing valueSizes.
            if (record.valueSizes[stage] <= 0)
                continue;
            uint8_t* values = static_cast<uint8_t*>(writer.GetStream().GetWriteDataPointer(size_t(record.valueSizes[stage]), 4));
            if (values == nullptr)
                continue;
            bool notReusable = false;
            // While recording, PrepareValues also receives the stream's buffer and the patch list,
            // and can report that the list is not reusable. Otherwise all three are null and it
            // just writes the values.
            programs[stage]->GetParams().PrepareValues(materialSheet, globalSheet, values,
                                                      recording ? static_cast<const uint8_t*>(writer.GetStream().GetBuffer()) : nullptr,
                                                      recording ? &context.patches : nullptr, recording ? &notReusable : nullptr);
            if (notReusable)
                MarkNotReusable();
        }
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(m_RealDevice);
    // A device without the threadable interface cannot take prepared values, so it gets the
    // original programs and sheets and resolves them itself.
    if (threadable == nullptr)
        return m_RealDevice->SetShadersMainThread(programs, materialSheet, globalSheet);
    // Each stage's values in a block of its own, freed once bound.
    uint8_t* values[kShaderTypeCount] = {};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (programs[stage] == nullptr)
            continue;
        // At least 16 bytes are requested, so a program without values still has a block to point
        // to. Stages without a program keep their null pointer.
        values[stage] = static_cast<uint8_t*>(
            QUARN_MALLOC_ALIGNED(kMemGfxThread, std::max<size_t>(size_t(record.valueSizes[stage]), 16), 16));
        programs[stage]->GetParams().PrepareValues(materialSheet, globalSheet, values[stage]);
    }
    // C++ does not convert uint8_t** to const uint8_t**; the const on the inner pointer as well is
    // what makes this conversion legal.
    const uint8_t* const* constValues = values;
    threadable->SetShadersThreadable(record.programs, record.params, constValues);
    // The blocks are freed as soon as the call returns, so the threadable device must have
    // finished reading the values by then.
    for (uint8_t* block : values)
        if (block != nullptr)
            QUARN_FREE(kMemGfxThread, block);
}

// Answers from the flags that SetShadersMainThread left in the current context, without asking the
// device. A stage outside the valid range is reported as inactive.
bool GfxDeviceClient::IsShaderActive(ShaderType stage) const
{
    return stage >= 0 && stage < kShaderTypeCount && m_CurrentContext->stageActive[stage];
}

void GfxDeviceClient::DestroySubProgram(Lumaform::SubProgram* subProgram)
{
    if (!m_Serialize)
        return QUARN_FORWARD(DestroySubProgram(subProgram));
    // The command carries a raw pointer to an object that is gone after the first playing, so a
    // list containing it must not be played again.
    MarkNotReusable();
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_DestroySubProgram);
    writer.WriteValue<Lumaform::SubProgram*>(subProgram);
}
