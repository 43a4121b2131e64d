/*
 * Tests how the engine's file system routes paths to handlers, and how it creates, reads, writes,
 * copies, moves and deletes through them. A FileEntry settles its handler from the path text when
 * it is built, so tests mount the handlers they need before they make entries. Operations within
 * one handler and operations between the local and the "mem:/" handler are checked separately,
 * because the latter have to carry the bytes across. Log and sleep hooks record into vectors at
 * file level; tests clear these before use and take the hooks out again afterwards.
 */
#include "FileSystemFixture.h"
#include "core/log/LogOutput.h"
#include "files/File.h"
#include "files/FileAccessor.h"
#include "files/FileUtilities.h"
#include "files/LocalFileSystem.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ConsoleCapture.h"
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The log callback carries no user pointer, so messages have to be collected in a global.
std::vector<std::string> g_Logged;
void RecordLog(const char* message, const char*, LogType)
{
    g_Logged.push_back(message);
}

std::vector<double> g_Sleeps;
// Notes the requested delay instead of waiting, so the retry test costs no time.
void RecordSleep(double seconds)
{
    g_Sleeps.push_back(seconds);
}
}

TEST_F(FileSystemTest, PathsGoToTheLastMountedHandlerThatClaimsThemElseToTheLocalHandler)
{
    // Both claim the same root, so only the order of mounting can decide between them.
    MemoryFileSystem first("tst:/"), second("tst:/");
    FileSystemHandler* local = Files().LocalHandler();
    EXPECT_EQ(FileEntry("tst:/a").Handler(), local);
    EXPECT_EQ(FileEntry("mem:/a").Handler(), local) << "the memory handler is not mounted at start";

    Files().Mount(&first);
    Files().Mount(&second);
    // Mounting again adds a second occurrence at the end: first, second, first. The null mount
    // after it is ignored.
    Files().Mount(&first);
    Files().Mount(nullptr);
    EXPECT_EQ(FileEntry("tst:/a").Handler(), &first);
    EXPECT_EQ(FileEntry("x/tst:/a").Handler(), &first) << "the root may occur anywhere in the path";
    EXPECT_EQ(FileEntry("/other").Handler(), local);

    Files().Unmount(&first); // every occurrence goes
    // This check proves that both occurrences went. Had only the last one gone, first, second
    // would remain and the routing below would still answer second.
    EXPECT_FALSE(Files().IsMounted(&first));
    EXPECT_EQ(FileEntry("tst:/a").Handler(), &second);
    Files().Unmount(&second);
    EXPECT_EQ(FileEntry("tst:/a").Handler(), local);

    EXPECT_EQ(Files().MountMemoryFileSystem(), &Memory());
    EXPECT_EQ(Files().MountMemoryFileSystem(), &Memory());
    Files().Unmount(&Memory());
    EXPECT_FALSE(Files().IsMounted(&Memory())) << "mounted once however often it was asked";
}

TEST_F(FileSystemTest, EntriesCutLongPathsAndStoreSlashesButRouteTheTextAsGiven)
{
    const std::string longPath(1500, 'p');
    FileEntry cut(longPath);
    // Longer text is cut silently, not refused: 1500 characters leave 1039.
    EXPECT_EQ(strlen(cut.Path()), 1039u);

    MemoryFileSystem backslashRoot("q\\");
    // The root contains a backslash, so it can match only the text as given; the stored "data/q/x"
    // no longer contains it.
    Files().Mount(&backslashRoot);
    FileEntry entry("data\\q\\x");
    EXPECT_STREQ(entry.Path(), "data/q/x");
    EXPECT_EQ(entry.Handler(), &backslashRoot) << "chosen from the text before the replacement";
    EXPECT_STREQ(entry.FileName(), "x");
    Files().Unmount(&backslashRoot);
}

