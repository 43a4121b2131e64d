#pragma once
// Reads an object's bytes as a data file's bytes (as the persistent manager's
// reads see them), so that what the reader finds damaged is noted as damaged
// data (serialize/DataFaults.h) under the path given.
#include "core/memory/DynamicArray.h"
#include "scene/Object.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/StreamReadVisitor.h"
#include <cstdint>

namespace testsupport
{
inline void ReadObjectAsFileData(Object& object, const dynamic_array<uint8_t>& image, uint32_t flags,
                                 const char* path = "damaged.assets")
{
    SingleBlockCacheReader source(image.data(), image.size(), path, true);
    StreamReadVisitor transfer(flags, object.GetMemoryLabel());
    transfer.GetCachedReader().Init(&source, 0, image.size());
    object.VirtualTransferRead(transfer);
    transfer.GetCachedReader().End();
}
} // namespace testsupport
