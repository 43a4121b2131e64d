/*
 * Keeps the pixels of a volume texture in a CPU buffer and mirrors them in one device texture. The
 * buffer comes from InitTexture or, when a stored texture is read, from CreateLoadedData; both
 * check the fields first and end in AllocateData, which also drops the device texture of the old
 * pixels. Pixels written through GetImageData reach the device at the next upload, normally
 * through Apply. A null m_Data means no pixels, and m_Uploaded tells whether there is a device
 * texture to delete.
 */
#include "render/textures/Texture3D.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/textures/Image.h"
#include "serialize/ObjectTransfers.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
const int kMaxTexture3DSize = 2048;

// Clearing the lowest set bit leaves 0 for a power of two: 8 & 7 is 0, but 12 & 11 is 8. The
// unsigned casts keep the subtraction defined for every int. INT32_MIN has a single bit set and
// passes, so callers need a range check as well.
bool IsPowerOfTwoOrZero(int x)
{
    return (uint32_t(x) & (uint32_t(x) - 1u)) == 0;
}

// The formats a volume texture holds: the uncompressed ones up to 9.
bool IsTexture3DFormat(int format)
{
    // The upper bound alone would let 0 and negative values through; IsValidTextureFormat turns
    // those away.
    return format <= kTexFormatLuminanceAlpha16 && IsValidTextureFormat(format);
}
} // namespace

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Texture3D)

Texture3D::Texture3D(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode) {}

Texture3D::~Texture3D()
{
    // Only the CPU buffer goes here; the device texture is deleted in ReleaseBeforeDelete.
    FreeData();
}

void Texture3D::ReleaseBeforeDelete()
{
    DestroyDeviceTexture();
    Super::ReleaseBeforeDelete();
}

void Texture3D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_TextureSettings = GLTextureSettings();
}

int Texture3D::CountMipmaps() const
{
    // The largest extent decides: 8 x 4 x 2 has 4 levels. AllocateData's buffer is sized with the
    // same count, so the levels announced at upload match the bytes held.
    return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, m_Depth) : 1;
}

int64_t Texture3D::CalculateDataSize(int width, int height, int depth, TextureFormat format, bool mipMaps)
{
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    if (bytesPerPixel <= 0)
        return -1;
    const int levels = mipMaps ? CalculateMipMapCount3D(width, height, depth) : 1;
    int64_t size = 0;
    // Each extent halves on its own and stops at 1. A 4 x 4 x 4 texture with 4 bytes per pixel
    // takes 256 + 32 + 4 = 292 bytes. The product starts in 64 bits because 2048 x 2048 x 2048
    // pixels overflow an int.
    for (int level = 0; level < levels; ++level)
        size += int64_t(bytesPerPixel) * std::max(width >> level, 1) * std::max(height >> level, 1) *
                std::max(depth >> level, 1);
    return size;
}

void Texture3D::FreeData()
{
    if (m_Data != nullptr)
        QUARN_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
}

// Reads m_Format, m_Width and m_Height, so the caller must set them first. The old buffer is freed
// only after the new one is there: a failure changes nothing, but both buffers exist together for
// a moment.
bool Texture3D::AllocateData(uint32_t size)
{
    const size_t allocated = size_t(size) + size_t(std::max(GetBytesFromTextureFormat(m_Format), 0));
    uint8_t* data = static_cast<uint8_t*>(QUARN_MALLOC_ALIGNED(kMemTexture, allocated, 32));
    if (data == nullptr)
        return false;
    std::memset(data, 0xCD, allocated);
    FreeData();
    // Clears m_Uploaded too, so the next UploadTexture counts as a first upload with the new
    // extents.
    DestroyDeviceTexture();
    m_Data = data;
    m_DataSize = size;
    // Size of one pixel in texture coordinates: a width of 256 gives 0.00390625. A zero extent
    // takes 1.0 instead of dividing by zero.
    m_TexelSizeX = m_Width > 0 ? 1.0f / float(m_Width) : 1.0f;
    m_TexelSizeY = m_Height > 0 ? 1.0f / float(m_Height) : 1.0f;
    return true;
}

bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipMaps)
{
    if (!IsPowerOfTwoOrZero(width) || !IsPowerOfTwoOrZero(height) || !IsPowerOfTwoOrZero(depth))
    {
        LogOutput("Texture3D has non-power of two size", 0, "", __LINE__, LogModeError, GetInstanceID(), 0);
        return false;
    }
    if (!IsTexture3DFormat(format))
    {
        LogOutput("Invalid texture format for Texture3D", 0, "", __LINE__, LogModeError, GetInstanceID(), 0);
        return false;
    }
    // The unsigned cast turns a negative width into a huge value, so one comparison covers both
    // ends of the range.
    if (uint32_t(width) > uint32_t(kMaxTexture3DSize) || height < 0 || height > kMaxTexture3DSize || depth < 0 ||
        depth > kMaxTexture3DSize)
    {
        LogOutput("Texture3D has out of range width / height / depth", 0, "", __LINE__, LogModeError, GetInstanceID(), 0);
        return false;
    }
    const int64_t size = CalculateDataSize(width, height, depth, format, mipMaps);
    // The size is later kept in 32 bits and stored as a signed 32-bit count. The 16 bytes held
    // back cover the largest spare pixel, that of ARGBFloat.
    if (size < 0 || size > int64_t(INT32_MAX) - 16)
        return false;
    // AllocateData works from the members, so the new values go in before it is known whether the
    // memory can be had. Since a failed AllocateData touches nothing, putting these five back
    // restores the whole texture.
    const int oldWidth = m_Width, oldHeight = m_Height, oldDepth = m_Depth;
    const TextureFormat oldFormat = m_Format;
    const bool oldMipMap = m_MipMap;
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipMap = mipMaps;
    if (!AllocateData(uint32_t(size)))
    {
        m_Width = oldWidth;
        m_Height = oldHeight;
        m_Depth = oldDepth;
        m_Format = oldFormat;
        m_MipMap = oldMipMap;
        return false;
    }
    return true;
}

