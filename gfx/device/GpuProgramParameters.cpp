#include "gfx/device/GpuProgramParameters.h"
#include "core/log/LogOutput.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxPatchInfo.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/TexEnv.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include <algorithm>
#include <cstring>

void GpuProgramPropertyCollector::Add(int32_t nameID, int32_t packedSize)
{
    // Built-in (tagged) names are not material properties.
    if (nameID != -1 && static_cast<uint32_t>(nameID) >= 0x40000000u)
        return;
    if (names.emplace(nameID, true).second)
        byteTotal += packedSize;
}

GpuProgramParameters::GpuProgramParameters()
    : m_ValueParams(LabelledAllocator<ValueParameter>(kMemDynamicArray))
    , m_NameIndex(LabelledAllocator<NameIndexEntry>(kMemDynamicArray))
    , m_TextureParams(LabelledAllocator<TextureParameter>(kMemDynamicArray))
    , m_BufferParams(LabelledAllocator<BufferParameter>(kMemDynamicArray))
    , m_ConstantBuffers(LabelledAllocator<ConstantBuffer>(kMemDynamicArray))
    , m_ValuesSize(0)
    , m_Status(kStatusNew)
{
}

GpuProgramParameters::ValueParameterArray* GpuProgramParameters::GetValueParamArray(int constantBuffer)
{
    if (constantBuffer == -1)
        return &m_ValueParams;
    if (constantBuffer < 0 || static_cast<size_t>(constantBuffer) >= m_ConstantBuffers.size())
    {
        ReportError(LogModeError, __LINE__, "GpuProgramParameters: constant buffer index %d out of range (%d buffers)",
                    constantBuffer, static_cast<int>(m_ConstantBuffers.size()));
        return nullptr;
    }
    return &m_ConstantBuffers[constantBuffer].valueParams;
}

void GpuProgramParameters::AddVectorParam(int index, int dataType, int columns, const char* name, int constantBuffer,
                                          GpuProgramPropertyCollector* collector)
{
    ValueParameterArray* params = GetValueParamArray(constantBuffer);
    if (params == nullptr)
        return;
    const int32_t nameID = FastPropertyName::GetOrRegisterIndex(name);
    params->push_back(ValueParameter{nameID, index, 1, dataType, 1, static_cast<uint8_t>(columns), 0});
    m_ValuesSize += kVectorPackedSize;
    m_Status = kStatusChanged;
    if (collector != nullptr)
        collector->Add(nameID, kVectorPackedSize);
}

void GpuProgramParameters::AddMatrixParam(int index, int dataType, const char* name, int rows, int columns, int constantBuffer,
                                          GpuProgramPropertyCollector* collector)
{
    int word = 0;
    if (constantBuffer != -1)
    {
        if (constantBuffer < 0 || static_cast<size_t>(constantBuffer) >= m_ConstantBuffers.size())
        {
            GetValueParamArray(constantBuffer);  // reports
            return;
        }
        const ConstantBuffer& buffer = m_ConstantBuffers[constantBuffer];
        // Unsigned: a size of 32768 bytes or more reaches the sign bit.
        word = int(uint32_t(buffer.nameID) | (uint32_t(buffer.size) << 16));
    }
    if (SetBuiltinMatrixSlot(m_BuiltinMatrixSlots, name, index, rows, columns, word))
        return;

    ValueParameterArray* params = GetValueParamArray(constantBuffer);
    const int32_t nameID = FastPropertyName::GetOrRegisterIndex(name);
    params->push_back(ValueParameter{nameID, index, 1, dataType, static_cast<uint8_t>(rows), static_cast<uint8_t>(columns), 1});
    m_ValuesSize += kMatrixPackedSize;
    m_Status = kStatusChanged;
    if (collector != nullptr)
        collector->Add(nameID, kMatrixPackedSize);
}

