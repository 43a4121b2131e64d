#include "files/AssetBundleManager.h"
#include "files/AssetBundle.h"
#include "scene/ClassIDs.h"
#include "serialize/PersistentManager.h"
#include <algorithm>
#include <tuple>

AssetBundleManager& GetAssetBundleManager()
{
    static AssetBundleManager manager;
    return manager;
}

AssetBundle* AssetBundleManager::FindBundleByName(const std::string& name) const
{
    std::map<std::string, AssetBundle*>::const_iterator found = m_Bundles.find(name);
    return found != m_Bundles.end() ? found->second : nullptr;
}

std::string AssetBundleManager::GetStreamedScenePath(const std::string& sceneName) const
{
    std::map<std::string, std::string>::const_iterator found = m_StreamedScenes.find(sceneName);
    return found != m_StreamedScenes.end() ? found->second : std::string();
}

void AssetBundleManager::CollectDependencyIDs(const std::vector<std::string>& dependencies,
                                              const std::vector<int>& instanceIDs, std::vector<int>& visited)
{
    for (int instanceID : instanceIDs)
    {
        std::vector<int>::iterator at = std::lower_bound(visited.begin(), visited.end(), instanceID);
        if (at != visited.end() && *at == instanceID)
            continue;
        visited.insert(at, instanceID);
        for (const std::string& name : dependencies)
        {
            AssetBundle* bundle = FindBundleByName(name);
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
