/*
 * Tests a byte stream between one writer and one reader, in a fixed ring shared by two threads or
 * in a growing buffer that is recorded first and replayed later. The writer reserves aligned
 * space, fills it and calls WriteSubmitData; the reader asks for data and calls ReadReleaseData to
 * give the space back. Each side works out padding and wrap-around for itself, so both must ask
 * for the same sizes and alignments in the same order.
 */
#include "core/threads/StreamRingBuffer.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
size_t Offset(const StreamRingBuffer& buffer, const void* pointer)
{
    return static_cast<const char*>(pointer) - static_cast<const char*>(buffer.GetBuffer());
}

TEST(StreamRingBuffer, WrapStartsAtZeroOnBothSidesAndTheSkippedTailCountsAsConsumed)
{
    const size_t kMiB = 1 << 20;
    StreamRingBuffer ring(StreamRingBuffer::kModeThreaded, kMiB);
    ring.SetSpinCount(0);

    // Takes 600,000 of 1,048,576 bytes, so a second block of this size cannot follow the first and
    // has to start again at 0, leaving a tail of 448,576 bytes unused.
    void* write = ring.GetWriteDataPointer(600000, 4);
    ASSERT_NE(nullptr, write);
    EXPECT_EQ(0u, Offset(ring, write));
    memset(write, 1, 600000);
    ring.WriteSubmitData();

    const void* read = ring.GetReadDataPointer(600000, 4);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(0u, Offset(ring, read));
    ring.ReadReleaseData();

    // Ends past the buffer: both sides move it to offset 0.
    write = ring.GetWriteDataPointer(600000, 4);
    ASSERT_NE(nullptr, write);
    EXPECT_EQ(0u, Offset(ring, write));
    memset(write, 2, 600000);
    ring.WriteSubmitData();
    read = ring.GetReadDataPointer(600000, 4);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(0u, Offset(ring, read));
    EXPECT_EQ(2, static_cast<const char*>(read)[599999]);
    ring.ReadReleaseData();

    // The reader released everything: the writer may now run one full buffer
    // ahead, across another wrap, without waiting.
    write = ring.GetWriteDataPointer(kMiB - 600000, 4);
    ASSERT_NE(nullptr, write);
    EXPECT_EQ(600000u, Offset(ring, write));
    // The 448,576 bytes before this fill the buffer exactly to its end, so this block starts at 0.
    // Together they put the writer 1,048,576 bytes ahead of the reader, one full buffer.
    write = ring.GetWriteDataPointer(600000, 4);
    ASSERT_NE(nullptr, write);
    EXPECT_EQ(0u, Offset(ring, write));
}

TEST(StreamRingBuffer, AbsolutePositionsKeepWorkingPastFourGiB)
{
    StreamRingBuffer ring(StreamRingBuffer::kModeThreaded, 4096);
    ring.SetSpinCount(0);
    // A round takes 16 bytes (4, 4 of padding, 8), so the positions reach 2^32 after 625 rounds.
    ring.ResetPositions((uint64_t(1) << 32) - 10000);
    // 200 KiB of traffic in values and blocks across the 2^32 mark.
    for (uint32_t i = 0; i < 20000; ++i)
    {
        ring.WriteValueType<uint32_t>(i);
        // The shift puts the value in the upper half, so a result cut to 32 bits would show.
        ring.WriteValueType<uint64_t>(uint64_t(i) << 33);
        ring.WriteSubmitData();
        ASSERT_EQ(i, ring.ReadValueType<uint32_t>());
        ASSERT_EQ(uint64_t(i) << 33, ring.ReadValueType<uint64_t>());
        ring.ReadReleaseData();
    }
}

TEST(StreamRingBuffer, EightByteValuesAreAlignedToEight)
{
    StreamRingBuffer ring(StreamRingBuffer::kModeGrowing, 0);
    ring.WriteValueType<int32_t>(7);
    ring.WriteValueType<double>(2.5);
    ring.WriteValueType<int32_t>(9);
    EXPECT_EQ(20u, ring.GetCurrentSize());  // 4, pad to 8, 8 bytes, 4
    double stored;
    memcpy(&stored, static_cast<char*>(ring.GetBuffer()) + 8, sizeof(stored));
    EXPECT_EQ(2.5, stored);
}

