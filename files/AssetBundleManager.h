#pragma once
#include "core/threads/Mutex.h"
#include <map>
#include <string>
#include <utility>
#include <vector>

class AssetBundle;

// The loaded asset bundles by name and the scenes that streamed-scene bundles
// provide, and the ordering of preload lists. The tables are used from the
// main thread and from the loading thread (bundles loaded from the disk
// cache register there): one lock guards them.
class AssetBundleManager
{
public:
    AssetBundleManager() {}
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    // Records the bundle under its name (replacing a bundle of that name),
    // makes its files reachable under "archive:/" and records the scenes it
    // provides (a scene already provided by another bundle stays with it).
    void RegisterAssetBundle(AssetBundle& bundle);
    // Forgets its name and the scenes that point to it.
    void UnregisterAssetBundle(AssetBundle& bundle);

    // Exact match in the names of the loaded bundles; null when none.
    AssetBundle* FindBundleByName(const std::string& name);
    // The path of the scene a loaded bundle provides; empty when none does.
    std::string GetStreamedScenePath(const std::string& sceneName);

    // Replaces the instance IDs by the load order: scripts first, then by
    // file index and local ID. With dependency names, the preload entries
    // that loaded bundles record for the listed objects are gathered too;
    // with scriptsOnly, only scripts stay.
    void CollectPreloadData(const std::vector<std::string>& dependencies, std::vector<int>& instanceIDs, bool scriptsOnly);

private:
    typedef std::pair<std::string, AssetBundle*> NamedBundle;

    AssetBundle* FindBundleByNameLocked(const std::string& name) const;
    void CollectDependencyIDs(const std::vector<std::string>& dependencies, const std::vector<int>& instanceIDs,
                              std::vector<int>& visited);

    Mutex m_Mutex;
    // Sorted by name (byte-wise), unique names.
    std::vector<NamedBundle> m_Bundles;
    std::map<std::string, AssetBundle*> m_StreamedScenes;
};

// Created by the start-up callbacks, destroyed at clean-up; created on first
// use before start-up.
AssetBundleManager& GetAssetBundleManager();

// Whether a loaded streamed-scene bundle provides the scene and its scene
// file is open.
bool IsStreamedSceneAvailable(const std::string& sceneName);
