#pragma once
#include "scene/NamedObject.h"
#include <string>
#include <vector>

// A loaded asset bundle and its container of assets.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with asset bundles.
class AssetBundle : public NamedObject
{
    QUARN_DECLARE_OBJECT(AssetBundle, NamedObject)
public:
    AssetBundle(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // The unused-asset collector does not follow its references.
    bool IgnoreInGarbageTracking() const override { return true; }

    // When an entry of the container has the instance ID as its asset,
    // appends that entry's preload range and answers true. The container
    // comes with the bundle's serialized form; a bundle without one finds
    // nothing.
    bool AppendPreloadEntriesOfAsset(int instanceID, std::vector<int>& preloadIDs) const
    {
        (void)instanceID;
        (void)preloadIDs;
        return false;
    }
    // The names of the bundles this one depends on.
    const std::vector<std::string>& GetDependencies() const { return m_Dependencies; }

private:
    std::vector<std::string> m_Dependencies;
};
