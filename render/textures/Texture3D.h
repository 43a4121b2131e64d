#pragma once
#include "render/textures/Texture.h"
#include "render/textures/TextureFormat.h"
#include "serialize/StoredValueChecks.h"
#include <cstdint>

// A volume texture: width x height x depth uncompressed pixels with an
// optional mip chain that halves all three extents, kept in a plain owned
// buffer (levels one after the other, each level's slices one after the
// other, one spare pixel at the end) and uploaded as one device 3-D texture
// where the device has them.
class Texture3D : public Texture
{
    QUARN_DECLARE_OBJECT(Texture3D, Texture)
public:
    Texture3D(MemLabelIdentifier label, ObjectCreationMode mode);
    // Frees the pixel buffer.
    ~Texture3D() override;

    // Deletes the device texture, then the texture release.
    void ReleaseBeforeDelete() override;
    // The sampler settings back to their defaults as well.
    void ResetToDefaults() override;
    // Uploads a texture that has pixels.
    void AfterLoad(int loadMode) override;
    int64_t GetRuntimeMemorySize() const override { return m_DataSize; }

    int GetDimension() const override { return 3; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override;
    // The first slice of level 0, bilinearly scaled into the view; false
    // without pixels.
    bool ExtractImage(const ImageReference& view, int image = 0) const override;
    void UnloadFromGfxDevice(bool) override { DestroyDeviceTexture(); }
    void UploadToGfxDevice() override { UploadTexture(true); }

    // Sizes the texture and fills a new buffer with 0xCD. Extents must be
    // powers of two (or 0) up to 2048 and the format one of the
    // uncompressed formats up to 9; a refusal is reported and leaves the
    // texture as it was.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps);
    // Optionally rebuilds the mip chain, then uploads.
    void Apply(bool updateMipmaps);
    void RebuildMipMap();
    // Nothing on a device without 3-D textures or without pixels.
    void UploadTexture(bool force);
    void DestroyDeviceTexture();

    int GetDepth() const { return m_Depth; }
    TextureFormat GetTextureFormat() const { return m_Format; }
    uint8_t* GetImageData() { return m_Data; }
    const uint8_t* GetImageData() const { return m_Data; }
    // Bytes of all levels (without the spare pixel).
    uint32_t GetImageDataSize() const { return m_DataSize; }
    bool IsUploaded() const { return m_Uploaded; }

    // Bytes of the whole chain of levels for the extents (a zero extent
    // counts as 1); -1 for a format without a size per pixel.
    static int64_t CalculateDataSize(int width, int height, int depth, TextureFormat format, bool mipMaps);

    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void FreeData();
    // Takes a buffer of size + one spare pixel (every byte 0xCD); false when
    // it cannot be had.
    bool AllocateData(uint32_t size);
    // Checks the stored fields before any byte is allocated: sizes, format
    // and byte count must agree. False leaves the texture without pixels.
    bool CreateLoadedData(int32_t byteCount, const CacheReaderBase* source = nullptr);

    int m_Width = 0;
    int m_Height = 0;
    int m_Depth = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    bool m_MipMap = false;
    bool m_Uploaded = false;
};

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    int32_t format = int32_t(m_Format);
    transfer.Transfer(m_Width, "m_Width", 16);
    transfer.Transfer(m_Height, "m_Height", 16);
    transfer.Transfer(m_Depth, "m_Depth", 16);
    transfer.Transfer(format, "m_Format");
    transfer.Transfer(m_MipMap, "m_MipMap", 16);
    transfer.Align();
    transfer.Transfer(m_DataSize, "m_DataSize", 16);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    if (transfer.IsReading())
        Texture::CheckConsistency();

    if (!transfer.IsReading())
    {
        int32_t byteCount = m_Data != nullptr ? int32_t(m_DataSize) : 0;
        transfer.TransferTypelessDataSize(byteCount, "image data");
        transfer.TransferTypelessData(byteCount, m_Data);
        return;
    }
    m_Format = TextureFormat(format);
    int32_t byteCount = 0;
    transfer.TransferTypelessDataSize(byteCount, "image data");
    if (!CreateLoadedData(byteCount, GetTransferSource(transfer)))
    {
        transfer.TransferTypelessData(byteCount > 0 ? byteCount : 0, nullptr);
        return;
    }
    transfer.TransferTypelessData(byteCount, m_Data);
}
