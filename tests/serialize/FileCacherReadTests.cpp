/*
 * Checks reading a file by blocks, directly and in the background, together with two in-memory
 * holders of file contents. SetUp starts the read manager, redirects the log into g_Logged and
 * writes a file whose bytes depend on their position, so any piece that was read can be checked on
 * its own. The readers are locals of the tests and are therefore gone before TearDown destroys the
 * manager. An empty g_Logged is part of many expectations: refused or failed reads differ in
 * whether they report anything.
 */
#include "serialize/FileCacherRead.h"
#include "core/log/LogOutput.h"
#include "files/AsyncReadManager.h"
#include "tests/files/FileSystemFixture.h"
#include <cstring>
#include <filesystem>
#include <vector>

namespace
{
// Global because the log callback is a plain function that cannot carry a fixture pointer. SetUp
// empties it for each test.
std::vector<std::string> g_Logged;
void RecordLog(const char* message, const char*, LogType) { g_Logged.push_back(message); }

// The i / 251 term keeps blocks from looking alike. The block size 7168 is a multiple of 256, so i
// * 7 alone would give 0 at the start of every block, while with the term byte 7168 is 28.
uint8_t PatternByte(size_t i) { return uint8_t((i * 7 + i / 251) & 0xFF); }
}

class FileCacherReadTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        CreateAsyncReadManager();
        g_Logged.clear();
        SetLogMessageCallback(&RecordLog, true);
        std::string bytes(kLength, '\0');
        for (size_t i = 0; i < kLength; ++i)
            bytes[i] = char(PatternByte(i));
        WriteText(Path("data.bin"), bytes);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, with the base fixture last.
        SetLogMessageCallback(nullptr, false);
        DestroyAsyncReadManager();
        FileSystemTest::TearDown();
    }

    // An empty range matches too, so a caller that expects data has to check the length as well.
    static bool MatchesPattern(const uint8_t* begin, const uint8_t* end, size_t position)
    {
        for (const uint8_t* p = begin; p != end; ++p, ++position)
            if (*p != PatternByte(position))
                return false;
        return true;
    }

    // Gives two full blocks and a third of 20000 - 14336 = 5664 bytes, so block 3 is the first one
    // past the end.
    static constexpr size_t kLength = 20000;
    static constexpr size_t kBlock = 7168;
};

TEST_F(FileCacherReadTest, BlocksInAnyOrderWithTheLastOneShortAndEmptyPastTheEnd)
{
    FileCacherRead reader(Path("data.bin").c_str(), kBlock);
    EXPECT_EQ(reader.GetFileLength(), kLength);
    EXPECT_EQ(reader.GetCacheSize(), kBlock);

    // Forward (the next block is prefetched), backwards, repeated and past the end.
    const size_t order[] = {0, 1, 2, 1, 0, 0, 2, 3};
    for (size_t block : order)
    {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        reader.LockCacheBlock(block, &begin, &end);
        const size_t offset = block * kBlock;
        // The comparison comes first because the sizes are unsigned: for block 3 the offset is
        // 21504, and kLength - offset would wrap to a huge number.
        const size_t expected = offset < kLength ? std::min(kBlock, kLength - offset) : 0;
        ASSERT_EQ(size_t(end - begin), expected) << "block " << block;
        EXPECT_TRUE(MatchesPattern(begin, end, offset)) << "block " << block;
        reader.UnlockCacheBlock(block);
    }
    EXPECT_TRUE(g_Logged.empty());
}

TEST_F(FileCacherReadTest, DirectReadsAndTheirRangeReport)
{
    FileCacherRead reader(Path("data.bin").c_str(), kBlock);
    std::vector<uint8_t> buffer(300);
    reader.DirectRead(buffer.data(), 9000, buffer.size());
    EXPECT_TRUE(MatchesPattern(buffer.data(), buffer.data() + buffer.size(), 9000));
    EXPECT_TRUE(g_Logged.empty());

    // Only 50 bytes remain at this position and 100 are asked for. The logged text is the
    // condition that was met.
    reader.DirectRead(buffer.data(), kLength - 50, 100);
    ASSERT_EQ(g_Logged.size(), 1u);
    EXPECT_EQ(g_Logged[0], "m_FileSize - position < size");
}

