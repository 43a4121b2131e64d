/*
 * Tests the file system on real files below the fixture's folder, partly through FileAccessor and
 * the path functions and partly by calling the local handler directly. Files are prepared and
 * checked by other means, such as std::filesystem and plain POSIX calls, so that a fault in the
 * handler does not hide itself. Accessors are mostly scoped, so that one is gone before the next
 * open or before the contents are read back. Several tests build on the state their own earlier
 * steps left, so the order of steps within a test matters.
 */
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ConsoleCapture.h"
#include "FileSystemFixture.h"
#include "core/log/LogOutput.h"
#include "files/File.h"
#include "files/FileAccessor.h"
#include "files/LocalFileSystem.h"
#include "platform/ios/FileManager.h"
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace
{
}

// Adds direct access to the local handler, for calls that FileAccessor and the path functions do
// not offer, and a listing that can be compared with a fixed list.
class LocalFileSystemTest : public FileSystemTest
{
protected:
    LocalFileSystemiPhone& Local() { return *Files().LocalHandler(); }

    // Answers paths relative to the fixture's folder: the + 1 drops the separator as well, so
    // "<folder>/d/file" becomes "d/file". The path has to lie in that folder, as substr throws on
    // an entry shorter than the prefix.
    std::vector<std::string> List(const std::string& path, bool recursive, uint32_t filter)
    {
        DirectoryEntryList list(kMemFile);
        EXPECT_TRUE(Files().Enumerate(path.c_str(), list, recursive, filter));
        std::vector<std::string> names;
        for (const DirectoryEntry& entry : list)
            names.push_back(std::string(entry.path).substr(m_Folder.Path().size() + 1));
        // A directory is read in no particular order. The sort compares bytes, which puts dot
        // names ahead of letters in the expected lists.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// One file, "rw", goes through the modes in turn: made by read-write, extended by append, emptied
// by write. Each step relies on the contents the one before it left.
TEST_F(LocalFileSystemTest, OpenModesCreateTruncateAndAppend)
{
    FileAccessor file;
    EXPECT_FALSE(file.Open(Path("missing").c_str(), kFileRead, 0));
    EXPECT_FALSE(std::filesystem::exists(Path("missing")));
    // A value that is none of the four modes is refused.
    EXPECT_FALSE(file.Open(Path("x").c_str(), FilePermission(7), 0));
    EXPECT_TRUE(file.Close()) << "no stream: nothing to close";

    {
        FileAccessor readWrite;
        ASSERT_TRUE(readWrite.Open(Path("rw").c_str(), kFileReadWrite, 0)) << "mode 2 creates a missing file";
        uint64_t count = 0;
        EXPECT_TRUE(readWrite.Write(3, "abc", &count));
        EXPECT_EQ(count, 3u);
    }
    {
        // The append starts behind the three bytes already there, without a seek, which gives
        // "abcde".
        FileAccessor append;
        ASSERT_TRUE(append.Open(Path("rw").c_str(), kFileAppend, 0));
        uint64_t count = 0;
        EXPECT_TRUE(append.Write(2, "de", &count));
    }
    EXPECT_EQ(ReadText(Path("rw")), "abcde");
    {
        FileAccessor appendNew;
        ASSERT_TRUE(appendNew.Open(Path("new").c_str(), kFileAppend, 0)) << "mode 3 creates";
    }
    EXPECT_TRUE(std::filesystem::exists(Path("new")));
    {
        // Nothing is written here: opening in write mode is enough to empty the file.
        FileAccessor truncating;
        ASSERT_TRUE(truncating.Open(Path("rw").c_str(), kFileWrite, 0));
    }
    EXPECT_EQ(ReadText(Path("rw")), "");
}

// What stands in place of a file and is none (a FIFO, a folder, a device)
// is refused by every open mode at once, with its error in the entry, and
// nothing is made or changed there. The test holds the FIFO open itself, so
// that a blocking open would not wait for ever but succeed (and fail the
// test).
// A write that asks for a new file (the web stream's cache entries) makes
// one, and refuses whatever stands at the path: a file, which is kept, and a
// link, which is not written through.
TEST_F(LocalFileSystemTest, ANewFileIsMadeNeverWrittenOverOrThroughALink)
{
    // Each file holds its own name, so a later read shows whether an open emptied or overwrote it.
    std::ofstream(Path("outside")) << "outside";
    std::ofstream(Path("there")) << "there";
    std::filesystem::create_symlink(Path("outside"), Path("link"));
    struct Case
    {
        const char* name;
        bool opens;
    };
    // Without the flag, kFileWrite empties an existing file. The refusal therefore has to come
    // before any truncation, which the reads below confirm.
    for (const Case& c : {Case{"new", true}, Case{"there", false}, Case{"link", false}})
    {
        SCOPED_TRACE(c.name);
        File file;
        EXPECT_EQ(file.Open(Path(c.name).c_str(), kFileWrite, kFileOpenNewFile), c.opens);
        if (c.opens)
        {
            EXPECT_TRUE(file.Write("bytes", 5));
            EXPECT_TRUE(file.Close());
        }
    }
    std::string text;
    ASSERT_TRUE(ios::ReadFile(Path("new"), &text, nullptr));
    EXPECT_EQ(text, "bytes");
    ASSERT_TRUE(ios::ReadFile(Path("there"), &text, nullptr));
    EXPECT_EQ(text, "there");
    // Reads the link's target, since bytes written through the link would have landed there.
    ASSERT_TRUE(ios::ReadFile(Path("outside"), &text, nullptr));
    EXPECT_EQ(text, "outside");
}

TEST_F(LocalFileSystemTest, WhatIsNoRegularFileIsRefusedAtOnce)
{
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
    const int held = open(Path("fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(held, 0);
    std::filesystem::create_directory(Path("folder"));
    std::filesystem::create_symlink("/dev/zero", Path("zero"));
    struct Case
    {
        const char* name;
        int error;
    };
    // The mode makes no difference to the error. "zero" is a link to a device and gives the
    // device's EINVAL, so what the link leads to decides, not the link itself.
    const std::vector<Case> cases = {{"fifo", EINVAL}, {"folder", EISDIR}, {"zero", EINVAL}};
    for (const Case& c : cases)
        for (FilePermission mode : {kFileRead, kFileWrite, kFileReadWrite, kFileAppend})
        {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(int(mode)));
            FileAccessor file;
            EXPECT_FALSE(file.Open(Path(c.name).c_str(), mode, 0));
            EXPECT_EQ(file.Entry().LastError(), c.error);
        }
    // Kept open until the loop is done, since the FIFO opens above count on this descriptor.
    close(held);
    EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo")));
    EXPECT_TRUE(std::filesystem::is_empty(Path("folder")));
    EXPECT_EQ(Local().LastErrorText(), "") << "this platform gives no error text";
    // A regular file still opens after all the refusals. The buffer is larger than the file, so
    // the read succeeds with a count of 5 rather than 8.
    WriteText(Path("file"), "bytes");
    FileAccessor file;
    ASSERT_TRUE(file.Open(Path("file").c_str(), kFileRead, 0));
    char bytes[8] = {};
    uint64_t count = 0;
    EXPECT_TRUE(file.Read(8, bytes, &count));
    EXPECT_EQ(std::string(bytes, size_t(count)), "bytes");
}

// Read and ReadAt differ at the end of the file: Read reports failure once no byte is left, while
// ReadAt succeeds with a count of 0. A caller looping on ReadAt has to stop on the count, not on
// the result.
TEST_F(LocalFileSystemTest, ReadingAtTheEndAndSeeking)
{
    WriteText(Path("f"), "0123456789");
    FileAccessor file;
    ASSERT_TRUE(file.Open(Path("f").c_str(), kFileRead, 0));
    char buffer[16];
    // Starts at a value no read here yields, so a count left unset would show.
    uint64_t count = 99;
    EXPECT_TRUE(file.Read(16, buffer, &count));
    EXPECT_EQ(count, 10u);
    EXPECT_FALSE(file.Read(16, buffer, &count)) << "Read at the end fails";
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(file.ReadAt(10, 4, buffer, &count)) << "ReadAt at the end succeeds";
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(file.ReadAt(20, 4, buffer, &count));
    EXPECT_EQ(count, 0u);

    // The file has 10 bytes: 3 back from the end is 7, one further is 8. The last seek ignores
    // position 8 and lands on 2.
    EXPECT_TRUE(file.Seek(-3, kFileOriginEnd));
    EXPECT_EQ(Local().Position(file.Entry()), 7u);
    EXPECT_TRUE(file.Seek(1, kFileOriginCurrent));
    EXPECT_EQ(Local().Position(file.Entry()), 8u);
    EXPECT_TRUE(file.Seek(2, FileOrigin(42))) << "an unknown origin counts from the start";
    EXPECT_EQ(Local().Position(file.Entry()), 2u);
    EXPECT_EQ(file.Length(), 10u);
    // The length can be set although the file was opened for reading, and the next Length already
    // sees the cut.
    EXPECT_TRUE(Local().SetLength(file.Entry(), 4));
    EXPECT_EQ(file.Length(), 4u);
}

// These operations work on the text alone; none of the paths in the table has to exist.
TEST_F(LocalFileSystemTest, PathTextOperations)
{
    // A trailing separator is dropped before the split, so "/a/b/" gives "/a" and not "/a/b". "/a"
    // has a parent, the empty text, whereas "a" and "/" have none and leave the output as it was.
    // A backslash separates too.
    struct Case { const char* path; bool found; const char* parent; } cases[] = {
        {"/a/b/", true, "/a"}, {"/a", true, ""}, {"a", false, "unchanged"}, {"/", false, "unchanged"}, {"x\\y", true, "x"},
    };
    for (const Case& c : cases)
    {
        std::string parent = "unchanged";
        EXPECT_EQ(Local().ParentPath(c.path, parent), c.found) << c.path;
        EXPECT_EQ(parent, c.parent) << c.path;
    }
    EXPECT_STREQ(Local().FileName("plain"), "plain");
    // A slash takes precedence: the name starts behind the last one, even with a backslash further
    // on. The backslash counts as a separator when there is no slash, as in the next case.
    EXPECT_STREQ(Local().FileName("a/b\\c"), "b\\c");
    EXPECT_STREQ(Local().FileName("a\\c"), "c");
    EXPECT_STREQ(Local().HandlerName(), "Local");
    EXPECT_TRUE(Local().IsAbsolutePath("/x"));
    EXPECT_FALSE(Local().IsAbsolutePath("x"));
}

TEST_F(LocalFileSystemTest, CreateDeleteAndTimes)
{
    WriteText(Path("f"), "contents");
    EXPECT_TRUE(Local().CreateAsFile(Path("f").c_str()));
    EXPECT_EQ(ReadText(Path("f")), "") << "an existing file is emptied";
    EXPECT_TRUE(Local().CreateAsDirectory(Path("d").c_str()));
    EXPECT_FALSE(Local().CreateAsDirectory(Path("x/y").c_str())) << "parents are not created";

    // The access time comes first in utimbuf and the modification time second. They differ here so
    // that reporting the wrong one would fail.
    utimbuf times = {1000000000, 1234567890};
    ASSERT_EQ(utime(Path("f").c_str(), &times), 0);
    EXPECT_EQ(Local().ModificationTime(Path("f").c_str()), MakeFileDate(1234567890));
    // The date keeps whole seconds in its upper 32 bits, and the lower 32 are zero for a time set
    // in seconds.
    EXPECT_EQ(Local().ModificationTime(Path("f").c_str()).value, uint64_t(1234567890) << 32);
    EXPECT_TRUE(Local().ModificationTime(Path("missing").c_str()).IsZero());

    std::filesystem::create_directories(Path("tree/sub"));
    WriteText(Path("tree/sub/file"), "x");
    WriteText(Path("target/kept"), "");
    std::filesystem::create_directories(Path("target"));
    WriteText(Path("target/kept"), "kept");
    // The link sits inside the tree that is deleted and leads out of it. A recursive delete has to
    // remove the link itself, as descending through it would delete target/kept.
    std::filesystem::create_directory_symlink(Path("target"), Path("tree/link"));
    EXPECT_FALSE(Local().Delete(Path("tree").c_str(), false)) << "rmdir of a non-empty directory";
    EXPECT_TRUE(Local().Delete(Path("tree").c_str(), true));
    EXPECT_FALSE(std::filesystem::exists(Path("tree")));
    EXPECT_EQ(ReadText(Path("target/kept")), "kept") << "a linked directory's contents stay";
    // Delete reports a missing path as a failure, while DeleteTree counts it as done, since
    // nothing is left to remove.
    EXPECT_FALSE(Local().Delete(Path("missing").c_str(), true));
    EXPECT_TRUE(Local().DeleteTree(Path("missing").c_str()));
}

// The tree has a visible and a hidden entry of each kind, so each filter bit shows which of the
// four it takes away.
TEST_F(LocalFileSystemTest, EnumerationFilters)
{
    std::filesystem::create_directories(Path("d/sub"));
    std::filesystem::create_directories(Path("d/.hiddendir"));
    WriteText(Path("d/file"), "");
    WriteText(Path("d/.dotfile"), "");
    WriteText(Path("d/sub/inner"), "");

    EXPECT_EQ(List(Path("d"), false, 0), (std::vector<std::string>{"d/.dotfile", "d/.hiddendir", "d/file", "d/sub"}));
    // Both file bits together leave the directories, the hidden one included.
    EXPECT_EQ(List(Path("d"), false, kSkipVisibleFiles | kSkipHiddenFiles), (std::vector<std::string>{"d/.hiddendir", "d/sub"}))
        << "only directories";
    EXPECT_EQ(List(Path("d"), false, kSkipDotNames), (std::vector<std::string>{"d/file", "d/sub"}))
        << "dot names go, directories too";
    EXPECT_EQ(List(Path("d"), true, 0),
              (std::vector<std::string>{"d/.dotfile", "d/.hiddendir", "d/file", "d/sub", "d/sub/inner"}));
    // The bit covers visible directories alone: .hiddendir stays, while sub goes and takes
    // sub/inner with it.
    EXPECT_EQ(List(Path("d"), true, kSkipVisibleDirectories), (std::vector<std::string>{"d/.dotfile", "d/.hiddendir", "d/file"}))
        << "a skipped directory is not descended into";

    DirectoryEntryList list(kMemFile);
    ASSERT_TRUE(Files().Enumerate(Path("d").c_str(), list, false, 0));
    // The flag follows the last part of the path, so a dot further up does not make an entry
    // hidden.
    for (const DirectoryEntry& entry : list)
        EXPECT_EQ(entry.isHidden, strrchr(entry.path, '/')[1] == '.') << entry.path;
    EXPECT_FALSE(Files().Enumerate(Path("missing").c_str(), list, false, 0));
}

TEST_F(LocalFileSystemTest, LinksToDirectoriesAreListedAsDirectoriesAndLoopsEnd)
{
    std::filesystem::create_directories(Path("d/real"));
    WriteText(Path("d/real/x"), "");
    std::filesystem::create_directory_symlink(Path("d/real"), Path("d/link"));
    // Leads from inside d back to d, so a walk that followed it would meet d/real/up again at each
    // level.
    std::filesystem::create_directory_symlink(Path("d"), Path("d/real/up")); // a loop

    DirectoryEntryList list(kMemFile);
    ASSERT_TRUE(Files().Enumerate(Path("d").c_str(), list, true, 0));
    bool linkSeen = false, descended = false;
    for (const DirectoryEntry& entry : list)
    {
        const std::string path = entry.path;
        if (path == Path("d/link"))
        {
            // Whoever reads the list sees the link as a plain directory; isSymLink does not give
            // it away.
            linkSeen = true;
            EXPECT_TRUE(entry.isDirectory);
            EXPECT_FALSE(entry.isSymLink);
        }
        if (path == Path("d/link/x"))
            descended = true;
    }
    EXPECT_TRUE(linkSeen);
    EXPECT_TRUE(descended);
    // A bound rather than an exact count: it is enough that the walk ends early and not when the
    // system runs out of link or path length.
    EXPECT_LT(list.size(), 20u) << "the loop is listed once, not followed";
}

TEST_F(LocalFileSystemTest, IsLockedProbesWithAnAdvisoryLock)
{
    WriteText(Path("dir/sub/file"), "");
    std::filesystem::create_directories(Path("dir/sub"));
    WriteText(Path("dir/sub/file"), "x");
    EXPECT_FALSE(IsFileLocked(Path("dir/sub/file")));
    EXPECT_FALSE(IsFileLocked(Path("dir")));
    EXPECT_FALSE(IsFileLocked(Path("missing")));

    // A flock lock belongs to the open file, not to the process. The probe opens the file anew and
    // so collides with this lock even within one process, which an fcntl record lock would not do.
    const int holder = open(Path("dir/sub/file").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    EXPECT_TRUE(IsFileLocked(Path("dir/sub/file")));
    EXPECT_TRUE(IsFileLocked(Path("dir"))) << "a directory is locked while a file below it is";
    flock(holder, LOCK_UN);
    close(holder);
    EXPECT_FALSE(IsFileLocked(Path("dir")));

    // Root opens a file whatever its permission bits are, so the case cannot be set up there.
    if (geteuid() != 0)
    {
        chmod(Path("dir/sub/file").c_str(), 0);
        EXPECT_TRUE(IsFileLocked(Path("dir/sub/file"))) << "a file that cannot be opened counts as in use";
        chmod(Path("dir/sub/file").c_str(), 0644);
    }
}

TEST_F(LocalFileSystemTest, UserConfigFolderComesFromHomeAndIsCreatedOnce)
{
    // The parent exists beforehand, which leaves the last folder to be made by the call.
    std::filesystem::create_directories(Path("home/.config"));
    // HOME is put back however the test ends.
    ScopedEnvironment home("HOME", Path("home").c_str());

    // Has to start before the first call, which is the one that prints. It is optional so that it
    // can be ended before the test does.
    std::optional<ConsoleCapture> console(std::in_place);
    const std::string folder = Local().UserConfigFolder();
    EXPECT_EQ(folder, Path("home/.config/quarn3d"));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    struct stat status;
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    // Readable, writable and searchable for the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // The folder exists by now: the answer is the same, and the single message expected below
    // shows that it was not created again.
    EXPECT_EQ(Local().UserConfigFolder(), folder);
    // Copied out first, because reset destroys the capture together with its texts.
    const std::vector<std::string> written = console->texts;
    console.reset();
    EXPECT_EQ(written, std::vector<std::string>{"Creating user config folder: " + folder + "\n"});

    // An empty HOME is treated like one that is not set: there is no folder, and the answer is the
    // empty path.
    setenv("HOME", "", 1);
    EXPECT_EQ(Local().UserConfigFolder(), "");
    unsetenv("HOME");
    EXPECT_EQ(Local().UserConfigFolder(), "");
}

TEST_F(LocalFileSystemTest, NoBackupFlagsSetAndRemoveTheBackupExclusionMark)
{
    WriteText(Path("f"), "text");
    // Asks the file system afresh on each call. A missing attribute and one with any other value
    // both count as no mark.
    auto marked = [&] {
        std::string value;
        return ios::GetExtendedAttribute(Path("f"), "com.apple.MobileBackup", &value) && value == std::string(1, '\1');
    };
    // The rows run in order on the same file, and each starts from the mark the row before it
    // left, so they cannot be moved freely. The mask decides whether the mark is touched at all,
    // the value whether it is set or removed: in the row before the last, 0x4 holds neither backup
    // bit, so the mark goes, and the last row then has nothing to remove and fails.
    const struct
    {
        uint32_t mask, value;
        bool result, markedAfter;
    } cases[] = {
        {kFileFlagDontBackup, kFileFlagDontBackup, true, true},
        {kFileFlagDontBackup, 0, true, false},
        {kFileFlagTemporary, kFileFlagTemporary, true, true},
        {0x2, 0, true, true},                           // neither bit in the mask: untouched
        {kFileFlagsNoBackupMask, kFileFlagTemporary, true, true},
        {kFileFlagTemporary, kFileFlagDontBackup, true, true},  // either bit marks
        {kFileFlagTemporary, 0x4, true, false},
        {kFileFlagDontBackup, 0, false, false},         // no mark left to remove
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mask << " " << c.value);
        EXPECT_EQ(SetFileFlags(Path("f"), c.mask, c.value), c.result);
        EXPECT_EQ(marked(), c.markedAfter);
    }
    EXPECT_EQ(ReadText(Path("f")), "text");
    // Setting the mark needs the file, so a missing one fails. A mask without either bit asks for
    // nothing and succeeds even here.
    EXPECT_FALSE(SetFileFlags(Path("missing"), kFileFlagDontBackup, kFileFlagDontBackup));
    EXPECT_TRUE(SetFileFlags(Path("missing"), 0x2, 0x2));
}

TEST_F(LocalFileSystemTest, SymbolicLinksResolveToTheirTextOrToThemselves)
{
    WriteText(Path("target"), "t");
    // The text is relative, so an answer joined to the link's folder would differ from it.
    std::filesystem::create_symlink("target", Path("link"));
    FileEntry link(Path("link")), out;
    EXPECT_TRUE(Local().IsSymLink(Path("link").c_str()));
    ASSERT_TRUE(Local().ResolveSymLink(link, out));
    EXPECT_STREQ(out.Path(), "target") << "the link text, relative as written";
    // What is no link resolves to its own path and is no error. The entry is reused, so the old
    // text has to be replaced.
    FileEntry plain(Path("target"));
    ASSERT_TRUE(Local().ResolveSymLink(plain, out));
    EXPECT_EQ(std::string(out.Path()), Path("target"));
}
