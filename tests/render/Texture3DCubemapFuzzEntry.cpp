/*
 * Feeds arbitrary bytes to a volume texture or a cubemap and drives the object through loading,
 * upload and read-back, so that memory errors surface as the data is touched. The set-up must run
 * before the first input, because it installs the classes and the device the entry relies on. An
 * object lives for one call and is destroyed before the return.
 */
#include "Texture3DCubemapFuzzEntry.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/textures/Cubemap.h"
#include "render/textures/Image.h"
#include "render/textures/Texture3D.h"
#include "scene/ClassIDs.h"
#include "TextureFuzzSupport.h"
#include "tests/support/FuzzProcess.h"

using texturefuzz::ReadAll;
using texturefuzz::ReadStored;

void Texture3DCubemapFuzzInitialize()
{
    InitializeFuzzReadingProcess();
    Texture::InitializeClass();
    // Without this capability a volume texture skips its upload and the device would have nothing
    // to read.
    GetGraphicsCaps().has3DTextures = true;
    SetGfxDevice(QuarnNew<texturefuzz::UploadReadingDevice>(kMemGfxDevice));
}

int Texture3DCubemapFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(data + 1, data + size);
    Image view(3, 2, kTexFormatRGBA32);
    if ((selector & 4) != 0)
    {
        Cubemap* cubemap =
            static_cast<Cubemap*>(ProduceObject(ClassID::Cubemap, 0, kMemBaseObject, kCreateObjectDefault));
        ReadStored(*cubemap, stored, selector);
        cubemap->AfterLoad(0);
        cubemap->RebuildMipMap();
        cubemap->UploadTexture(true);
        if (cubemap->GetTexData() != nullptr)
            cubemap->ExtractImage(view, 5);
        DestroySingleObject(cubemap);
        return 0;
    }
    Texture3D* texture = static_cast<Texture3D*>(ProduceObject(ClassID::Texture3D, 0, kMemBaseObject, kCreateObjectDefault));
    ReadStored(*texture, stored, selector);
    texture->AfterLoad(0);
    // The range runs one pixel past the reported size, 4 bytes for RGBA32, to touch the spare
    // bytes behind the last level.
    if (texture->GetImageData() != nullptr)
        ReadAll(texture->GetImageData(), texture->GetImageDataSize() + size_t(GetBytesFromTextureFormat(texture->GetTextureFormat())));
    texture->Apply(true);
    texture->ExtractImage(view, 0);
    DestroySingleObject(texture);
    return 0;
}
