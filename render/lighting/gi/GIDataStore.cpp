/*
 * Loads precomputed lighting data from per-key files and owns it until it is replaced, removed or
 * cleared. A load runs a reader over one file through ReadGIFile and, once the new object exists,
 * frees the old one in the key's map entry and stores the new. The entries hold raw pointers that
 * must go back to the allocator or kit call they came from, so entries are freed explicitly before
 * they leave a map. The albedo and emissive buffers come from no file: they are made on demand
 * from the size the system core gives.
 */
#include "render/lighting/gi/GIDataStore.h"
#include "core/log/LogOutput.h"
#include "core/utility/PathNameUtility.h"
#include "files/FileAccessor.h"
#include "platform/enlighten/EnlightenDataFiles.h"
#include "render/lighting/gi/GIFiles.h"
#include "render/lighting/gi/QuarnGeoStream.h"
#include <cstring>

namespace
{
// The block masks the engine asks for.
const uint32_t kInputWorkspaceMask = 4;
const uint32_t kSystemCoreMask = 0;
const uint32_t kAlbedoWorkspaceMask = 1;
const uint32_t kProbeSetMask = 0xFFFFFFFFu;

// Joins the kind and the kit's own extension, "iws" giving "iws.neo". The files of the engine's
// own kinds, such as "vis" and "rnt", take their extension without this step.
std::string KitExtension(const char* kind)
{
    return AppendPathNameExtension(kind, "neo");
}

// Opens the key's file of the extension, runs the reader on it and reports
// a reader that gave nothing. The file closes with the accessor.
template<class T, class Reader>
T* ReadGIFile(const std::string& folder, const Hash128& key, const std::string& extension, Reader reader)
{
    const std::string fileName = GetGIFileName(key, extension);
    FileAccessor file;
    if (!OpenGIFile(file, folder, fileName))
        return nullptr;
    // The whole file's length, which the engine's own readers use to bound the counts they find in
    // the data.
    const uint64_t size = file.Length();
    T* result;
    {
        // The inner scope ends the stream before the file under it is closed.
        QuarnGeoStream stream(&file);
        result = reader(stream, size);
    }
    if (result == nullptr)
        ReportError(LogModeError, __LINE__, "Failed reading from: '%s'.\n", fileName.c_str());
    file.Close();
    return result;
}

// One free is enough, because the texels lie in the same allocation as the record.
void FreeNormalTexture(RadiosityNormalTexture* texture) { Geo::Free(texture); }
} // namespace

// Reads an int32 length and then that many bytes into a 16-byte aligned block, which the caller
// must release with Geo::Free. A length of zero counts as a failure, not as empty data.
void* ReadVisibilityData(Geo::IGeoStream& stream, uint64_t fileSize)
{
    const uint64_t start = stream.GetPosition();
    int32_t length = 0;
    if (stream.Read(&length, 4, 1) != 1 || length <= 0)
        return nullptr;
    // The first test keeps the subtraction from wrapping below zero. With start 0 and a file of
    // 100 bytes, a length up to 96 passes.
    if (fileSize < start + 4 || static_cast<uint64_t>(length) > fileSize - start - 4)
        return nullptr;
    void* data = Geo::AllocAligned(static_cast<size_t>(length), 16, "GI visibility data");
    if (data == nullptr)
        return nullptr;
    if (stream.Read(data, 1, static_cast<size_t>(length)) != static_cast<size_t>(length) || !stream.IsOk())
    {
        Geo::Free(data);
        return nullptr;
    }
    return data;
}

