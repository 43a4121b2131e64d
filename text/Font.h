#pragma once
#include "scene/NamedObject.h"

// A font asset and its glyph texture.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the text subsystem.
class Font : public NamedObject
{
    QUARN_DECLARE_OBJECT(Font, NamedObject)
public:
    Font(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
