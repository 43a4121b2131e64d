/*
 * Checks reading by type tree: data written from one layout is read into another, with fields
 * matched by name and converted by type. Most tests generate a tree and bytes from a source value,
 * read them through SafeReadValue into a target whose starting values differ, and compare. Others
 * drive the visitor by hand to watch its array cursor, damage the stored counts or the tree, or
 * read a TagManager through its virtual entry point. Name conversions registered globally outlast
 * a read, so the tests that add them clear the table again.
 */
#include "SerializeTestSupport.h"
#include "scene/TagManager.h"
#include "serialize/ObjectImage.h"
#include <cmath>

using namespace serializetest;

namespace
{
// A stored layout: the fields in another order, one renamed, other types.
struct Stored
{
    int8_t m_Small = -1;
    int32_t m_Count = 7;
    float m_Ratio = 2.5f;
    std::vector<std::string> m_Words{"alpha", "be", "", "gamma-ray"};
    std::string m_OldTitle = "old";
    std::vector<int32_t> m_Numbers{4, 5, 6};
    std::map<std::string, int32_t> m_Table{{"k", 3}};
    PPtr<Object> m_Ref{8};
    bool m_Flag = true;
    // Both layouts answer the same type name, under which the rename of m_OldTitle is registered.
    static const char* GetTypeString() { return "Sample"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Flag, "m_Flag");
        // The flag takes one byte; the padding puts the count of m_Words back on a 4-byte
        // boundary.
        transfer.Align();
        transfer.Transfer(m_Words, "m_Words");
        transfer.Transfer(m_Small, "m_Small");
        transfer.Align();
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Ratio, "m_Ratio");
        transfer.Transfer(m_OldTitle, "m_OldTitle");
        transfer.Transfer(m_Numbers, "m_Numbers");
        transfer.Transfer(m_Table, "m_Table");
        transfer.Transfer(m_Ref, "m_Ref");
    }
};

// The layout the engine asks for now.
struct Current
{
    uint16_t m_Small = 1;
    float m_Count = 0;
    // The starting values differ from the stored ones, so a field that was skipped can be told
    // from one that was read.
    int32_t m_Ratio = 42;
    std::string m_Title = "default title";
    int32_t m_Missing = 99;
    std::vector<std::string> m_Words;
    std::vector<int32_t> m_Numbers;
    std::map<std::string, int32_t> m_Table;
    PPtr<Object> m_Ref;
    bool m_Flag = false;
    // Starts as true so that a false afterwards must have come from the visitor.
    bool didReadMissing = true;
    static const char* GetTypeString() { return "Sample"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Small, "m_Small");
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Ratio, "m_Ratio");
        transfer.Transfer(m_Title, "m_Title");
        transfer.Transfer(m_Missing, "m_Missing");
        // Has to follow m_Missing directly, since the answer concerns the latest field
        // transferred.
        didReadMissing = transfer.DidReadLastField();
        transfer.Transfer(m_Words, "m_Words");
        transfer.Transfer(m_Numbers, "m_Numbers");
        transfer.Transfer(m_Table, "m_Table");
        transfer.Transfer(m_Ref, "m_Ref");
        transfer.Transfer(m_Flag, "m_Flag");
    }
};

template<class S>
struct One
{
    S value;
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(value, "value"); }
};

// Safe-reads a value stored with type S as type R.
template<class S, class R>
R Convert(S stored, R initial, bool swap = false)
{
    One<S> source{stored};
    const TypeTree tree = GenerateTree(source);
    Bytes bytes = WriteValue(source);
    // Reverses the single stored value in place to imitate big-endian data. For int32 0x12345678
    // the bytes 78 56 34 12 become 12 34 56 78. This relies on the value being at the start of the
    // bytes and taking sizeof(S) there.
    if (swap)
        std::reverse(bytes.begin(), bytes.begin() + sizeof(S));
    One<R> target{initial};
    SafeReadValue(target, tree, bytes, swap ? uint32_t(kTransferSwapEndianess) : 0u);
    return target.value;
}

