/*
 * Helpers that carry a value through the transfer visitors in memory, and the fixture the
 * serialize tests build on. WriteValue makes bytes, GenerateTree makes the layout that describes
 * them, and ReadValue or SafeReadValue brings the bytes back into a value. They share the root
 * name "Base", so a generated tree and a safe read agree on the root. The fixture registers the
 * built-in type converters around each test.
 */
#pragma once
#include "serialize/CacheReaderBase.h"
#include "serialize/PPtrRemapVisitor.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include "serialize/StreamWriteVisitor.h"
#include "serialize/TypeTreeGenerateVisitor.h"
#include "tests/scene/SceneTestSupport.h"
#include <cstring>
#include <string>
#include <vector>

namespace serializetest
{
using Bytes = dynamic_array<uint8_t>;

// Runs the value's transfer through the streamed write (as the object entry
// would, under the field name "Base").
template<class T>
Bytes WriteValue(T& value, uint32_t flags = 0)
{
    Bytes bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteVisitor transfer(flags);
    transfer.GetCachedWriter().Init(&sink);
    transfer.Transfer(value, "Base");
    // Ended before the buffer is returned, so that the caller gets the finished output.
    transfer.GetCachedWriter().End();
    return bytes;
}

// Reads with the native or the swapped back end; answers the end position.
template<bool kSwap, class T>
size_t ReadValue(T& value, const Bytes& bytes, uint32_t flags = 0)
{
    MemoryCacheReader source(bytes);
    // The swap flag is added to the caller's flags here, so ReadValue<true>(value, bytes) needs no
    // flag of its own.
    StreamReadVisitorT<kSwap> transfer(flags | (kSwap ? uint32_t(kTransferSwapEndianess) : 0u), kMemTempAlloc);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    transfer.Transfer(value, "Base");
    return transfer.GetCachedReader().End();
}

template<class T>
TypeTree GenerateTree(T& value, uint32_t flags = 0)
{
    TypeTree tree;
    TypeTreeGenerateVisitor transfer(tree, flags);
    transfer.Transfer(value, "Base");
    return tree;
}

template<class T>
void SafeReadValue(T& value, const TypeTree& stored, const Bytes& bytes, uint32_t flags = 0, const NameConversionTable* local = nullptr)
{
    MemoryCacheReader source(bytes);
    SafeReadVisitor transfer;
    // Flags pass through unchanged, unlike in ReadValue: for data of the other byte order the
    // caller must include kTransferSwapEndianess. The cursor refers to the stored tree, which
    // therefore has to outlive the read.
    transfer.Init(TypeTreeCursor(stored), 0, int64_t(bytes.size()), flags, kMemTempAlloc);
    transfer.SetNameConversionTable(local);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    transfer.Transfer(value, "Base");
}

inline Bytes MakeBytes(const std::vector<uint8_t>& values)
{
    Bytes bytes(kMemTempAlloc);
    bytes.assign(values.data(), values.data() + values.size());
    return bytes;
}

// Appends a value in big-endian order (data of the other byte order).
template<class T>
void PutBig(std::vector<uint8_t>& out, T value)
{
    // Reverses the bytes as they lie in memory, which gives big-endian order on a little-endian
    // host: uint16_t 0x0102 lies as 02 01 and is appended as 01 02.
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(bytes[sizeof(T) - 1 - i]);
}
template<class T>
void PutLittle(std::vector<uint8_t>& out, T value)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}
inline void PadTo4(std::vector<uint8_t>& out)
{
    // Pads by the total size of the buffer, not of the last value: 5 bytes become 8, and 8 stay 8.
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// Counts the log reports (fixture captures them).
class SerializeTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        scenetest::SceneTest::SetUp();
        RegisterBuiltinTypeConverters();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, so converters do not carry over into the next test.
        ClearTypeConverters();
        scenetest::SceneTest::TearDown();
    }
    static int CorruptionReports()
    {
        int count = 0;
        // An entry counts once, and only if the corruption text is directly followed by the
        // out-of-bounds line.
        for (const scenetest::LogEntry& e : scenetest::TakeLog())
            if (e.message.find("is corrupted! Remove it and launch quarn again!\n[Position out of bounds!]") != std::string::npos)
                ++count;
        return count;
    }
};
} // namespace serializetest
