#pragma once
#include "core/math/Vector4.h"
#include "core/utility/Hash128.h"
#include "scene/PPtr.h"
#include <cstdint>
#include <vector>

class Renderer;

// One renderer of a precomputed GI system.
struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    // Scale (x, y) and offset (z, w) of the renderer's real-time lightmap
    // coordinates within its system's output.
    Vector4f dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
    int systemId = -1;
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
        transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem", 0x200000);
        transfer.Transfer(systemId, "systemId");
        transfer.Transfer(instanceHash, "instanceHash");
    }
};

// One precomputed GI system: consecutive renderers and where its output
// lies in an atlas.
struct EnlightenSystemInformation
{
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int atlasIndex = -1;
    int atlasOffsetX = 0;
    int atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rendererIndex, "rendererIndex");
        transfer.Transfer(rendererSize, "rendererSize");
        transfer.Transfer(atlasIndex, "atlasIndex");
        transfer.Transfer(atlasOffsetX, "atlasOffsetX");
        transfer.Transfer(atlasOffsetY, "atlasOffsetY");
        transfer.Transfer(inputSystemHash, "inputSystemHash");
        transfer.Transfer(radiositySystemHash, "radiositySystemHash");
    }
};

// One output atlas shared by systems.
struct EnlightenSystemAtlasInformation
{
    int atlasSize = 0;
    Hash128 atlasHash;
    int firstSystemId = -1;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(atlasSize, "atlasSize");
        transfer.Transfer(atlasHash, "atlasHash");
        transfer.Transfer(firstSystemId, "firstSystemId");
    }
};

// A terrain split into X x Y consecutive chunk systems, row by row.
struct EnlightenTerrainChunksInformation
{
    int firstSystemId = -1;
    int numChunksInX = 0;
    int numChunksInY = 0;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSystemId, "firstSystemId");
        transfer.Transfer(numChunksInX, "numChunksInX");
        transfer.Transfer(numChunksInY, "numChunksInY");
    }
};

// How the scene's renderers are grouped into precomputed GI systems, where
// each system's output lies in the atlases and how terrains are split into
// chunk systems. Read-only after a read, which rebuilds the renderer lookup.
//
// The records come from scene data: a record whose system, renderer range,
// atlas or chunk range lies outside its array counts as absent for every
// query, so nothing is read past an array's end.
class EnlightenSceneMapping
{
public:
    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Renderers, "m_Renderers");
        transfer.Transfer(m_Systems, "m_Systems");
        transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
        transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
        if (transfer.IsReading())
            BuildRendererLookup();
    }

    // Sorted (instance ID, record index) pairs, one per instance ID (the
    // lowest record index wins).
    void BuildRendererLookup();

    const EnlightenRendererInformation* FindRendererInformation(int rendererInstanceID) const;
    // The input hash of the renderer's system; the zero hash when unlisted.
    Hash128 GetInputSystemHashOfRenderer(int rendererInstanceID) const;
    const EnlightenRendererInformation* GetRendererOfSystem(int systemIndex) const;
    int GetRendererCountOfSystem(int systemIndex) const;
    int GetSystemIndex(const Hash128& inputSystemHash) const;
    const EnlightenSystemInformation* GetSystem(const Hash128& inputSystemHash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const Hash128& inputSystemHash) const;
    bool HasRadiositySystem(const Hash128& radiositySystemHash) const;
    void GetRadiositySystemHashes(std::vector<Hash128>& out) const;
    bool FindTerrainChunks(int terrainInstanceID, int& firstSystem, int* chunksX = nullptr,
                           int* chunksY = nullptr) const;
    bool GetTerrainChunkCounts(int& chunksX, int& chunksY, const Hash128& inputSystemHash) const;
    bool GetTerrainChunkUVST(Vector4f& scaleOffset, int terrainInstanceID, const Hash128& inputSystemHash) const;

    std::vector<EnlightenRendererInformation> m_Renderers;
    std::vector<EnlightenSystemInformation> m_Systems;
    std::vector<EnlightenSystemAtlasInformation> m_SystemAtlases;
    std::vector<EnlightenTerrainChunksInformation> m_TerrainChunks;

    const std::vector<std::pair<int, int>>& GetRendererLookup() const { return m_Lookup; }

private:
    // The first renderer record of a system, or null when either index is
    // outside its array.
    const EnlightenRendererInformation* FirstRendererOf(int systemIndex) const;
    // The system index of a terrain record's chunk j, -1 outside the array.
    int ChunkSystem(const EnlightenTerrainChunksInformation& chunks, int64_t j) const;

    std::vector<std::pair<int, int>> m_Lookup;
};

// The real-time lightmap scale-offset to draw the renderer with: the
// record's, adjusted by the renderer's own dynamic scale-offset when the
// renderer draws subsets of a static batch. A zero scale component leaves
// the record's value unchanged.
Vector4f GetDynamicLightmapST(const Renderer* renderer, const EnlightenRendererInformation& record);
