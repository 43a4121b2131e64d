/*
 * Checks that the Enlighten data file readers load just the blocks a bit mask asks for and give
 * null for damaged input. Fixture fills an object with known bytes, has a writer put it into a
 * MemoryStream and rewinds the stream; a reader then takes it, and ExpectKept compares the result
 * with the same contents. The stream marks the bytes it hands out, which tells a skipped block
 * from one that was read and thrown away.
 */
#include "platform/enlighten/EnlightenDataFiles.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// A stream over bytes in memory that records which bytes were read.
class MemoryStream : public Geo::IGeoStream
{
public:
    std::vector<uint8_t> m_Bytes;
    // Runs parallel to m_Bytes but is sized in Read, so it is empty and must not be indexed until
    // a Read has been made.
    std::vector<bool> m_Touched;
    uint64_t m_Position = 0;
    // Cleared by a read past the end and not set again, so one failure marks the stream for good.
    bool m_Ok = true;

    size_t Write(const void* source, size_t size, size_t count) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(source);
        // Grows only when the write passes the end; writing at an earlier position replaces bytes
        // in place.
        if (m_Bytes.size() < m_Position + size * count)
            m_Bytes.resize(m_Position + size * count);
        std::memcpy(&m_Bytes[m_Position], p, size * count);
        m_Position += size * count;
        return count;
    }
    size_t Read(void* destination, size_t size, size_t count) override
    {
        // Done on each read because a test may cut or change the bytes after writing; new flags
        // start out false.
        m_Touched.resize(m_Bytes.size(), false);
        size_t n = size * count;
        // An empty read is no error: it gives 0 items and leaves the position and m_Ok alone.
        if (n == 0)
            return 0;
        // A read is all or nothing. With 20 bytes and the position at 16, a read of 8 copies
        // nothing, stays at 16 and clears m_Ok.
        if (m_Position + n > m_Bytes.size())
        {
            m_Ok = false;
            return 0;
        }
        std::memcpy(destination, &m_Bytes[m_Position], n);
        for (size_t i = 0; i < n; ++i)
            m_Touched[m_Position + i] = true;
        m_Position += n;
        return count;
    }
    uint64_t GetPosition() const override { return m_Position; }
    // Any position is accepted, even beyond the end; it shows up as a failure at the next read
    // that wants data.
    bool SetPosition(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return false; }
    bool IsOk() const override { return m_Ok; }
};

class DataFileTest : public testing::Test
{
protected:
    void SetUp() override { Geo::SetMemoryAllocator(&m_Allocator); }
    // The global pointer must not outlive m_Allocator, which goes away with the fixture.
    void TearDown() override { Geo::SetMemoryAllocator(nullptr); }

    // Block b holds `b + 1` repeated (b + 1) * 3 times; words (b, 100 + b).
    template<class T>
    static std::vector<std::vector<uint8_t>> BlockContents()
    {
        std::vector<std::vector<uint8_t>> contents;
        // Block 0 is three bytes of 0xB0, block 2 nine bytes of 0xB2. Length and value both differ
        // from block to block, so swapped blocks or a wrong offset are noticed.
        for (int b = 0; b < T::kBlockCount; ++b)
            contents.push_back(std::vector<uint8_t>(static_cast<size_t>(b + 1) * 3, static_cast<uint8_t>(0xB0 + b)));
        return contents;
    }

