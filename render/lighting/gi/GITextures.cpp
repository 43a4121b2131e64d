/*
 * Builds a cube map for GI output in a fixed order: create the object, initialise six square
 * faces, set its sampling and lightmap format, clear the pixels, upload. Failure in either of the
 * first two steps returns null.
 */
#include "render/lighting/gi/GITextures.h"
#include "render/textures/BuiltinTextures.h"
#include "render/textures/Cubemap.h"
#include "render/textures/SharedTextureData.h"
#include "scene/ObjectRegistry.h"
#include <cstring>

namespace
{
// Hidden and never saved.
const int kGITextureHideFlags = 61;
const int kTrilinearFilter = 2;
} // namespace

Cubemap* CreateGICubemap(int size, TextureFormat format, int lightmapFormat, bool mipmaps)
{
    Cubemap* cubemap = CreateCubemapObject(kMemTexture, 4);
    if (cubemap == nullptr)
        return nullptr;
    cubemap->SetHideFlags(kGITextureHideFlags);
    if (!cubemap->InitTexture(size, size, format, mipmaps ? uint32_t(Texture2D::kMipmapMask) : 0u, 6))
    {
        // The caller receives just null, so the object made above must be destroyed here or it
        // would leak.
        DestroySingleObject(cubemap);
        return nullptr;
    }
    cubemap->SetFilterMode(kTrilinearFilter);
    cubemap->SetName("Quarn GI cubemap");
    cubemap->SetLightmapFormat(lightmapFormat);
    // Unsharing comes before the clear so that the zeros go into this texture's own image; the
    // upload then sends those zeros.
    cubemap->UnshareTextureData();
    if (SharedTextureData* data = cubemap->GetTexData())
        std::memset(data->GetData(), 0, static_cast<size_t>(data->GetDataSize()));
    cubemap->UploadTexture(true);
    return cubemap;
}
