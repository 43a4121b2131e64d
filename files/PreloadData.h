#pragma once
#include "scene/NamedObject.h"

// The list of assets a scene or bundle loads ahead.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the preload manager.
class PreloadData : public NamedObject
{
    QUARN_DECLARE_OBJECT(PreloadData, NamedObject)
public:
    PreloadData(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // The unused-asset collector does not follow its references.
    bool IgnoreInGarbageTracking() const override { return true; }
};
