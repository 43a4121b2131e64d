/*
 * Tests the files kept in memory under "mem:", from the handler's keys and directory nodes through
 * open modes and locking down to the classes that hold the bytes. Names are matched through a
 * lower-case key, and a directory has a node only when it was created as one, which decides what
 * listing, deleting and parent look-ups find. The contents live apart from the names, so an open
 * file outlasts its deletion. One writer at a time is the rule the tests on accessors and threads
 * depend on.
 */
#include "FileSystemFixture.h"
#include "files/FileAccessor.h"
#include "files/MemoryFileData.h"
#include <algorithm>
#include <thread>

class MemoryFileSystemTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        Files().MountMemoryFileSystem();
    }
    // The names are not sorted here, so the expected lists also fix the order in which entries
    // come: by key, with "a/b" before "a/b.txt" before "a/bc".
    std::vector<std::string> List(const char* path, bool recursive, uint32_t filter = 0)
    {
        DirectoryEntryList list(kMemFile);
        EXPECT_TRUE(Memory().Enumerate(path, list, recursive, nullptr, filter));
        std::vector<std::string> names;
        for (const DirectoryEntry& entry : list)
            names.push_back(entry.path);
        return names;
    }
};

// The key is what follows the prefix, in lower case and without leading slashes. Text in front of
// the prefix is dropped, so several spellings reach one file.
TEST_F(MemoryFileSystemTest, KeysAreCaseInsensitiveAndFoundAnywhereInThePath)
{
    EXPECT_EQ(Memory().KeyOf("mem:/Data/File.bin"), "data/file.bin");
    EXPECT_EQ(Memory().KeyOf("x/mem:/y"), "y");
    EXPECT_EQ(Memory().KeyOf("mem:///a"), "a");
    EXPECT_EQ(Memory().Root(), "mem:");

    ASSERT_TRUE(Put("mem:/A/B", "upper"));
    EXPECT_EQ(Get("mem:/a/b"), "upper");
    EXPECT_EQ(Get("x/mem:/a/b"), "upper") << "served while mounted";
    EXPECT_EQ(List("mem:/", true), (std::vector<std::string>{"mem:/a/b"})) << "listed in lower case";
    // Putting a/b made a node for the file and none for its parent, so there is no directory to
    // list.
    DirectoryEntryList list(kMemFile);
    EXPECT_FALSE(Memory().Enumerate("mem:/a", list, true, nullptr, 0)) << "'a' has no node of its own";
}

TEST_F(MemoryFileSystemTest, SparseBlockWritesAllocateOnlyTheBlocksTheyReach)
{
    // Blocks of 4096 bytes. The contents are tested directly, without a file or path around them.
    MultiBlocksMemoryFileData* data = QuarnNew<MultiBlocksMemoryFileData>(kMemFile, kMemFile, uint64_t(4096));
    const char bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Offset 8192 is 2 * 4096, the start of block 2. The length becomes 8202, which spans three
    // blocks, but the two before the write stay holes without memory.
    EXPECT_EQ(data->Write(8192, 10, bytes), 10u);
    EXPECT_EQ(data->Length(), 8202u);
    EXPECT_EQ(data->BlockCount(), 3u);
    EXPECT_FALSE(data->IsBlockAllocated(0));
    EXPECT_FALSE(data->IsBlockAllocated(1));
    EXPECT_TRUE(data->IsBlockAllocated(2));

    // Filled with a non-zero byte, so the zeros checked below must come from the read: a hole has
    // to be written out as zeros, not skipped.
    std::vector<char> out(8202, 'z');
    EXPECT_EQ(data->Read(0, 8202, out.data()), 8202u);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 8192, [](char c) { return c == 0; }));
    EXPECT_EQ(memcmp(out.data() + 8192, bytes, 10), 0);
    EXPECT_EQ(data->Read(8202, 5, out.data()), 0u) << "at the length";
    EXPECT_EQ(data->Read(8200, 5, out.data()), 2u) << "across the end";

    // Spanning a block boundary, and a whole-file lock.
    std::string pattern(5000, 'p');
    // Covers bytes 3000 to 7999, the end of block 0 and most of block 1, so both holes are
    // allocated by one write.
    EXPECT_EQ(data->Write(3000, pattern.size(), pattern.data()), pattern.size());
    void* whole = nullptr;
    // The blocks lie apart in memory, yet the lock hands out the whole file in one piece. The same
    // pointer goes back to Unlock.
    ASSERT_TRUE(data->Lock(&whole));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(memcmp(static_cast<char*>(whole) + 3000, pattern.data(), pattern.size()), 0);
    data->Unlock(whole);

    // 4097 is one byte more than a block, so two blocks remain and the third is given up.
    EXPECT_TRUE(data->SetLength(4097));
    EXPECT_EQ(data->BlockCount(), 2u);
    EXPECT_FALSE(data->IsBlockAllocated(2) );
    // Keeps the 'p' at 3000 and cuts the one at 3001, which lies in the same block. That block
    // stays allocated, so unless the cut bytes are cleared, growing to 3010 would bring the old
    // ones back.
    EXPECT_TRUE(data->SetLength(3001));
    EXPECT_TRUE(data->SetLength(3010));
    char tail[10];
    EXPECT_EQ(data->Read(3000, 10, tail), 10u);
    EXPECT_EQ(tail[0], 'p');
    EXPECT_EQ(tail[1], 0) << "bytes cut off and grown again read as zero";
    data->Release();
}

