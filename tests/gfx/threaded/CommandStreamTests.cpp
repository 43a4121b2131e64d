/*
 * Checks the byte layout that a GfxCommandWriter leaves in a StreamRingBuffer: alignment,
 * wrapping, names and data blocks. A test builds a RingFixture, writes through the writer, then
 * compares raw offsets and bytes or reads the data back through the stream as a consumer would.
 * Writer and reader share one thread, so whatever is written has to fit in the free part of the
 * ring; a write that had to wait for space would never be released.
 */
#include "ThreadedTestSupport.h"

namespace
{
struct RingFixture
{
    // The 0xCD fill makes a byte the writer skipped distinguishable from one it set to zero. With
    // a size of 0 there are no bytes to mark yet, so the fill is left out.
    explicit RingFixture(size_t size, int mode = StreamRingBuffer::kModeThreaded)
    {
        InitializeMemoryLabelIDs();
        StreamRingBufferCreate(stream, mode, size);
        if (size != 0)
            memset(stream.GetBuffer(), 0xCD, size);
    }
    // Asking for zero bytes yields the current write pointer without reserving anything, so the
    // position can be checked between writes.
    size_t WritePosition() { return static_cast<uint8_t*>(stream.GetWriteDataPointer(0, 4)) - Bytes(); }
    uint8_t* Bytes() { return static_cast<uint8_t*>(stream.GetBuffer()); }
    uint32_t Word(size_t offset)
    {
        uint32_t value;
        memcpy(&value, Bytes() + offset, 4);
        return value;
    }
    StreamRingBuffer stream;
};
}

TEST(GfxCommandStream, EightByteItemsAfterAnIdAlignTo8AndLeaveThePaddingUnwritten)
{
    // Words before the id, where the 8-byte item lands, whether 4 bytes are skipped.
    struct Case { int wordsBefore; size_t itemAt; };
    // With two words first, the id takes bytes 8 to 11 and the pointer moves from 12 to 16. With
    // one word the id already ends at 8, so there is no gap and the fill check is skipped.
    for (Case c : {Case{0, 8}, Case{1, 8}, Case{2, 16}})
    {
        RingFixture ring(256);
        GfxCommandWriter writer(ring.stream, false);
        for (int i = 0; i < c.wordsBefore; ++i)
            writer.WriteValue<uint32_t>(7);
        writer.WriteCommand(kGfxCmd_CreateIndexBuffer);
        writer.WriteValue<const void*>(&ring);
        EXPECT_EQ(ring.WritePosition(), c.itemAt + 8) << c.wordsBefore;
        const void* written;
        memcpy(&written, ring.Bytes() + c.itemAt, 8);
        EXPECT_EQ(written, &ring);
        const size_t idEnd = size_t(c.wordsBefore) * 4 + 4;
        if (idEnd < c.itemAt)
        {
            EXPECT_EQ(ring.Word(idEnd), 0xCDCDCDCDu) << "the skipped word is not written";
        }
    }
}

TEST(GfxCommandStream, AnItemPastTheEndOfTheRingStartsAtOffsetZeroAndOneEndingThereStays)
{
    // Ring of 64 bytes: a 24-byte record from position 44 would end at 68; from 40 it ends at 64.
    struct Case { size_t start; size_t expectedAt; };
    for (Case c : {Case{44, 0}, Case{40, 40}})
    {
        RingFixture ring(64);
        GfxCommandWriter writer(ring.stream, false);
        for (size_t i = 0; i < c.start / 4; ++i)
            writer.WriteValue<uint32_t>(1);
        writer.Submit();
        // The reader consumes the first lap so the writer may wrap.
        for (size_t i = 0; i < c.start / 4; ++i)
            ring.stream.ReadValueType<uint32_t>();
        // Releasing hands the consumed bytes back to the writer. From position 44 there are 20
        // bytes left before the end, too few for the record, so without the release the writer
        // would wait for a reader on its own thread.
        ring.stream.ReadReleaseData();
        GfxCmdEndWriteBuffer record = {&ring, 16, 32};
        GfxCmdEndWriteBuffer* at = writer.WriteRecord(record);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(at) - ring.Bytes(), ptrdiff_t(c.expectedAt)) << c.start;
        writer.Submit();
        const GfxCmdEndWriteBuffer* read = ReadGfxRecord<GfxCmdEndWriteBuffer>(ring.stream);
        EXPECT_EQ(read, at) << "the reader finds it where the writer put it";
    }
}

