#pragma once
#include "render/textures/Texture.h"

// A two-dimensional texture with optional mip maps.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the texture subsystem.
class Texture2D : public Texture
{
    QUARN_DECLARE_OBJECT(Texture2D, Texture)
public:
    Texture2D(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode) {}

    // The texture has no data yet: its size comes with its data.
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return 2; }

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}

    // Finishes the textures whose data finished loading on another thread.
    // Texture data is not loaded on other threads yet, so the list is empty.
    static void ProcessPendingList() {}

private:
    int m_Width = 0;
    int m_Height = 0;
};
