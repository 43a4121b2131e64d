#pragma once
#include "render/textures/SharedTextureData.h"
#include "render/textures/Texture.h"
#include "serialize/SerializeTraits.h"
#include <cstdint>

// A two-dimensional texture with optional mip maps. Its pixels live in a
// reference-counted SharedTextureData block (the base's image-data field),
// which the device side may still read while the main thread edits a
// private copy. It knows its data size and the size the device needs (the
// GL size), and its serialized form carries the image bytes.
//
// Device upload, mip rebuilding and pixel access come with the texture
// upload code; until then a texture keeps its image data and reports that
// it has not been uploaded.
class Texture2D : public Texture
{
    QUARN_DECLARE_OBJECT(Texture2D, Texture)
public:
    // InitTexture flags.
    enum
    {
        kMipmapMask = 0x01,          // the images carry mip chains
        kUploadFlag4 = 0x08,         // handed to the upload as upload flag 4
        kNoInitialization = 0x10,    // new pixel memory is not filled with 0xCD
        kKeepDeviceTextures = 0x20,  // release only the old CPU data
        kNoCPUData = 0x40,           // set when a native texture is given
    };
    enum { kMaxTextureSize = 16384 };

    Texture2D(MemLabelIdentifier label, ObjectCreationMode mode);
    // Releases the image data.
    ~Texture2D() override;

    // Drops the device textures and the unscaled ID, then the base release.
    void ReleaseBeforeDelete() override;
    // Lightmap format, colour space and sampler settings back to their defaults.
    void ResetToDefaults() override;

    int GetDimension() const override { return m_TextureDimension; }
    TextureID GetUnscaledTextureID() const override { return m_UnscaledUploaded ? m_UnscaledTexID : m_TexID; }
    int GetDataWidth() const override { return m_DataWidth; }
    int GetDataHeight() const override { return m_DataHeight; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasNonPowerOfTwoSupport() const override;
    // The device textures exist only once uploaded; before, only the users
    // hear about the settings.
    void ApplySettings() override;

    // Sizes and allocates the image data (width x height of the format,
    // imageCount images, mip chains with kMipmapMask). Refuses sizes above
    // 16384 (a negative width included) and invalid formats with a report,
    // and sizes that overflow 32 bits silently.
    virtual bool InitTexture(int width, int height, TextureFormat format, uint32_t flags = kMipmapMask,
                             int imageCount = 1, intptr_t nativeTexture = 0);
    void InitTextureInternal(int width, int height, TextureFormat format, int imageSize, uint32_t flags, int imageCount);
    // Makes the CPU copy private before a write: a block that another
    // holder (a queued upload) still references is copied first.
    void UnshareTextureData();
    // Releases the image data and the device textures.
    void DestroyTexture();
    // Deletes the device textures that exist.
    void DestroyDeviceTextures();

    SharedTextureData* GetTexData() { return m_TexData; }
    const SharedTextureData* GetTexData() const { return m_TexData; }
    TextureFormat GetTextureFormat() const { return m_TexData != nullptr ? m_TexData->GetFormat() : TextureFormat(0); }
    // The data block's image count (0 without data).
    int GetImageCount() const { return m_TexData != nullptr ? m_TexData->GetImageCount() : 0; }
    uint32_t GetInitFlags() const { return m_InitFlags; }
    bool IsPowerOfTwo() const { return m_IsPowerOfTwo; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUnreloadable() const { return m_IsUnreloadable; }

    // Mip levels of the GL size (1 without mip maps) / of the data size.
    int CountMipmaps() const;
    int CountDataMipmaps() const;
    // Power-of-two flag of the data size; a non-power-of-two texture
    // without mip maps on a device with restricted support is clamped.
    void UpdatePowerOfTwoFlag();

    // The size the device needs for one dimension: rounded up to whole
    // blocks, then to a power of two where the device requires it.
    static int GetNextAllowedTextureSize(int size, bool hasMipMaps, TextureFormat format);

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}

    // Finishes the textures whose data finished loading on another thread.
    // Texture data is not loaded on other threads yet, so the list is empty.
    static void ProcessPendingList() {}

    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The memory label of new image data: the object's own when that is
    // TextureCache, else Texture.
    MemLabelIdentifier GetImageDataLabel() const;
    void ReleaseTexData();
    // Sizes, texel size and power-of-two flag of new data.
    void SetSizesFromData(int width, int height, bool hasMipMaps);
    // Checks stored sizes against the format before any byte is indexed;
    // makes the data block when they hold. False leaves the texture empty.
    bool CreateLoadedData(int width, int height, int format, int imageSize, int imageCount, bool hasMipMaps,
                          int32_t byteCount);
    // Byte order of a swapped source: 16-bit pixels and ARGBFloat words are
    // swapped; other formats stay as stored.
    void SwapLoadedBytes();

    int m_TextureDimension = 2;
    int m_DataWidth = 0;
    int m_DataHeight = 0;
    int m_GLWidth = 0;
    int m_GLHeight = 0;
    uint32_t m_InitFlags = 0;
    bool m_IsPowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_UnscaledUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_IsUnreloadable = false;
    TextureID m_UnscaledTexID;
};

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    int32_t width = m_TexData != nullptr ? m_TexData->GetWidth() : 0;
    int32_t height = m_TexData != nullptr ? m_TexData->GetHeight() : 0;
    int32_t imageSize = m_TexData != nullptr ? m_TexData->GetImageSize() : 0;
    int32_t format = m_TexData != nullptr ? int32_t(m_TexData->GetFormat()) : 0;
    bool mipMap = m_TexData != nullptr && m_TexData->HasMipMaps();
    int32_t imageCount = m_TexData != nullptr ? m_TexData->GetImageCount() : 0;

    transfer.Transfer(width, "m_Width", 16);
    transfer.Transfer(height, "m_Height", 16);
    transfer.Transfer(imageSize, "m_CompleteImageSize", 16);
    transfer.Transfer(format, "m_TextureFormat", 1);
    transfer.Transfer(mipMap, "m_MipMap", 16);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", 16);
    transfer.Align();
    transfer.Transfer(imageCount, "m_ImageCount", 16);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", 1);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    // Stored sampler modes outside their ranges are clamped as they load.
    if (transfer.IsReading())
        Texture::CheckConsistency();

    if (!transfer.IsReading())
    {
        int32_t byteCount = m_TexData != nullptr ? int32_t(m_TexData->GetDataSize()) : 0;
        transfer.TransferTypelessDataSize(byteCount, "image data");
        transfer.TransferTypelessData(byteCount, m_TexData != nullptr ? m_TexData->GetData() : nullptr);
        return;
    }
    int32_t byteCount = 0;
    transfer.TransferTypelessDataSize(byteCount, "image data");
    if (!CreateLoadedData(width, height, format, imageSize, imageCount, mipMap, byteCount))
    {
        transfer.TransferTypelessData(byteCount > 0 ? byteCount : 0, nullptr);
        return;
    }
    transfer.TransferTypelessData(byteCount, m_TexData->GetData());
    if ((transfer.GetFlags() & kTransferSwapEndianess) != 0)
        SwapLoadedBytes();
}
