/*
 * Checks the block-wise stream readers and writers against byte patterns with known contents. A
 * reader or writer is initialised with a source or sink, moves its cursor across blocks that it
 * locks there, and is closed with End, which for a reader returns the final position. Most
 * positions are chosen around the 256-byte boundaries of the memory sources, where a value can be
 * split between two blocks. Reads outside the range give zeros and are counted through
 * CorruptionReports. The last test joins both directions by writing a vector into separate blocks
 * and reading it back.
 */
#include "SerializeTestSupport.h"
#include <numeric>

using namespace serializetest;

namespace
{
// The value wraps at 256: byte 36 is 253 and byte 37 is 4. Since 7 is odd, any 256 successive
// bytes all differ, so a read that is off by a few bytes is noticed.
Bytes Sequence(size_t size)
{
    Bytes bytes(kMemTempAlloc);
    for (size_t i = 0; i < size; ++i)
        bytes.push_back(uint8_t(i * 7 + 1));
    return bytes;
}

// A block source that records how it was used.
class CountingSource : public MemoryCacheReader
{
public:
    explicit CountingSource(const Bytes& bytes) : MemoryCacheReader(bytes) {}
    void DirectRead(void* destination, size_t position, size_t size) override
    {
        // Notes position and size before passing the call on. Bytes served through locked blocks
        // do not appear here, which lets a test tell the two paths apart.
        directReads.push_back({position, size});
        MemoryCacheReader::DirectRead(destination, position, size);
    }
    std::vector<std::pair<size_t, size_t>> directReads;
};

class CachedStreamTest : public SerializeTest
{
};
} // namespace

TEST_F(CachedStreamTest, MemoryCacheReaderBlocksAndPastTheEnd)
{
    const Bytes bytes = Sequence(300);
    MemoryCacheReader source(bytes);
    uint8_t* begin;
    uint8_t* end;
    source.LockCacheBlock(1, &begin, &end);
    // Block 1 starts at 256 and the data ends at 300, so 44 bytes remain. The pointer lies inside
    // the original array, so the block is not a copy.
    EXPECT_EQ(end - begin, 44);
    EXPECT_EQ(begin, bytes.data() + 256);
    source.LockCacheBlock(2, &begin, &end);
    EXPECT_EQ(begin, end) << "a block past the end is an empty range";
    source.LockCacheBlock(1000, &begin, &end);
    EXPECT_EQ(begin, end);
}

TEST_F(CachedStreamTest, ReadsStraddlingABlockBoundary)
{
    const Bytes bytes = Sequence(600);
    MemoryCacheReader source(bytes);
    CachedStreamReader reader;
    reader.Init(&source, 0, bytes.size());

    // A 4-byte read ending on the block's last byte stays in the block.
    reader.Skip(252);
    uint32_t value = 0;
    reader.Read(value);
    uint32_t expected;
    std::memcpy(&expected, bytes.data() + 252, 4);
    EXPECT_EQ(value, expected);
    // Position 256 is both the end of block 0 and the start of block 1, so the next read has to
    // fetch the new block first.
    EXPECT_EQ(reader.GetPosition(), 256u);
    reader.Read(value);
    std::memcpy(&expected, bytes.data() + 256, 4);
    EXPECT_EQ(value, expected);

    // An 8-byte value over the boundary, plain and swapped.
    reader.LockBlock(508);
    uint64_t wide = 0;
    reader.Read(wide);
    uint64_t wideExpected;
    std::memcpy(&wideExpected, bytes.data() + 508, 8);
    EXPECT_EQ(wide, wideExpected);
    reader.LockBlock(508);
    SwappedStreamReadVisitor swapped(kTransferSwapEndianess, kMemTempAlloc);
    swapped.GetCachedReader().Init(&source, 0, bytes.size());
    swapped.GetCachedReader().LockBlock(508);
    swapped.ReadValue(wide);
    EXPECT_EQ(wide, __builtin_bswap64(wideExpected));
    // The swapped visitor has its own reader, so this one is still at 508, where the second
    // LockBlock put it. End returns that position.
    EXPECT_EQ(reader.End(), 508u);
    EXPECT_EQ(CorruptionReports(), 0);
}

