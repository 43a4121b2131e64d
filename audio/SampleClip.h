#pragma once
#include "scene/NamedObject.h"

// Base of the sound assets.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the audio subsystem.
class SampleClip : public NamedObject
{
    QUARN_DECLARE_OBJECT(SampleClip, NamedObject)
public:
    SampleClip(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
