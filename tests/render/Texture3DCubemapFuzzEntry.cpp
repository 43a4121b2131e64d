#include "Texture3DCubemapFuzzEntry.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/textures/Cubemap.h"
#include "render/textures/Image.h"
#include "render/textures/Texture3D.h"
#include "scene/ClassIDs.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/ObjectImage.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include "tests/support/FuzzProcess.h"

namespace
{
void ReadAll(const uint8_t* data, size_t size)
{
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum = uint8_t(sum + data[i]);
}

// A device with volume textures that reads every byte it is asked to upload.
class UploadReadingDevice : public RecordingGfxDevice
{
public:
    void UploadTextureCube(TextureID, const uint8_t* data, size_t dataSize, int, int, int, int, uint32_t, int) override
    {
        ReadAll(data, dataSize);
    }
    void UploadTexture3D(TextureID, const uint8_t* data, size_t dataSize, int, int, int, int, int, uint32_t) override
    {
        ReadAll(data, dataSize);
    }
};

template<class T>
void ReadStored(T& texture, const dynamic_array<uint8_t>& stored, uint8_t selector)
{
    MemoryCacheReader source(stored);
    const uint32_t flags = (selector & 1) != 0 ? uint32_t(kTransferSwapEndianess) : 0;
    if ((selector & 2) != 0)
    {
        TypeTree tree;
        GenerateTypeTreeForObject(texture, tree, 0);
        SafeReadVisitor transfer;
        transfer.Init(TypeTreeCursor(tree), 0, int64_t(stored.size()), flags, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, stored.size());
        texture.VirtualTransferSafeRead(transfer);
    }
    else if ((selector & 1) != 0)
    {
        SwappedStreamReadVisitor transfer(flags, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, stored.size());
        texture.VirtualTransferSwappedRead(transfer);
        transfer.GetCachedReader().End();
    }
    else
    {
        StreamReadVisitor transfer(flags, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, stored.size());
        texture.VirtualTransferRead(transfer);
        transfer.GetCachedReader().End();
    }
}
} // namespace

void Texture3DCubemapFuzzInitialize()
{
    InitializeFuzzReadingProcess();
    Texture::InitializeClass();
    GetGraphicsCaps().has3DTextures = true;
    SetGfxDevice(QuarnNew<UploadReadingDevice>(kMemGfxDevice));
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
    if (texture->GetImageData() != nullptr)
        ReadAll(texture->GetImageData(), texture->GetImageDataSize() + size_t(GetBytesFromTextureFormat(texture->GetTextureFormat())));
    texture->Apply(true);
    texture->ExtractImage(view, 0);
    DestroySingleObject(texture);
    return 0;
}
