/*
 * Checks how type trees are generated from Transfer methods, compared, walked by cursor, and read
 * back from the flat and the recursive stored forms. Small local structs and a few engine classes
 * go through generation, and Dump turns the nodes into text that is compared whole. Stored trees
 * are byte vectors, made by WriteTypeTree for the flat form or PutRecord for the recursive one,
 * and Read reports how far the reader got in them. In the dumped text the numbers after type and
 * name are byte size, index, version, array flag and meta flags, and two spaces of indent mark one
 * level.
 */
#include "SerializeTestSupport.h"
#include "audio/SampleClip.h"
#include "scene/NamedObject.h"
#include "serialize/ObjectImage.h"
#include <iterator>
#include <sstream>

using namespace serializetest;

namespace
{
// The conversion to std::string stops at the first zero byte, so the unused rest of the 16384
// bytes never reaches a comparison.
std::string Dump(const TypeTree& tree)
{
    std::vector<char> buffer(16384);
    tree.Dump(buffer.data(), buffer.size());
    return buffer.data();
}

// The smallest useful tree: a root and one leaf. Its flat form takes 8 + 2 * 24 + 11 = 67 bytes,
// as "OneInt" and "m_A" are the only texts it stores itself. The malformed-tree cases patch those
// bytes by offset, so a change here moves them.
struct OneInt
{
    int32_t m_A = 0;
    static const char* GetTypeString() { return "OneInt"; }
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(m_A, "m_A"); }
};

// Holds a number, a string, a vector of references, a map and a byte followed by an alignment.
// Field order matters, because tests address nodes by position: 1 is m_A, 2 is m_Name, 3 its Array
// and 4 that array's size.
struct Mixed
{
    int32_t m_A = 0;
    std::string m_Name;
    std::vector<PPtr<Object>> m_Refs;
    std::map<int32_t, float> m_Map;
    uint8_t m_Flag = 0;
    static const char* GetTypeString() { return "Mixed"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_A, "m_A");
        // The flag given here comes back on the string's node and on the nodes below it, joined by
        // alignment bits: 0x1 becomes 0x8001 on m_Name and 0x4001 on Array, and stays 0x1 on size
        // and data.
        transfer.Transfer(m_Name, "m_Name", 0x1);
        transfer.Transfer(m_Refs, "m_Refs", 0x41);
        transfer.Transfer(m_Map, "m_Map");
        transfer.Transfer(m_Flag, "m_Flag");
        // Align adds no node of its own. It marks the field transferred just before it, so m_Flag
        // ends up with 0x4000.
        transfer.Align();
    }
};

// The stored size is 2 + 8 = 10, while padding usually makes the struct itself larger in memory,
// so the test can tell the two apart.
struct Fixed
{
    int16_t a = 0;
    int64_t b = 0;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
};

// The middle field carries 0x1000, which generation option 0x20 acts on, so the effect on the
// fields before and after it can be seen.
struct Flagged
{
    int32_t a = 0, b = 0, c = 0;
    static const char* GetTypeString() { return "Flagged"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b", 0x1000);
        transfer.Transfer(c, "c");
    }
};

class TypeTreeTest : public SerializeTest
{
};
} // namespace

TEST_F(TypeTreeTest, OneIntField)
{
    OneInt value;
    const TypeTree tree = GenerateTree(value);
    EXPECT_EQ(Dump(tree), "OneInt Base 4 0 1 0 0x0\n"
                          "  int m_A 4 1 1 0 0x0\n");
}

