#include "TextureFuzzEntry.h"
#include "render/textures/Texture2D.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/ObjectImage.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "tests/support/FuzzProcess.h"

namespace
{
// Reads every image of the data through the sizes the texture reports.
void VisitImageData(const Texture2D& texture)
{
    const SharedTextureData* data = texture.GetTexData();
    if (data == nullptr)
        return;
    const int64_t computed = texture.HasMipMap()
                                 ? CalculateImageSizeWithMipMaps(texture.GetDataWidth(), texture.GetDataHeight(), data->GetFormat())
                                 : CalculateImageSize(texture.GetDataWidth(), texture.GetDataHeight(), data->GetFormat());
    volatile uint8_t sum = 0;
    const int64_t end = computed * data->GetImageCount() + SharedTextureData::GetSpareBytes(data->GetFormat());
    for (int64_t i = 0; i < end; ++i)
        sum = uint8_t(sum + data->GetData()[i]);
}
} // namespace

void TextureFuzzInitialize()
{
    InitializeFuzzReadingProcess();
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
    VisitImageData(*texture);
    DestroySingleObject(texture);
    return 0;
}
