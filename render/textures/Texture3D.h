#pragma once
#include "render/textures/Texture.h"

// A volume texture.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the texture subsystem.
class Texture3D : public Texture
{
    QUARN_DECLARE_OBJECT(Texture3D, Texture)
public:
    Texture3D(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode) {}

    // The texture has no data yet: its size comes with its data.
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return 3; }

private:
    int m_Width = 0;
    int m_Height = 0;
};
