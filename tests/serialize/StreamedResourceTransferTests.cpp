/*
 * Checks how a StreamedResource is stored: as a padded string and two 8-byte numbers, in either
 * byte order, and as a type tree that a later read can follow. The expected bytes and the tree's
 * text are written out by hand, so reordering, renaming or resizing a field fails here.
 */
#include "files/StreamedResource.h"
#include "tests/serialize/SerializeTestSupport.h"
#include <gtest/gtest.h>

using namespace serializetest;

namespace
{
std::string Dump(const TypeTree& tree)
{
    // The buffer starts as zeros and the result ends at the first zero, so the string holds just
    // the text that was dumped.
    std::vector<char> buffer(4096);
    tree.Dump(buffer.data(), buffer.size());
    return buffer.data();
}

StreamedResource Sample()
{
    StreamedResource r;
    r.m_Source = "sound.res";
    // Needs more than 32 bits and has eight different bytes, so a cut or wrongly swapped offset
    // cannot compare equal.
    r.m_Offset = 0x0102030405060708ull;
    r.m_Size = 4096;
    return r;
}
}

class StreamedResourceTransferTest : public SerializeTest {};

TEST_F(StreamedResourceTransferTest, StreamFormAndRoundTripsInBothByteOrders)
{
    StreamedResource source = Sample();
    Bytes bytes = WriteValue(source);
    // length, 9 bytes of text, 3 bytes of padding, then the two 8-byte numbers.
    std::vector<uint8_t> expected;
    PutLittle<int32_t>(expected, 9);
    for (char c : std::string("sound.res"))
        expected.push_back(uint8_t(c));
    // 4 + 9 = 13 bytes so far; three more bring the offset to position 16 and the whole to 32.
    expected.insert(expected.end(), 3, 0);
    PutLittle<uint64_t>(expected, source.m_Offset);
    PutLittle<uint64_t>(expected, source.m_Size);
    ASSERT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);

    StreamedResource back;
    EXPECT_EQ(ReadValue<false>(back, bytes), bytes.size());
    EXPECT_TRUE(StreamedResource::Equals(back, source));

    std::vector<uint8_t> big;
    PutBig<int32_t>(big, 9);
    for (char c : std::string("sound.res"))
        big.push_back(uint8_t(c));
    big.insert(big.end(), 3, 0);
    PutBig<uint64_t>(big, source.m_Offset);
    PutBig<uint64_t>(big, source.m_Size);
    StreamedResource swapped;
    ReadValue<true>(swapped, MakeBytes(big));
    EXPECT_TRUE(StreamedResource::Equals(swapped, source));
}

TEST_F(StreamedResourceTransferTest, TypeTreeAndSafeRead)
{
    StreamedResource value = Sample();
    TypeTree tree = GenerateTree(value);
    // Indentation shows nesting. Nodes holding text have size -1 because their length varies; the
    // plain numbers give their size in bytes.
    EXPECT_EQ(Dump(tree), "StreamedResource Base -1 0 1 0 0x8000\n"
                          "  string m_Source -1 1 1 0 0x8001\n"
                          "    Array Array -1 2 1 1 0x4001\n"
                          "      int size 4 3 1 0 0x1\n"
                          "      char data 1 4 1 0 0x1\n"
                          "  UInt64 m_Offset 8 5 1 0 0x1\n"
                          "  UInt64 m_Size 8 6 1 0 0x1\n");

    // Data of the full layout reads back through the stored tree.
    Bytes bytes = WriteValue(value);
    StreamedResource fresh;
    // The tree describes the layout of these bytes, so both have to come from the same form of the
    // type.
    SafeReadValue(fresh, tree, bytes);
    EXPECT_TRUE(StreamedResource::Equals(fresh, value));
}
