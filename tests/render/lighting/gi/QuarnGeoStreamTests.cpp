/*
 * Checks the paging and write buffering of a stream over a FileAccessor by watching what reaches
 * the file system beneath it. A mounted memory file system logs the position and size of each
 * request before passing it on. The tests compare that log with the stream calls, which shows when
 * data came from the buffer and when the file was touched. The fixture must mount this file system
 * before a path under "cnt:/" is opened.
 */
#include "files/FileAccessor.h"
#include "files/FileSystem.h"
#include "files/MemoryFileSystem.h"
#include "render/lighting/gi/QuarnGeoStream.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace
{
// A memory file system under "cnt:/" that counts the reads and writes reaching it.
class CountingFileSystem : public MemoryFileSystem
{
public:
    CountingFileSystem() : MemoryFileSystem("cnt:/") {}
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        // Logs what was asked for, not what was delivered, so a short or failed read is recorded
        // with its full size.
        m_Reads.push_back({position, size});
        return MemoryFileSystem::ReadAt(entry, position, size, buffer, bytesRead);
    }
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* written) override
    {
        m_Writes.push_back({position, size});
        return MemoryFileSystem::WriteAt(entry, position, size, data, written);
    }
    std::vector<std::pair<uint64_t, uint64_t>> m_Reads, m_Writes;
};

class QuarnGeoStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Order matters: the file system has to exist before the mount. TearDown undoes the steps
        // in reverse, and m_Files, being a member, is still alive when it is unmounted.
        InitializeMemoryLabelIDs();
        CreateFileSystem();
        GetFileSystem()->Mount(&m_Files);
    }
    void TearDown() override
    {
        GetFileSystem()->Unmount(&m_Files);
        DestroyFileSystem();
    }

    // A file of `size` bytes where byte i is i & 0xFF.
    void MakeFile(const char* path, size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i);
        FileAccessor file;
        ASSERT_TRUE(file.Open(path, kFileWrite, 0));
        uint64_t written = 0;
        ASSERT_TRUE(file.Write(bytes.size(), bytes.data(), &written));
        file.Close();
        // Forgets the writes made to build the file, so that a test sees only its own.
        m_Files.m_Writes.clear();
    }

    CountingFileSystem m_Files;
};

TEST_F(QuarnGeoStreamTest, ReadsArePagedAndFailuresSticky)
{
    MakeFile("cnt:/a", 10000);
    FileAccessor file;
    ASSERT_TRUE(file.Open("cnt:/a", kFileRead, 3));
    QuarnGeoStream stream(&file);
    uint8_t bytes[8];

    // Reading zero elements succeeds with 0: it leaves the position and the ok flag alone and
    // loads no page.
    EXPECT_EQ(stream.Read(bytes, 4, 0), 0u);
    EXPECT_EQ(stream.GetPosition(), 0u);
    EXPECT_TRUE(stream.IsOk());
    EXPECT_TRUE(m_Files.m_Reads.empty());

    // Crossing a page boundary unbuffered: straight to the file.
    stream.SetPosition(4094);
    // Bytes 4094 to 4097 lie on both sides of the page boundary at 4096.
    ASSERT_EQ(stream.Read(bytes, 4, 1), 1u);
    EXPECT_EQ(bytes[0], 4094 & 0xFF);
    ASSERT_EQ(m_Files.m_Reads.size(), 1u);
    EXPECT_EQ(m_Files.m_Reads[0], std::make_pair(uint64_t(4094), uint64_t(4)));
    // The next read loads the page at 4096; reads inside it touch no file.
    ASSERT_EQ(stream.Read(bytes, 2, 2), 2u);
    // The position is now 4098, whose low byte is 2. The whole page from 4096 to 8191 is loaded
    // for these two elements.
    EXPECT_EQ(bytes[0], 4098 & 0xFF);
    ASSERT_EQ(m_Files.m_Reads.size(), 2u);
    EXPECT_EQ(m_Files.m_Reads[1], std::make_pair(uint64_t(4096), uint64_t(4096)));
    stream.SetPosition(5000);
    // Bytes 5000 to 5007 are inside the loaded page, so the number of file reads stays at 2.
    ASSERT_EQ(stream.Read(bytes, 8, 1), 1u);
    EXPECT_EQ(bytes[7], 5007 & 0xFF);
    EXPECT_EQ(m_Files.m_Reads.size(), 2u);

    // A short read at the end: whole elements, ok cleared, position kept.
    stream.SetPosition(9996);
    EXPECT_EQ(stream.Read(bytes, 3, 2), 1u) << "4 of 6 bytes: one whole element";
    EXPECT_FALSE(stream.IsOk());
    // Even the element that was delivered does not move the position; otherwise it would be 9999.
    EXPECT_EQ(stream.GetPosition(), 9996u);
    stream.SetPosition(0);
    // A later read that succeeds still returns its data, but does not set the ok flag again.
    ASSERT_EQ(stream.Read(bytes, 1, 1), 1u);
    EXPECT_FALSE(stream.IsOk()) << "sticky";
    EXPECT_FALSE(stream.IsEof());
}

TEST_F(QuarnGeoStreamTest, WritesCollectAndGoOutWhenNeededOrAtTheEnd)
{
    FileAccessor file;
    ASSERT_TRUE(file.Open("cnt:/w", kFileReadWrite, 0));
    {
        // The inner scope destroys the stream while the file is still open, because the destructor
        // writes out the held bytes through it.
        QuarnGeoStream stream(&file);
        const uint32_t values[3] = {1, 2, 3};
        EXPECT_EQ(stream.Write(values, 4, 3), 3u);
        EXPECT_TRUE(m_Files.m_Writes.empty()) << "held in the buffer";
        // Larger than the 4096-byte page, so it is not collected. The 12 held bytes must go out
        // first to keep the file in order.
        std::vector<uint8_t> big(5000, 0xAB);
        EXPECT_EQ(stream.Write(big.data(), 1, big.size()), big.size());
        ASSERT_EQ(m_Files.m_Writes.size(), 2u) << "the held bytes, then the big write directly";
        EXPECT_EQ(m_Files.m_Writes[0], std::make_pair(uint64_t(0), uint64_t(12)));
        EXPECT_EQ(m_Files.m_Writes[1], std::make_pair(uint64_t(12), uint64_t(5000)));
        EXPECT_EQ(stream.Write(values, 4, 1), 1u);
        // 12 + 5000 + 4 = 5016.
        EXPECT_EQ(stream.GetPosition(), 5016u);
        uint32_t back = 0;
        // Offset 4 is the second 4-byte value, which is 2. One stream can thus read back what it
        // wrote, after the position is set.
        stream.SetPosition(4);
        ASSERT_EQ(stream.Read(&back, 4, 1), 1u);
        EXPECT_EQ(back, 2u);
        // Goes back to the end to append the value 3, giving a length of 5020. This write is left
        // for the destructor.
        stream.SetPosition(5016);
        EXPECT_EQ(stream.Write(values + 2, 4, 1), 1u);
        EXPECT_TRUE(stream.IsOk());
    }
    EXPECT_EQ(file.Length(), 5020u) << "the destructor wrote out what it held";
    uint32_t last = 0;
    uint64_t got = 0;
    // Reads through the accessor, not the stream, so the value must really have reached the file.
    ASSERT_TRUE(file.ReadAt(5016, 4, &last, &got));
    EXPECT_EQ(last, 3u);
}
} // namespace
