#pragma once
#include <map>
#include <string>
#include <vector>

class AssetBundle;

// The loaded asset bundles by name, and the ordering of preload lists.
class AssetBundleManager
{
public:
    // Exact match in the names of the loaded bundles; null when none.
    AssetBundle* FindBundleByName(const std::string& name) const;
    // The path of the scene a loaded bundle provides; empty when none does.
    std::string GetStreamedScenePath(const std::string& sceneName) const;

    // Replaces the instance IDs by the load order: scripts first, then by
    // file index and local ID. With dependency names, the preload entries
    // that loaded bundles record for the listed objects are gathered too;
    // with scriptsOnly, only scripts stay.
    void CollectPreloadData(const std::vector<std::string>& dependencies, std::vector<int>& instanceIDs, bool scriptsOnly);

private:
    void CollectDependencyIDs(const std::vector<std::string>& dependencies, const std::vector<int>& instanceIDs,
                              std::vector<int>& visited);

    std::map<std::string, AssetBundle*> m_Bundles;
    std::map<std::string, std::string> m_StreamedScenes;
};

AssetBundleManager& GetAssetBundleManager();
