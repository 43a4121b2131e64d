/*
 * Lets the GI kit write straight into an engine cube map. The allocator makes the cube map and
 * wraps it in an updater, which is wrapped in a texture handle; the kit then asks the updater for
 * face pointers and pitch, writes the pixels and calls Commit to upload them. The cube map is held
 * through a PPtr and looked up on each use, so one that no longer resolves is skipped.
 */
#include "render/lighting/gi/QuarnGPUTexture.h"
#include "core/log/LogOutput.h"
#include "render/lighting/gi/GITextures.h"
#include "render/textures/Cubemap.h"
#include "render/textures/SharedTextureData.h"
#include "render/textures/TextureFormat.h"
#include "scene/ObjectRegistry.h"

QuarnGPUCubeMapTextureUpdater::QuarnGPUCubeMapTextureUpdater(Cubemap* texture, int32_t formatCode)
    : m_Texture(texture), m_RowPitch(0), m_MipCount(1), m_FormatCode(formatCode)
{
    if (texture == nullptr)
        return;
    texture->UnshareTextureData();
    const SharedTextureData* data = texture->GetTexData();
    // The fallback format just keeps the pitch calculation defined when the texture has no data.
    const int format = data != nullptr ? static_cast<int>(texture->GetTextureFormat()) : int(kTexFormatARGB32);
    // For example, a 128-pixel-wide RGBA32 face has rows of 128 x 4 = 512 bytes.
    m_RowPitch = static_cast<int32_t>(GetRowBytesFromWidthAndFormat(texture->GetDataWidth(), format));
    m_MipCount = texture->HasMipMap() ? CalculateMipMapCount3D(texture->GetDataWidth(), texture->GetDataHeight(), 1) : 1;
}

void QuarnGPUCubeMapTextureUpdater::Release(QuarnGPUCubeMapTextureUpdater* updater)
{
    delete updater;
}

QuarnGPUCubeMapTextureUpdater::~QuarnGPUCubeMapTextureUpdater()
{
    // If the cube map is already gone the lookup gives null, and nothing is destroyed twice.
    if (Cubemap* texture = m_Texture.Dereference())
        DestroySingleObject(texture);
}

void* QuarnGPUCubeMapTextureUpdater::GetFaceData(int32_t face)
{
    Cubemap* texture = m_Texture.Dereference();
    if (texture == nullptr || face < 0 || face >= 6)
        return nullptr;
    texture->UnshareTextureData();
    SharedTextureData* data = texture->GetTexData();
    if (data == nullptr || data->GetImageCount() <= face)
        return nullptr;
    // Faces lie one after another, each GetImageSize bytes long, so face 3 starts at three times
    // that size.
    return data->GetData() + static_cast<size_t>(face) * static_cast<size_t>(data->GetImageSize());
}

void QuarnGPUCubeMapTextureUpdater::Commit()
{
    if (Cubemap* texture = m_Texture.Dereference())
        texture->UpdateImageDataAndUpload(false, false);
}

void QuarnGPUTexture::Release(QuarnGPUTexture* texture)
{
    delete texture;
}

QuarnGPUTexture::~QuarnGPUTexture()
{
    QuarnGPUCubeMapTextureUpdater::Release(m_Updater);
}

Enlighten::IGpuTexture* QuarnGPUTextureAllocator::CreateCubeMapTexture(int32_t resolution, int32_t formatCode)
{
    Cubemap* cubemap = CreateGICubemap(resolution, kTexFormatRGBA32, 2, true);
    if (cubemap == nullptr)
    {
        ReportError(LogModeError, __LINE__, "Error allocating texture for dynamic cubemap.");
        return nullptr;
    }
    // Ownership is a chain: the handle deletes the updater, which destroys the cube map, so
    // releasing the handle frees all three.
    return new QuarnGPUTexture(new QuarnGPUCubeMapTextureUpdater(cubemap, formatCode));
}
