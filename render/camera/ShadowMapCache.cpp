/*
 * Holds shadow maps by light instance ID for one camera render, and hands their textures back in
 * one go at the end.
 */
#include "render/camera/ShadowMapCache.h"
#include "core/memory/MemoryLabels.h"
#include "render/camera/RenderBufferManager.h"

ShadowMapCache::ShadowMapCache() : m_Entries(EntryMap::key_compare(), EntryMap::allocator_type(kMemShadow)) {}

const ShadowMapData* ShadowMapCache::Find(int lightInstanceID) const
{
    const auto it = m_Entries.find(lightInstanceID);
    return it != m_Entries.end() ? &it->second : nullptr;
}

void ShadowMapCache::Insert(int lightInstanceID, const ShadowMapData& data)
{
    m_Entries[lightInstanceID] = data;
}

void ShadowMapCache::ReleaseTempBufferMap()
{
    // The textures are released before the clear because only the entries hold their pointers.
    if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
        for (const auto& entry : m_Entries)
            buffers->ReleaseTempBuffer(entry.second.shadowMap);
    m_Entries.clear();
}