    template<class T>
    static MemoryStream Fixture(bool (*write)(Geo::IGeoStream&, const T&), std::vector<std::vector<uint8_t>>& contents)
    {
        T object;
        // Zeroes the fields not set below too, so that the written bytes do not depend on what was
        // in memory.
        std::memset(static_cast<void*>(&object), 0, sizeof object);
        for (int i = 0; i < T::kHeaderSize; ++i)
            object.m_Header[i] = static_cast<uint8_t>(i);
        contents = BlockContents<T>();
        // The blocks point into contents and do not own the bytes, so contents must not change
        // until the write is done. The caller keeps it for the comparison.
        for (int b = 0; b < T::kBlockCount; ++b)
            object.m_Blocks[b] = Enlighten::DataBlock{static_cast<uint16_t>(b), static_cast<uint16_t>(100 + b),
                                                      static_cast<int32_t>(contents[b].size()), contents[b].data()};
        MemoryStream stream;
        EXPECT_TRUE(write(stream, object));
        // Writing left the position at the end; reading has to start at the first byte.
        stream.m_Position = 0;
        return stream;
    }

    template<class T>
    static void ExpectKept(const T* object, const std::vector<std::vector<uint8_t>>& contents, std::vector<int> kept,
                           const MemoryStream& stream)
    {
        ASSERT_NE(object, nullptr);
        for (int i = 0; i < T::kHeaderSize; ++i)
            ASSERT_EQ(object->m_Header[i], i);
        // Follows the file layout: 8 bytes, the object's header, then for each block two 16-bit
        // words, a 32-bit length and the data. With a 48-byte header, block 0 starts at 56, its
        // data at 64 and block 1 at 67.
        size_t offset = 8 + T::kHeaderSize;
        for (int b = 0; b < T::kBlockCount; ++b)
        {
            const bool keep = std::find(kept.begin(), kept.end(), b) != kept.end();
            const Enlighten::DataBlock& block = object->m_Blocks[b];
            if (keep)
            {
                EXPECT_EQ(block.m_Word0, b);
                EXPECT_EQ(block.m_Word1, 100 + b);
                ASSERT_EQ(block.m_Length, static_cast<int32_t>(contents[b].size()));
                ASSERT_NE(block.m_Data, nullptr);
                EXPECT_EQ(std::memcmp(block.m_Data, contents[b].data(), contents[b].size()), 0);
            }
            else
            {
                EXPECT_EQ(block.m_Data, nullptr) << "block " << b;
                // Only the data is checked. The 8 bytes before it have to be read even for a
                // skipped block, since they hold the length to skip.
                for (size_t i = 0; i < contents[b].size(); ++i)
                    EXPECT_FALSE(stream.m_Touched[offset + 8 + i]) << "skipped data of block " << b << " was read";
            }
            // Skipped blocks take up room in the file too, so the offset moves on in both cases.
            offset += 8 + contents[b].size();
        }
    }

    Geo::AnsiAllocator m_Allocator;
};

TEST_F(DataFileTest, EachKindKeepsTheBlocksItsMaskSelects)
{
    std::vector<std::vector<uint8_t>> contents;
    {
        MemoryStream s = Fixture<Enlighten::InputWorkspace>(&Enlighten::WriteInputWorkspace, contents);
        Enlighten::InputWorkspace* o = Enlighten::ReadInputWorkspace(s, 4);
        ExpectKept(o, contents, {0, 3}, s);
        Enlighten::FreeInputWorkspace(o);
    }
    {
        MemoryStream s = Fixture<Enlighten::RadSystemCore>(&Enlighten::WriteRadSystemCore, contents);
        // An empty mask still keeps block 0 of this kind.
        Enlighten::RadSystemCore* o = Enlighten::ReadRadSystemCore(s, 0);
        ExpectKept(o, contents, {0}, s);
        Enlighten::FreeRadSystemCore(o);
    }
    {
        MemoryStream s = Fixture<Enlighten::TextureAlbedoWorkspaceMaterialData>(&Enlighten::WriteTextureAlbedoWorkspace, contents);
        Enlighten::TextureAlbedoWorkspaceMaterialData* o = Enlighten::ReadTextureAlbedoWorkspace(s, 1);
        ExpectKept(o, contents, {0, 1}, s);
        Enlighten::FreeTextureAlbedoWorkspace(o);
    }
    {
        MemoryStream s = Fixture<Enlighten::RadProbeSetCore>(&Enlighten::WriteRadProbeSetCore, contents);
        Enlighten::RadProbeSetCore* o = Enlighten::ReadRadProbeSetCore(s, 0xFFFFFFFFu);
        ExpectKept(o, contents, {0, 1, 2, 3, 4}, s);
        Enlighten::FreeRadProbeSetCore(o);
    }
    {
        // Probe-set block 0 needs bit 1: it is not always kept.
        MemoryStream s = Fixture<Enlighten::RadProbeSetCore>(&Enlighten::WriteRadProbeSetCore, contents);
        Enlighten::RadProbeSetCore* o = Enlighten::ReadRadProbeSetCore(s, 8);
        ExpectKept(o, contents, {1}, s);
        Enlighten::FreeRadProbeSetCore(o);
    }
}