RadiosityNormalTexture* ReadRadiosityNormalTexture(Geo::IGeoStream& stream, uint64_t fileSize)
{
    const uint64_t start = stream.GetPosition();
    int32_t width = 0, height = 0;
    if (stream.Read(&width, 4, 1) != 1 || stream.Read(&height, 4, 1) != 1)
        return nullptr;
    // Tested while still signed: a negative size cast to uint64_t would turn into a huge one.
    if (width <= 0 || height <= 0)
        return nullptr;
    const uint64_t texels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // Compared as a texel count, so no byte size is computed from unchecked sizes. A 32 x 16
    // texture has 512 texels and, from start 0, needs a file of at least 2056 bytes: (2056 - 8) /
    // 4 = 512.
    if (fileSize < start + 8 || texels > (fileSize - start - 8) / 4)
        return nullptr;
    // The 16 extra bytes hold the record: 512 texels take 2048 + 16 = 2064 bytes.
    const size_t bytes = static_cast<size_t>(texels) * 4 + 16;
    auto* texture = static_cast<RadiosityNormalTexture*>(Geo::AllocAligned(bytes, 16, "GI normal texture"));
    if (texture == nullptr)
        return nullptr;
    static_assert(sizeof(RadiosityNormalTexture) == 16, "the texels follow a 16-byte record");
    texture->width = width;
    texture->height = height;
    // One record past the start is 16 bytes on, so the texels keep the 16-byte alignment of the
    // block. The pointer refers into its own block and would be wrong in a byte copy placed
    // elsewhere.
    texture->texels = reinterpret_cast<uint32_t*>(texture + 1);
    if (stream.Read(texture->texels, 4, static_cast<size_t>(texels)) != static_cast<size_t>(texels))
    {
        Geo::Free(texture);
        return nullptr;
    }
    return texture;
}

GIChartMap* ReadGIChartMap(Geo::IGeoStream& stream, uint64_t fileSize)
{
    // Starts as an empty map without values; Read allocates them once it knows the size. Unlike
    // the normal texture, a chart map of zero size is a success and comes back non-null.
    GIChartMap* map = GIChartMap::Create(0, 0);
    if (map == nullptr)
        return nullptr;
    const uint64_t start = stream.GetPosition();
    if (fileSize < start || !map->Read(stream, fileSize - start))
    {
        GIChartMap::Destroy(map);
        return nullptr;
    }
    return map;
}

// ---------------------------------------------------------------- RadiosityData

bool RadiosityData::GetAlbedoTextureSize(int32_t& width, int32_t& height) const
{
    if (systemCore == nullptr)
        return false;
    return Enlighten::GetTextureAlbedoSize(systemCore, width, height);
}

// Replaces both buffers as a pair. The old ones are freed even when the new ones cannot be made,
// so pointers handed out earlier end here in either case.
bool RadiosityData::CreateAlbedoAndEmissive()
{
    if (systemCore == nullptr)
        return false;
    int32_t width = -1, height = -1;
    const bool known = Enlighten::GetTextureAlbedoSize(systemCore, width, height);
    FreeAlbedoTextureData();
    if (!known || width <= 0 || height <= 0)
        return false;
    // Both buffers have this size: a 64 x 32 albedo texture gives 64 x 32 x 4 = 8192 bytes each.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    albedoTextureData = static_cast<uint8_t*>(Geo::AllocAligned(bytes, 16, "GI albedo texture"));
    emissiveTextureData = static_cast<uint8_t*>(Geo::AllocAligned(bytes, 16, "GI emissive texture"));
    if (albedoTextureData == nullptr || emissiveTextureData == nullptr)
    {
        // Drops the one that did succeed, so the buffers are either both present or both null.
        FreeAlbedoTextureData();
        return false;
    }
    std::memset(albedoTextureData, 0, bytes);
    std::memset(emissiveTextureData, 0, bytes);
    return true;
}

// A failure is not remembered: the field stays null and the next call tries again, which lets a
// core loaded later take effect.
uint8_t* RadiosityData::GetAlbedoTextureData()
{
    if (albedoTextureData == nullptr)
        CreateAlbedoAndEmissive();
    return albedoTextureData;
}

uint8_t* RadiosityData::GetEmissiveTextureData()
{
    if (emissiveTextureData == nullptr)
        CreateAlbedoAndEmissive();
    return emissiveTextureData;
}

void RadiosityData::FreeAlbedoTextureData()
{
    Geo::Free(albedoTextureData);
    Geo::Free(emissiveTextureData);
    albedoTextureData = nullptr;
    emissiveTextureData = nullptr;
}