class SafeReadTest : public SerializeTest
{
};
} // namespace

TEST_F(SafeReadTest, FieldsByNameTypeAndOldName)
{
    RegisterAllowNameConversion("Sample", "m_OldTitle", "m_Title");
    Stored stored;
    const TypeTree tree = GenerateTree(stored);
    const Bytes bytes = WriteValue(stored);

    Current current;
    SafeReadValue(current, tree, bytes);
    EXPECT_EQ(current.m_Small, 65535) << "SInt8 -1 as UInt16";
    EXPECT_EQ(current.m_Count, 7.0f) << "int to float";
    EXPECT_EQ(current.m_Ratio, 42) << "float to int has no converter";
    EXPECT_EQ(current.m_Title, "old") << "found under its old name";
    EXPECT_EQ(current.m_Missing, 99) << "absent";
    EXPECT_FALSE(current.didReadMissing);
    EXPECT_EQ(current.m_Words, stored.m_Words);
    EXPECT_EQ(current.m_Numbers, stored.m_Numbers);
    EXPECT_EQ(current.m_Table, stored.m_Table);
    EXPECT_EQ(current.m_Ref.GetInstanceID(), 8);
    EXPECT_TRUE(current.m_Flag);
    EXPECT_EQ(CorruptionReports(), 0);
    // The table is shared by all readers; left filled, it would supply the title to the next read,
    // which expects the default.
    GetNameConversionTable().Clear();

    // Without the rename the title is absent; a per-reader table finds it.
    Current fresh;
    SafeReadValue(fresh, tree, bytes);
    EXPECT_EQ(fresh.m_Title, "default title");
    NameConversionTable local;
    local.Register("Sample", "m_OldTitle", "m_Title");
    // Reads into the same object again; with the global table empty, the title can now come from
    // the local table alone.
    SafeReadValue(fresh, tree, bytes, 0, &local);
    EXPECT_EQ(fresh.m_Title, "old");
}

TEST_F(SafeReadTest, BigEndianDataGivesTheSameValues)
{
    Stored stored;
    const TypeTree tree = GenerateTree(stored);
    // The big-endian stream is built by hand in the order of Stored::Transfer, padding included,
    // so it does not depend on a writer.
    std::vector<uint8_t> big;
    big.push_back(1);
    PadTo4(big);
    PutBig<int32_t>(big, 4);
    // Each string is a 4-byte length, its characters and padding: "alpha" takes 12 bytes, "be" 8,
    // the empty string 4 and "gamma-ray" 16.
    for (const std::string& w : stored.m_Words)
    {
        PutBig<int32_t>(big, int32_t(w.size()));
        big.insert(big.end(), w.begin(), w.end());
        PadTo4(big);
    }
    big.push_back(0xFF);
    PadTo4(big);
    PutBig<int32_t>(big, 7);
    PutBig<float>(big, 2.5f);
    PutBig<int32_t>(big, 3);
    big.insert(big.end(), {'o', 'l', 'd'});
    PadTo4(big);
    PutBig<int32_t>(big, 3);
    for (int v : {4, 5, 6})
        PutBig<int32_t>(big, v);
    // The map is stored as an array of pairs: one entry, then the key's length, 'k' with padding,
    // and the value 3.
    PutBig<int32_t>(big, 1);
    PutBig<int32_t>(big, 1);
    big.push_back('k');
    PadTo4(big);
    PutBig<int32_t>(big, 3);
    // A reference is a 4-byte file ID followed by an 8-byte path ID, here 8 and 0.
    PutBig<int32_t>(big, 8);
    PutBig<int64_t>(big, 0);

    const Bytes little = WriteValue(stored);
    // A forgotten pad or field shows here as a length difference, before it can shift the values
    // compared below.
    ASSERT_EQ(big.size(), little.size());
    RegisterAllowNameConversion("Sample", "m_OldTitle", "m_Title");
    Current fromLittle, fromBig;
    SafeReadValue(fromLittle, tree, little);
    SafeReadValue(fromBig, tree, MakeBytes(big), kTransferSwapEndianess);
    EXPECT_EQ(fromBig.m_Small, fromLittle.m_Small);
    EXPECT_EQ(fromBig.m_Count, fromLittle.m_Count);
    EXPECT_EQ(fromBig.m_Title, fromLittle.m_Title);
    EXPECT_EQ(fromBig.m_Words, fromLittle.m_Words);
    EXPECT_EQ(fromBig.m_Numbers, fromLittle.m_Numbers);
    EXPECT_EQ(fromBig.m_Table, fromLittle.m_Table);
    EXPECT_EQ(fromBig.m_Ref, fromLittle.m_Ref);
    EXPECT_EQ(fromBig.m_Flag, fromLittle.m_Flag);
    GetNameConversionTable().Clear();
}