void GpuProgramParameters::AddTextureParam(int textureUnit, int samplerUnit, const char* name, int dimension,
                                           GpuProgramPropertyCollector* collector)
{
    const int32_t nameID = FastPropertyName::GetOrRegisterIndex(name);
    m_TextureParams.push_back(TextureParameter{nameID, textureUnit, samplerUnit, dimension});
    m_ValuesSize += kTexturePackedSize;
    m_Status = kStatusChanged;
    if (collector != nullptr)
        collector->Add(nameID, kTexturePackedSize);
}

void GpuProgramParameters::AddBufferParam(int bindIndex, const char* name, GpuProgramPropertyCollector* collector, int value)
{
    const int32_t nameID = FastPropertyName::GetOrRegisterIndex(name);
    const bool openGL = IsGfxDevice() && IsOpenGLGfxDeviceRenderer(GetRealGfxDevice().GetRenderer());
    if (openGL)
    {
        if (bindIndex < 0)
        {
            ReportError(LogModeError, __LINE__, "GpuProgramParameters: negative buffer bind index %d", bindIndex);
            return;
        }
        while (m_BufferParams.size() < static_cast<size_t>(bindIndex) + 1)
        {
            m_BufferParams.push_back(BufferParameter{-1, 0, -1});
            m_ValuesSize += kBufferPackedSize;
        }
        m_BufferParams[bindIndex] = BufferParameter{nameID, bindIndex, value};
    }
    else
    {
        m_BufferParams.push_back(BufferParameter{nameID, bindIndex, value});
        m_ValuesSize += kBufferPackedSize;
    }
    if (collector != nullptr)
        collector->Add(nameID, kBufferPackedSize);
}

int GpuProgramParameters::AddConstantBuffer(int nameID, int size, int bindIndex)
{
    ConstantBuffer buffer;
    buffer.nameID = nameID;
    buffer.size = size;
    buffer.bindIndex = bindIndex;
    m_ConstantBuffers.push_back(std::move(buffer));
    return static_cast<int>(m_ConstantBuffers.size()) - 1;
}

static bool ValueParamNameLess(const GpuProgramParameters::ValueParameter& a, const GpuProgramParameters::ValueParameter& b)
{
    return a.nameID < b.nameID;
}

void GpuProgramParameters::MakeReady()
{
    if (m_Status == kStatusChanged)
    {
        m_NameIndex.clear();
        std::stable_sort(m_ValueParams.begin(), m_ValueParams.end(), ValueParamNameLess);
        for (size_t i = 0; i < m_ValueParams.size(); ++i)
            m_NameIndex.push_back(NameIndexEntry{m_ValueParams[i].nameID, -1, static_cast<int16_t>(i)});
        for (size_t b = 0; b < m_ConstantBuffers.size(); ++b)
        {
            ValueParameterArray& params = m_ConstantBuffers[b].valueParams;
            std::stable_sort(params.begin(), params.end(), ValueParamNameLess);
            for (size_t i = 0; i < params.size(); ++i)
                m_NameIndex.push_back(NameIndexEntry{params[i].nameID, static_cast<int16_t>(b), static_cast<int16_t>(i)});
        }
        std::stable_sort(m_NameIndex.begin(), m_NameIndex.end(),
                         [](const NameIndexEntry& a, const NameIndexEntry& b) { return a.nameID < b.nameID; });
    }
    m_Status = kStatusReady;
}

const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindValueParam(int32_t nameID, int* outConstantBuffer) const
{
    for (const NameIndexEntry& entry : m_NameIndex)
    {
        if (entry.nameID != nameID)
            continue;
        if (outConstantBuffer != nullptr)
            *outConstantBuffer = entry.constantBufferIndex;
        if (entry.constantBufferIndex < 0)
            return &m_ValueParams[entry.entryIndex];
        return &m_ConstantBuffers[entry.constantBufferIndex].valueParams[entry.entryIndex];
    }
    return nullptr;
}

const GpuProgramParameters::TextureParameter* GpuProgramParameters::FindTextureParam(int32_t nameID, int dimension) const
{
    for (const TextureParameter& param : m_TextureParams)
        if (param.nameID == nameID && param.dimension == dimension)
            return &param;
    return nullptr;
}

