#include "render/lighting/gi/AtlasedSystem.h"
#include "render/lighting/gi/GICommands.h"

AtlasedSystem::AtlasedSystem() : m_AtlasRecord(nullptr), m_OutputPointers{}, m_OutputPitches{}, m_OutputUpdated{} {}

AtlasedSystem::~AtlasedSystem()
{
    for (int i = 0; i < kOutputCount; ++i)
    {
        if (m_OutputPointers[i] != nullptr && m_AtlasRecord != nullptr)
            m_AtlasRecord->referenceCount.fetch_sub(1, std::memory_order_acq_rel);
        m_OutputPointers[i] = nullptr;
        m_OutputPitches[i] = 0;
        m_OutputUpdated[i] = 0;
    }
}

void* AtlasedSystem::AllocateOutput(int32_t output)
{
    if (output < 0 || output >= kOutputCount)
        return nullptr;
    const Hash128 guid = ToHash128(GetGuid());
    m_OutputPitches[output] = GetAtlasRowPitch(guid);
    m_OutputPointers[output] = GetAtlasOutputPointer(guid, output, &m_AtlasRecord);
    return m_OutputPointers[output];
}

void* AtlasedSystem::GetOutputPointer(int32_t output)
{
    return output >= 0 && output < kOutputCount ? m_OutputPointers[output] : nullptr;
}

int32_t AtlasedSystem::GetOutputPitch(int32_t output)
{
    return output >= 0 && output < kOutputCount ? m_OutputPitches[output] : 0;
}

void AtlasedSystem::SetOutputUpdated(int32_t output, int32_t value)
{
    if (output >= 0 && output < kOutputCount)
        m_OutputUpdated[output] = value;
}

void AtlasedSystem::CommitOutputs()
{
    for (int i = 0; i < kOutputCount; ++i)
    {
        if (m_OutputUpdated[i] == 0)
            continue;
        m_OutputUpdated[i] = 0;
        if (m_AtlasRecord != nullptr)
            m_AtlasRecord->dirty[i < 2 ? i : 0] = true;
    }
}

int32_t GetAtlasRowPitch(const Hash128&)
{
    return 0;
}

void* GetAtlasOutputPointer(const Hash128&, int32_t, GIAtlasTextures** record)
{
    if (record != nullptr)
        *record = nullptr;
    return nullptr;
}