TEST_F(FileSystemTest, ResolvingAndAbsolutePaths)
{
    FileSystem::SetCurrentDirectory("/data/folder");
    EXPECT_EQ(ResolvePathString("mainData"), "/data/folder/mainData");
    EXPECT_EQ(ResolvePathString("/abs/x"), "/abs/x");
    // Whether a "mem:/" path is absolute depends on the mount: before it, the text is just a
    // relative local path.
    EXPECT_FALSE(IsAbsoluteFilePath("mem:/x"));
    Files().MountMemoryFileSystem();
    EXPECT_TRUE(IsAbsoluteFilePath("mem:/x"));
    EXPECT_EQ(ResolvePathString("mem:/x"), "mem:/x");

    // The setter returns the previous directory and cuts an overlong one to the same 1039
    // characters as an entry.
    EXPECT_EQ(FileSystem::SetCurrentDirectory(std::string(1100, 'd').c_str()), "/data/folder");
    EXPECT_EQ(FileSystem::CurrentDirectory().size(), 1039u);
}

TEST_F(FileSystemTest, MountingWhileOtherThreadsRouteIsSafe)
{
    MemoryFileSystem extra("tst:/");
    std::atomic<bool> stop{false};
    std::atomic<int> routedToExtra{0};
    std::vector<std::thread> routers;
    for (int t = 0; t < 3; ++t)
        routers.emplace_back([&] {
            while (!stop.load())
            {
                // A new entry on every pass repeats the handler lookup while the main thread
                // changes the mounts. Either handler is a valid answer, depending on the moment;
                // anything else means a lookup saw a broken list.
                FileEntry entry("tst:/file");
                if (entry.Handler() == &extra)
                    routedToExtra.fetch_add(1);
                else if (entry.Handler() != GetFileSystem()->LocalHandler())
                    ADD_FAILURE() << "routed to an unknown handler";
            }
        });
    for (int i = 0; i < 2000; ++i)
    {
        Files().Mount(&extra);
        Files().MountMemoryFileSystem();
        Files().Unmount(&extra);
        Files().Unmount(&Memory());
    }
    // The threads hold references to locals of this test, so they must be stopped and joined
    // before it returns.
    stop = true;
    for (std::thread& t : routers)
        t.join();
    EXPECT_FALSE(Files().IsMounted(&extra));
}

TEST_F(FileSystemTest, CreateDirectoryRecursiveCreatesTheMissingLevels)
{
    const std::string deep = Path("a/b/c");
    EXPECT_TRUE(Files().CreateDirectoryRecursive(deep.c_str()));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_TRUE(Files().CreateDirectoryRecursive(deep.c_str())) << "existing levels are passed over";
    WriteText(Path("file"), "x");
    // The member's result says nothing about success: "file" blocks the way here and it still
    // returns true. Callers who need to know use the free form, which checks that the directory
    // exists.
    EXPECT_TRUE(Files().CreateDirectoryRecursive(Path("file/sub").c_str())) << "always true";
    EXPECT_FALSE(CreateDirectoryRecursive(Path("file/sub"))) << "the free form answers whether it exists";

    Files().MountMemoryFileSystem();
    EXPECT_TRUE(CreateDirectoryRecursive("mem:/x/y"));
    EXPECT_TRUE(Memory().IsDirectory("mem:/x/y")) << "memory directories need no parent nodes";
}

TEST_F(FileSystemTest, CreateDirectoryRefusesAFileAndReportsOtherFailures)
{
    WriteText(Path("file"), "x");
    std::vector<std::string> written;
    {
        ConsoleCapture console;
        EXPECT_FALSE(CreateDirectory(Path("file")));
        EXPECT_TRUE(console.texts.empty());
        EXPECT_TRUE(CreateDirectory(Path("dir")));
        EXPECT_TRUE(CreateDirectory(Path("dir")));
        EXPECT_FALSE(CreateDirectory(Path("missing/dir")));
        // Copied out so that the comparison runs after the console capture has ended.
        written = console.texts;
    }
    // Exactly one message: a file in the way and a directory that already exists are both passed
    // over quietly, and only the missing parent is reported.
    EXPECT_EQ(written, std::vector<std::string>{"CreateDirectory '" + Path("missing/dir") + "' failed: \n"});
}