TEST_F(TypeTreeTest, GeneratedNodesOfEveryShape)
{
    Mixed value;
    const TypeTree tree = GenerateTree(value);
    // A node's size is the sum of its children when they are fixed: the PPtr is 4 + 8 = 12 and the
    // pair 4 + 4 = 8. A node that holds an array gets -1, and this spreads up to the root. The
    // index counts the nodes depth first, here from 0 to 18.
    EXPECT_EQ(Dump(tree), "Mixed Base -1 0 1 0 0x8000\n"
                          "  int m_A 4 1 1 0 0x0\n"
                          "  string m_Name -1 2 1 0 0x8001\n"
                          "    Array Array -1 3 1 1 0x4001\n"
                          "      int size 4 4 1 0 0x1\n"
                          "      char data 1 5 1 0 0x1\n"
                          "  vector m_Refs -1 6 1 0 0x41\n"
                          "    Array Array -1 7 1 1 0x41\n"
                          "      int size 4 8 1 0 0x41\n"
                          "      PPtr<Object> data 12 9 1 0 0x41\n"
                          "        int m_FileID 4 10 1 0 0x41\n"
                          "        SInt64 m_PathID 8 11 1 0 0x41\n"
                          "  map m_Map -1 12 1 0 0x0\n"
                          "    Array Array -1 13 1 1 0x0\n"
                          "      int size 4 14 1 0 0x0\n"
                          "      pair data 8 15 1 0 0x0\n"
                          "        int first 4 16 1 0 0x0\n"
                          "        float second 4 17 1 0 0x0\n"
                          "  UInt8 m_Flag 1 18 1 0 0x4000\n");
    // Common names carry bit 31 with their block offsets.
    const TypeTreeNode& name = tree.Nodes()[2];
    EXPECT_EQ(name.m_TypeStrOffset, 0x80000000u | 840);
    EXPECT_EQ(name.m_NameStrOffset, 0x80000000u | 427);
    // 0xDE is 222, the place of "int" in the common block. The same value is expected for int
    // whether it is interned, generated or read from a file.
    EXPECT_EQ(tree.Nodes()[1].m_TypeStrOffset, 0x800000DEu);
    EXPECT_EQ(tree.Nodes()[3].m_TypeStrOffset, 0x80000000u | 49);
    // Other names are stored once in the tree's own buffer.
    EXPECT_EQ(tree.Nodes()[0].m_TypeStrOffset, 0u);
    // "Mixed" and its terminator take bytes 0 to 5, so the next text starts at 6.
    EXPECT_EQ(tree.Nodes()[1].m_NameStrOffset, 6u);
    // The explicit length 48 keeps the embedded zeros, which would otherwise end the string after
    // "Mixed". Names such as m_Name, Array and size are absent because they come from the common
    // block.
    EXPECT_EQ(std::string(tree.StringBuffer().data(), tree.StringBuffer().size()),
              std::string("Mixed\0m_A\0m_Refs\0m_FileID\0m_PathID\0m_Map\0m_Flag\0", 48));
}

TEST_F(TypeTreeTest, InterningAndFixedSizes)
{
    TypeTree tree;
    EXPECT_EQ(tree.InternString("int"), 0x800000DEu);
    const uint32_t first = tree.InternString("m_Custom");
    EXPECT_EQ(tree.InternString("m_Custom"), first);
    // Nine bytes are the eight characters of m_Custom and a terminator: "int" added nothing, and
    // the second request reused the first copy.
    EXPECT_EQ(tree.StringBuffer().size(), 9u);

    Fixed fixed;
    const TypeTree fixedTree = GenerateTree(fixed);
    EXPECT_EQ(fixedTree.Nodes()[0].m_ByteSize, 10) << "the sum of fixed children";
}

TEST_F(TypeTreeTest, NoIndexFlagAndCursors)
{
    Flagged flagged;
    // With option 0x20 the flagged field gets index -1 and uses up no number, so c follows a with
    // 2 instead of 3. Its 4 bytes still count in the root's 12.
    EXPECT_EQ(Dump(GenerateTree(flagged, 0x20)), "Flagged Base 12 0 1 0 0x0\n"
                                                 "  int a 4 1 1 0 0x0\n"
                                                 "  int b 4 -1 1 0 0x1000\n"
                                                 "  int c 4 2 1 0 0x0\n");
    EXPECT_EQ(GenerateTree(flagged, 0).Nodes()[2].m_Index, 2);
    Mixed mixed;
    const TypeTree tree = GenerateTree(mixed);
    const TypeTreeCursor root(tree);
    // The path is split at the dots, and each part is looked up among the children of the node
    // reached so far.
    EXPECT_STREQ(root.FindChild("m_Refs.Array.data.m_PathID").Type(), "SInt64");
    // A part must match a whole name: m_Re is a prefix of m_Refs and finds nothing. A path that
    // fails at a later part also gives an invalid cursor, not the last node found.
    EXPECT_FALSE(root.FindChild("m_Re").IsValid());
    EXPECT_FALSE(root.FindChild("m_Refs.Nothing").IsValid());
    const TypeTreeCursor data = root.FindChild("m_Map.Array.data");
    EXPECT_STREQ(data.Father().Name(), "Array");
    // Three steps up from data pass Array and m_Map and end at the root, which has no father
    // itself.
    EXPECT_STREQ(data.Father().Father().Father().Name(), "Base");
    EXPECT_FALSE(root.Father().IsValid());
    // Counts direct children: the tree has 19 nodes, five of them right under the root.
    EXPECT_EQ(root.ChildCount(), 5);
}

