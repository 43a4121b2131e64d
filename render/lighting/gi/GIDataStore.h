#pragma once
#include "core/utility/Hash128.h"
#include "platform/enlighten/EnlightenData.h"
#include "render/lighting/gi/GIChartMap.h"
#include "render/lighting/gi/GIKeys.h"
#include <map>
#include <string>

// A system's normal texture: one allocation of the kit's allocator holding
// the size, the texel pointer and the width x height 32-bit texels.
struct RadiosityNormalTexture
{
    int32_t width;
    int32_t height;
    uint32_t* texels; // points just after this record
};

// Everything loaded for one radiosity system; all null in a new entry.
struct RadiosityData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;                      // iws.neo
    void* visibilityData = nullptr;                                            // "vis"
    Enlighten::RadSystemCore* systemCore = nullptr;                            // rsc.neo
    Enlighten::TextureAlbedoWorkspaceMaterialData* albedoWorkspace = nullptr;  // "taw"
    RadiosityNormalTexture* normalTexture = nullptr;                           // "rnt"
    GIChartMap* chartMap = nullptr;                                            // "ecm"
    uint8_t* albedoTextureData = nullptr;   // albedo size, 4 bytes per texel, made on first use
    uint8_t* emissiveTextureData = nullptr; // the same size, made with the albedo data

    // The buffers, both made (zeroed) when either is missing; null when the
    // system has no core or its albedo size is unknown or empty.
    uint8_t* GetAlbedoTextureData();
    uint8_t* GetEmissiveTextureData();
    // The albedo texture size from the kit; false (outputs untouched)
    // without a core.
    bool GetAlbedoTextureSize(int32_t& width, int32_t& height) const;
    void FreeAlbedoTextureData();
    // Frees every piece and nulls the fields.
    void Free();

private:
    bool CreateAlbedoAndEmissive();
};

// A cube map wanted by the runtime: its key and one 8-byte field.
struct GICubeMapKey
{
    Hash128 key;
    uint64_t id;
};

// The precomputed GI data of the current scene, keyed by Hash128: loaded
// from the scene's GI folder through the kit's readers and QuarnGeoStream.
// Used on the runtime manager's thread only.
class GIDataStore
{
public:
    GIDataStore();
    ~GIDataStore();
    GIDataStore(const GIDataStore&) = delete;
    GIDataStore& operator=(const GIDataStore&) = delete;

    // Each reads one file of the key from the folder and stores the result
    // in the key's entry (made when missing); false when the file cannot be
    // opened or read ("Failed reading from: '%s'.\n").
    bool LoadInputWorkspace(const std::string& folder, const Hash128& key);
    bool LoadVisibilityData(const std::string& folder, const Hash128& key);
    // Core, then normal texture, then chart map; a failed core leaves the
    // entry as it was, a failed normal texture or chart map removes it. All
    // three: the key joins the loaded systems.
    bool LoadSystemData(const std::string& folder, const Hash128& key);
    bool LoadAlbedoWorkspace(const std::string& folder, const Hash128& key);
    // On success the key joins the pending probe sets.
    bool LoadProbeSetData(const std::string& folder, const Hash128& key);
    // Moves the pending probe sets into the committed ones.
    void CommitLoadedProbeSets();

    RadiosityData* FindSystemData(const Hash128& key);
    Enlighten::RadProbeSetCore** FindProbeSetData(const Hash128& key);
    Enlighten::RadCubeMapCore** FindCubeMapData(const Hash128& key);
    void RemoveSystemData(const Hash128& key);
    void RemoveCubeMapData(const Hash128& key);
    void FreeAllAlbedoTextureData();
    void Clear();

    SortedHashSet<Hash128>& LoadedSystems() { return m_LoadedSystems; }
    SortedHashSet<Hash128>& CommittedProbeSets() { return m_CommittedProbeSets; }
    SortedHashSet<Hash128>& PendingProbeSets() { return m_PendingProbeSets; }
    SortedHashSet<Hash128>& ReleasedKeys() { return m_FourthKeySet; }
    SortedHashSet<GICubeMapKey>& WantedCubeMaps() { return m_WantedCubeMaps; }
    // Cube-map cores enter the store only here (nothing loads them from files).
    std::map<Hash128, Enlighten::RadCubeMapCore*, GIKeyCompare>& CubeMapData() { return m_CubeMapData; }

private:
    RadiosityData& Entry(const Hash128& key);

    SortedHashSet<Hash128> m_LoadedSystems;
    std::map<Hash128, RadiosityData, GIKeyCompare> m_SystemData;
    SortedHashSet<Hash128> m_CommittedProbeSets;
    SortedHashSet<Hash128> m_PendingProbeSets;
    SortedHashSet<Hash128> m_FourthKeySet;
    std::map<Hash128, Enlighten::RadProbeSetCore*, GIKeyCompare> m_ProbeSetData;
    SortedHashSet<GICubeMapKey> m_WantedCubeMaps;
    std::map<Hash128, Enlighten::RadCubeMapCore*, GIKeyCompare> m_CubeMapData;
};

// The readers of the engine's own kinds, on a stream whose file holds
// fileSize bytes; null when the data is short, sizes are out of range or the
// stream fails.
void* ReadVisibilityData(Geo::IGeoStream& stream, uint64_t fileSize);
RadiosityNormalTexture* ReadRadiosityNormalTexture(Geo::IGeoStream& stream, uint64_t fileSize);
GIChartMap* ReadGIChartMap(Geo::IGeoStream& stream, uint64_t fileSize);