TEST_F(CachedStreamTest, ReadAtEarlierAndLaterBlocks)
{
    const Bytes bytes = Sequence(800);
    MemoryCacheReader source(bytes);
    CachedStreamReader reader;
    reader.Init(&source, 0, bytes.size());
    // Position 600 lies in block 2, so the read at 10 must go back to block 0 and the read at 700
    // must go forward again.
    reader.LockBlock(600);
    uint16_t value = 0;
    reader.ReadAt(value, 10);
    // The low byte comes first: bytes 71 and 78 give 71 + 78 * 256 = 20039.
    EXPECT_EQ(value, uint16_t(bytes[10] | bytes[11] << 8));
    uint8_t next = 0;
    reader.Read(next);
    EXPECT_EQ(next, bytes[12]) << "the cursor continues after the value";
    reader.ReadAt(value, 700);
    EXPECT_EQ(value, uint16_t(bytes[700] | bytes[701] << 8));
    reader.Read(next);
    EXPECT_EQ(next, bytes[702]);
}

TEST_F(CachedStreamTest, ReadRawServesWholeBlocksDirectly)
{
    const Bytes bytes = Sequence(2048);
    CountingSource source(bytes);
    CachedStreamReader reader;
    reader.Init(&source, 0, bytes.size());
    reader.LockBlock(251);
    // The 778 bytes from 251 on split into 5 that finish block 0, three whole blocks from 256 to
    // 1023, and 5 at the start of block 4.
    std::vector<uint8_t> out(3 * 256 + 10);
    reader.ReadRaw(out.data(), out.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 251));
    // The three whole blocks arrive in one direct read, not one for each block. The two partial
    // ends are served from locked blocks and so are not recorded.
    ASSERT_EQ(source.directReads.size(), 1u);
    EXPECT_EQ(source.directReads[0], std::make_pair(size_t(256), size_t(3 * 256)));
    EXPECT_EQ(reader.GetPosition(), 251 + out.size());
}

TEST_F(CachedStreamTest, OutOfRangeIsReportedOnceAndReadsZeros)
{
    const Bytes bytes = Sequence(64);
    MemoryCacheReader source(bytes);
    CachedStreamReader reader;
    // The range covers bytes 8 to 23 only. Skipping 15 leaves the cursor at 23, so a two-byte read
    // needs byte 24, which the source has but the range does not.
    reader.Init(&source, 8, 16);
    reader.Skip(15);
    uint16_t value = 0xFFFF;
    reader.Read(value);
    EXPECT_EQ(value, 0) << "one byte past the range end";
    EXPECT_TRUE(reader.IsOutOfRange());
    // Starts with all bits set, so a zero afterwards proves that the failed read wrote to the
    // value.
    uint32_t more = 0xFFFFFFFF;
    reader.ReadAt(more, 40);
    EXPECT_EQ(more, 0u);
    reader.ReadAt(more, -4);
    EXPECT_EQ(more, 0u);
    // Three reads failed, but only the first is reported.
    EXPECT_EQ(CorruptionReports(), 1);
}

TEST_F(CachedStreamTest, Align4UsesTheAbsolutePosition)
{
    const Bytes bytes = Sequence(8000);
    MemoryCacheReader source(bytes);
    CachedStreamReader reader;
    reader.Init(&source, 7170, 100);
    reader.Align4();
    // The next multiple of 4 after 7170 is 7172. Aligning relative to the start of the range would
    // have left the cursor where it was, at offset 0.
    EXPECT_EQ(reader.GetPosition(), 7172u);
    CachedStreamReader aligned;
    aligned.Init(&source, 7168, 100);
    aligned.Align4();
    EXPECT_EQ(aligned.GetPosition(), 7168u);
}

