#include "render/textures/Texture2D.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "serialize/CachedStreamReader.h"
#include "serialize/ObjectTransfers.h"
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
bool IsPowerOfTwoSize(int x)
{
    return x > 0 && (x & (x - 1)) == 0;
}

int NextPowerOfTwoSize(int x)
{
    int p = 1;
    while (p < x && p < (1 << 30))
        p <<= 1;
    return p;
}

// Reverses the bytes of every whole word of the data.
template<class Word>
void SwapWords(uint8_t* data, size_t size)
{
    for (size_t i = 0; i + sizeof(Word) <= size; i += sizeof(Word))
    {
        Word v;
        std::memcpy(&v, data + i, sizeof(Word));
        SwapEndianBytes(v);
        std::memcpy(data + i, &v, sizeof(Word));
    }
}
} // namespace

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Texture2D)

Texture2D::Texture2D(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode)
{
    if (IsGfxDevice())
        m_UnscaledTexID = GetGfxDevice().CreateTextureID();
}

Texture2D::~Texture2D()
{
    ReleaseTexData();
}

MemLabelIdentifier Texture2D::GetImageDataLabel() const
{
    return GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

void Texture2D::ReleaseTexData()
{
    if (m_TexData == nullptr)
        return;
    m_TexData->Release();
    m_TexData = nullptr;
}

void Texture2D::ReleaseBeforeDelete()
{
    DestroyDeviceTextures();
    FreeTextureID(m_UnscaledTexID);
    m_UnscaledTexID = TextureID();
    Super::ReleaseBeforeDelete();
}

void Texture2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_TextureSettings = GLTextureSettings();
}

bool Texture2D::HasNonPowerOfTwoSupport() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.npotTextures == 0)
        return false;
    if (caps.npotTextures == 1 && caps.compressedTexturesNeedPowerOfTwo && IsCompressedTextureFormat(GetTextureFormat()))
        return false;
    return m_HasMipMaps ? caps.npotTextures == 2 : caps.npotTextures > 0;
}

void Texture2D::ApplySettings()
{
    if (!m_Uploaded)
    {
        NotifyMipBiasUsers();
        return;
    }
    Super::ApplySettings();
    if (m_UnscaledUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), HasMipMap(), GetSRGBFlag());
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, uint32_t flags, int imageCount,
                            intptr_t nativeTexture)
{
    if (uint32_t(width) > uint32_t(kMaxTextureSize) || height < 0 || height > kMaxTextureSize)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "Texture has out of range width / height");
        LogOutput(message, 0, "", __LINE__, LogModeError, GetInstanceID(), 0);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ReportError(LogModeError, __LINE__, "TextureFormat is invalid!");
        return false;
    }
    const int64_t imageSize = (flags & kMipmapMask) != 0 ? CalculateImageSizeWithMipMaps(width, height, format)
                                                          : CalculateImageSize(width, height, format);
    if (imageCount < 0 || !ImageSizeFitsInt32(imageSize) || !ImageSizeFitsInt32(imageSize * imageCount) ||
        !ImageSizeFitsInt32(imageSize * imageCount + SharedTextureData::GetSpareBytes(format)))
        return false;
    if (nativeTexture != 0)
    {
        if (IsGfxDevice())
            GetGfxDevice().RegisterNativeTexture(m_TexID, nativeTexture);
        flags |= kNoCPUData;
    }
    InitTextureInternal(width, height, format, int(imageSize), flags, imageCount);
    return true;
}

void Texture2D::InitTextureInternal(int width, int height, TextureFormat format, int imageSize, uint32_t flags,
                                    int imageCount)
{
    if ((flags & kKeepDeviceTextures) != 0)
        ReleaseTexData();
    else
        DestroyTexture();
    if ((flags & kNoCPUData) == 0)
        m_TexData = QuarnNew<SharedTextureData>(GetImageDataLabel(), GetImageDataLabel(), width, height, format, imageSize,
                                                imageCount, (flags & kMipmapMask) != 0, (flags & kNoInitialization) == 0);
    m_TextureDimension = 2;
    m_InitFlags = flags;
    SetSizesFromData(width, height, (flags & kMipmapMask) != 0);
}

void Texture2D::SetSizesFromData(int width, int height, bool hasMipMaps)
{
    m_DataWidth = width;
    m_DataHeight = height;
    m_HasMipMaps = hasMipMaps;
    const TextureFormat format = GetTextureFormat();
    m_GLWidth = GetNextAllowedTextureSize(width, hasMipMaps, format);
    m_GLHeight = GetNextAllowedTextureSize(height, hasMipMaps, format);
    m_TexelSizeX = m_GLWidth > 0 ? 1.0f / float(m_GLWidth) : 1.0f;
    m_TexelSizeY = m_GLHeight > 0 ? 1.0f / float(m_GLHeight) : 1.0f;
    UpdatePowerOfTwoFlag();
}

void Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || m_TexData->GetRefCountAcquire() == 1)
        return;
    const MemLabelIdentifier label = m_TexData->GetMemoryLabel();
    SharedTextureData* copy = QuarnNew<SharedTextureData>(label, label, *m_TexData);
    m_TexData->Release();
    m_TexData = copy;
}

void Texture2D::DestroyTexture()
{
    ReleaseTexData();
    DestroyDeviceTextures();
}

void Texture2D::DestroyDeviceTextures()
{
    if (!IsGfxDevice())
        return;
    if (m_Uploaded)
    {
        GetGfxDevice().DeleteTexture(m_TexID);
        m_Uploaded = false;
    }
    if (m_UnscaledUploaded)
    {
        GetGfxDevice().DeleteTexture(GetUnscaledTextureID());
        m_UnscaledUploaded = false;
    }
}

int Texture2D::CountMipmaps() const
{
    return m_HasMipMaps ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
}

int Texture2D::CountDataMipmaps() const
{
    return m_HasMipMaps ? CalculateMipMapCount3D(m_DataWidth, m_DataHeight, 1) : 1;
}

void Texture2D::UpdatePowerOfTwoFlag()
{
    m_IsPowerOfTwo = IsPowerOfTwoSize(m_DataWidth) && IsPowerOfTwoSize(m_DataHeight);
    if (!m_IsPowerOfTwo && GetGraphicsCaps().npotTextures == 1 && !m_HasMipMaps)
        m_TextureSettings.m_WrapMode = 1;
}

int Texture2D::GetNextAllowedTextureSize(int size, bool hasMipMaps, TextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int block = GetTextureBlockSize(format);
    int s = (size + block - 1) / block * block;
    if (IsCompressedTextureFormat(format) && caps.npotTextures < 2 && caps.compressedTexturesNeedPowerOfTwo)
        s = NextPowerOfTwoSize(s);
    const bool allowed = hasMipMaps ? caps.npotTextures == 2 : caps.npotTextures > 0;
    return allowed ? s : NextPowerOfTwoSize(s);
}

bool Texture2D::CreateLoadedData(int width, int height, int format, int imageSize, int imageCount, bool hasMipMaps,
                                 int32_t byteCount)
{
    DestroyTexture();
    // The stored fields come from outside: every size is checked before a
    // byte is allocated or indexed.
    const bool noData = width == 0 && height == 0 && format == 0 && imageSize == 0 && imageCount == 0 && byteCount == 0;
    bool valid = !noData && IsValidTextureFormat(format) && width >= 0 && width <= kMaxTextureSize && height >= 0 &&
                 height <= kMaxTextureSize && (imageCount == 1 || imageCount == 6);
    int64_t total = 0;
    if (valid)
    {
        const int64_t computed = hasMipMaps ? CalculateImageSizeWithMipMaps(width, height, format)
                                            : CalculateImageSize(width, height, format);
        total = computed * imageCount;
        valid = imageSize == computed && ImageSizeFitsInt32(total + SharedTextureData::GetSpareBytes(TextureFormat(format))) &&
                byteCount >= total && byteCount <= total + SharedTextureData::GetSpareBytes(TextureFormat(format));
    }
    if (!valid)
    {
        if (!noData)
        {
            char message[256];
            std::snprintf(message, sizeof(message),
                          "Texture '%s' has invalid image data (size %d x %d, format %d, %d images of %d bytes, %d bytes "
                          "stored); it stays empty",
                          GetName(), width, height, format, imageCount, imageSize, byteCount);
            LogOutput(message, 0, "", __LINE__, LogModeError, GetInstanceID(), 0);
        }
        SetSizesFromData(0, 0, false);
        return false;
    }
    m_TexData = QuarnNew<SharedTextureData>(GetImageDataLabel(), GetImageDataLabel(), width, height, TextureFormat(format),
                                            imageSize, imageCount, hasMipMaps, true);
    SetSizesFromData(width, height, hasMipMaps);
    return true;
}

void Texture2D::SwapLoadedBytes()
{
    if (m_TexData == nullptr)
        return;
    uint8_t* data = m_TexData->GetData();
    const size_t size = size_t(m_TexData->GetDataSize());
    switch (m_TexData->GetFormat())
    {
    case kTexFormatARGB4444:
    case kTexFormatRGB565:
    case kTexFormatRGBA4444:
        SwapWords<uint16_t>(data, size);
        break;
    case kTexFormatARGBFloat:
        SwapWords<uint32_t>(data, size);
        break;
    default:
        break;
    }
}