TEST_F(TypeTreeTest, ByteOffsetsOfAnObject)
{
    // A class without fields of its own uses its base's transfer.
    SampleClip* object = Produce<SampleClip>();
    ASSERT_NE(object, nullptr);
    TypeTree tree;
    GenerateTypeTreeForObject(*object, tree, 0);
    // The root is named after the base whose transfer ran, not after SampleClip. In 0xc001 the bit
    // 0x8000 is there because the string's array aligns inside, and 0x4000 because an alignment
    // follows the field.
    EXPECT_EQ(Dump(tree), "NamedObject Base -1 0 1 0 0x8000\n"
                          "  string m_Name -1 1 1 0 0xc001\n"
                          "    Array Array -1 2 1 1 0x4001\n"
                          "      int size 4 3 1 0 0x1\n"
                          "      char data 1 4 1 0 0x1\n");
    // Offsets are measured from the start of the object, so the root is at 0, and -1 marks data
    // with no place inside it.
    EXPECT_EQ(TypeTreeCursor(tree).GetByteOffset(), 0);
    // The name is a local copy, outside the object: no offset.
    EXPECT_EQ(TypeTreeCursor(&tree, 1).GetByteOffset(), -1);
}

TEST_F(TypeTreeTest, Equality)
{
    Mixed value;
    const TypeTree a = GenerateTree(value);
    TypeTree b = a;
    EXPECT_TRUE(TypeTreeEquals(a, b));
    // The three edits are made together on one copy, so the trees stay equal only if none of them
    // counts.
    b.Nodes()[3].m_Index = 99;
    b.Nodes()[4].m_IsArray = 1;
    b.Nodes()[1].m_MetaFlag |= 0x800;
    EXPECT_TRUE(TypeTreeEquals(a, b)) << "index, array flag and other meta bits are not compared";
    // Unlike 0x800, the alignment bit affects where the following data lies, and it does count.
    b.Nodes()[1].m_MetaFlag |= 0x4000;
    EXPECT_FALSE(TypeTreeEquals(a, b));
    // Starting again from an equal copy leaves the version as the single difference. The same is
    // done before a node is removed.
    b = a;
    b.Nodes()[1].m_Version = 2;
    EXPECT_FALSE(TypeTreeEquals(a, b));
    b = a;
    // The last node is m_Flag, a leaf, so the remaining nodes still form one tree.
    b.Nodes().pop_back();
    EXPECT_FALSE(TypeTreeEquals(a, b)) << "a missing child";
    OneInt one;
    TypeTree renamed = GenerateTree(one);
    // Node 1 is m_A. Its type, size and flags stay equal, so the name alone makes the trees
    // differ.
    renamed.SetFieldName(1, "m_B");
    EXPECT_FALSE(TypeTreeEquals(GenerateTree(one), renamed));
}

