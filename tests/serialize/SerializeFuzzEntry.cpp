/*
 * Turns one byte string into a stored type tree and object data, then reads the data into a
 * FuzzObject by two routes. The first byte picks the tree's format and byte order, ReadTypeTree
 * consumes the tree, and what the cursor has not passed becomes the object data. The safe read
 * needs a tree that parsed, while the streamed read ignores the tree and runs either way. Process
 * set-up happens on the first call and stays in force for later ones.
 */
#include "SerializeFuzzEntry.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/StreamReadVisitor.h"
#include <cstdarg>
#include <map>
#include <string>
#include <vector>

namespace
{
// Fields named with common strings, so that a fuzzed flat tree can name
// them through bit-31 offsets.
struct FuzzInner
{
    int32_t m_Index = 0;
    std::string m_Name;
    std::vector<std::pair<int16_t, float>> m_Curve;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Index, "m_Index");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Curve, "m_Curve");
    }
};

// Covers the kinds of field a transfer can meet: scalars of several widths, strings, vectors, a
// map, a nested struct, a vector of structs, an object pointer and raw bytes.
struct FuzzObject
{
    bool m_Enabled = false;
    uint8_t m_IsArray = 0;
    int64_t m_Version = 0;
    double m_ByteSize = 0;
    std::string m_Name;
    std::vector<int32_t> m_Curve;
    std::vector<std::string> m_ExtensionPtr;
    std::map<std::string, int32_t> m_Type;
    std::vector<FuzzInner> m_Component;
    FuzzInner m_GameObject;
    PPtr<Object> m_Script;
    std::vector<uint8_t> m_MetaFlag;
    static const char* GetTypeString() { return "Object"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_IsArray, "m_IsArray");
        // Two one-byte fields come before this, so the position has to be aligned before the
        // eight-byte field that follows.
        transfer.Align();
        transfer.Transfer(m_Version, "m_Version");
        transfer.Transfer(m_ByteSize, "m_ByteSize");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Curve, "m_Curve");
        transfer.Transfer(m_ExtensionPtr, "m_ExtensionPtr");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Component, "m_Component");
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Script, "m_Script");
        // The size travels ahead of the bytes. When reading, it is overwritten from the data and
        // the vector is resized to it before data() is taken, since resizing can move the storage.
        int32_t size = int32_t(m_MetaFlag.size());
        transfer.TransferTypelessDataSize(size, "m_MetaFlag");
        if (transfer.IsReading())
            m_MetaFlag.resize(size_t(size));
        transfer.TransferTypelessData(size, m_MetaFlag.data());
    }
};

int Silence(int, const char*, va_list)
{
    return 0;
}

void IgnoreReport(const char*, std::string&, std::string&, int, std::string&, int*, int, int) {}

// The byte order is a template argument, so swapped and native reads are separate instantiations,
// and the flag passed in must agree with it.
template<bool kSwap>
void StreamRead(const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    StreamReadVisitorT<kSwap> transfer(kSwap ? uint32_t(kTransferSwapEndianess) : 0u, kMemTempAlloc);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    FuzzObject object;
    transfer.Transfer(object, "Base");
    transfer.GetCachedReader().End();
}
} // namespace

void SerializeFuzzInitialize()
{
    static bool initialized = false;
    if (initialized)
        return;
    // Set before the work below, so later inputs in the same process skip it and the converters
    // are registered once.
    initialized = true;
    // The thread that makes the first call is recorded as the main thread.
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize();
    ExecuteInitializeCallbacks();
    SetConsoleOutputHook(&Silence);
    SetLogPreprocessCallback(&IgnoreReport);
    RegisterBuiltinTypeConverters();
}

int SerializeFuzzOne(const uint8_t* data, size_t size)
{
    SerializeFuzzInitialize();
    if (size < 1)
        return 0;
    // Low 4 bits: format version 2..17; bit 4: other byte order.
    const int version = 2 + (data[0] & 0x0F);
    const bool swap = (data[0] & 0x10) != 0;
    // At least one byte exists here, so this is at most equal to end. With a one-byte input the
    // tree reader gets an empty range.
    const uint8_t* cursor = data + 1;
    const uint8_t* end = data + size;
    TypeTree tree;
    const bool ok = ReadTypeTree(tree, cursor, end, version, swap);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(cursor, end);
    if (ok)
    {
        // Every name of the tree is readable, and the safe read stays in
        // the data.
        for (size_t i = 0; i < tree.Nodes().size(); ++i)
        {
            const TypeTreeCursor node(&tree, int(i));
            (void)std::string(node.Name()).size();
            (void)std::string(node.Type()).size();
        }
        MemoryCacheReader source(bytes);
        SafeReadVisitor transfer;
        transfer.Init(TypeTreeCursor(tree), 0, int64_t(bytes.size()), swap ? uint32_t(kTransferSwapEndianess) : 0u, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        FuzzObject object;
        transfer.Transfer(object, "Base");
    }
    // Runs even when the tree was rejected, so malformed trees still exercise the streamed reader.
    // A first byte of 0x1D gives version 2 + 13 = 15 and the swapped reader.
    if (swap)
        StreamRead<true>(bytes);
    else
        StreamRead<false>(bytes);
    return 0;
}
