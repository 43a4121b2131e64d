#include "render/textures/SharedTextureData.h"
#include <cstring>

SharedTextureData::SharedTextureData(MemLabelIdentifier label, int width, int height, TextureFormat format,
                                     int imageSize, int imageCount, bool hasMipMaps, bool initialize)
    : ThreadSharedObject(label)
    , m_Data(label)
    , m_Width(width)
    , m_Height(height)
    , m_Format(format)
    , m_ImageSize(imageSize)
    , m_ImageCount(imageCount)
    , m_HasMipMaps(hasMipMaps)
{
    const size_t size = size_t(GetDataSize()) + size_t(GetSpareBytes(format));
    if (initialize)
        m_Data.resize_initialized(size, 0xCD);
    else
        m_Data.resize_uninitialized(size);
}

SharedTextureData::SharedTextureData(MemLabelIdentifier label, const SharedTextureData& other)
    : ThreadSharedObject(label)
    , m_Data(label)
    , m_Width(other.m_Width)
    , m_Height(other.m_Height)
    , m_Format(other.m_Format)
    , m_ImageSize(other.m_ImageSize)
    , m_ImageCount(other.m_ImageCount)
    , m_HasMipMaps(other.m_HasMipMaps)
{
    m_Data.resize_uninitialized(other.m_Data.size());
    if (!other.m_Data.empty())
        std::memcpy(m_Data.data(), other.m_Data.data(), other.m_Data.size());
}

int SharedTextureData::GetSpareBytes(TextureFormat format)
{
    return GetUncompressedBytesPerPixel(format);
}
