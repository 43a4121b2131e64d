#include "files/AssetBundleManager.h"
#include "core/log/LogOutput.h"
#include "core/utility/InitializeAndCleanup.h"
#include "core/utility/PathNameUtility.h"
#include "files/AssetBundle.h"
#include "files/AssetBundleFileSystem.h"
#include "files/AssetBundleLoading.h"
#include "files/FileStream.h"
#include "files/WebStreamDecompressor.h"
#include "scene/ClassIDs.h"
#include "serialize/PersistentManager.h"
#include <algorithm>
#include <tuple>

namespace
{
LazyStaticObject<AssetBundleManager> g_AssetBundleManager(kMemFile, "AssetBundle", "AssetBundleManager",
                                                          kLazyCreateAtInitialize, 1);

bool NameLess(const std::pair<std::string, AssetBundle*>& a, const std::string& name)
{
    return strcmp(a.first.c_str(), name.c_str()) < 0;
}

// The archive path of a bundle's files: from the name of its first file.
std::string BundleArchivePath(const std::string& firstFileName)
{
    return GetArchivePath(GetArchiveRelativeName(firstFileName));
}
} // namespace

AssetBundleManager& GetAssetBundleManager()
{
    return *g_AssetBundleManager.GetOrCreate();
}

AssetBundle* AssetBundleManager::FindBundleByNameLocked(const std::string& name) const
{
    std::vector<NamedBundle>::const_iterator at = std::lower_bound(m_Bundles.begin(), m_Bundles.end(), name, NameLess);
    return at != m_Bundles.end() && at->first == name ? at->second : nullptr;
}

AssetBundle* AssetBundleManager::FindBundleByName(const std::string& name)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindBundleByNameLocked(name);
}

void AssetBundleManager::RegisterAssetBundle(AssetBundle& bundle)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!bundle.m_AssetBundleName.empty())
    {
        std::vector<NamedBundle>::iterator at =
            std::lower_bound(m_Bundles.begin(), m_Bundles.end(), bundle.m_AssetBundleName, NameLess);
        if (at != m_Bundles.end() && at->first == bundle.m_AssetBundleName)
            at->second = &bundle;
        else
            m_Bundles.insert(at, NamedBundle(bundle.m_AssetBundleName, &bundle));
    }

    // The bundle's files under their archive names.
    AssetBundleFileSystem* archive = GetAssetBundleFileSystem();
    bool mapped = false;
    if (WebStreamDecompressor* stream = bundle.GetSourceWebStream())
        if (FileStream* files = stream->GetFileStream())
        {
            const int kind = files->GetStreamKind();
            const std::vector<FileStream::Entry> entries = files->GetEntries();
            if ((kind == FileStream::kCompressedMemory || kind == FileStream::kUncompressedMemory) && !entries.empty())
            {
                const std::string prefix = BundleArchivePath(entries.front().name);
                for (const FileStream::Entry& entry : entries)
                    archive->MapPath(prefix + entry.name, entry.writtenPath);
                mapped = true;
            }
        }
    if (!mapped)
        if (CachedBundleLock* record = bundle.GetCachedBundleLock())
            if (!record->GetFileNames().empty())
            {
                const std::string prefix = BundleArchivePath(record->GetFileNames().front());
                for (const std::string& name : record->GetFileNames())
                    archive->MapPath(prefix + name, AppendPathName(record->GetFolder(), name));
            }

    std::vector<std::string> scenes;
    bundle.GetSceneNames(scenes);
    for (const std::string& scene : scenes)
        if (!m_StreamedScenes.emplace(scene, &bundle).second)
            ReportError(LogModeWarning, __LINE__, "Level '%s' is already registered with another AssetBundle",
                        scene.c_str());
}

