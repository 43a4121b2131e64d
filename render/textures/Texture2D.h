#pragma once
#include "core/math/Color.h"
#include "render/textures/SharedTextureData.h"
#include "render/textures/Texture.h"
#include "serialize/SerializeTraits.h"
#include "serialize/StoredValueChecks.h"
#include <cstdint>

class Mutex;

// A two-dimensional texture with optional mip maps. Its pixels live in a
// reference-counted SharedTextureData block (the base's image-data field),
// which the device side may still read while the main thread edits a
// private copy. It knows its data size and the size the device needs (the
// GL size), and its serialized form carries the image bytes.
//
// Textures read on a loading thread are queued in the pending-upload list;
// the main thread uploads them from there. Every write to the pixels first
// makes the block private, so an upload the device has not consumed yet
// keeps the old pixels.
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
    // The sampler state of the texture ID and, once it exists, of the
    // unscaled texture; then the users' mip bias.
    void ApplySettings() override;
    // A view of the image, scaled to the view (compressed levels decoded).
    bool ExtractImage(const ImageReference& view, int image = 0) const override;
    // Deletes the device textures, unless the CPU copy was dropped for good
    // and force is false.
    void UnloadFromGfxDevice(bool force) override;
    // Uploads again from the CPU copy, or reloads the texture from its file
    // when the copy was dropped after an upload.
    void UploadToGfxDevice() override;
    // After loading: uploads unless the mode asks not to (bit 0x20), there is
    // no data, or (bit 2) the texture is uploaded already.
    void AfterLoad(int loadMode) override;
    // On the loading thread: queues the texture for upload on the main thread.
    void AfterLoadOnWorker() override;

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
    // An unreloadable texture keeps its device texture when textures are
    // unloaded and is not uploaded again by a reload: its owner rebuilds it.
    void SetIsUnreloadable(bool unreloadable) { m_IsUnreloadable = unreloadable; }

    // Mip levels of the GL size (1 without mip maps) / of the data size.
    int CountMipmaps() const override;
    int CountDataMipmaps() const;
    // Power-of-two flag of the data size; a non-power-of-two texture
    // without mip maps on a device with restricted support is clamped.
    void UpdatePowerOfTwoFlag();

    // The size the device needs for one dimension: rounded up to whole
    // blocks, then to a power of two where the device requires it.
    static int GetNextAllowedTextureSize(int size, bool hasMipMaps, TextureFormat format);

    // --- Device upload ---
    // Uploads image 0 as the main device texture and, where the device
    // needs another size than the data has, the unstretched picture padded
    // to that size as the unscaled texture. force recreates the device
    // textures. A texture that is not readable drops its CPU copy after.
    virtual void UploadTexture(bool force);
    // The upload images: the texture's own block (direct case, reference
    // raised for each) or new blocks of the GL size, stretched (main) and
    // padded (unscaled). False when a GL-size block cannot be made.
    bool PrepareUploadImages(SharedTextureData*& mainOut, SharedTextureData*& unscaledOut);
    // A new GL-size block of the format, 0xCD throughout; null when its size
    // does not fit 32 bits.
    SharedTextureData* CreateUploadImage(TextureFormat format) const;
    bool IsUnscaledUploaded() const { return m_UnscaledUploaded; }

    // --- Pixel access ---
    // A view of level `level` of image `image` after making the block
    // private; false without data, for compressed formats and for an image
    // or level the data does not hold.
    bool GetImageReference(ImageReference& view, int image, int level);
    // True when there are pixels to read; reports why not otherwise.
    bool CheckReadAllowedAndWarn() const;
    // Writes one pixel of level 0; outside coordinates wrap or clamp as the
    // wrap mode says.
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    // Reads a block of level `level` as RGBA32 colours.
    bool GetPixels32(int image, int x, int y, int blockWidth, int blockHeight, int level, ColorRGBA32* out) const;
    // Replaces level `level` of image 0 when count matches its pixel count.
    void SetAllPixels32(int level, const ColorRGBA32* colors, int count);
    // Reads a rectangle of the current render target into level 0 at
    // (destX, destY), clipped to the data; nothing is uploaded.
    void ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip, bool rebuildMipMaps);
    // The scripts' apply: rebuilds the mip levels where that is possible
    // and asked for, then uploads; optionally drops the CPU copy for good.
    void UpdateImageDataAndUpload(bool updateMipmaps, bool makeNoLongerReadable);
    virtual void RebuildMipsAndUpload();
    virtual void UploadKeepingMips();
    virtual void RebuildMipMap();

    // --- Image files ---
    // Decodes a PNG (first byte 0x89, into ARGB32) or JPEG (first byte 0xFF,
    // into RGB24) held in memory into the texture, re-created at the decoded
    // size unless it already has that size and format, then uploads it.
    // Data that is missing or does not decode shows the 8 x 8 placeholder
    // (a red question mark on white); missing data returns true, data that
    // does not decode false, as does a placeholder that cannot be made. There is no block compressor: compress
    // is accepted and the image stays uncompressed. markNonReadable drops the
    // CPU copy after the upload for good.
    bool LoadImageFromMemory(const uint8_t* data, size_t size, bool compress, bool markNonReadable);

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}

    // Uploads the textures queued by loading threads (main thread). With
    // more than 512 KiB of image data queued the list's mutex stays locked
    // through the uploads, so the loading thread waits with its next one.
    static void ProcessPendingList();
    // The pending list's mutex: loading threads append under it.
    static Mutex& GetPendingListMutex();

    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    // The memory label of new image data: the object's own when that is
    // TextureCache, else Texture.
    MemLabelIdentifier GetImageDataLabel() const;
    // Drops this texture's reference to the image data.
    void ReleaseTexData();
    void SetUploaded(bool uploaded) { m_Uploaded = uploaded; }