TEST_F(MemoryFileSystemTest, SingleBlockContentsWrapForeignBuffersWithoutWritingPastThem)
{
    char foreign[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // The file uses this array itself and not a copy, as the check of foreign below shows. The
    // array therefore has to outlive the file's use.
    ASSERT_TRUE(Memory().CreateFileFromBuffer("mem:/wrapped", foreign, sizeof(foreign), false));
    EXPECT_EQ(Get("mem:/wrapped"), "abcdefgh");
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open("mem:/wrapped", kFileReadWrite, 0));
        uint64_t count = 0;
        // Bytes 6 and 7 are the last two of the buffer, so "WX" fits and "YZ" is dropped. The call
        // still succeeds, which makes the count the one sign of a short write.
        EXPECT_TRUE(file.WriteAt(6, 4, "WXYZ", &count));
        EXPECT_EQ(count, 2u) << "cut at the buffer's end";
        EXPECT_TRUE(file.WriteAt(8, 1, "!", &count));
        EXPECT_EQ(count, 0u);
    }
    EXPECT_EQ(std::string(foreign, 8), "abcdefWX");

    // Reserved without data: written without moving, then grows when needed.
    ASSERT_TRUE(Memory().CreateFileFromBuffer("mem:/reserved", nullptr, 16, false));
    // The 16 bytes are room, not length: the file starts empty.
    EXPECT_EQ(FileLengthAtPath("mem:/reserved"), 0u);
    // 40 bytes exceed the 16 reserved, so the contents have to move to a larger buffer.
    ASSERT_TRUE(Put("mem:/reserved", std::string(40, 'r')));
    EXPECT_EQ(Get("mem:/reserved"), std::string(40, 'r'));

    // The same foreign buffer, now holding "abcdefWX". Growing from 8 to 12 bytes must not touch
    // memory behind it, so the old bytes are copied and the 4 new ones are zero.
    SingleBlockMemoryFileData* data = QuarnNew<SingleBlockMemoryFileData>(kMemFile, kMemFile, foreign, uint64_t(8), false);
    EXPECT_TRUE(data->SetLength(12));
    EXPECT_TRUE(data->OwnsBuffer()) << "a longer file moves to a buffer of its own";
    char copy[12];
    EXPECT_EQ(data->Read(0, 12, copy), 12u);
    EXPECT_EQ(std::string(copy, 8), "abcdefWX");
    EXPECT_EQ(std::string(copy + 8, 4), std::string(4, '\0'));
    data->Release();
}