void AssetBundleManager::UnregisterAssetBundle(AssetBundle& bundle)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!bundle.m_AssetBundleName.empty())
    {
        std::vector<NamedBundle>::iterator at =
            std::lower_bound(m_Bundles.begin(), m_Bundles.end(), bundle.m_AssetBundleName, NameLess);
        if (at != m_Bundles.end() && at->first == bundle.m_AssetBundleName)
            m_Bundles.erase(at);
    }
    std::vector<std::string> scenes;
    bundle.GetSceneNames(scenes);
    for (const std::string& scene : scenes)
    {
        std::map<std::string, AssetBundle*>::iterator found = m_StreamedScenes.find(scene);
        if (found != m_StreamedScenes.end() && found->second == &bundle)
            m_StreamedScenes.erase(found);
    }
}

std::string AssetBundleManager::GetStreamedScenePath(const std::string& sceneName)
{
    Mutex::AutoLock lock(m_Mutex);
    std::map<std::string, AssetBundle*>::const_iterator found = m_StreamedScenes.find(sceneName);
    if (found == m_StreamedScenes.end())
        return std::string();
    std::vector<std::string> names;
    found->second->GetFileNames(names);
    const std::string first = names.empty() ? std::string() : names.front();
    return AppendPathName(BundleArchivePath(first), "BuildPlayer-" + sceneName);
}

bool IsStreamedSceneAvailable(const std::string& sceneName)
{
    const std::string path = GetAssetBundleManager().GetStreamedScenePath(sceneName);
    if (path.empty())
        return false;
    PersistentManager* manager = GetPersistentManager();
    return manager != nullptr && manager->HasMemoryFile(path.c_str());
}

void AssetBundleManager::CollectDependencyIDs(const std::vector<std::string>& dependencies,
                                              const std::vector<int>& instanceIDs, std::vector<int>& visited)
{
    Mutex::AutoLock lock(m_Mutex);
    for (int instanceID : instanceIDs)
    {
        std::vector<int>::iterator at = std::lower_bound(visited.begin(), visited.end(), instanceID);
        if (at != visited.end() && *at == instanceID)
            continue;
        visited.insert(at, instanceID);
        for (const std::string& name : dependencies)
        {
            AssetBundle* bundle = FindBundleByNameLocked(name);
            std::vector<int> preload;
            if (bundle == nullptr || !bundle->AppendPreloadEntriesOfAsset(instanceID, preload))
                continue;
            CollectDependencyIDs(bundle->GetDependencies(), preload, visited);
            break;
        }
    }
}

void AssetBundleManager::CollectPreloadData(const std::vector<std::string>& dependencies, std::vector<int>& instanceIDs,
                                            bool scriptsOnly)
{
    if (instanceIDs.empty())
        return;
    std::vector<int> ids;
    if (dependencies.empty())
        ids = instanceIDs;
    else
        CollectDependencyIDs(dependencies, instanceIDs, ids); // ascending

    struct Record
    {
        int scriptKey;
        int fileIndex;
        int64_t localID;
        int instanceID;
    };
    std::vector<Record> records;
    records.reserve(ids.size());
    PersistentManager* manager = GetPersistentManager();
    for (int instanceID : ids)
    {
        const int storedClass = manager != nullptr ? manager->GetStoredClassID(instanceID) : -1;
        if (scriptsOnly && storedClass != ClassID::MonoScript)
            continue;
        SerializedObjectIdentifier identifier;
        if (manager == nullptr || !manager->InstanceIDToFileAndPathID(instanceID, identifier))
            identifier = SerializedObjectIdentifier{0, 0};
        records.push_back(Record{storedClass == ClassID::MonoScript ? -1 : 0, identifier.serializedFileIndex,
                                 identifier.localIdentifierInFile, instanceID});
    }
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return std::tie(a.scriptKey, a.fileIndex, a.localID) < std::tie(b.scriptKey, b.fileIndex, b.localID);
    });
    instanceIDs.clear();
    for (const Record& record : records)
        instanceIDs.push_back(record.instanceID);
}
