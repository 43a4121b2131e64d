/*
 * Reads a Texture2D from arbitrary bytes and then touches the result in two ways, first by walking
 * its image data and then by uploading it and reading pixels back. One selector byte steers both
 * the reader and the device capabilities. TextureFuzzInitialize has to run before the first input.
 */
#include "TextureFuzzEntry.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/textures/Image.h"
#include "render/textures/Texture2D.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/ObjectImage.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "UploadReadingDevice.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include "tests/support/FuzzProcess.h"

namespace
{
// Reads every image of the data through the sizes the texture reports.
void VisitImageData(const Texture2D& texture)
{
    const SharedTextureData* data = texture.GetTexData();
    if (data == nullptr)
        return;
    // The size is worked out again from dimensions and format instead of taken from GetDataSize,
    // so the walk covers what the reported sizes promise. The spare bytes are added once, behind
    // the last image.
    const int64_t computed = texture.HasMipMap()
                                 ? CalculateImageSizeWithMipMaps(texture.GetDataWidth(), texture.GetDataHeight(), data->GetFormat())
                                 : CalculateImageSize(texture.GetDataWidth(), texture.GetDataHeight(), data->GetFormat());
    // Volatile keeps the compiler from dropping a loop whose sum nobody uses.
    volatile uint8_t sum = 0;
    const int64_t end = computed * data->GetImageCount() + SharedTextureData::GetSpareBytes(data->GetFormat());
    for (int64_t i = 0; i < end; ++i)
        sum = uint8_t(sum + data->GetData()[i]);
}

// Image data above this is read but not uploaded, to keep runs short.
const int64_t kMaxUploadedBytes = 4 << 20;

// Uploads the texture under device capabilities the selector picks, then
// reads it back through the pixel access.
void UploadAndRead(Texture2D& texture, uint8_t selector)
{
    const SharedTextureData* data = texture.GetTexData();
    if (data == nullptr || data->GetDataSize() > kMaxUploadedBytes)
        return;
    GraphicsCaps& caps = GetGraphicsCaps();
    // The selector's bits overlap: 0x69 picks the swapped reader, gives 26 % 3 = 2 here, leaves
    // the power-of-two demand off, limits textures to 64 and sets a master limit of 1. These
    // settings are global and stay in force until the next upload sets them anew.
    caps.npotTextures = (selector >> 2) % 3;
    caps.compressedTexturesNeedPowerOfTwo = (selector & 0x10) != 0;
    caps.maxTextureSize = (selector & 0x20) != 0 ? 64 : 16384;
    Texture::SetMasterTextureLimit(selector >> 6, false);
    texture.UpdatePowerOfTwoFlag();
    texture.UploadTexture(false);
    // The upload may have dropped the image data, and the calls below need it.
    if (texture.GetTexData() == nullptr)
        return;
    Image view(5, 3, kTexFormatRGBA32);
    texture.ExtractImage(view, 0);
    ColorRGBA32 colors[4];
    // The 2 x 2 block fills the four colours exactly, while the last level can be as small as 1 x
    // 1, so the request may reach past it.
    texture.GetPixels32(0, 0, 0, 2, 2, texture.CountMipmaps() - 1, colors);
    texture.UpdateImageDataAndUpload(true, false);
}
} // namespace

void TextureFuzzInitialize()
{
    InitializeFuzzReadingProcess();
    Texture::InitializeClass();
    SetGfxDevice(QuarnNew<rendertest::UploadReadingDevice>(kMemGfxDevice));
}

int TextureFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    stored.assign(data + 1, data + size);
    Object* object = ProduceObject(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return 0;
    Texture2D* texture = static_cast<Texture2D*>(object);
    MemoryCacheReader source(stored);
    // The flag goes to the type-tree reader too, so selector 3 reads swapped bytes through it.
    const uint32_t flags = (selector & 1) != 0 ? uint32_t(kTransferSwapEndianess) : 0;
    if ((selector & 2) != 0)
    {
        TypeTree tree;
        GenerateTypeTreeForObject(*texture, tree, 0);
        SafeReadVisitor transfer;
        transfer.Init(TypeTreeCursor(tree), 0, int64_t(stored.size()), flags, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, stored.size());
        texture->VirtualTransferSafeRead(transfer);
    }
    else if ((selector & 1) != 0)
    {
        SwappedStreamReadVisitor transfer(flags, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, stored.size());
        texture->VirtualTransferSwappedRead(transfer);
        transfer.GetCachedReader().End();
    }
    else
    {
        StreamReadVisitor transfer(flags, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, stored.size());
        texture->VirtualTransferRead(transfer);
        transfer.GetCachedReader().End();
    }
    // The walk comes before the upload, after which the data may be gone.
    VisitImageData(*texture);
    UploadAndRead(*texture, selector);
    DestroySingleObject(texture);
    return 0;
}