TEST(StreamRingBuffer, GrowingBufferGrowsAndReplaysReadOnly)
{
    StreamRingBuffer recording(StreamRingBuffer::kModeGrowing, 0);
    void* small = recording.GetWriteDataPointer(10, 4);
    ASSERT_NE(nullptr, small);
    memset(small, 5, 10);
    // The inline limit is half the capacity: 8,192 / 2 here, and (8,192 + 20,000) / 2 = 14,096
    // after the next growth.
    EXPECT_EQ(4096u, recording.GetMaxInlineSize());  // grew to 8,192
    void* large = recording.GetWriteDataPointer(20000, 4);
    ASSERT_NE(nullptr, large);
    memset(large, 6, 20000);
    EXPECT_EQ(14096u, recording.GetMaxInlineSize());  // grew by 20,000
    recording.WriteValueType<int32_t>(-3);
    recording.WriteSubmitData();
    // The 10-byte block takes up 12, as the next one is aligned to 4.
    EXPECT_EQ(12u + 20000u + 4u, recording.GetCurrentSize());

    StreamRingBuffer replay;
    replay.CreateReadOnly(recording.GetBuffer(), recording.GetCurrentSize());
    const char* a = static_cast<const char*>(replay.GetReadDataPointer(10, 4));
    const char* b = static_cast<const char*>(replay.GetReadDataPointer(20000, 4));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(5, a[9]);
    EXPECT_EQ(6, b[19999]);
    EXPECT_EQ(-3, replay.ReadValueType<int32_t>());

    // Reading past the recorded end fails and is reported; it neither waits
    // nor wraps to the start.
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, replay.GetReadDataPointer(4, 4));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("past the end of the stream"));

    recording.ResetGrowingBuffer();
    EXPECT_EQ(0u, recording.GetCurrentSize());
}

// 7 is odd, so the bytes repeat only after 256 positions, and a block that arrives shifted by a
// few bytes no longer matches. The values begin 3, 10, 17.
std::vector<unsigned char> Pattern(size_t size)
{
    std::vector<unsigned char> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<unsigned char>(i * 7 + 3);
    return data;
}

// Copies the bytes out, so the offset needs no alignment.
int32_t IntAt(const StreamRingBuffer& buffer, size_t offset)
{
    int32_t value;
    memcpy(&value, static_cast<const char*>(buffer.GetBuffer()) + offset, sizeof(value));
    return value;
}

TEST(StreamRingBuffer, StreamsBlocksInChunksWithMarkers)
{
    std::vector<unsigned char> data = Pattern(10000);
    StreamRingBuffer recording(StreamRingBuffer::kModeGrowing, 0);
    ASSERT_TRUE(recording.WriteStreamingData(data.data(), data.size(), 4, 4096));
    recording.WriteValueType<int32_t>(77);

    // Length, then chunks of 4,096, 4,096 and 1,808 bytes, each followed by 1234.
    EXPECT_EQ(10000, IntAt(recording, 0));
    EXPECT_EQ(0, memcmp(static_cast<char*>(recording.GetBuffer()) + 4, data.data(), 4096));
    EXPECT_EQ(1234, IntAt(recording, 4 + 4096));
    EXPECT_EQ(0, memcmp(static_cast<char*>(recording.GetBuffer()) + 4104, data.data() + 4096, 4096));
    EXPECT_EQ(1234, IntAt(recording, 4104 + 4096));
    EXPECT_EQ(0, memcmp(static_cast<char*>(recording.GetBuffer()) + 8204, data.data() + 8192, 1808));
    EXPECT_EQ(1234, IntAt(recording, 8204 + 1808));
    EXPECT_EQ(77, IntAt(recording, 8204 + 1808 + 4));
    recording.WriteSubmitData();

    // A null destination skips the same bytes.
    StreamRingBuffer replay;
    replay.CreateReadOnly(recording.GetBuffer(), recording.GetCurrentSize());
    // The length and the three markers are consumed too, otherwise the next read would not give
    // 77.
    ASSERT_TRUE(replay.ReadStreamingData(nullptr, 10000, 4, 4096));
    EXPECT_EQ(77, replay.ReadValueType<int32_t>());
}