namespace
{
uint8_t* PrepareValueArray(const GpuProgramParameters::ValueParameterArray& params, const Lumaform::PropertySheet* sheet,
                           const Lumaform::PropertySheet* global, uint8_t* out, const uint8_t* base, GfxPatchInfo* patches)
{
    using Lumaform::PropertySheet;
    for (const GpuProgramParameters::ValueParameter& param : params)
    {
        Lumaform::WhereFound where;
        const FastPropertyName name(param.nameID);
        if (param.isMatrix != 0 || param.arraySize > 1)
        {
            const uint32_t count = 16;
            std::memcpy(out, &count, sizeof(count));
            const Matrix4x4f& matrix = PropertySheet::FindMatrixValue(sheet, global, name, where);
            std::memcpy(out + 4, matrix.m_Data, 64);
            if (patches != nullptr)
                patches->AddValuePatch(GfxPatchInfo::kMatrix, where, param.nameID, &matrix, out + 4, base);
            out += GpuProgramParameters::kMatrixPackedSize;
            continue;
        }
        float value[4] = {};
        if (param.columns == 1)
        {
            const float* found = PropertySheet::FindFloatValuePointer(sheet, global, name, where);
            value[0] = found != nullptr ? *found : 0.0f;
            if (patches != nullptr)
                patches->AddValuePatch(GfxPatchInfo::kFloat, where, param.nameID, found, out, base);
        }
        else
        {
            const Vector4f& found = PropertySheet::FindVectorValue(sheet, global, name, where);
            std::memcpy(value, &found, sizeof(value));
            if (patches != nullptr)
                patches->AddValuePatch(GfxPatchInfo::kVector, where, param.nameID, &found, out, base);
        }
        std::memcpy(out, value, sizeof(value));
        out += GpuProgramParameters::kVectorPackedSize;
    }
    return out;
}
}  // namespace

uint8_t* GpuProgramParameters::PrepareValues(const Lumaform::PropertySheet* sheet, const Lumaform::PropertySheet* global,
                                             uint8_t* out, const uint8_t* blockBase, GfxPatchInfo* patches,
                                             bool* outNotReusable)
{
    using Lumaform::PropertySheet;
    MakeReadyIfDirty();
    const uint8_t* base = blockBase != nullptr ? blockBase : out;
    out = PrepareValueArray(m_ValueParams, sheet, global, out, base, patches);
    for (const ConstantBuffer& buffer : m_ConstantBuffers)
        out = PrepareValueArray(buffer.valueParams, sheet, global, out, base, patches);
    static_assert(sizeof(Lumaform::TextureBinding) == kTexturePackedSize, "a texture binding fills its packed entry");
    for (const TextureParameter& texture : m_TextureParams)
    {
        if (patches != nullptr)
        {
            if (!ResolveTexEnvForRecording(*patches, texture.nameID, texture.dimension, out, nullptr, base, sheet, global) &&
                outNotReusable != nullptr)
                *outNotReusable = true;
            out += kTexturePackedSize;
            continue;
        }
        // Zeroed first: the padding of the binding is copied into the block too.
        Lumaform::TextureBinding binding;
        std::memset(static_cast<void*>(&binding), 0, sizeof(binding));
        Lumaform::WhereFound where;
        if (Lumaform::TexEnv* env = PropertySheet::FindTexEnv(sheet, global, FastPropertyName(texture.nameID), texture.dimension, where))
            env->PrepareTextureBinding(binding);
        std::memcpy(out, &binding, sizeof(binding));
        out += kTexturePackedSize;
    }
    for (const BufferParameter& buffer : m_BufferParams)
    {
        Lumaform::WhereFound where = Lumaform::kFoundDefault;
        void* value = buffer.nameID != -1 ? PropertySheet::FindBufferValue(sheet, global, FastPropertyName(buffer.nameID), where)
                                          : nullptr;
        std::memcpy(out, &value, sizeof(value));
        if (patches != nullptr && buffer.nameID != -1)
            patches->AddValuePatch(GfxPatchInfo::kBuffer, where, buffer.nameID, value, out, base);
        out += kBufferPackedSize;
    }
    return out;
}
