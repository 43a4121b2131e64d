#pragma once
// What the texture fuzz entries share: a device that reads every byte it is
// asked to upload, and the read of stored bytes through the reader a
// selector picks.
#include "core/memory/DynamicArray.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/ObjectImage.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "tests/gfx/device/GfxTestHelpers.h"

namespace texturefuzz
{
inline void ReadAll(const uint8_t* data, size_t size)
{
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum = uint8_t(sum + data[i]);
}

class UploadReadingDevice : public RecordingGfxDevice
{
public:
    void UploadTexture2D(TextureID, int, const uint8_t* data, size_t dataSize, int, int, int, int, uint32_t, int,
                         int) override
    {
        ReadAll(data, dataSize);
    }
    void UploadTextureCube(TextureID, const uint8_t* data, size_t dataSize, int, int, int, int, uint32_t, int) override
    {
        ReadAll(data, dataSize);
    }
    void UploadTexture3D(TextureID, const uint8_t* data, size_t dataSize, int, int, int, int, int, uint32_t) override
    {
        ReadAll(data, dataSize);
    }
};

// Selector bit 0 reads byte-swapped, bit 1 through the type-tree matched
// reader (with the tree of the object's own class).
inline void ReadStored(Object& object, const dynamic_array<uint8_t>& stored, uint8_t selector)
{
    MemoryCacheReader source(stored);
    const uint32_t flags = (selector & 1) != 0 ? uint32_t(kTransferSwapEndianess) : 0;
    if ((selector & 2) != 0)
    {
        TypeTree tree;
        GenerateTypeTreeForObject(object, tree, 0);
        SafeReadVisitor transfer;
        transfer.Init(TypeTreeCursor(tree), 0, int64_t(stored.size()), flags, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, stored.size());
        object.VirtualTransferSafeRead(transfer);
    }
    else if ((selector & 1) != 0)
    {
        SwappedStreamReadVisitor transfer(flags, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, stored.size());
        object.VirtualTransferSwappedRead(transfer);
        transfer.GetCachedReader().End();
    }
    else
    {
        StreamReadVisitor transfer(flags, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, stored.size());
        object.VirtualTransferRead(transfer);
        transfer.GetCachedReader().End();
    }
}
} // namespace texturefuzz
