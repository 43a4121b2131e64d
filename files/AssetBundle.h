#pragma once
#include "scene/NamedObject.h"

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
};