TEST_F(FileSystemTest, ReadAndWriteWholeFiles)
{
    std::string text = "kept";
    EXPECT_FALSE(ReadStringFromFile(&text, Path("missing")));
    // A failed read leaves the caller's string alone, whereas reading an empty file succeeds and
    // clears it.
    EXPECT_EQ(text, "kept");
    WriteText(Path("empty"), "");
    EXPECT_TRUE(ReadStringFromFile(&text, Path("empty")));
    EXPECT_EQ(text, "");

    EXPECT_TRUE(Put(Path("f"), "hello"));
    EXPECT_EQ(Get(Path("f")), "hello");
    EXPECT_EQ(FileLengthAtPath(Path("f")), 5u);
    char buffer[8] = {};
    // Offset 1 and length 3 pick "ell" out of "hello"; the zeroed buffer supplies the terminator.
    EXPECT_EQ(ReadFromFile(Path("f"), buffer, 1, 3), 3u);
    EXPECT_STREQ(buffer, "ell");
    EXPECT_EQ(ReadFromFile(Path("missing"), buffer, 0, 3), 0u);

    // Bytes that only fail to reach the device when the file is closed are
    // a failed write.
    if (std::filesystem::exists("/dev/full"))
    {
        EXPECT_FALSE(WriteBufferToFile("data", 4, "/dev/full"));
    }
}

TEST_F(FileSystemTest, FileOpenRetriesOnlyWhenAsked)
{
    File::SetRetrySleepFunction(&RecordSleep);
    File file;
    g_Sleeps.clear();
    EXPECT_FALSE(file.Open(Path("missing").c_str(), kFileRead, kFileOpenRetry));
    // Five attempts have four gaps: there is no sleep after the last failure.
    EXPECT_EQ(g_Sleeps, std::vector<double>(4, 0.2)) << "5 attempts, 0.2 s apart";
    EXPECT_FALSE(file.IsOpen());
    // Neither value is the retry flag, so Open must give up after one attempt without sleeping.
    for (uint32_t flags : {0u, 1u})
    {
        g_Sleeps.clear();
        EXPECT_FALSE(file.Open(Path("missing").c_str(), kFileRead, flags));
        EXPECT_TRUE(g_Sleeps.empty());
    }
    File::SetRetrySleepFunction(nullptr);

    WriteText(Path("f"), "0123456789");
    ASSERT_TRUE(file.Open(Path("f").c_str(), kFileRead, kFileOpenRetry));
    char buffer[4];
    EXPECT_EQ(file.ReadAt(6, buffer, 4), 4u);
    // ReadAt moves the position to the end of what it read: 6 + 4 = 10. At offset 8 only two bytes
    // are left, so the count is short and the position is 10 again.
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.ReadAt(8, buffer, 4), 2u);
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileSystemTest, AFailedMemoryOpenReportsTheCloseOfItsAccessor)
{
    Files().MountMemoryFileSystem();
    g_Logged.clear();
    SetLogMessageCallback(&RecordLog, true);
    File file;
    EXPECT_FALSE(file.Open("mem:/missing", kFileRead, 0));
    SetLogMessageCallback(nullptr, false);
    // The failed open itself logs nothing; the single message comes from closing the accessor.
    ASSERT_EQ(g_Logged.size(), 1u);
    EXPECT_EQ(g_Logged[0], "Closing file mem:/missing");

    FileAccessor neverOpened;
    EXPECT_TRUE(neverOpened.Close());
}

