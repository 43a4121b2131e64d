#pragma once
#include "core/memory/DynamicArray.h"
#include "core/utility/ThreadSharedObject.h"
#include "render/textures/TextureFormat.h"
#include <cstdint>

// The image data of a texture, shared with the render side by reference
// count. The byte array holds the images one after the other (each with its
// mip chain, largest level first when the data has mip levels) and one spare
// pixel past the last image (none for compressed formats).
class SharedTextureData : public ThreadSharedObject
{
public:
    // Allocates imageCount x imageSize bytes plus the spare pixel; with
    // initialize every byte is set to 0xCD, otherwise the bytes are left as
    // allocated. The caller has checked that the sizes fit.
    SharedTextureData(MemLabelIdentifier label, int width, int height, TextureFormat format, int imageSize,
                      int imageCount, bool hasMipMaps, bool initialize);
    // A copy of the other block's fields and bytes under the label.
    SharedTextureData(MemLabelIdentifier label, const SharedTextureData& other);

    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetAllocatedSize() const { return m_Data.size(); }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    int GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    bool HasMipMaps() const { return m_HasMipMaps; }
    // Bytes of all images (without the spare pixel).
    int64_t GetDataSize() const { return int64_t(m_ImageSize) * m_ImageCount; }

    // Spare bytes past the images for a format: one pixel of an uncompressed
    // format, none for compressed ones.
    static int GetSpareBytes(TextureFormat format);

private:
    dynamic_array<uint8_t> m_Data;
    int m_Width = 0;
    int m_Height = 0;
    TextureFormat m_Format = TextureFormat(0);
    int m_ImageSize = 0;
    int m_ImageCount = 0;
    bool m_HasMipMaps = false;
};