private:
    // Sizes, texel size and power-of-two flag of new data.
    void SetSizesFromData(int width, int height, bool hasMipMaps);
    // Checks stored sizes against the format before any byte is indexed;
    // makes the data block when they hold. False leaves the texture empty.
    // Sizes that do not agree are damage of the source's data.
    bool CreateLoadedData(int width, int height, int format, int imageSize, int imageCount, bool hasMipMaps,
                          int32_t byteCount, const CacheReaderBase* source = nullptr);
    // Byte order of a swapped source: 16-bit pixels and ARGBFloat words are
    // swapped; other formats stay as stored.
    void SwapLoadedBytes();
    // Reports stored image bytes beyond what the block holds (they are
    // skipped).
    void ReportSkippedImageBytes(int64_t stored, int64_t read);
    // Replaces the texture's entries in the pending list with null.
    void RemoveFromPendingList();
    // Uploads one upload image to a device texture and applies the settings.
    void UploadImage(TextureID id, SharedTextureData& image, uint32_t flags, int srgb);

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

// A level view of a data block: false for compressed formats and for an
// image or level the block does not hold.
bool GetSharedTextureImageReference(const SharedTextureData& data, ImageReference& view, int image, int level);

// Copies level `level` of image `image` of the upload image `destination`
// from the source: compressed destinations by blocks (blockCopy), others
// through ExtractSharedTextureImage, stretched or padded.
void CopyImageIntoUploadImage(const SharedTextureData& source, SharedTextureData& destination, int image, int level,
                              bool blockCopy, bool stretch);
// Pads the source level nearest (levelWidth, levelHeight) of image `image`
// block by block into destination.
void CopyBlocksIntoUploadImage(const SharedTextureData& source, uint8_t* destination, int levelWidth, int levelHeight,
                               int image);
// The source level nearest the view's size, decoded when compressed, into
// the view: bilinearly stretched, or copied into its corner with the edges
// repeated. False for a compressed format the software decoder cannot read.
bool ExtractSharedTextureImage(const SharedTextureData& source, const ImageReference& view, bool stretch, int image);
// Uploads the mip chain at data, skipping the top levels the master texture
// limit asks for (never below 8 pixels) and those above the device's maximum
// size; a chain that still does not fit becomes one opaque pixel.
void UploadTexture2DData(TextureID id, const uint8_t* data, size_t dataSize, int width, int height, int levels,
                         TextureFormat format, uint32_t uploadFlags, int lightmapFormat, int srgb, int limit);

// The camera capture's record of a camera texture: the frame's native
// texture, the engine texture ID showing it and whether a frame came.
struct WebCamTextureRecord
{
    intptr_t nativeTexture = 0;
    TextureID textureID;
    int32_t frameUpdated = 0;
};
// Binds a captured frame's native texture to the record's texture ID.
void WebCamUpdateNativeTexture(intptr_t nativeTexture, WebCamTextureRecord* record);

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
    // A 2D texture (1 in older data); another kind is bound where none is.
    CheckStoredEnumeration(transfer, m_TextureDimension, "m_TextureDimension", 1, 2, 2);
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
    if (!CreateLoadedData(width, height, format, imageSize, imageCount, mipMap, byteCount, GetTransferSource(transfer)))
    {
        transfer.TransferTypelessData(byteCount > 0 ? byteCount : 0, nullptr);
        return;
    }
    // Stored bytes beyond the block are skipped: the block takes what fits.
    const int32_t fits = int32_t(m_TexData->GetAllocatedSize());
    if (byteCount > fits)
    {
        // Whole words first, so that the reader's alignment after each part
        // adds nothing; the last partial word goes through a small buffer.
        const int32_t whole = fits & ~3;
        transfer.TransferTypelessData(whole, m_TexData->GetData());
        uint8_t tail[4] = {};
        const int32_t tailSize = byteCount - whole < 4 ? byteCount - whole : 4;
        transfer.TransferTypelessData(tailSize, tail);
        for (int32_t i = whole; i < fits; ++i)
            m_TexData->GetData()[i] = tail[i - whole];
        if (byteCount - whole - tailSize > 0)
            transfer.TransferTypelessData(byteCount - whole - tailSize, nullptr);
        ReportSkippedImageBytes(byteCount, fits);
    }
    else
    {
        transfer.TransferTypelessData(byteCount, m_TexData->GetData());
    }
    if ((transfer.GetFlags() & kTransferSwapEndianess) != 0)
        SwapLoadedBytes();
}
