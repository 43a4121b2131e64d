#pragma once
#include "scene/NamedObject.h"

// A shader with its property values.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the material subsystem.
namespace Quarn
{
class Material : public NamedObject
{
    QUARN_DECLARE_OBJECT(Material, NamedObject)
public:
    Material(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
} // namespace Quarn
