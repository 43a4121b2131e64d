#pragma once
#include "scene/NamedObject.h"

// An asset that holds text.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the scripting bridge.
class TextAsset : public NamedObject
{
    QUARN_DECLARE_OBJECT(TextAsset, NamedObject)
public:
    TextAsset(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