// The checked direct read answers whether every byte came, reporting nothing;
// the single-block source over the bytes serves them as one block.
TEST_F(FileCacherReadTest, CheckedWholeReadAndTheSingleBlockSource)
{
    FileCacherRead reader(Path("data.bin").c_str(), kBlock);
    std::vector<uint8_t> whole(kLength);
    ASSERT_TRUE(reader.TryDirectRead(whole.data(), 0, kLength));
    EXPECT_TRUE(MatchesPattern(whole.data(), whole.data() + kLength, 0));
    std::vector<uint8_t> more(kLength + 1);
    EXPECT_FALSE(reader.TryDirectRead(more.data(), 0, kLength + 1));
    // A position beyond the end is refused even for zero bytes, while the end itself with zero
    // bytes is accepted on the next line.
    EXPECT_FALSE(reader.TryDirectRead(more.data(), kLength + 1, 0));
    EXPECT_TRUE(reader.TryDirectRead(more.data(), kLength, 0));
    EXPECT_TRUE(g_Logged.empty());
    FileCacherRead absent(Path("absent.bin").c_str(), kBlock);
    EXPECT_FALSE(absent.TryDirectRead(more.data(), 0, 1));

    // Serves the caller's buffer without copying, as the pointer checks below show, so the vector
    // must outlive the source.
    SingleBlockCacheReader source(whole.data(), whole.size(), "data.bin");
    EXPECT_EQ(source.GetCacheSize(), kLength);
    EXPECT_EQ(source.GetFileLength(), kLength);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    source.LockCacheBlock(0, &begin, &end);
    EXPECT_EQ(begin, whole.data());
    EXPECT_EQ(end, whole.data() + kLength);
    source.LockCacheBlock(1, &begin, &end);
    EXPECT_EQ(begin, end);
    // The fill value shows that the 50 bytes past the end are actively set to zero and not left as
    // they were.
    std::vector<uint8_t> buffer(100, 0xAA);
    source.DirectRead(buffer.data(), kLength - 50, 100);
    EXPECT_TRUE(MatchesPattern(buffer.data(), buffer.data() + 50, kLength - 50));
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 50, buffer.end()), std::vector<uint8_t>(50, 0));
    ASSERT_EQ(g_Logged.size(), 1u);
    EXPECT_EQ(g_Logged[0], "m_FileSize - position < size");
}

// A background read fills its buffer while block and direct reads go on; it
// refuses a range outside the file and a second start while one runs; the
// reader waits for a started read when it goes; a file cut short after
// opening fails the read.
TEST_F(FileCacherReadTest, BackgroundReadBesideBlockAndDirectReads)
{
    // Declared outside the inner scope because the read at its end is still writing here while the
    // reader is being destroyed.
    std::vector<uint8_t> whole(kLength, 0);
    {
        FileCacherRead reader(Path("data.bin").c_str(), kBlock);
        EXPECT_FALSE(reader.FinishBackgroundRead());
        // Starts at 1 with the full length, so it would end one byte past the file.
        EXPECT_FALSE(reader.StartBackgroundRead(whole.data(), 1, kLength));
        ASSERT_TRUE(reader.StartBackgroundRead(whole.data(), 0, kLength));
        EXPECT_TRUE(reader.IsBackgroundReadStarted());
        EXPECT_FALSE(reader.StartBackgroundRead(whole.data(), 0, 10));
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        reader.LockCacheBlock(1, &begin, &end);
        EXPECT_TRUE(MatchesPattern(begin, end, kBlock));
        reader.UnlockCacheBlock(1);
        std::vector<uint8_t> part(100);
        reader.DirectRead(part.data(), 500, part.size());
        EXPECT_TRUE(MatchesPattern(part.data(), part.data() + part.size(), 500));
        // Waits for the read and tells whether it succeeded. The buffer may be examined only after
        // this, and a new read can then be started.
        EXPECT_TRUE(reader.FinishBackgroundRead());
        EXPECT_FALSE(reader.IsBackgroundReadStarted());
        EXPECT_TRUE(MatchesPattern(whole.data(), whole.data() + kLength, 0));

        // Clears the first result, so the check after the scope can pass only if the second read
        // really finished, although nobody called FinishBackgroundRead.
        std::fill(whole.begin(), whole.end(), 0);
        ASSERT_TRUE(reader.StartBackgroundRead(whole.data(), 0, kLength));
    }
    EXPECT_TRUE(MatchesPattern(whole.data(), whole.data() + kLength, 0));

    WriteText(Path("cut.bin"), std::string(kLength, 'x'));
    FileCacherRead cut(Path("cut.bin").c_str(), kBlock);
    // The reader took the length of 20000 when it opened the file, so the start is still accepted.
    // The missing half shows only when the read is finished, and nothing is logged.
    std::filesystem::resize_file(Path("cut.bin"), kLength / 2);
    ASSERT_TRUE(cut.StartBackgroundRead(whole.data(), 0, kLength));
    EXPECT_FALSE(cut.FinishBackgroundRead());
    EXPECT_TRUE(g_Logged.empty());
}

TEST_F(FileCacherReadTest, MissingFileHasNoBlocks)
{
    FileCacherRead reader(Path("absent.bin").c_str(), kBlock);
    EXPECT_EQ(reader.GetFileLength(), 0u);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    // A missing file behaves like one of length 0: even block 0 is an empty range, and unlocking
    // it is still allowed.
    reader.LockCacheBlock(0, &begin, &end);
    EXPECT_EQ(begin, end);
    reader.UnlockCacheBlock(0);
}

TEST_F(FileCacherReadTest, ResourceImageFromAFile)
{
    // With true as the second argument nothing is loaded, although the file exists. The missing
    // file below gives the same empty result.
    ResourceImage pathOnly(Path("data.bin").c_str(), true);
    EXPECT_EQ(pathOnly.GetData(), nullptr);
    EXPECT_EQ(pathOnly.GetSize(), 0u);

    ResourceImage loaded(Path("data.bin").c_str(), false);
    ASSERT_EQ(loaded.GetSize(), kLength);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(loaded.GetData()) % 16, 0u);
    EXPECT_TRUE(MatchesPattern(loaded.GetData(), loaded.GetData() + kLength, 0));

    ResourceImage missing(Path("absent.bin").c_str(), false);
    EXPECT_EQ(missing.GetSize(), 0u);
    EXPECT_EQ(missing.GetData(), nullptr);
}