TEST_F(CachedStreamTest, MemoryCacheWriterBlocks)
{
    Bytes bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    CachedStreamWriter writer;
    writer.Init(&sink);
    for (int i = 0; i < 75; ++i)
        writer.Write(uint32_t(i));
    EXPECT_TRUE(writer.End());
    ASSERT_EQ(bytes.size(), 300u);
    // The 75 values fill one block of 256 bytes and 44 bytes of the next. End trims the rest, so
    // that neither size nor capacity counts a whole second block.
    EXPECT_EQ(bytes.capacity(), 300u);
    for (int i = 0; i < 75; ++i)
    {
        uint32_t v;
        std::memcpy(&v, bytes.data() + 4 * i, 4);
        EXPECT_EQ(v, uint32_t(i));
    }

    // A write whose last byte is the block's last byte crosses over, the
    // next one lands at the start of the next block; raw writes span blocks.
    Bytes second(kMemTempAlloc);
    MemoryCacheWriter sink2(second);
    CachedStreamWriter writer2;
    writer2.Init(&sink2);
    std::vector<uint8_t> raw(252, 0xAB);
    writer2.WriteRaw(raw.data(), raw.size());
    writer2.Write(uint32_t(0x01020304));
    EXPECT_EQ(writer2.GetPosition(), 256u);
    writer2.Write(uint8_t(9));
    std::vector<uint8_t> big(700, 0xCD);
    writer2.WriteRaw(big.data(), big.size());
    EXPECT_TRUE(writer2.End());
    // 252 + 4 + 1 + 700 bytes.
    ASSERT_EQ(second.size(), 957u);
    // The integer is stored with its low byte first, at 252, so its high byte 0x01 ends up in the
    // last byte of the block.
    EXPECT_EQ(second[255], 0x01);
    EXPECT_EQ(second[256], 9);
    EXPECT_EQ(second[956], 0xCD);
}

TEST_F(CachedStreamTest, MemoryBlocksSource)
{
    const Bytes bytes = Sequence(40);
    // Three blocks of 16 bytes laid over one array. The last has only 8 valid bytes, which the
    // source learns from the total length of 40.
    uint8_t* blocks[] = {const_cast<uint8_t*>(bytes.data()), const_cast<uint8_t*>(bytes.data()) + 16,
                         const_cast<uint8_t*>(bytes.data()) + 32};
    MemoryCacherReadBlocks source(blocks, 40, 16);
    CachedStreamReader reader;
    reader.Init(&source, 0, 40);
    std::vector<uint8_t> out(40);
    reader.ReadRaw(out.data(), 3);
    // Starts in the middle of block 0 and crosses the boundaries at 16 and 32.
    reader.ReadRaw(out.data() + 3, 37);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin()));
    EXPECT_EQ(reader.End(), 40u);
    EXPECT_EQ(reader.End(), 40u) << "ending again changes nothing";
    EXPECT_EQ(CorruptionReports(), 0);
    EXPECT_EQ(source.GetAddressOfMemory(), bytes.data());
}

TEST_F(CachedStreamTest, BaseAddressOfMemoryReports)
{
    // Overrides what a source has to provide but not GetAddressOfMemory, so the call below reaches
    // the base version, which returns null and logs a message.
    struct NoMemory : CacheReaderBase
    {
        void DirectRead(void*, size_t, size_t) override {}
        void LockCacheBlock(size_t, uint8_t** b, uint8_t** e) override { *b = *e = nullptr; }
        void UnlockCacheBlock(size_t) override {}
        size_t GetCacheSize() const override { return 16; }
        const char* GetPathName() const override { return "x"; }
        size_t GetFileLength() const override { return 0; }
    } source;
    EXPECT_EQ(source.GetAddressOfMemory(), nullptr);
    EXPECT_EQ(scenetest::CountLog("GetAddressOfMemory called on CacheReaderBase which does not support it"), 1);
}