// The lock works one way: an open writer keeps out readers and further writers, while open readers
// keep out nobody.
TEST_F(MemoryFileSystemTest, OneWriterAtATime)
{
    ASSERT_TRUE(Put("mem:/f", "data"));
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/f", kFileWrite, 0));
    EXPECT_TRUE(IsFileLocked("mem:/f"));
    FileAccessor second, reader;
    EXPECT_FALSE(second.Open("mem:/f", kFileAppend, 0)) << "a second writer";
    EXPECT_EQ(second.Entry().LastError(), -1);
    EXPECT_FALSE(reader.Open("mem:/f", kFileRead, 0)) << "a reader while it is written";
    ASSERT_TRUE(writer.Close());
    EXPECT_FALSE(IsFileLocked("mem:/f"));

    FileAccessor reader1, reader2, writer2;
    ASSERT_TRUE(reader1.Open("mem:/f", kFileRead, 0));
    ASSERT_TRUE(reader2.Open("mem:/f", kFileRead, 0));
    EXPECT_TRUE(writer2.Open("mem:/f", kFileWrite, 0)) << "open readers do not stop a writer";
    // Closed through the handler, so that the entry can be handed to it a second time.
    EXPECT_TRUE(Memory().Close(reader1.Entry()));
    EXPECT_FALSE(Memory().Close(reader1.Entry())) << "a second close finds no file";
    ASSERT_TRUE(writer2.Close());
    // reader2 is still open at this point and does not make the file count as locked.
    EXPECT_FALSE(IsFileLocked("mem:/f")) << "only a reader is left";
    FileAccessor reader3, writer3;
    EXPECT_TRUE(reader3.Open("mem:/f", kFileRead, 0)) << "no writer holds the file any more";
    EXPECT_TRUE(writer3.Open("mem:/f", kFileWrite, 0));

    ASSERT_TRUE(Memory().CreateAsDirectory("mem:/dir"));
    FileAccessor onDirectory;
    EXPECT_FALSE(onDirectory.Open("mem:/dir", kFileWrite, 0));
}

