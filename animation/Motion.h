#pragma once
#include "scene/NamedObject.h"

// Base of the animation assets.
// Registered with its class ID and base class; an abstract class. Its fields, serialized form
// and class hooks come with the legacy animation.
class Motion : public NamedObject
{
    QUARN_DECLARE_OBJECT(Motion, NamedObject)
public:
    Motion(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