// The struct has no destructor that frees anything, so this must run before an entry is erased.
// Nulling the fields leaves an entry that can be filled again.
void RadiosityData::Free()
{
    Enlighten::FreeInputWorkspace(inputWorkspace);
    Geo::Free(visibilityData);
    Enlighten::FreeRadSystemCore(systemCore);
    Enlighten::FreeTextureAlbedoWorkspace(albedoWorkspace);
    FreeNormalTexture(normalTexture);
    GIChartMap::Destroy(chartMap);
    inputWorkspace = nullptr;
    visibilityData = nullptr;
    systemCore = nullptr;
    albedoWorkspace = nullptr;
    normalTexture = nullptr;
    chartMap = nullptr;
    FreeAlbedoTextureData();
}

// ---------------------------------------------------------------- GIDataStore

GIDataStore::GIDataStore()
    : m_LoadedSystems(kMemDefault), m_CommittedProbeSets(kMemDefault), m_PendingProbeSets(kMemDefault),
      m_FourthKeySet(kMemDefault), m_WantedCubeMaps(kMemDefault)
{
}

GIDataStore::~GIDataStore()
{
    Clear();
}

// A new key gets an entry with all fields null. The reference stays valid while other keys come
// and go, as std::map does not move its nodes.
RadiosityData& GIDataStore::Entry(const Hash128& key)
{
    return m_SystemData[key];
}

bool GIDataStore::LoadInputWorkspace(const std::string& folder, const Hash128& key)
{
    auto* workspace = ReadGIFile<Enlighten::InputWorkspace>(folder, key, KitExtension("iws"), [](Geo::IGeoStream& s, uint64_t) {
        return Enlighten::ReadInputWorkspace(s, kInputWorkspaceMask);
    });
    if (workspace == nullptr)
        return false;
    // Looked up only after a good read, so a failed load neither creates an entry nor disturbs the
    // old workspace.
    RadiosityData& entry = Entry(key);
    Enlighten::FreeInputWorkspace(entry.inputWorkspace);
    entry.inputWorkspace = workspace;
    return true;
}

bool GIDataStore::LoadVisibilityData(const std::string& folder, const Hash128& key)
{
    void* data = ReadGIFile<void>(folder, key, "vis", &ReadVisibilityData);
    if (data == nullptr)
        return false;
    RadiosityData& entry = Entry(key);
    Geo::Free(entry.visibilityData);
    entry.visibilityData = data;
    return true;
}

bool GIDataStore::LoadSystemData(const std::string& folder, const Hash128& key)
{
    auto* core = ReadGIFile<Enlighten::RadSystemCore>(folder, key, KitExtension("rsc"), [](Geo::IGeoStream& s, uint64_t) {
        return Enlighten::ReadRadSystemCore(s, kSystemCoreMask);
    });
    if (core == nullptr)
        return false;
    {
        // The core is stored before the other two files are read, which is why a later failure has
        // to remove the entry.
        RadiosityData& entry = Entry(key);
        Enlighten::FreeRadSystemCore(entry.systemCore);
        entry.systemCore = core;
    }
    RadiosityNormalTexture* normals = ReadGIFile<RadiosityNormalTexture>(folder, key, "rnt", &ReadRadiosityNormalTexture);
    // The chart map is not opened when the normal texture has failed.
    GIChartMap* chart = normals != nullptr ? ReadGIFile<GIChartMap>(folder, key, "ecm", &ReadGIChartMap) : nullptr;
    if (normals == nullptr || chart == nullptr)
    {
        // The normals are not in the entry yet, so RemoveSystemData would miss them. It does free
        // the new core and whatever else the entry held, such as a workspace or visibility data
        // loaded before.
        FreeNormalTexture(normals);
        RemoveSystemData(key);
        return false;
    }
    RadiosityData& entry = Entry(key);
    FreeNormalTexture(entry.normalTexture);
    GIChartMap::Destroy(entry.chartMap);
    entry.normalTexture = normals;
    entry.chartMap = chart;
    m_LoadedSystems.Add(key);
    return true;
}