TEST_F(MemoryFileSystemTest, ModesPositionsAndSeeking)
{
    ASSERT_TRUE(Put("mem:/f", "12345"));
    {
        FileAccessor append;
        // Append starts at the length, 5, so the two bytes end up as 6 and 7.
        ASSERT_TRUE(append.Open("mem:/f", kFileAppend, 0));
        uint64_t count = 0;
        EXPECT_TRUE(append.Write(2, "67", &count));
        char buffer[4];
        EXPECT_FALSE(append.Read(4, buffer, &count)) << "an append file is not read";
    }
    EXPECT_EQ(Get("mem:/f"), "1234567");

    FileAccessor file;
    ASSERT_TRUE(file.Open("mem:/f", kFileRead, 0));
    MemoryFileSystem& memory = Memory();
    uint64_t count = 0;
    EXPECT_FALSE(file.Write(1, "x", &count)) << "a read file is not written";
    EXPECT_TRUE(file.Seek(0, kFileOriginEnd));
    EXPECT_EQ(memory.Position(file.Entry()), 7u);
    EXPECT_TRUE(file.Seek(-2, kFileOriginEnd)) << "from the end, the same sign as local files";
    EXPECT_EQ(memory.Position(file.Entry()), 5u);
    char buffer[8];
    // From position 5 of 7, two bytes are left. The read succeeds with those two and moves the
    // position to 7.
    EXPECT_TRUE(file.Read(8, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "67");
    // The position may be at most the length, 7. A refused seek leaves it where it was, so after
    // the two further refusals below, the step of -3 still counts from 7 and gives 4.
    EXPECT_FALSE(file.Seek(8, kFileOriginBegin)) << "past the length";
    EXPECT_EQ(memory.Position(file.Entry()), 7u);
    EXPECT_FALSE(file.Seek(1, kFileOriginEnd));
    EXPECT_FALSE(file.Seek(-8, kFileOriginEnd)) << "before the start";
    EXPECT_TRUE(file.Seek(-3, kFileOriginCurrent));
    EXPECT_EQ(memory.Position(file.Entry()), 4u);
    EXPECT_TRUE(file.ReadAt(7, 4, buffer, &count));
    EXPECT_EQ(count, 0u);

    // A file deleted while open stays usable through the open file.
    EXPECT_TRUE(Memory().Delete("mem:/f", false));
    EXPECT_TRUE(file.ReadAt(0, 3, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "123");
}

// a/bc and a/b.txt begin with the same letters as a/b. Listing or deleting by a bare text prefix
// would take them along, so the separator has to be part of the match.
TEST_F(MemoryFileSystemTest, DirectoriesListAndDeleteOnlyWhatLiesBelowThem)
{
    ASSERT_TRUE(Memory().CreateAsDirectory("mem:/a"));
    ASSERT_TRUE(Memory().CreateAsDirectory("mem:/a/b"));
    ASSERT_TRUE(Put("mem:/a/b/x", "x"));
    // No node is made for sub, which is why the direct listing of a/b below shows x alone, while
    // the recursive one still finds sub/y.
    ASSERT_TRUE(Put("mem:/a/b/sub/y", "y"));
    ASSERT_TRUE(Memory().CreateAsDirectory("mem:/a/bc"));
    ASSERT_TRUE(Put("mem:/a/b.txt", "t"));
    EXPECT_FALSE(Memory().CreateAsFile("mem:/a/b")) << "exists";

    EXPECT_EQ(List("mem:/a/b", false), (std::vector<std::string>{"mem:/a/b/x"})) << "direct children only";
    EXPECT_EQ(List("mem:/a/b/", true), (std::vector<std::string>{"mem:/a/b/sub/y", "mem:/a/b/x"}));
    EXPECT_EQ(List("a", false), (std::vector<std::string>{"a/b", "a/b.txt", "a/bc"})) << "relative names list keys";
    EXPECT_EQ(List("mem:/a", false, kSkipVisibleFiles), (std::vector<std::string>{"mem:/a/b", "mem:/a/bc"}));
    EXPECT_EQ(List("mem:/a", false, kSkipVisibleDirectories), (std::vector<std::string>{"mem:/a/b.txt"}));
    DirectoryEntryList none(kMemFile);
    EXPECT_FALSE(Memory().Enumerate("mem:/nothing", none, false, nullptr, 0));

    EXPECT_FALSE(Memory().Delete("mem:/a/b", false)) << "not empty";
    EXPECT_TRUE(Memory().Delete("mem:/a/b", true));
    EXPECT_FALSE(Memory().Exists("mem:/a/b/sub/y"));
    EXPECT_TRUE(Memory().Exists("mem:/a/bc"));
    EXPECT_TRUE(Memory().Exists("mem:/a/b.txt"));
    EXPECT_FALSE(Memory().Delete("mem:/", true)) << "the root stays";
    EXPECT_FALSE(Memory().Delete("mem:/missing", true));

    std::string parent;
    // Unlike the local handler, this one looks the parent up: a has a node and is found, q has
    // none and the call fails.
    EXPECT_TRUE(Memory().ParentPath("mem:/a/bc", parent));
    EXPECT_EQ(parent, "mem:/a");
    EXPECT_FALSE(Memory().ParentPath("mem:/q/r", parent));
}

TEST_F(MemoryFileSystemTest, MovingADirectoryMovesEverythingBelowIt)
{
    ASSERT_TRUE(Memory().CreateAsDirectory("mem:/d"));
    ASSERT_TRUE(Put("mem:/d/one", "1"));
    // sub has no node of its own, so the move has to go by the keys below d and not by directory
    // nodes alone.
    ASSERT_TRUE(Put("mem:/d/sub/two", "2"));
    FileEntry from("mem:/d"), to("mem:/e");
    ASSERT_TRUE(Memory().Move(from, to));
    EXPECT_EQ(Get("mem:/e/one"), "1");
    EXPECT_EQ(Get("mem:/e/sub/two"), "2");
    EXPECT_FALSE(Memory().Exists("mem:/d"));
    // The source is now mem:/e, and this target lies inside it.
    FileEntry into("mem:/e/sub/e");
    EXPECT_FALSE(Memory().Move(to, into)) << "never below itself";
}

TEST_F(MemoryFileSystemTest, ContentsAreSharedSafelyBetweenThreads)
{
    // The file exists before the threads start. They open it for reading and writing, as write
    // mode would empty it and lose what earlier threads wrote.
    ASSERT_TRUE(Put("mem:/shared", ""));
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            FileEntry entry("mem:/shared");
            FileAccessor file;
            // Writers take turns: the open fails while another writes.
            while (!file.Open(entry, kFileReadWrite, 0))
                std::this_thread::yield();
            std::string block(1000, char('a' + t));
            uint64_t count = 0;
            // Each thread has its own 1000 bytes, t = 3 those from 3000 to 3999, so the result
            // does not depend on who comes first. A thread that writes ahead of the others leaves
            // a gap they fill later.
            file.WriteAt(uint64_t(t) * 1000, block.size(), block.data(), &count);
            file.Close();
        });
    for (std::thread& t : writers)
        t.join();
    const std::string text = Get("mem:/shared");
    // Checked with ASSERT because substr below throws when its start lies past the end.
    ASSERT_EQ(text.size(), 4000u);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(text.substr(size_t(t) * 1000, 1000), std::string(1000, char('a' + t)));
}