TEST(StreamRingBuffer, StreamedBlocksRoundTripWithTheirAlignment)
{
    for (size_t alignment : {4u, 8u, 16u, 64u})
    {
        std::vector<unsigned char> data = Pattern(5000);
        StreamRingBuffer ring(StreamRingBuffer::kModeThreaded, 4096);
        ring.SetSpinCount(0);
        ring.WriteValueType<int32_t>(1);  // shifts the blocks off any alignment
        ASSERT_TRUE(ring.WriteStreamingData(data.data(), 1000, alignment, 512));
        ring.WriteSubmitData();
        EXPECT_EQ(1, ring.ReadValueType<int32_t>());
        std::vector<unsigned char> copy(1000);
        ASSERT_TRUE(ring.ReadStreamingData(copy.data(), 1000, alignment, 512));
        EXPECT_EQ(0, memcmp(copy.data(), data.data(), 1000)) << alignment;

        // Blocks bigger than the buffer go through in chunks on two threads.
        std::thread writer([&] { ring.WriteStreamingData(data.data(), data.size(), alignment, 1024); });
        std::vector<unsigned char> received(data.size());
        // 5,000 bytes cannot fit in the 4,096-byte ring at once, and nobody calls WriteSubmitData
        // or ReadReleaseData here: the streaming calls must publish and free the chunks
        // themselves.
        ASSERT_TRUE(ring.ReadStreamingData(received.data(), received.size(), alignment, 1024));
        writer.join();
        EXPECT_EQ(data, received) << alignment;
    }
}

TEST(StreamRingBuffer, AReservationLargerThanTheRingFailsInsteadOfWaitingForever)
{
    StreamRingBuffer ring(StreamRingBuffer::kModeThreaded, 4096);
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, ring.GetWriteDataPointer(4100, 4));
    EXPECT_EQ(nullptr, ring.GetReadDataPointer(4100, 4));
    std::vector<unsigned char> block(8192);
    // A block may be larger than the ring, but a chunk may not: it is reserved whole, and 8,192
    // bytes are too many.
    EXPECT_FALSE(ring.WriteStreamingData(block.data(), block.size(), 4, 8192));
    EXPECT_FALSE(ring.ReadStreamingData(nullptr, block.size(), 4, 8192));
    std::string report = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, report.find("does not fit in the 4096-byte buffer"));

    // Both sides failed at the same place; the stream goes on.
    ring.WriteValueType<int32_t>(42);
    ring.WriteSubmitData();
    EXPECT_EQ(42, ring.ReadValueType<int32_t>());
}

struct WaitLog
{
    std::vector<int> phases;
    std::vector<double> totals;
    bool totalsShrank = false;
    bool previousMismatch = false;
};

// The wait callbacks get no user pointer, so each thread sets this to its own log before it first
// touches the ring; RecordWait follows it without a check.
thread_local WaitLog* t_WaitLog = nullptr;

// Called with waiting 1 when a side goes to sleep and 0 when it wakes. At the wake-up, previous
// must equal the total passed at the start of the same wait: after a start with total 0.5, an end
// may bring total 0.7 and previous 0.5.
void RecordWait(int waiting, double total, double previous)
{
    WaitLog& log = *t_WaitLog;
    if (!log.totals.empty() && total < log.totals.back())
        log.totalsShrank = true;
    if (waiting == 0 && !log.totals.empty() && previous != log.totals.back())
        log.previousMismatch = true;
    log.phases.push_back(waiting);
    log.totals.push_back(total);
}

// Entries must come in pairs of 1 and 0, so an even count also shows that no wait was left open.
void CheckWaitLog(const WaitLog& log, const char* side)
{
    ASSERT_EQ(0u, log.phases.size() % 2) << side;
    for (size_t i = 0; i < log.phases.size(); ++i)
        EXPECT_EQ(i % 2 == 0 ? 1 : 0, log.phases[i]) << side << " entry " << i;
    EXPECT_FALSE(log.totalsShrank) << side;
    EXPECT_FALSE(log.previousMismatch) << side;
}

