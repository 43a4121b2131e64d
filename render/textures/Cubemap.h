#pragma once
#include "render/textures/Texture2D.h"

// A texture of six square faces.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the texture subsystem.
class Cubemap : public Texture2D
{
    QUARN_DECLARE_OBJECT(Cubemap, Texture2D)
public:
    Cubemap(MemLabelIdentifier label, ObjectCreationMode mode) : Texture2D(label, mode) {}

    int GetDimension() const override { return 4; }
};