namespace
{
// Byte-reverses the stored form of a flat tree (a big-endian file's bytes).
std::vector<uint8_t> SwapFlat(const Bytes& flat)
{
    std::vector<uint8_t> out(flat.begin(), flat.end());
    auto swap = [&](size_t at, size_t n) { std::reverse(out.begin() + at, out.begin() + at + n); };
    // The count is read from the untouched input in host order, as the header in the copy is
    // reversed next.
    uint32_t count;
    std::memcpy(&count, flat.data(), 4);
    swap(0, 4);
    swap(4, 4);
    for (uint32_t i = 0; i < count; ++i)
    {
        // After the 8-byte header each node takes 24 bytes: a 2-byte value, two single bytes with
        // no order to reverse, and five 4-byte values at 4, 8, 12, 16 and 20. The texts behind the
        // nodes are single bytes too and stay as they are.
        const size_t node = 8 + 24 * i;
        swap(node, 2);
        for (size_t field = 4; field < 24; field += 4)
            swap(node + field, 4);
    }
    return out;
}

// The recursive form's records in big-endian order.
void PutRecord(std::vector<uint8_t>& out, const char* type, const char* name, int32_t size, int32_t index, int32_t isArray,
               int32_t version, uint32_t meta, int32_t children, bool big)
{
    // The added one stores the terminator, which separates the two texts from each other and from
    // the numbers.
    out.insert(out.end(), type, type + std::strlen(type) + 1);
    out.insert(out.end(), name, name + std::strlen(name) + 1);
    // The stored order is not the dumped one: the array flag comes before the version, and the
    // child count is last. A size of -1 is stored as 0xFFFFFFFF.
    for (uint32_t v : {uint32_t(size), uint32_t(index), uint32_t(isArray), uint32_t(version), meta, uint32_t(children)})
        big ? PutBig(out, v) : PutLittle(out, v);
}

bool Read(TypeTree& tree, const std::vector<uint8_t>& bytes, int version, bool swap, size_t* consumed = nullptr,
          std::string* reason = nullptr)
{
    // The reader moves this pointer past what it used, so its distance from the start is the
    // number of bytes consumed.
    const uint8_t* cursor = bytes.data();
    const bool ok = ReadTypeTree(tree, cursor, bytes.data() + bytes.size(), version, swap, reason);
    if (consumed != nullptr)
        *consumed = size_t(cursor - bytes.data());
    return ok;
}
} // namespace

TEST_F(TypeTreeTest, FlatFormInBothByteOrders)
{
    Mixed value;
    const TypeTree tree = GenerateTree(value);
    Bytes flat(kMemTempAlloc);
    WriteTypeTree(tree, flat, 15);
    // Header, nodes and texts add up to 8 + 24 * 19 + 48 = 512 bytes for Mixed.
    EXPECT_EQ(flat.size(), 8 + 24 * tree.Nodes().size() + tree.StringBuffer().size());
    std::vector<uint8_t> little(flat.begin(), flat.end());
    // The extra byte shows that the reader stops at the tree's own end and does not take whatever
    // is left.
    little.push_back(0xEE);
    TypeTree a, b;
    size_t consumed = 0;
    ASSERT_TRUE(Read(a, little, 15, false, &consumed));
    EXPECT_EQ(consumed, flat.size());
    // Version 10 is used here and 15 above, so the flat form is covered for two versions as well
    // as two byte orders.
    ASSERT_TRUE(Read(b, SwapFlat(flat), 10, true));
    EXPECT_EQ(Dump(a), Dump(tree));
    EXPECT_EQ(Dump(b), Dump(tree));
    // Equal text could still hide different name offsets, so the raw 24-byte nodes are compared
    // too.
    EXPECT_EQ(std::memcmp(a.Nodes().data(), tree.Nodes().data(), 24 * tree.Nodes().size()), 0);
}