TEST_F(FileSystemTest, CopyReplacesFilesCopiesTreesAndStreamsBetweenHandlers)
{
    WriteText(Path("src"), "source bytes");
    // Longer than the source, 23 bytes against 12, so a copy that did not truncate would leave a
    // tail.
    WriteText(Path("dst"), "old and longer contents");
    FileEntry src(Path("src")), dst(Path("dst"));
    ASSERT_TRUE(src.Copy(dst));
    EXPECT_EQ(ReadText(Path("dst")), "source bytes");

    std::filesystem::create_directories(Path("tree/sub/deeper"));
    WriteText(Path("tree/a"), "A");
    WriteText(Path("tree/sub/b"), "B");
    // A plain file where the tree should go is replaced by a directory.
    WriteText(Path("copy"), "a file in the way");
    FileEntry tree(Path("tree")), copy(Path("copy"));
    ASSERT_TRUE(tree.Copy(copy));
    EXPECT_EQ(ReadText(Path("copy/a")), "A");
    EXPECT_EQ(ReadText(Path("copy/sub/b")), "B");
    // An empty directory is copied too.
    EXPECT_TRUE(std::filesystem::is_directory(Path("copy/sub/deeper")));

    // Local to memory and back: the bytes go through two accessors.
    Files().MountMemoryFileSystem();
    std::string big(200000, '\0');
    // The pattern runs through all 256 byte values, zero included, so a copy that stopped at a
    // terminator or altered certain bytes would be noticed.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    WriteText(Path("big"), big);
    FileEntry local(Path("big")), memory("mem:/big");
    ASSERT_TRUE(local.Copy(memory));
    EXPECT_EQ(FileLengthAtPath("mem:/big"), big.size());
    FileEntry back(Path("back"));
    ASSERT_TRUE(memory.Copy(back));
    EXPECT_EQ(ReadText(Path("back")), big);
}

// Every writer that replaces a file goes through the atomic write: a write
// or a copy that fails half-way (here the file size limit fails it, as a
// full disk would) leaves the file that was there whole and no copy beside
// it, for a local copy, a copy from another handler and a written buffer.
TEST_F(FileSystemTest, AReplacingWriteOrCopyThatFailsLeavesThePreviousFileWhole)
{
    Files().MountMemoryFileSystem();
    const std::string big(20000, 'n');
    WriteText(Path("big"), big);
    ASSERT_TRUE(Put("mem:/big", big));
    const std::string previous(8000, 'p');
    struct Case
    {
        const char* name;
        std::function<bool()> replace;
    };
    const std::vector<Case> cases = {
        {"a local copy", [&] { FileEntry from(Path("big")), to(Path("kept")); return from.Copy(to); }},
        {"a copy from memory", [&] { FileEntry from("mem:/big"), to(Path("kept")); return from.Copy(to); }},
        {"a written buffer", [&] { return WriteBufferToFile(big.data(), big.size(), Path("kept")); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Written before the limit is set, since 8000 bytes would not fit under it either.
        WriteText(Path("kept"), previous);
        {
            // At 4096 bytes the limit lies well below the 20000 to be written, so the replacement
            // starts and then fails. It must be lifted before the second attempt below.
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.IsSet());
            EXPECT_FALSE(c.replace());
        }
        EXPECT_EQ(ReadText(Path("kept")), previous);
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder.Path()))
            entries += entry.path().filename().string().rfind("kept", 0) == 0;
        EXPECT_EQ(entries, 1u);
        // The same call succeeds without the limit, which shows that the limit caused the failure
        // above.
        EXPECT_TRUE(c.replace());
        EXPECT_EQ(ReadText(Path("kept")), big);
    }
}

TEST_F(FileSystemTest, CopyNeverDestroysItsOwnSource)
{
    WriteText(Path("f"), "precious");
    // Two spellings of one file: comparing the path texts would miss this, and replacing the
    // target would destroy the source.
    FileEntry file(Path("f")), same(Path("./f"));
    EXPECT_FALSE(file.Copy(same));
    EXPECT_EQ(ReadText(Path("f")), "precious");

    std::filesystem::create_directories(Path("d/inner"));
    WriteText(Path("d/inner/x"), "x");
    // Here the destination lies inside the source; in the next pair the source lies inside the
    // destination. Both are refused before anything is changed.
    FileEntry dir(Path("d")), inside(Path("d/inner/copy"));
    EXPECT_FALSE(dir.Copy(inside)) << "a tree is never copied into itself";
    FileEntry inner(Path("d/inner")), outer(Path("d"));
    EXPECT_FALSE(inner.Copy(outer)) << "replacing the destination would delete the source";
    EXPECT_EQ(ReadText(Path("d/inner/x")), "x");

    Files().MountMemoryFileSystem();
    ASSERT_TRUE(Put("mem:/m", "memory"));
    FileEntry m("mem:/m"), upper("mem:/M");
    EXPECT_FALSE(m.Copy(upper)) << "memory names are case-insensitive: one file";
    EXPECT_EQ(Get("mem:/m"), "memory");
}