TEST(GfxCommandStream, AnEmptyNameTravelsAsLengthOneAndOneWord)
{
    RingFixture ring(256);
    GfxCommandWriter writer(ring.stream, false);
    writer.WriteCommand(kGfxCmd_SetTextureName);
    writer.WriteName(42, "");
    GfxCmdNameHeader header;
    // The id takes bytes 0 to 3 and the header starts at the next multiple of 8. It ends at 24,
    // where the terminator follows, padded to a word: 24 + 4 = 28. The length of 1 counts that
    // terminator.
    memcpy(&header, ring.Bytes() + 8, sizeof(header));
    EXPECT_EQ(header.object, 42u);
    EXPECT_EQ(header.length, 1u);
    EXPECT_EQ(ring.Bytes()[24], 0);
    EXPECT_EQ(ring.WritePosition(), 28u);
}

TEST(GfxCommandStream, HalfTheLiveRingIsCopiedInlineOneByteMoreIsStreamedInChunks)
{
    std::vector<uint8_t> data(kGfxLiveStreamSize / 2 + 1);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + 3);

    {
        RingFixture ring(kGfxLiveStreamSize);
        GfxCommandWriter writer(ring.stream, false);
        writer.WriteCommand(kGfxCmd_UploadTexture2D);
        writer.WriteBufferData(data.data(), kGfxLiveStreamSize / 2, false);
        EXPECT_EQ(ring.WritePosition(), 4 + kGfxLiveStreamSize / 2);
        EXPECT_EQ(memcmp(ring.Bytes() + 4, data.data(), kGfxLiveStreamSize / 2), 0);
    }
    {
        // Streamed: the size, then 1,025 chunks each followed by the marker.
        RingFixture ring(kGfxLiveStreamSize);
        GfxCommandWriter writer(ring.stream, false);
        writer.WriteBufferData(data.data(), data.size(), false);
        EXPECT_EQ(ring.stream.ReadValueType<int32_t>(), int32_t(data.size()));
        size_t chunks = 0, done = 0, lastReserved = 0;
        bool markersOk = true, bytesOk = true;
        while (done < data.size())
        {
            const size_t chunk = std::min<size_t>(kGfxStreamingChunkSize, data.size() - done);
            // Zero-byte reads give the position before and after the chunk, so the difference is
            // the space it took, rounding included. It has to be measured before the marker is
            // read, which would add 4 more.
            const size_t before = static_cast<const uint8_t*>(ring.stream.GetReadDataPointer(0, 4)) - ring.Bytes();
            const void* bytes = ring.stream.GetReadDataPointer(chunk, 4);
            lastReserved = static_cast<const uint8_t*>(ring.stream.GetReadDataPointer(0, 4)) - ring.Bytes() - before;
            bytesOk = bytesOk && memcmp(bytes, data.data() + done, chunk) == 0;
            markersOk = markersOk && ring.stream.ReadValueType<int32_t>() == 1234;
            ring.stream.ReadReleaseData();
            done += chunk;
            ++chunks;
        }
        EXPECT_EQ(chunks, 1025u);
        EXPECT_EQ(lastReserved, 4u) << "the last chunk of 1 byte is rounded to 4";
        EXPECT_TRUE(markersOk);
        EXPECT_TRUE(bytesOk);
    }
    {
        // A recording copies any block inline.
        RingFixture ring(0, StreamRingBuffer::kModeGrowing);
        GfxCommandWriter writer(ring.stream, true);
        writer.WriteBufferData(data.data(), data.size(), false);
        // The size is half the ring plus 1, one byte past a multiple of 4, so rounding adds 3. No
        // size word or marker is recorded, which is why the data starts at offset 0.
        EXPECT_EQ(ring.stream.GetCurrentSize(), data.size() + 3);
        EXPECT_EQ(memcmp(ring.Bytes(), data.data(), data.size()), 0);
    }
}