TEST_F(TypeTreeTest, MalformedFlatTreesFail)
{
    OneInt value;
    const TypeTree tree = GenerateTree(value);
    Bytes flat(kMemTempAlloc);
    WriteTypeTree(tree, flat, 15);
    const std::vector<uint8_t> good(flat.begin(), flat.end());
    // Works on a copy, so each case differs from the good bytes in one place.
    auto patch32 = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + at, &v, 4);
        return bad;
    };
    // Each with the reason the read gives.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<uint8_t> badDepth = good;
    // Byte 2 of a node is its depth, and 8 + 24 skips the header and the root. Node 1 normally has
    // depth 1: a 2 would leave out a level, and a 0 would start another root.
    badDepth[8 + 24 + 2] = 2;
    std::vector<uint8_t> twoRoots = good;
    twoRoots[8 + 24 + 2] = 0;
    std::vector<uint8_t> unterminated = good;
    unterminated.back() = 'x';
    // The two large sizes are picked to look small in 32-bit arithmetic: 0x0AAAAAAB nodes * 24 is
    // 2^32 + 8, which wraps to 8, and 8 + 48 + 0xFFFFFFF0 wraps to 40, less than the 67 bytes
    // present. Offset 100 lies past the 11 bytes of the tree's own texts.
    const std::vector<Case> cases = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1),
         "a type tree's nodes and texts pass the end of the metadata"},
        {"node count wraps 32-bit size arithmetic", patch32(0, 0x0AAAAAAB),
         "a type tree's nodes and texts pass the end of the metadata"},
        {"string size wraps", patch32(4, 0xFFFFFFF0), "a type tree's nodes and texts pass the end of the metadata"},
        {"no nodes", patch32(0, 0), "a type tree has no nodes"},
        {"buffer offset past the buffer", patch32(8 + 4, 100), "a type tree node names a text outside the tree's texts"},
        {"common offset past the block", patch32(8 + 24 + 4, 0x80000000u | 5000),
         "a type tree node names a text outside the tree's texts"},
        {"depth jumps", badDepth, "a type tree's node depths do not form one tree"},
        {"second root", twoRoots, "a type tree's node depths do not form one tree"},
        {"unterminated buffer", unterminated, "a type tree's last text is not terminated"},
        {"shorter than the header", {1, 0, 0}, "the metadata ends inside a type tree"},
    };
    for (const Case& c : cases)
    {
        TypeTree read;
        std::string reason;
        EXPECT_FALSE(Read(read, c.bytes, 15, false, nullptr, &reason)) << c.what;
        // A newly made TypeTree already holds one node, so 1 means untouched, not partly read.
        EXPECT_EQ(read.Nodes().size(), 1u) << c.what << ": a failed read leaves the tree as it was";
        EXPECT_EQ(reason, c.reason) << c.what;
    }
    // The unpatched bytes must be accepted, or the failures above would say nothing about the
    // patches.
    TypeTree read;
    EXPECT_TRUE(Read(read, good, 15, false));
}

TEST_F(TypeTreeTest, RecursiveFormInBothByteOrders)
{
    for (bool big : {false, true})
    {
        // Records come depth first and store no depth. Each child count tells the reader how many
        // of the following subtrees belong to the node: 2 for Base, 1 for m_Name and 2 for its
        // Array.
        std::vector<uint8_t> bytes;
        PutRecord(bytes, "Thing", "Base", -1, 0, 0, 3, 0x8000, 2, big);
        PutRecord(bytes, "SInt32", "m_A", 4, 1, 0, 1, 0, 0, big);
        PutRecord(bytes, "string", "m_Name", -1, 2, 0, 1, 0x8001, 1, big);
        PutRecord(bytes, "Array", "Array", -1, 3, 1, 1, 0x4001, 2, big);
        PutRecord(bytes, "UInt32", "size", 4, 4, 0, 1, 1, 0, big);
        PutRecord(bytes, "char", "data", 1, 5, 0, 1, 1, 0, big);
        TypeTree tree;
        size_t consumed = 0;
        ASSERT_TRUE(Read(tree, bytes, 9, big, &consumed)) << big;
        EXPECT_EQ(consumed, bytes.size());
        // The stored type names SInt32 and UInt32 come out as int and unsigned int, so node 1 gets
        // the same common offset as a generated int.
        EXPECT_EQ(Dump(tree), "Thing Base -1 0 3 0 0x8000\n"
                              "  int m_A 4 1 1 0 0x0\n"
                              "  string m_Name -1 2 1 0 0x8001\n"
                              "    Array Array -1 3 1 1 0x4001\n"
                              "      unsigned int size 4 4 1 0 0x1\n"
                              "      char data 1 5 1 0 0x1\n");
        EXPECT_EQ(tree.Nodes()[1].m_TypeStrOffset, 0x800000DEu);
    }
}

