#pragma once
// Reading and writing a value's stored form in fuzz entries and their tests:
// one of the three readers (stream, byte-swapped stream, safe read against a
// type tree) chosen by a number, and the stream writer.
#include "serialize/CacheReaderBase.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include "serialize/TypeTreeGenerateVisitor.h"
#include <string>

namespace fuzztransfer
{
// Reader 0 streams, 1 streams byte-swapped, 2 reads safely and 3 reads safely
// byte-swapped against `tree` (the value's own type tree).
template<class T>
void Read(T& value, int reader, const dynamic_array<uint8_t>& bytes, const TypeTree& tree)
{
    MemoryCacheReader source(bytes);
    const bool swapped = (reader & 1) != 0;
    const uint32_t flags = swapped ? uint32_t(kTransferSwapEndianess) : 0u;
    if (reader < 2)
    {
        if (swapped)
        {
            SwappedStreamReadVisitor transfer(flags, kMemTempAlloc);
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            transfer.Transfer(value, "Base");
        }
        else
        {
            StreamReadVisitor transfer(flags, kMemTempAlloc);
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            transfer.Transfer(value, "Base");
        }
        return;
    }
    SafeReadVisitor transfer;
    transfer.Init(TypeTreeCursor(tree), 0, int64_t(bytes.size()), flags, kMemTempAlloc);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    transfer.Transfer(value, "Base");
}

// The type tree generated from a value.
template<class T>
TypeTree TreeOf(T& value)
{
    TypeTree tree;
    TypeTreeGenerateVisitor generate(tree, 0);
    generate.Transfer(value, "Base");
    return tree;
}

template<class T>
std::string Write(T& value, bool swapped)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteVisitor transfer(swapped ? uint32_t(kTransferSwapEndianess) : 0u);
    transfer.GetCachedWriter().Init(&sink);
    transfer.Transfer(value, "Base");
    transfer.GetCachedWriter().End();
    return std::string(bytes.begin(), bytes.end());
}
} // namespace fuzztransfer
