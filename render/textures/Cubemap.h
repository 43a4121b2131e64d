#pragma once
#include "core/memory/DynamicArray.h"
#include "render/textures/Texture2D.h"
#include "scene/PPtr.h"

// A texture of six square faces of one size and format, kept as the six
// images of a Texture2D's image data (face i at i x the image size) and
// uploaded as one cube texture. It always samples with clamped edges.
class Cubemap : public Texture2D
{
    QUARN_DECLARE_OBJECT(Cubemap, Texture2D)
public:
    // Starts with six null source textures.
    Cubemap(MemLabelIdentifier label, ObjectCreationMode mode);

    int GetDimension() const override { return 4; }

    // Refuses a width or height that is not a power of two and faces that
    // are not square, with a report; otherwise sizes the image data for six
    // faces of width x width, whatever the image count says.
    bool InitTexture(int width, int height, TextureFormat format, uint32_t flags = kMipmapMask, int imageCount = 1,
                     intptr_t nativeTexture = 0) override;
    // Uploads the six faces as one cube texture (clamped edges). Image data
    // that is not six square faces is reported and not uploaded. A texture
    // that is not readable drops its CPU copy after.
    void UploadTexture(bool force) override;
    // Rebuilds each face's mip chain from its first level; compressed data
    // and data without six faces are reported and left alone.
    void RebuildMipMap() override;

    // References to the textures the faces were made from; kept and stored
    // only.
    const dynamic_array<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }
    dynamic_array<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_SourceTextures, "m_SourceTextures");
        transfer.Align();
    }

private:
    dynamic_array<PPtr<Texture2D>> m_SourceTextures;
};
