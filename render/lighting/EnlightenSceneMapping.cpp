/*
 * Answers queries over four arrays of scene records (renderers, systems, atlases and terrain chunk
 * grids) that refer to one another by index. Renderer queries search a sorted lookup made by
 * BuildRendererLookup, which has to run again whenever m_Renderers changes; system queries scan
 * for a hash. Terrain queries go from a chunk record through ChunkSystem to a system and, where a
 * terrain ID is given, through FirstRendererOf to the renderer that identifies the terrain.
 * GetDynamicLightmapST uses none of this state and only combines two scale-offsets.
 */
#include "render/lighting/EnlightenSceneMapping.h"
#include "render/mesh/Renderer.h"
#include <algorithm>

void EnlightenSceneMapping::BuildRendererLookup()
{
    m_Lookup.clear();
    m_Lookup.reserve(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_Lookup.emplace_back(m_Renderers[i].renderer.GetInstanceID(), int(i));
    // The sort has to be stable: equal IDs stay in record order, and unique keeps the first of
    // each run. IDs 7, 3, 7 sort to (3,1), (7,0), (7,2) and end as (3,1), (7,0).
    std::stable_sort(m_Lookup.begin(), m_Lookup.end(),
                     [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
    m_Lookup.erase(std::unique(m_Lookup.begin(), m_Lookup.end(),
                               [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
                                   return a.first == b.first;
                               }),
                   m_Lookup.end());
}

const EnlightenRendererInformation* EnlightenSceneMapping::FindRendererInformation(int rendererInstanceID) const
{
    // An ID that is not listed lands on the next larger one or on the end, so both cases are
    // tested before the pair is used.
    auto it = std::lower_bound(m_Lookup.begin(), m_Lookup.end(), rendererInstanceID,
                               [](const std::pair<int, int>& pair, int key) { return pair.first < key; });
    if (it == m_Lookup.end() || it->first != rendererInstanceID)
        return nullptr;
    // The stored index dates from the last BuildRendererLookup, while m_Renderers is public and
    // may have shrunk since.
    if (it->second < 0 || size_t(it->second) >= m_Renderers.size())
        return nullptr;
    const EnlightenRendererInformation& record = m_Renderers[size_t(it->second)];
    // A record of a system that is not there counts as absent.
    if (record.systemId < 0 || size_t(record.systemId) >= m_Systems.size())
        return nullptr;
    // Points into m_Renderers, so the result holds only until that vector is changed.
    return &record;
}

Hash128 EnlightenSceneMapping::GetInputSystemHashOfRenderer(int rendererInstanceID) const
{
    const EnlightenRendererInformation* record = FindRendererInformation(rendererInstanceID);
    if (record == nullptr || record->systemId < 0 || size_t(record->systemId) >= m_Systems.size())
        return Hash128();
    return m_Systems[size_t(record->systemId)].inputSystemHash;
}

const EnlightenRendererInformation* EnlightenSceneMapping::FirstRendererOf(int systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return nullptr;
    // The range end is summed in 64 bits because a 32-bit sum could wrap: index 4 with size
    // 4294967295 would give 3 and pass as a valid range.
    const EnlightenSystemInformation& system = m_Systems[size_t(systemIndex)];
    // A renderer range past the end of the records counts as absent.
    if (size_t(system.rendererIndex) >= m_Renderers.size() ||
        uint64_t(system.rendererIndex) + uint64_t(system.rendererSize) > m_Renderers.size())
        return nullptr;
    return &m_Renderers[system.rendererIndex];
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetRendererOfSystem(int systemIndex) const
{
    return FirstRendererOf(systemIndex);
}

int EnlightenSceneMapping::GetRendererCountOfSystem(int systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return 0;
    // With 5 records, index 3 and size 2 end exactly at 5 and count as 2; size 3 would end at 6
    // and gives 0.
    const EnlightenSystemInformation& system = m_Systems[size_t(systemIndex)];
    // A renderer range past the end of the records counts as absent.
    if (uint64_t(system.rendererIndex) + uint64_t(system.rendererSize) > m_Renderers.size())
        return 0;
    return int(system.rendererSize);
}

int EnlightenSceneMapping::GetSystemIndex(const Hash128& inputSystemHash) const
{
    // When several systems share a hash, the lowest index wins. Index 0 is a valid answer, so
    // callers test for a negative value.
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return int(i);
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::GetSystem(const Hash128& inputSystemHash) const
{
    const int index = GetSystemIndex(inputSystemHash);
    return index >= 0 ? &m_Systems[size_t(index)] : nullptr;
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(const EnlightenSystemInformation* system) const
{
    if (system == nullptr || system->atlasIndex < 0 || size_t(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[size_t(system->atlasIndex)];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(const Hash128& inputSystemHash) const
{
    return GetSystemAtlas(GetSystem(inputSystemHash));
}

bool EnlightenSceneMapping::HasRadiositySystem(const Hash128& radiositySystemHash) const
{
    for (const EnlightenSystemInformation& system : m_Systems)
        if (system.radiositySystemHash == radiositySystemHash)
            return true;
    return false;
}

void EnlightenSceneMapping::GetRadiositySystemHashes(std::vector<Hash128>& out) const
{
    // Replaces whatever the vector held. Entry i belongs to system i, so duplicate hashes are
    // kept.
    out.resize(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size(); ++i)
        out[i] = m_Systems[i].radiositySystemHash;
}

int EnlightenSceneMapping::ChunkSystem(const EnlightenTerrainChunksInformation& chunks, int64_t j) const
{
    // A record whose first system or chunk range lies outside the systems
    // counts as absent.
    const int64_t size = int64_t(m_Systems.size());
    if (chunks.firstSystemId < 0 || chunks.firstSystemId >= size)
        return -1;
    // Multiplied in 64 bits, since two large int counts could overflow. With 10 systems and first
    // system 6, a 2 x 2 grid ends at 10 and is accepted; a 3 x 2 grid ends at 12 and is refused
    // for every j, even 0.
    const int64_t count = int64_t(chunks.numChunksInX) * int64_t(chunks.numChunksInY);
    if (count > 0 && int64_t(chunks.firstSystemId) + count > size)
        return -1;
    // j is not compared with the chunk count here, so callers keep it within 0 to count - 1; a
    // larger j could name a system outside the grid.
    const int64_t index = int64_t(chunks.firstSystemId) + j;
    return index < size ? int(index) : -1;
}

bool EnlightenSceneMapping::FindTerrainChunks(int terrainInstanceID, int& firstSystem, int* chunksX, int* chunksY) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        // A terrain is recognised by the first renderer of its first chunk. ChunkSystem's -1 can
        // be passed straight on, because FirstRendererOf answers null for it.
        const EnlightenRendererInformation* first = FirstRendererOf(ChunkSystem(chunks, 0));
        if (first == nullptr || first->renderer.GetInstanceID() != terrainInstanceID)
            continue;
        // The outputs are written only on a match; after a false result they still hold the
        // caller's values.
        firstSystem = chunks.firstSystemId;
        if (chunksX != nullptr)
            *chunksX = chunks.numChunksInX;
        if (chunksY != nullptr)
            *chunksY = chunks.numChunksInY;
        return true;
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkCounts(int& chunksX, int& chunksY, const Hash128& inputSystemHash) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        // Only the grid's first chunk is compared, so the hash has to be that of chunk 0.
        const int first = ChunkSystem(chunks, 0);
        if (first < 0 || m_Systems[size_t(first)].inputSystemHash != inputSystemHash)
            continue;
        chunksX = chunks.numChunksInX;
        chunksY = chunks.numChunksInY;
        return true;
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkUVST(Vector4f& scaleOffset, int terrainInstanceID,
                                                const Hash128& inputSystemHash) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = FirstRendererOf(ChunkSystem(chunks, 0));
        if (first == nullptr || first->renderer.GetInstanceID() != terrainInstanceID)
            continue;
        // An empty grid has no chunk to find, and a zero width would divide by zero in the formula
        // below.
        const int64_t x = chunks.numChunksInX, y = chunks.numChunksInY;
        if (x < 1 || y < 1)
            continue;
        const int64_t count = x * y;
        for (int64_t j = 0; j < count; ++j)
        {
            const int system = ChunkSystem(chunks, j);
            if (system < 0)
                break;
            if (m_Systems[size_t(system)].inputSystemHash != inputSystemHash)
                continue;
            // Column and row come from integer division before the change to float. In a 4 x 2
            // grid, j = 6 is column 2 of row 1, giving scale (0.25, 0.5) and offset (0.5, 0.5).
            scaleOffset = Vector4f(1.0f / float(x), 1.0f / float(y), float(j % x) / float(x), float(j / x) / float(y));
            return true;
        }
    }
    return false;
}

Vector4f GetDynamicLightmapST(const Renderer* renderer, const EnlightenRendererInformation& record)
{
    const Vector4f& st = record.dynamicLightmapSTInSystem;
    if (renderer == nullptr || renderer->GetStaticBatchIndex() == 0)
        return st;
    // Its scales are divisors below, hence the test for zero.
    const Vector4f& own = renderer->GetLightmapTilingOffset(1);
    if (own.x == 0.0f || own.y == 0.0f)
        return st;
    // Inverts the renderer's own transform and then applies the record's, so coordinates that
    // already carry the former end up where the record alone would put them. With st.x 0.5, st.z
    // 0.25, own.x 0.25 and own.z 0.5, the scale is 2 and the offset -0.75; input 1 becomes 0.75
    // through own, and then 0.75, the same as 0.5 * 1 + 0.25.
    return Vector4f(st.x / own.x, st.y / own.y, st.z - st.x * own.z / own.x, st.w - st.y * own.w / own.y);
}
