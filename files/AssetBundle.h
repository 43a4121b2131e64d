#pragma once
#include "core/utility/Hash128.h"
#include "files/File.h"
#include "scene/NamedObject.h"
#include "scene/PPtr.h"
#include "scripting/ScriptingTypes.h"
#include <string>
#include <utility>
#include <vector>

class ArchiveStorage;
class WebStreamDecompressor;

// One asset of a bundle: the run of preload-table entries to load before it
// and the asset itself.
struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

// The disk-cache folder a bundle was loaded from. Holds the folder's
// "__lock" file open for as long as the bundle lives; destroying the record
// closes and deletes it.
class CachedBundleLock
{
public:
    CachedBundleLock(const Hash128& version, const std::vector<std::string>& names, const std::string& folder);
    ~CachedBundleLock();
    CachedBundleLock(const CachedBundleLock&) = delete;
    CachedBundleLock& operator=(const CachedBundleLock&) = delete;

    const Hash128& GetVersion() const { return m_Version; }
    const std::vector<std::string>& GetFileNames() const { return m_FileNames; }
    const std::string& GetFolder() const { return m_Folder; }

private:
    Hash128 m_Version;
    std::vector<std::string> m_FileNames;
    std::string m_Folder;
    File m_LockFile;
};

// The table of contents of an asset bundle: which objects are reached under
// which path, what must be loaded before each, the bundles it depends on and
// whether it carries scenes. It also owns what keeps the bundle's files
// reachable: the downloaded web stream, the cache folder's lock, or an
// archive storage.
class AssetBundle : public NamedObject
{
    QUARN_DECLARE_OBJECT(AssetBundle, NamedObject)
public:
    // The container: path -> asset, ordered by path (byte-wise); equal paths
    // keep their stored order.
    typedef std::pair<std::string, AssetInfo> ContainerEntry;
    typedef std::vector<ContainerEntry> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    enum { kCurrentVersion = 3, kHideFlags = 61 };

    AssetBundle(MemLabelIdentifier label, ObjectCreationMode mode);
    // Releases the web stream and the cache folder; the archive storage is
    // released by the bundle unloading.
    ~AssetBundle() override;

    // The unused-asset collector does not follow its references.
    bool IgnoreInGarbageTracking() const override { return true; }

    // The entries that answer a path. The path is lower-cased with '\' taken
    // as '/'; a name without '/' is first matched against the last component
    // of each key (without extension when the name has none).
    Range GetPathRange(const std::string& name) const;
    // The first object under the name whose managed class is the type or
    // derives from it; null when none.
    Object* LoadAsset(const std::string& name, ScriptingClassPtr type);
    // Every such object under the name; an empty name takes the whole container.
    void LoadAssetWithSubAssets(const std::string& name, ScriptingClassPtr type, std::vector<Object*>& results);
    void LoadMatchingAssets(Range range, ScriptingClassPtr type, std::vector<Object*>& results, bool firstOnly);
    // Loads the objects the asset needs before it, in load order.
    void PreloadAssetRange(const AssetInfo& info, bool scriptsOnly);

    // Appends the preload entries of every container entry whose asset is the
    // object; true when one matched.
    bool AppendPreloadEntriesOfAsset(int instanceID, std::vector<int>& preloadIDs) const;
    // The names of the bundles this one depends on.
    const std::vector<std::string>& GetDependencies() const { return m_Dependencies; }
    // For a streamed-scene bundle, each container key's last component
    // without extension; nothing otherwise.
    void GetSceneNames(std::vector<std::string>& names) const;

    // Inserts after the entries of an equal path.
    void AddContainerEntry(const std::string& path, const AssetInfo& info);
    const Container& GetContainer() const { return m_Container; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

    // Storage. The bundle retains the web stream it is given.
    void SetSourceWebStream(WebStreamDecompressor* stream);
    WebStreamDecompressor* GetSourceWebStream() const { return m_SourceWebStream; }
    void SetCachedBundleLock(CachedBundleLock* record);
    CachedBundleLock* GetCachedBundleLock() const { return m_CachedBundleLock; }
    void SetArchiveStorage(ArchiveStorage* storage) { m_ArchiveStorage = storage; }
    ArchiveStorage* GetArchiveStorage() const { return m_ArchiveStorage; }
    // Hands the archive storage over to the caller.
    ArchiveStorage* TakeArchiveStorage();

    // The names of the bundle's files, in order: from the source web stream
    // when its files are in memory, else from the cache record, else from the
    // archive storage. False when the bundle has none of them.
    bool GetFileNames(std::vector<std::string>& names);

    dynamic_array<PPtr<Object>> m_PreloadTable;
    AssetInfo m_MainAsset;
    uint32_t m_RuntimeCompatibility;
    std::string m_AssetBundleName;
    std::vector<std::string> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle;

private:
    void SortContainer();
    // The preload entries of an asset, clamped to the table.
    void CollectPreloadRange(const AssetInfo& info, std::vector<int>& ids) const;

    Container m_Container;
    WebStreamDecompressor* m_SourceWebStream;
    CachedBundleLock* m_CachedBundleLock;
    ArchiveStorage* m_ArchiveStorage;
};

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kCurrentVersion);
    if (transfer.IsReading())
        m_RuntimeCompatibility = 0;

    if (transfer.IsReading() && transfer.IsOldVersion(1))
    {
        // The first layout: path -> object, and the main object.
        std::vector<std::pair<std::string, PPtr<Object>>> oldContainer;
        transfer.TransferWithTypeName(oldContainer, "m_Container", "map");
        if (transfer.DidReadLastField())
        {
            m_Container.clear();
            for (const std::pair<std::string, PPtr<Object>>& entry : oldContainer)
            {
                AssetInfo info;
                info.asset = entry.second;
                m_Container.push_back(ContainerEntry(entry.first, info));
            }
            SortContainer();
        }
        PPtr<Object> oldMain;
        transfer.Transfer(oldMain, "m_MainAsset");
        if (transfer.DidReadLastField())
        {
            m_MainAsset = AssetInfo();
            m_MainAsset.asset = oldMain;
        }
        return;
    }

    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.TransferWithTypeName(m_Container, "m_Container", "map");
    if (transfer.IsReading())
        SortContainer();
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    // The second layout has no compatibility field: it stays 0.
    if (!(transfer.IsReading() && transfer.IsOldVersion(2)))
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
    transfer.Align();
}