TEST_F(TypeTreeTest, RecursiveFormVersions2And3)
{
    std::vector<uint8_t> v3;
    const char* names[] = {"T", "Base", "int", "x"};
    v3.insert(v3.end(), names[0], names[0] + 2);
    v3.insert(v3.end(), names[1], names[1] + 5);
    // A version 3 record has four numbers: size, array flag, version and child count. No index or
    // meta flags are stored, so the dump shows -1 and 0x0.
    for (int32_t v : {4, 0, 1, 1})
        PutLittle(v3, v);
    v3.insert(v3.end(), names[2], names[2] + 4);
    v3.insert(v3.end(), names[3], names[3] + 2);
    for (int32_t v : {4, 0, 1, 0})
        PutLittle(v3, v);
    TypeTree tree;
    ASSERT_TRUE(Read(tree, v3, 3, false));
    EXPECT_EQ(Dump(tree), "T Base 4 -1 1 0 0x0\n  int x 4 -1 1 0 0x0\n");

    std::vector<uint8_t> v2;
    v2.insert(v2.end(), names[0], names[0] + 2);
    v2.insert(v2.end(), names[1], names[1] + 5);
    // A version 2 record has seven numbers: size, one that does not appear in the dump (12345
    // here), index, array flag, version, meta flags and child count.
    for (int32_t v : {4, 12345, 7, 0, 1, 0x10, 0})
        PutLittle(v2, v);
    // The tree already holds the version 3 nodes. A successful read replaces them and does not
    // append.
    ASSERT_TRUE(Read(tree, v2, 2, false));
    EXPECT_EQ(Dump(tree), "T Base 4 7 1 0 0x10\n");
}

TEST_F(TypeTreeTest, RecursiveFormLimits)
{
    // Builds nodes nested one in another at depths 0 to deepest, which makes deepest + 1 records.
    // Thus chain(49) has the 50 levels still accepted and chain(50) is one too deep.
    auto chain = [](int deepest) {
        std::vector<uint8_t> bytes;
        for (int depth = 0; depth <= deepest; ++depth)
            PutRecord(bytes, "int", "n", -1, depth, 0, 1, 0, depth < deepest ? 1 : 0, false);
        return bytes;
    };
    TypeTree tree;
    EXPECT_TRUE(Read(tree, chain(49), 9, false));
    EXPECT_EQ(tree.Nodes().size(), 50u);
    scenetest::ClearLog();
    std::string reason;
    EXPECT_FALSE(Read(tree, chain(50), 9, false, nullptr, &reason));
    EXPECT_EQ(scenetest::CountLog("Fatal error while reading file. Header is invalid!"), 1);
    EXPECT_EQ(reason, "a type tree is nested more than 50 levels deep");

    // 5000 is the largest child count accepted, which makes 5001 nodes with the root.
    std::vector<uint8_t> wide;
    PutRecord(wide, "T", "Base", -1, 0, 0, 1, 0, 5000, false);
    for (int i = 0; i < 5000; ++i)
        PutRecord(wide, "int", "x", 4, 1, 0, 1, 0, 0, false);
    EXPECT_TRUE(Read(tree, wide, 9, false));
    EXPECT_EQ(tree.Nodes().size(), 5001u);

    // One value above the range and one below it. No child records follow, because the count
    // itself has to be refused before a child is read.
    for (int32_t count : {5001, -1})
    {
        std::vector<uint8_t> bad;
        PutRecord(bad, "T", "Base", -1, 0, 0, 1, 0, count, false);
        scenetest::ClearLog();
        EXPECT_FALSE(Read(tree, bad, 9, false, nullptr, &reason));
        EXPECT_EQ(scenetest::CountLog("Fatal error while reading file. Header is invalid!"), 1);
        EXPECT_EQ(reason, "a type tree node has a child count outside 0 to 5000");
    }
    // Truncated records fail without reading past the end.
    std::vector<uint8_t> good = chain(3);
    // The four records take 4 + 2 + 24 = 30 bytes each, so cut runs from 0 to 119 and the breaks
    // fall inside texts, inside numbers and between records.
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        const std::vector<uint8_t> part(good.begin(), good.begin() + cut);
        EXPECT_FALSE(Read(tree, part, 9, false, nullptr, &reason)) << cut;
        EXPECT_FALSE(reason.empty()) << cut;
    }
}

