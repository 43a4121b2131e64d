#pragma once
// Reads an object's bytes as a data file's bytes (as the persistent manager's
// reads see them), so that what the reader finds damaged is noted as damaged
// data (serialize/DataFaults.h) under the path given.
#include "core/memory/DynamicArray.h"
#include "scene/Object.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/DataFaults.h"
#include "serialize/StreamReadVisitor.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <string>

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

// What a read of a file's object 0 noted: nothing when field is null, else
// one fault, that names the file, the object and the field.
inline void ExpectNothingOrTheFieldNamed(const char* path, const char* field)
{
    if (field == nullptr)
    {
        EXPECT_EQ(GetDataFaultCount(), 0u) << GetFirstDataFault();
        return;
    }
    EXPECT_EQ(GetDataFaultCount(), 1u);
    EXPECT_EQ(GetFirstDataFault().rfind("the file '" + std::string(path) + "' has in object 0, field " + field + ", ", 0), 0u)
        << GetFirstDataFault();
}
} // namespace testsupport
