#pragma once
#include "scene/GlobalGameManager.h"
#include "scene/PPtr.h"
#include "serialize/ObjectTransfers.h"
#include <set>
#include <string>
#include <utility>
#include <vector>

// An object that must have others loaded before it.
struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

// The index of the objects scripts load by path: a path for each loadable
// object and, per object, the objects to load before it.
class ResourceManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(ResourceManager, GlobalGameManager)
public:
    // Stored as a map from path to object. Kept as pairs ordered by path
    // (byte-wise); equal paths keep their stored order.
    typedef std::pair<std::string, PPtr<Object>> PathEntry;
    typedef std::vector<PathEntry> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;
    typedef std::vector<ResourceManager_Dependency> Dependencies;

    ResourceManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ResourceManager() override;

    // The unused-asset collector does not follow its references.
    bool IgnoreInGarbageTracking() const override { return true; }

    // The entries of the ASCII lower-cased path (no other normalisation).
    Range FindPath(const std::string& path) const;

    // Loads every object the object depends on, recursively: first a pass
    // that loads only scripts, then one that loads everything.
    void PreloadDependencies(int instanceID);
    // One pass: returns at once for an object already visited or without a
    // dependency entry; otherwise marks it visited and, for each dependency
    // in order, resolves it (scripts only, or all) and walks it.
    void PreloadDependenciesPass(int instanceID, std::set<int>& visited, bool scriptsOnly);

    // Fills the index (in place of stored data); entries are put in order.
    void SetContainer(const Container& container);
    void SetDependentAssets(const Dependencies& dependencies);
    const Container& GetContainer() const { return m_Container; }
    const Dependencies& GetDependentAssets() const { return m_DependentAssets; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

private:
    void SortEntries();
    const ResourceManager_Dependency* FindDependency(int instanceID) const;

    Container m_Container;
    Dependencies m_DependentAssets;
};

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.TransferWithTypeName(m_Container, "m_Container", "map");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if (transfer.IsReading())
        SortEntries();
}

// The manager in slot 12 (no null check).
ResourceManager& GetResourceManager();