TEST_F(FileSystemTest, MemoryToMemoryCopyAndMoveKeepTheDestinationSafe)
{
    Files().MountMemoryFileSystem();
    ASSERT_TRUE(Put("mem:/a", "alpha"));
    ASSERT_TRUE(Put("mem:/b", "beta"));
    FileEntry a("mem:/a"), b("mem:/b");
    ASSERT_TRUE(a.Copy(b));
    EXPECT_EQ(Get("mem:/b"), "alpha");
    EXPECT_EQ(Get("mem:/a"), "alpha");

    // No "mem:/dir" node was created: a memory file needs no parent directory.
    FileEntry c("mem:/dir/c");
    ASSERT_TRUE(b.Move(c));
    EXPECT_FALSE(Memory().Exists("mem:/b"));
    EXPECT_EQ(Get("mem:/dir/c"), "alpha");

    // Onto an existing file: replaced by the renamed one.
    ASSERT_TRUE(Put("mem:/other", "other"));
    FileEntry other("mem:/other");
    ASSERT_TRUE(c.Move(other));
    EXPECT_EQ(Get("mem:/other"), "alpha");
    EXPECT_FALSE(Memory().Exists("mem:/dir/c"));
}

TEST_F(FileSystemTest, MovesRenameWithinAHandlerAndCopyAcrossHandlers)
{
    WriteText(Path("f"), "moving");
    FileEntry from(Path("f")), to(Path("g"));
    ASSERT_TRUE(from.Move(to));
    EXPECT_FALSE(std::filesystem::exists(Path("f")));
    EXPECT_EQ(ReadText(Path("g")), "moving");

    Files().MountMemoryFileSystem();
    FileEntry local(Path("g")), memory("mem:/g");
    // No rename is possible between handlers, so the bytes are copied and the source is then
    // deleted.
    ASSERT_TRUE(local.Move(memory));
    EXPECT_FALSE(std::filesystem::exists(Path("g")));
    EXPECT_EQ(Get("mem:/g"), "moving");
}

TEST_F(FileSystemTest, DeletingTheLastMemoryFileUnmountsTheMemoryHandler)
{
    Files().MountMemoryFileSystem();
    // A directory node counts as content, so deleting the only file does not yet unmount the
    // handler.
    ASSERT_TRUE(Memory().CreateAsDirectory("mem:/a"));
    ASSERT_TRUE(Put("mem:/a/file", "x"));
    EXPECT_TRUE(DeleteFileOrDirectory("mem:/a/file"));
    EXPECT_TRUE(Files().IsMounted(&Memory())) << "the directory 'a' is still there";
    EXPECT_TRUE(Files().DeletePath("mem:/a", true));
    // With the store empty the handler unmounts itself, and "mem:/" paths fall through to the
    // local handler until someone mounts it again.
    EXPECT_FALSE(Files().IsMounted(&Memory()));
    EXPECT_EQ(FileEntry("mem:/a").Handler(), Files().LocalHandler());
}

TEST_F(FileSystemTest, EnumerateFolderPathsListsOneLevelInOrder)
{
    std::filesystem::create_directories(Path("d/sub"));
    WriteText(Path("d/b"), "");
    WriteText(Path("d/a"), "");
    WriteText(Path("d/sub/deep"), "");
    std::set<std::string> paths;
    // "sub" is listed like a file, but "deep" below it is not.
    EXPECT_TRUE(EnumerateFolderPaths(Path("d"), paths));
    EXPECT_EQ(paths, (std::set<std::string>{Path("d/a"), Path("d/b"), Path("d/sub")}));
    EXPECT_TRUE(EnumerateFolderPaths(Path("missing"), paths)) << "always true";
}
