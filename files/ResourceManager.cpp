/*
 * Looks up objects by path and dependencies by object, using binary search over two sorted arrays.
 * SortEntries and the setters establish the order the searches rely on. PreloadDependencies then
 * walks the dependency records recursively, loading scripts in a first pass and everything in a
 * second.
 */
#include "files/ResourceManager.h"
#include "serialize/PersistentManager.h"
#include "core/utility/StringUtility.h"
#include "scene/ManagerContext.h"
#include <algorithm>

namespace
{
bool PathLess(const ResourceManager::PathEntry& a, const ResourceManager::PathEntry& b)
{
    // Compares paths only, so a search key needs no object.
    return a.first < b.first;
}

bool DependencyLess(const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
{
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}

// The class of an object: from the object when it is loaded, else the class
// its file records for it (-1 when none), so the scripts-only pass loads
// nothing to decide.
int GetLoadedOrStoredClassID(int instanceID)
{
    if (Object* object = FindObjectInInstanceIDMap(instanceID))
        return object->GetClassID();
    PersistentManager* manager = GetPersistentManager();
    return manager != nullptr ? manager->GetStoredClassID(instanceID) : -1;
}
} // namespace

ResourceManager::ResourceManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

ResourceManager::~ResourceManager() {}

void ResourceManager::SortEntries()
{
    // Stored maps are ordered already; a stable sort keeps equal paths in
    // their stored order and repairs data that is not.
    std::stable_sort(m_Container.begin(), m_Container.end(), PathLess);
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), DependencyLess);
}

void ResourceManager::SetContainer(const Container& container)
{
    m_Container = container;
    // The given paths are sorted but not lowercased.
    std::stable_sort(m_Container.begin(), m_Container.end(), PathLess);
}

void ResourceManager::SetDependentAssets(const Dependencies& dependencies)
{
    m_DependentAssets = dependencies;
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), DependencyLess);
}

ResourceManager::Range ResourceManager::FindPath(const std::string& path) const
{
    // Only the query is lowercased, so a stored path must be lowercase to be found: UI/Icon
    // searches for ui/icon.
    const PathEntry key(ToLower(path), PPtr<Object>());
    // Several objects may share a path, hence a range; it is empty when nothing matches.
    return std::equal_range(m_Container.begin(), m_Container.end(), key, PathLess);
}

const ResourceManager_Dependency* ResourceManager::FindDependency(int instanceID) const
{
    ResourceManager_Dependency key;
    key.m_Object.SetInstanceID(instanceID);
    Dependencies::const_iterator it = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), key, DependencyLess);
    // The search lands on the first ID not below the one wanted: with 10 and 30 stored, 20 lands
    // on 30 and gives null.
    if (it == m_DependentAssets.end() || it->m_Object.GetInstanceID() != instanceID)
        return nullptr;
    // Points into the array, so it is valid only until the array changes.
    return &*it;
}

void ResourceManager::PreloadDependencies(int instanceID)
{
    std::set<int> scriptsVisited;
    PreloadDependenciesPass(instanceID, scriptsVisited, true);
    // A fresh set, because the first pass's entries would stop this one at once.
    std::set<int> allVisited;
    PreloadDependenciesPass(instanceID, allVisited, false);
}

void ResourceManager::PreloadDependenciesPass(int instanceID, std::set<int>& visited, bool scriptsOnly)
{
    if (visited.count(instanceID) != 0)
        return;
    const ResourceManager_Dependency* dependency = FindDependency(instanceID);
    if (dependency == nullptr)
        return;
    // Marked before descending, so objects that depend on each other do not recurse forever.
    visited.insert(instanceID);
    // Copied: loading may run code that changes the index.
    const std::vector<PPtr<Object>> dependencies = dependency->m_Dependencies;
    for (const PPtr<Object>& entry : dependencies)
    {
        if (!scriptsOnly || GetLoadedOrStoredClassID(entry.GetInstanceID()) == ClassID::MonoScript)
            entry.Dereference();
        // Also descends through entries the script pass did not load, to reach scripts further
        // down.
        PreloadDependenciesPass(entry.GetInstanceID(), visited, scriptsOnly);
    }
}

ResourceManager& GetResourceManager()
{
    return static_cast<ResourceManager&>(GetManagerFromTable(kResourceManagerSlot));
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(ResourceManager)