bool Texture3D::CreateLoadedData(int32_t byteCount, const CacheReaderBase* source)
{
    // Transfer has already read m_DataSize from the stream with no matching buffer behind it; this
    // sets it back to 0. With the device texture dropped as well, a refused load leaves no old
    // pixels in either place.
    FreeData();
    DestroyDeviceTexture();
    // The stored fields come from outside: sizes, format and byte count must
    // agree before a byte is allocated, or mip rebuilds and uploads would run
    // past the buffer.
    if (m_Width == 0 && m_Height == 0 && m_Depth == 0 && byteCount == 0)
        return false;
    const bool sizesValid = IsPowerOfTwoOrZero(m_Width) && IsPowerOfTwoOrZero(m_Height) && IsPowerOfTwoOrZero(m_Depth) &&
                            m_Width >= 0 && m_Width <= kMaxTexture3DSize && m_Height >= 0 &&
                            m_Height <= kMaxTexture3DSize && m_Depth >= 0 && m_Depth <= kMaxTexture3DSize;
    // Extents and format are tested before the size is computed; -1 stands for a failed test. A 4
    // x 4 x 4 RGBA32 texture with mips must store exactly 292 bytes, so 256 is refused.
    const int64_t computed =
        sizesValid && IsTexture3DFormat(m_Format) ? CalculateDataSize(m_Width, m_Height, m_Depth, m_Format, m_MipMap) : -1;
    if (computed < 0 || computed != int64_t(byteCount) || !AllocateData(uint32_t(byteCount)))
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "Texture3D '%s' has invalid image data (size %d x %d x %d, format %d, %d bytes stored); it stays "
                      "empty",
                      GetName(), m_Width, m_Height, m_Depth, int(m_Format), byteCount);
        LogOutput(message, 0, "", __LINE__, LogModeError, GetInstanceID(), 0);
        ReportDamagedStoredValue(source, "image data",
                                 "sizes that do not agree with its format: the texture '" + std::string(GetName()) +
                                     "' stays empty",
                                 false);
        m_DataSize = 0;
        return false;
    }
    return true;
}

void Texture3D::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    // A texture without pixels has nothing to upload.
    if (m_Data != nullptr)
        UploadTexture(false);
}

bool Texture3D::ExtractImage(const ImageReference& view, int) const
{
    if (m_Data == nullptr)
        return false;
    // The buffer begins with slice 0 of level 0, so a 2-D image placed at m_Data covers just that
    // slice. The row size fits an int: 2048 pixels of 16 bytes are 32768.
    const ImageReference slice(m_Width, m_Height, int(GetRowBytesFromWidthAndFormat(m_Width, m_Format)), m_Format, m_Data);
    ImageReference::BlitSameSize(slice, view, ImageReference::kBlitBilinear);
    return true;
}

void Texture3D::Apply(bool updateMipmaps)
{
    // The rebuild has to come before the upload, or the device would receive the old smaller
    // levels.
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture(false);
}

void Texture3D::RebuildMipMap()
{
    if (!m_MipMap || m_Data == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        LogOutput("Rebuilding mipmaps of compressed textures is not supported", 0, "", __LINE__, LogModeError,
                  GetInstanceID(), 0);
        return;
    }
    CreateMipMapChain(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::UploadTexture(bool force)
{
    if (!IsGfxDevice() || !GetGraphicsCaps().has3DTextures || m_Data == nullptr)
        return;
    // The flag value 2 goes with a forced upload and with the first one after the device texture
    // was dropped; a repeated upload passes 0.
    const uint32_t flags = (force || !m_Uploaded) ? 2u : 0u;
    GfxDevice& device = GetGfxDevice();
    device.UploadTexture3D(m_TexID, m_Data, m_DataSize, m_Width, m_Height, m_Depth, m_Format, CountMipmaps(), flags);
    device.SetTextureMemory(m_TexID, int64_t(m_DataSize));
    RegisterTextureID(m_TexID, this);
    Texture::ApplySettings();
    device.SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
}

void Texture3D::DestroyDeviceTexture()
{
    if (!m_Uploaded)
        return;
    if (IsGfxDevice())
    {
        GetGfxDevice().ForgetTextureMemory(m_TexID);
        GetGfxDevice().DeleteTexture(m_TexID);
    }
    // Cleared even when there is no device to delete from. The pixel buffer stays, so
    // UploadTexture can create the device texture again.
    m_Uploaded = false;
}