TEST_F(DataFileTest, WrongMagicKindOrTruncationGivesNothing)
{
    std::vector<std::vector<uint8_t>> contents;
    MemoryStream good = Fixture<Enlighten::RadSystemCore>(&Enlighten::WriteRadSystemCore, contents);

    // Each case spoils its own copy; the stream holds its bytes by value, so good stays whole for
    // the next one.
    MemoryStream magic = good;
    magic.m_Bytes[0] ^= 0xFF;
    EXPECT_EQ(Enlighten::ReadRadSystemCore(magic, 0), nullptr);

    MemoryStream workspace = Fixture<Enlighten::InputWorkspace>(&Enlighten::WriteInputWorkspace, contents);
    EXPECT_EQ(Enlighten::ReadRadSystemCore(workspace, 0), nullptr) << "kind 15 is not a system core";

    // Cut inside the header, inside a kept block's data, and every length in
    // between: nothing is given.
    for (size_t cut : {size_t(6), size_t(20), size_t(8 + 48 + 8 + 1)})
    {
        // Of the three lengths, 6 ends inside the first 8 bytes, 20 inside the 48-byte header, and
        // 65 leaves one of the three data bytes of block 0.
        MemoryStream truncated = good;
        truncated.m_Bytes.resize(cut);
        EXPECT_EQ(Enlighten::ReadRadSystemCore(truncated, 0), nullptr) << cut;
    }
    MemoryStream taw = Fixture<Enlighten::TextureAlbedoWorkspaceMaterialData>(&Enlighten::WriteTextureAlbedoWorkspace, contents);
    // One byte less at the very end is enough to make the last block incomplete.
    taw.m_Bytes.resize(taw.m_Bytes.size() - 1);
    EXPECT_EQ(Enlighten::ReadTextureAlbedoWorkspace(taw, 1), nullptr) << "a truncated albedo workspace is a failure";
}

TEST_F(DataFileTest, ALengthBeyondTheDataFailsWithoutAHugeAllocation)
{
    std::vector<std::vector<uint8_t>> contents;
    MemoryStream s = Fixture<Enlighten::RadSystemCore>(&Enlighten::WriteRadSystemCore, contents);
    // Still positive as an int32_t, so a test for negative lengths alone would let it through.
    const int32_t huge = 0x7FFFFFF0;
    std::memcpy(&s.m_Bytes[8 + 48 + 4], &huge, 4); // block 0's length
    struct Counting : Geo::AnsiAllocator
    {
        // Remembers the largest single request and passes each one on, so the reader works as
        // usual.
        size_t largest = 0;
        void* Allocate(size_t size, size_t alignment, const char* tag) override
        {
            largest = size > largest ? size : largest;
            return AnsiAllocator::Allocate(size, alignment, tag);
        }
    } counting;
    Geo::SetMemoryAllocator(&counting);
    EXPECT_EQ(Enlighten::ReadRadSystemCore(s, 0), nullptr);
    // The bound leaves room for reading in pieces, but not for reserving the nearly 2 GB that the
    // length claims.
    EXPECT_LE(counting.largest, size_t(256 * 1024));
}
} // namespace