bool GIDataStore::LoadAlbedoWorkspace(const std::string& folder, const Hash128& key)
{
    auto* workspace = ReadGIFile<Enlighten::TextureAlbedoWorkspaceMaterialData>(
        folder, key, "taw", [](Geo::IGeoStream& s, uint64_t) { return Enlighten::ReadTextureAlbedoWorkspace(s, kAlbedoWorkspaceMask); });
    if (workspace == nullptr)
        return false;
    RadiosityData& entry = Entry(key);
    Enlighten::FreeTextureAlbedoWorkspace(entry.albedoWorkspace);
    entry.albedoWorkspace = workspace;
    return true;
}

bool GIDataStore::LoadProbeSetData(const std::string& folder, const Hash128& key)
{
    auto* core = ReadGIFile<Enlighten::RadProbeSetCore>(folder, key, KitExtension("rpc"), [](Geo::IGeoStream& s, uint64_t) {
        return Enlighten::ReadRadProbeSetCore(s, kProbeSetMask);
    });
    if (core == nullptr)
        return false;
    // A reference to the map's own pointer, null for a new key, so the assignment below updates
    // the map.
    Enlighten::RadProbeSetCore*& slot = m_ProbeSetData[key];
    Enlighten::FreeRadProbeSetCore(slot);
    slot = core;
    m_PendingProbeSets.Add(key);
    return true;
}

void GIDataStore::CommitLoadedProbeSets()
{
    // Sorted first, because the loop walks the set's array directly through size() and data().
    m_PendingProbeSets.EnsureSorted();
    for (size_t i = 0; i < m_PendingProbeSets.size(); ++i)
        m_CommittedProbeSets.Add(m_PendingProbeSets.data()[i]);
    m_PendingProbeSets.ClearAndFree();
}

// Looks up without creating an entry. The pointer leads into the map and lasts until this key is
// removed or the store is cleared.
RadiosityData* GIDataStore::FindSystemData(const Hash128& key)
{
    auto it = m_SystemData.find(key);
    return it != m_SystemData.end() ? &it->second : nullptr;
}

// Returns the address of the stored pointer: null means that the key is absent, and a caller can
// replace the core in place. The store still owns what is in the slot.
Enlighten::RadProbeSetCore** GIDataStore::FindProbeSetData(const Hash128& key)
{
    auto it = m_ProbeSetData.find(key);
    return it != m_ProbeSetData.end() ? &it->second : nullptr;
}

Enlighten::RadCubeMapCore** GIDataStore::FindCubeMapData(const Hash128& key)
{
    auto it = m_CubeMapData.find(key);
    return it != m_CubeMapData.end() ? &it->second : nullptr;
}

void GIDataStore::RemoveSystemData(const Hash128& key)
{
    auto it = m_SystemData.find(key);
    if (it == m_SystemData.end())
        return;
    // Freed before the erase, which would otherwise drop the last pointers to the data. An unknown
    // key has already returned.
    it->second.Free();
    m_SystemData.erase(it);
}

void GIDataStore::RemoveCubeMapData(const Hash128& key)
{
    auto it = m_CubeMapData.find(key);
    if (it == m_CubeMapData.end())
        return;
    Enlighten::FreeRadCubeMapCore(it->second);
    m_CubeMapData.erase(it);
}

// The entries and their loaded data stay. The next call of a buffer getter makes a zeroed pair, so
// earlier contents have to be written again.
void GIDataStore::FreeAllAlbedoTextureData()
{
    for (auto& entry : m_SystemData)
        entry.second.FreeAlbedoTextureData();
}

// Frees what the maps point to before emptying them, then empties the key sets. The store can be
// loaded again afterwards, and the destructor relies on this for its whole cleanup.
void GIDataStore::Clear()
{
    for (auto& entry : m_SystemData)
        entry.second.Free();
    m_SystemData.clear();
    m_LoadedSystems.ClearAndFree();
    for (auto& entry : m_ProbeSetData)
        Enlighten::FreeRadProbeSetCore(entry.second);
    m_ProbeSetData.clear();
    m_CommittedProbeSets.ClearAndFree();
    m_PendingProbeSets.ClearAndFree();
    m_FourthKeySet.ClearAndFree();
    for (auto& entry : m_CubeMapData)
        Enlighten::FreeRadCubeMapCore(entry.second);
    m_CubeMapData.clear();
    m_WantedCubeMaps.ClearAndFree();
}
