#pragma once
#include "render/textures/Texture.h"

// A texture that cameras render into.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the render textures.
class RenderTexture : public Texture
{
    QUARN_DECLARE_OBJECT(RenderTexture, Texture)
public:
    RenderTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode) {}

    // Size in pixels.
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return 2; }

private:
    int m_Width = 256;
    int m_Height = 256;
};