namespace
{
// The fields right under the root of a class's generated tree, one line
// each: type, name, meta flags.
std::string TopLevelFields(const TypeTree& tree)
{
    std::istringstream lines(Dump(tree));
    std::string line, out;
    while (std::getline(lines, line))
    {
        // A line without indent is the root and a third space means a deeper node; both are
        // skipped.
        if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ')
            continue;
        // Type names may hold spaces: the name and the five numbers close the line.
        std::istringstream words(line);
        std::vector<std::string> tokens{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
        if (tokens.size() < 7)
            continue;
        // The last six words are the name and the numbers, and what comes before them is the type.
        // "unsigned int size 4 4 1 0 0x1" has 8 words, so words 0 and 1 are the type, word 2 is
        // the name, and the result is "unsigned int size 0x1".
        for (size_t i = 0; i + 6 < tokens.size(); ++i)
            out += tokens[i] + " ";
        out += tokens[tokens.size() - 6] + " " + tokens.back() + "\n";
    }
    return out;
}
} // namespace

// The generated tree of each class whose stored layout is fixed by the file
// format: its fields in order, with their types and meta flags (0x4000 on a
// field followed by an alignment, 0x8000 on one that aligns inside).
TEST_F(TypeTreeTest, EngineClassesGenerateTheirStoredLayouts)
{
    const std::string kName = "string m_Name 0xc001\n";
    const std::string kOwner = "PPtr<GameObject> m_GameObject 0x10041\n";
    // Shared by Transform and RectTransform, since the fields of the base are stored before the
    // class's own.
    const std::string kTransform = kOwner + "Quaternionf m_LocalRotation 0x800\n"
                                            "Vector3f m_LocalPosition 0x800\n"
                                            "Vector3f m_LocalScale 0x800\n"
                                            "vector m_Children 0x10041\n"
                                            "PPtr<Transform> m_Father 0x10001\n";
    const struct
    {
        int classID;
        std::string fields;
    } cases[] = {
        {ClassID::GameObject, "vector m_Component 0x10041\n"
                              "unsigned int m_Layer 0x0\n"
                              "string m_Name 0x8000\n"
                              "UInt16 m_Tag 0x0\n"
                              "bool m_IsActive 0x0\n"},
        {ClassID::Component, kOwner},
        {ClassID::Transform, kTransform},
        {ClassID::RectTransform, kTransform + "Vector2f m_AnchorMin 0x0\n"
                                              "Vector2f m_AnchorMax 0x0\n"
                                              "Vector2f m_AnchoredPosition 0x0\n"
                                              "Vector2f m_SizeDelta 0x0\n"
                                              "Vector2f m_Pivot 0x0\n"},
        {ClassID::MonoBehaviour, kOwner + "UInt8 m_Enabled 0x4101\n"
                                          "PPtr<MonoScript> m_Script 0x0\n" +
                                     kName},
        {ClassID::TextAsset, kName + "string m_Script 0x400c001\n"
                                     "string m_PathName 0xc001\n"},
        {ClassID::MonoScript, kName + "int m_ExecutionOrder 0x10\n"
                                      "Hash128 m_PropertiesHash 0x10\n"
                                      "string m_ClassName 0xc010\n"
                                      "string m_Namespace 0xc010\n"
                                      "string m_AssemblyName 0xc010\n"
                                      "bool m_IsEditorScript 0x4001\n"},
        {ClassID::TagManager, "vector tags 0x8800\n"
                              "vector layers 0x8800\n"
                              "vector m_SortingLayers 0x8000\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(ClassNameOfID(c.classID));
        Object* object = ProduceObject(c.classID, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(object, nullptr);
        Track(object);
        TypeTree tree;
        GenerateTypeTreeForObject(*object, tree, 0);
        // Sizes, indices, versions and the nodes below the first level are left out of this
        // comparison.
        EXPECT_EQ(TopLevelFields(tree), c.fields);
    }
}