// One writer and one reader thread: a tiny ring with no spinning makes both
// sides sleep often; every value must arrive in order.
TEST(StreamRingBuffer, BlockedSidesSleepAndWakeWithoutLosingASubmit)
{
    StreamRingBuffer ring(StreamRingBuffer::kModeThreaded, 256);
    ring.SetSpinCount(0);
    ring.SetWaitCallbacks(RecordWait, RecordWait);
    const uint32_t count = 50000;
    WaitLog writerLog;
    WaitLog readerLog;
    std::thread writer([&] {
        t_WaitLog = &writerLog;
        for (uint32_t i = 0; i < count; ++i)
        {
            ring.WriteValueType<uint32_t>(i);
            // The loop last submits at 49,998, so value 49,999 goes out only with the
            // WriteSubmitData after the loop.
            if (i % 3 == 0)
                ring.WriteSubmitData();
        }
        ring.WriteSubmitData();
    });
    t_WaitLog = &readerLog;
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Counted and not asserted: an early exit would stop the releases, and the writer could
        // sleep forever while join() waits for it.
        if (ring.ReadValueType<uint32_t>() != i)
            ++wrong;
        if (i % 5 == 0)
            ring.ReadReleaseData();
    }
    ring.ReadReleaseData();
    writer.join();
    EXPECT_EQ(0u, wrong);
    CheckWaitLog(writerLog, "writer");
    CheckWaitLog(readerLog, "reader");
    EXPECT_GT(readerLog.phases.size() + writerLog.phases.size(), 0u) << "neither side ever slept";
}

// Bounded producer/consumer run with mixed values and streamed blocks,
// starting just below 2^32 bytes of traffic.
class StreamRingBufferStress : public testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P(SpinCounts, StreamRingBufferStress, testing::Values(0, 10000));

TEST_P(StreamRingBufferStress, OneProducerOneConsumer)
{
    StreamRingBuffer ring(StreamRingBuffer::kModeThreaded, 4096);
    ring.SetSpinCount(GetParam());
    ring.ResetPositions((uint64_t(1) << 32) - 65536);
    const int rounds = 3000;
    std::vector<unsigned char> source = Pattern(12000);
    std::thread producer([&] {
        uint32_t seed = 1;
        for (int i = 0; i < rounds; ++i)
        {
            // Unsigned overflow wraps, so each run gets the same sizes. The shift drops the low
            // bits, which repeat quickly in such a generator, and the remainder keeps sizes at 0
            // to 5,999.
            seed = seed * 1664525u + 1013904223u;
            uint32_t size = (seed >> 8) % 6000;
            ring.WriteValueType<int32_t>(i);
            // Puts the size in both halves, 5 becoming 0x0000000500000005, so the reader can tell
            // a torn or misplaced value from a good one.
            ring.WriteValueType<uint64_t>(uint64_t(size) * 0x100000001ull);
            // Small blocks are copied into one reservation, larger ones go in 1,024-byte chunks.
            // The reader picks its branch from the same limit and the size it received; a
            // different choice would put the two sides out of step.
            if (size <= ring.GetMaxInlineSize())
            {
                void* place = ring.GetWriteDataPointer(size, 4);
                // The start moves with i, so a block left over from the round before does not pass
                // for the new one. It stays in range: 99 + 5,999 is below 12,000.
                memcpy(place, source.data() + (i % 100), size);
            }
            else
            {
                ring.WriteStreamingData(source.data() + (i % 100), size, 16, 1024);
            }
            ring.WriteSubmitData();
        }
    });
    int failures = 0;
    std::vector<unsigned char> block(12000);
    for (int i = 0; i < rounds && failures == 0; ++i)
    {
        if (ring.ReadValueType<int32_t>() != i)
            ++failures;
        uint64_t sizes = ring.ReadValueType<uint64_t>();
        uint32_t size = static_cast<uint32_t>(sizes);
        if ((sizes >> 32) != size)
            ++failures;
        if (size <= ring.GetMaxInlineSize())
        {
            const void* place = ring.GetReadDataPointer(size, 4);
            memcpy(block.data(), place, size);
        }
        else
        {
            ring.ReadStreamingData(block.data(), size, 16, 1024);
        }
        if (memcmp(block.data(), source.data() + (i % 100), size) != 0)
            ++failures;
        ring.ReadReleaseData();
    }
    producer.join();
    EXPECT_EQ(0, failures);
}
}