TEST_F(CachedStreamTest, SwappedPrimitivesReadWhatTheOtherByteOrderWrote)
{
    // The values as a machine of the other byte order writes them, placed
    // so that the 8-byte value straddles the first block boundary.
    std::vector<uint8_t> big(250, 0);
    // After the 250 filler bytes the int16 takes 250 and 251, the uint64 252 to 259, and the rest
    // follow without gaps up to 274. The reads below must keep this order and these sizes.
    PutBig<int16_t>(big, -2);
    PutBig<uint64_t>(big, 0x0102030405060708ull);
    PutBig<uint16_t>(big, 0xBEEF);
    PutBig<int32_t>(big, -123456);
    PutBig<uint32_t>(big, 0xDEADBEEF);
    PutBig<float>(big, -0.75f);
    const Bytes bytes = MakeBytes(big);
    MemoryCacheReader source(bytes);
    SwappedStreamReadVisitor transfer(kTransferSwapEndianess, kMemTempAlloc);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    transfer.GetCachedReader().Skip(250);
    int16_t s16;
    uint64_t u64;
    uint16_t u16;
    int32_t s32;
    uint32_t u32;
    float f;
    CachedStreamReadSwappedInt16(transfer, &s16);
    SwappedStreamReadUInt64(transfer, &u64);
    SwappedStreamReadUInt16(transfer, &u16);
    SwappedStreamReadInt32(transfer, &s32);
    SwappedStreamReadUInt32(transfer, &u32);
    SwappedStreamReadFloat(transfer, &f);
    EXPECT_EQ(s16, -2);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(s32, -123456);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(f, -0.75f);
    // Past the end: zeros stay zeros after the swap.
    SwappedStreamReadUInt32(transfer, &u32);
    EXPECT_EQ(u32, 0u);
    EXPECT_EQ(CorruptionReports(), 1);
}

// The cloning sink: 256-byte blocks under its own label, read back through
// the block reader; completing keeps exactly size / 256 + 1 blocks.
TEST(BlockMemoryCacheWriter, WritesBlocksThatTheBlockReaderReadsBack)
{
    // This test has no fixture, so it prepares the memory labels itself before the first use of
    // kMemTempAlloc.
    InitializeMemoryLabelIDs();
    std::vector<int32_t> values(300);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = int32_t(i * 3 - 7);

    BlockMemoryCacheWriter sink(kMemTempAlloc);
    StreamWriteVisitor writer(0);
    writer.GetCachedWriter().Init(&sink);
    writer.Transfer(values, "Base");
    const size_t written = writer.GetCachedWriter().GetPosition();
    EXPECT_TRUE(writer.GetCachedWriter().End());
    // A four-byte element count precedes the 300 values, which makes 1204 bytes. 1204 / 256 is 4,
    // so the sink holds 5 blocks.
    EXPECT_EQ(written, 4 + values.size() * 4);
    EXPECT_EQ(sink.GetFileLength(), written);
    EXPECT_EQ(sink.GetBlockCount(), written / 256 + 1);
    EXPECT_STREQ(sink.GetPathName(), "MemoryStream");

    // Reads from the sink's own blocks, so this has to happen before CompleteWriting(10) below
    // frees four of the five.
    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetFileLength(), BlockMemoryCacheWriter::kBlockSize);
    StreamReadVisitor reader(0, kMemTempAlloc);
    reader.GetCachedReader().Init(&source, 0, sink.GetFileLength());
    std::vector<int32_t> back;
    reader.Transfer(back, "Base");
    EXPECT_EQ(reader.GetCachedReader().End(), written);
    EXPECT_EQ(back, values);

    // Completing with a smaller size frees the blocks beyond it.
    sink.CompleteWriting(10);
    EXPECT_EQ(sink.GetBlockCount(), 1u);
    EXPECT_EQ(sink.GetFileLength(), 10u);
}
