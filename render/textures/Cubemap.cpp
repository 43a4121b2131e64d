/*
 * Checks, uploads and mip-maps a cube texture whose six faces lie one after another in a single
 * block of image data. InitTexture has the base class size that block, and UploadTexture and
 * RebuildMipMap each test its shape again before touching it, since loaded data may not have come
 * through InitTexture. Both unshare the block before using its bytes.
 */
#include "render/textures/Cubemap.h"
#include "core/log/LogOutput.h"
#include "gfx/device/GfxDevice.h"
#include "render/textures/Image.h"
#include "serialize/ObjectTransfers.h"

namespace
{
const int kCubemapFaceCount = 6;

void ReportOnObject(const Object& object, const char* message)
{
    LogOutput(message, 0, "", __LINE__, LogModeError, object.GetInstanceID(), 0);
}
} // namespace

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Cubemap)

Cubemap::Cubemap(MemLabelIdentifier label, ObjectCreationMode mode)
    : Texture2D(label, mode), m_SourceTextures(kCubemapFaceCount, PPtr<Texture2D>(), kMemTexture)
{
}

// The bit test gives 0 when at most one bit is set: 8 & 7 is 0, but 6 & 5 is 4 and is refused.
// Both checks come before the base call, so a refused size changes nothing here.
bool Cubemap::InitTexture(int width, int height, TextureFormat format, uint32_t flags, int, intptr_t nativeTexture)
{
    // 0 passes as a power of two here; the Texture2D checks follow.
    if ((uint32_t(width) & (uint32_t(width) - 1u)) != 0 || (uint32_t(height) & (uint32_t(height) - 1u)) != 0)
    {
        ReportOnObject(*this, "Texture has non-power of two size");
        return false;
    }
    if (height != width)
    {
        ReportOnObject(*this, "Cubemap faces must be square");
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, kCubemapFaceCount, nativeTexture);
}

void Cubemap::UploadTexture(bool force)
{
    // Six images are handed to the device from one block: data of another
    // shape would be read past its end, so it is reported and not uploaded.
    if (GetGLWidth() != GetGLHeight() || m_TexData == nullptr || GetImageCount() != kCubemapFaceCount)
    {
        LogOutput("GetGLWidth() != GetGLHeight() || GetImageCount() != 6", 0, "", __LINE__, LogModeError, 0, 0);
        return;
    }
    UnshareTextureData();
    SharedTextureData& data = *m_TexData;
    const int faceSize = data.GetImageSize();
    const size_t totalSize = size_t(faceSize) * kCubemapFaceCount;
    // Read before SetUploaded(true) below, so a first upload gets 3 even when not forced; later
    // unforced ones get 1.
    const uint32_t flags = (force || !IsUploaded()) ? 3u : 1u;
    if (IsGfxDevice())
    {
        // This reference keeps the block alive for the upload and is given back through the
        // device, not directly.
        data.AddRef();
        GfxDevice& device = GetGfxDevice();
        device.UploadTextureCube(m_TexID, data.GetData(), totalSize, faceSize, GetGLWidth(), data.GetFormat(),
                                 CountMipmaps(), flags, GetSRGBFlag());
        device.SetTextureMemory(m_TexID, int64_t(totalSize));
        device.ReleaseSharedTextureData(&data);
    }
    RegisterTextureID(m_TexID, this);
    // Set before ApplySettings, so that the clamped edges are among the settings applied.
    m_TextureSettings.m_WrapMode = 1;
    ApplySettings();
    SetUploaded(true);
    if (IsGfxDevice())
        GetGfxDevice().SetTextureName(m_TexID, GetName());
    // Must stay last: the upload reads from this block.
    if (!IsReadable())
        ReleaseTexData();
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    if (m_TexData != nullptr && IsCompressedTextureFormat(m_TexData->GetFormat()))
    {
        ReportOnObject(*this, "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    // Missing data skips the compressed test above and is reported here.
    if (m_TexData == nullptr || m_TexData->GetImageCount() != kCubemapFaceCount)
    {
        ReportOnObject(*this, "Cubemap must have 6 faces");
        return;
    }
    if (m_TexData->GetWidth() != m_TexData->GetHeight())
    {
        // Loaded data of another shape: a square chain would not fit its images.
        ReportOnObject(*this, "Cubemap faces must be square");
        return;
    }
    UnshareTextureData();
    SharedTextureData& data = *m_TexData;
    // The step between faces is a whole image, mip levels included: with 84 bytes per image, face
    // 2 starts at byte 168.
    for (int face = 0; face < kCubemapFaceCount; ++face)
        CreateMipMapChain(data.GetData() + int64_t(face) * data.GetImageSize(), data.GetWidth(), data.GetWidth(), 1,
                          data.GetFormat());
}
