#pragma once
#include "render/textures/Texture.h"

// The texture through which the engine's colour surface is drawn to the
// system buffers. It has no pixels of its own: the blit sets its size and
// points its texture ID at the colour surface before drawing it. One level,
// no mip maps; settings, unloading and uploading leave the device alone.
class LowerResBlitTexture : public Texture
{
public:
    LowerResBlitTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode) {}
    // The texture ID leaves the ID map before the base releases it.
    ~LowerResBlitTexture() override;
    // A texture ID of the colour surface stays with the surface: it leaves
    // the ID map, and the device keeps it.
    void ReleaseBeforeDelete() override;

    int GetDimension() const override { return 2; }
    int GetDataWidth() const override { return m_DataWidth; }
    int GetDataHeight() const override { return m_DataHeight; }
    bool HasMipMap() const override { return false; }
    int CountMipmaps() const override { return 1; }
    void ApplySettings() override {}

    void SetDataSize(int width, int height)
    {
        m_DataWidth = width;
        m_DataHeight = height;
    }
    // Points the texture at a device texture it does not own (the colour
    // surface's); the ID the texture was made with goes back to the device.
    void SetTextureID(TextureID id);

private:
    int m_DataWidth = 0;
    int m_DataHeight = 0;
    bool m_BorrowsTextureID = false;
};