TEST_F(SafeReadTest, Converters)
{
    // A signed source is sign-extended before it is cut to the target: -1 becomes 0xFFFF, and -2
    // as 64 bits ends in FE.
    EXPECT_EQ((Convert<int8_t, uint16_t>(-1, 0)), 65535);
    EXPECT_EQ((Convert<int8_t, bool>(-1, false)), true);
    EXPECT_EQ((Convert<uint8_t, bool>(0, true)), false);
    // The bits are kept, so 200 reads as 200 - 256 = -56.
    EXPECT_EQ((Convert<uint8_t, int8_t>(200, 0)), -56);
    EXPECT_EQ((Convert<int16_t, uint64_t>(-2, 0)), 0xFFFFFFFFFFFFFFFEull);
    EXPECT_EQ((Convert<uint16_t, int32_t>(0xFFFF, 0)), 65535);
    EXPECT_EQ((Convert<uint32_t, int64_t>(0xFFFFFFFFu, 0)), 0xFFFFFFFFll);
    EXPECT_EQ((Convert<int32_t, int64_t>(-5, 0)), -5);
    // Narrowing keeps the low 16 bits of 0x123456789, which are 0x6789.
    EXPECT_EQ((Convert<uint64_t, uint16_t>(0x123456789ull, 0)), 0x6789);
    EXPECT_EQ((Convert<bool, int32_t>(true, 0)), 1);
    // 16777217 is 2^24 + 1, which a float cannot hold; it rounds to the even neighbour 16777216.
    EXPECT_EQ((Convert<int32_t, float>(16777217, 0.0f)), 16777216.0f);
    // Widening keeps the float's rounded value, which is not equal to the double 0.1.
    EXPECT_EQ((Convert<float, double>(0.1f, 0.0)), double(0.1f));
    EXPECT_EQ((Convert<double, float>(0.1, 0.0f)), 0.1f);
    EXPECT_EQ((Convert<float, int32_t>(2.5f, 3)), 3) << "no converter: the value stays";
    EXPECT_EQ((Convert<int64_t, int32_t>(5, 3)), 3) << "SInt64 is never a stored converter type";
    // Reversing one byte changes nothing, so the swap flag must leave this result the same as
    // without it.
    EXPECT_EQ((Convert<int8_t, uint16_t>(-1, 0, true)), 65535);
    // The swap has to happen at the stored width, before narrowing. Swapping after cutting to two
    // bytes would give 0x1234 instead.
    EXPECT_EQ((Convert<int32_t, int16_t>(0x12345678, 0, true)), 0x5678);
    EXPECT_EQ((Convert<double, float>(1.5, 0.0f, true)), 1.5f);

    // SInt64 is absent from the stored list but present in the requested one, which gives 8 * 9 =
    // 72 integer pairs. The three floating-point pairs below bring the total to 75.
    const char* integers[] = {"UInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
    const char* requested[] = {"UInt64", "SInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
    int found = 0;
    for (const char* s : integers)
        for (const char* r : requested)
            found += FindTypeConverter(s, r) != nullptr;
    found += FindTypeConverter("float", "double") != nullptr;
    found += FindTypeConverter("double", "float") != nullptr;
    found += FindTypeConverter("int", "float") != nullptr;
    EXPECT_EQ(found, 75);
    ClearTypeConverters();
    EXPECT_EQ(FindTypeConverter("int", "float"), nullptr);
}

namespace
{
// Inner and InnerReordered share a type name and field names and differ in the order asked, so
// value is requested before the name that is stored ahead of it.
struct Inner
{
    std::string name;
    int32_t value = 0;
    bool operator==(const Inner& o) const { return name == o.name && value == o.value; }
    static const char* GetTypeString() { return "Inner"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(value, "value");
    }
};
struct InnerReordered
{
    std::string name;
    int32_t value = 0;
    static const char* GetTypeString() { return "Inner"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(name, "name");
    }
};
template<class E>
struct List
{
    std::vector<E> items;
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(items, "items"); }
};
} // namespace

TEST_F(SafeReadTest, VariableElementsAndOtherOrder)
{
    List<Inner> list;
    // The name grows with i, so elements differ in size: 8 bytes for i = 0, 12 for i = 1 and 16
    // for i = 5. Their positions therefore cannot be found by multiplying the index by a fixed
    // size.
    for (int i = 0; i < 6; ++i)
        list.items.push_back(Inner{std::string(size_t(i), 'x'), i * 10});
    const TypeTree tree = GenerateTree(list);
    const Bytes bytes = WriteValue(list);
    List<InnerReordered> back;
    SafeReadValue(back, tree, bytes);
    ASSERT_EQ(back.items.size(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(back.items[size_t(i)].name, list.items[size_t(i)].name);
        EXPECT_EQ(back.items[size_t(i)].value, i * 10);
    }
}

TEST_F(SafeReadTest, ElementCursorWalksFromTheCache)
{
    List<std::string> list;
    list.items = {"a", "bb", "ccc", "dddd", "eeeee"};
    const TypeTree tree = GenerateTree(list);
    const Bytes bytes = WriteValue(list);
    MemoryCacheReader source(bytes);
    SafeReadVisitor transfer;
    transfer.Init(TypeTreeCursor(tree), 0, int64_t(bytes.size()), 0, kMemTempAlloc);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    // The calls a container read would make are made by hand here, so that the array state stays
    // open between elements. The three Begin calls need three End calls in reverse order.
    ASSERT_EQ(transfer.BeginTransfer("Base", "List", nullptr, true), 1);
    int32_t count = 0;
    ASSERT_EQ(transfer.BeginTransfer("items", "vector", nullptr, false), 1);
    ASSERT_EQ(transfer.BeginArrayTransfer("Array", "Array", count), 1);
    EXPECT_EQ(count, 5);
    auto readAt = [&](int index) {
        // Choosing the index before the transfer selects the element; the visitor finds its
        // position by walking, from the cached element where it can.
        transfer.CurrentArray()->index = index;
        std::string text;
        transfer.Transfer(text, "data");
        return text;
    };
    EXPECT_EQ(readAt(1), "bb");
    // The cache remembers the element last located, which lets the next read of element 3 start
    // from element 1.
    EXPECT_EQ(transfer.CurrentArray()->cachedIndex, 1);
    EXPECT_EQ(readAt(3), "dddd") << "element 3 right after element 1";
    EXPECT_EQ(readAt(0), "a") << "an earlier element walks from the start";
    EXPECT_EQ(readAt(4), "eeeee");
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
    transfer.EndTransfer();
}

TEST_F(SafeReadTest, ImpossibleStoredCountsAreCorruption)
{
    List<int32_t> list;
    list.items = {1, 2};
    const TypeTree tree = GenerateTree(list);
    // The stored array is a 4-byte count and 8 bytes of elements. The first count is the largest
    // int32, the second is negative as int32, and 9 exceeds the 8 bytes left even at one byte per
    // element.
    for (uint32_t count : {0x7FFFFFFFu, 0x80000000u, 9u})
    {
        Bytes bytes = WriteValue(list);
        std::memcpy(bytes.data(), &count, 4);
        List<int32_t> back;
        // Starts with an element so that the empty result shows the refused read clears the
        // target.
        back.items = {9};
        SafeReadValue(back, tree, bytes);
        EXPECT_TRUE(back.items.empty()) << count;
        EXPECT_EQ(CorruptionReports(), 1) << count;
    }
    // A count that fits the bytes left but not its elements: the elements
    // past the end read as zeros, reported once.
    Bytes bytes = WriteValue(list);
    const uint32_t three = 3;
    std::memcpy(bytes.data(), &three, 4);
    List<int32_t> back;
    SafeReadValue(back, tree, bytes);
    EXPECT_EQ(back.items, (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(CorruptionReports(), 1);
}

TEST_F(SafeReadTest, RootNameMismatchIsReported)
{
    One<int32_t> value{5};
    TypeTree tree = GenerateTree(value);
    // Node 0 is the root. Its children keep their names, so the mismatch is logged while the value
    // is still found.
    tree.SetFieldName(0, "Other");
    const Bytes bytes = WriteValue(value);
    One<int32_t> back{0};
    SafeReadValue(back, tree, bytes);
    EXPECT_EQ(back.value, 5);
    EXPECT_EQ(scenetest::CountLog("name != m_OldBaseType.Name ()"), 1);
}

class SafeReadObjectTest : public SerializeTest
{
protected:
    // Safe-reads an object through its entry point.
    void SafeRead(Object& object, const TypeTree& tree, const Bytes& bytes, uint32_t flags = 0)
    {
        MemoryCacheReader source(bytes);
        SafeReadVisitor transfer;
        transfer.Init(TypeTreeCursor(tree), 0, int64_t(bytes.size()), flags, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        // Dispatches on the object's real class, so the caller needs no template argument.
        object.VirtualTransferSafeRead(transfer);
    }
};

TEST_F(SafeReadObjectTest, TagManagerThroughEveryBackEnd)
{
    TagManager* source = Produce<TagManager>();
    source->ResetTagsAndLayers();
    source->RegisterTag(20000, "Enemy");
    source->RegisterTag(20001, "Pickup");
    source->RegisterLayer(9, "Terrain");
    source->SetStoredSortingLayers({SortingLayerEntry{"Default", 0}, SortingLayerEntry{"Front", 77}});

    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*source, image, 0);
    TypeTree tree;
    GenerateTypeTreeForObject(*source, tree, 0);
    EXPECT_STREQ(TypeTreeCursor(tree).Type(), "TagManager");
    EXPECT_EQ(tree.Nodes()[0].m_Version, 2);

    TagManager* streamed = Produce<TagManager>();
    // The streamed read gets no type tree and relies on the bytes matching the current layout; the
    // safe read below is guided by the tree. Both must give the same manager.
    ReadObjectFromMemory(*streamed, image, 0);
    TagManager* safe = Produce<TagManager>();
    SafeRead(*safe, tree, image);
    for (TagManager* read : {streamed, safe})
    {
        EXPECT_EQ(read->GetTagIDsByName().at("Pickup"), 20001);
        EXPECT_EQ(read->NameToLayer("Terrain"), 9);
        EXPECT_EQ(read->GetSortingLayers(), source->GetSortingLayers());
    }
    // Writing the safe-read object again and comparing bytes also catches stored fields that the
    // getters above do not look at.
    dynamic_array<uint8_t> again(kMemTempAlloc);
    WriteObjectToMemory(*safe, again, 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), again.begin(), again.end()));
    EXPECT_EQ(CorruptionReports(), 0);
}

namespace
{
// Version 1 of the tag manager's data: one field per layer.
struct TagManagerVersion1
{
    std::vector<std::string> tags{"Enemy"};
    std::string names[32];
    static const char* GetTypeString() { return "TagManager"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(tags, "tags", 0x800);
        // The names array must have 32 entries to match this loop, and each name is asked under
        // its own field name rather than as one array.
        for (int layer = 0; layer < 32; ++layer)
            transfer.Transfer(names[layer], GetVersion1LayerFieldName(layer).c_str());
    }
};
} // namespace

TEST_F(SafeReadObjectTest, OldTagManagerVersion)
{
    TagManagerVersion1 old;
    old.names[12] = "Water2";
    TypeTree tree = GenerateTree(old);
    const Bytes bytes = WriteValue(old);
    TagManager* manager = Produce<TagManager>();
    // The same bytes are read twice and only the root node's version changes. Version 2 goes
    // first, because a layer filled by the version 1 read would make the -1 check fail.
    tree.Nodes()[0].m_Version = 2;
    SafeRead(*manager, tree, bytes);
    EXPECT_EQ(manager->NameToLayer("Water2"), -1) << "version 2 data has no per-layer fields";
    tree.Nodes()[0].m_Version = 1;
    SafeRead(*manager, tree, bytes);
    EXPECT_EQ(manager->NameToLayer("Water2"), 12);
    // The stored list holds names without IDs; its first tag answers to 20000.
    EXPECT_EQ(manager->GetTagIDsByName().at("Enemy"), 20000);
}

namespace
{
struct BlobAndRef
{
    BlobAndRef()
    {
        for (uint8_t i = 1; i <= 5; ++i)
            blob.push_back(i);
    }
    std::vector<uint8_t> blob;
    PPtr<Object> ref{6};
    int32_t after = 11;
    template<class T>
    void Transfer(T& transfer)
    {
        // One Transfer serves writing and reading. When writing, the size comes from the blob;
        // when reading, the call below replaces it with the stored size.
        int32_t size = int32_t(blob.size());
        transfer.TransferTypelessDataSize(size, "blob");
        if (transfer.IsReading())
            blob.resize(size_t(size));
        // data() must be taken after the resize, which may move the buffer and has to make room
        // for size bytes.
        transfer.TransferTypelessData(size, blob.data());
        transfer.Transfer(ref, "ref");
        transfer.Transfer(after, "after");
    }
};
} // namespace

TEST_F(SafeReadTest, TypelessDataAndReferences)
{
    BlobAndRef stored;
    const TypeTree tree = GenerateTree(stored);
    const TypeTreeCursor blob = TypeTreeCursor(tree).FindChild("blob");
    EXPECT_STREQ(blob.Type(), "TypelessData");
    EXPECT_TRUE(blob.IsArray());
    EXPECT_EQ(blob.MetaFlags() & 0x4000, 0x4000u);
    const Bytes bytes = WriteValue(stored);
    BlobAndRef back;
    // The constructor fills in the same values as the stored ones, so they are wiped first;
    // otherwise a read that did nothing would pass.
    back.blob.clear();
    back.ref = PPtr<Object>();
    back.after = 0;
    SafeReadValue(back, tree, bytes);
    EXPECT_EQ(back.blob, stored.blob);
    EXPECT_EQ(back.ref.GetInstanceID(), 6);
    EXPECT_EQ(back.after, 11);

    // A stored reference without m_PathID: in a serialized file the pair
    // (file ID, 0) is the null reference; without the flag the file ID is
    // the instance ID.
    TypeTree withoutPath = tree;
    const int pathNode = TypeTreeCursor(withoutPath).FindChild("ref.m_PathID").GetIndex();
    // Renaming the node keeps its size and place, so the bytes still match the tree and after is
    // still found behind it.
    withoutPath.SetFieldName(pathNode, "m_Other");
    BlobAndRef partial;
    SafeReadValue(partial, withoutPath, bytes, kTransferSerializedFile);
    // The constructor set this reference to 6, so a 0 shows that the read changed it; the next
    // read has to bring 6 back.
    EXPECT_EQ(partial.ref.GetInstanceID(), 0);
    SafeReadValue(partial, withoutPath, bytes, 0);
    EXPECT_EQ(partial.ref.GetInstanceID(), 6);
}
