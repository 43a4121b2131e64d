/*
 * Checks the free helper functions for files, the packed file date and the application's standard
 * folders. The file helpers answer from what is on disk: creating something that exists succeeds
 * if it is of the right kind, and a move refuses targets it must not replace. The folder tests use
 * the shell host's fixture instead of the plain one, because those paths come from the device
 * host, and they create the file system on top of it.
 */
#include "FileSystemFixture.h"
#include "core/device/DeviceIdentity.h"
#include "files/ApplicationFolders.h"
#include "files/FileUtilities.h"
#include "files/LocalFileSystem.h"
#include "platform/ios/FileManager.h"
#include "tests/support/ShellHost.h"
#include <filesystem>

using FileUtilitiesTest = FileSystemTest;

TEST_F(FileUtilitiesTest, CreateAndDeleteAnswerFromWhatIsThere)
{
    EXPECT_TRUE(CreateDirectoryAt(Path("d")));
    EXPECT_TRUE(CreateDirectoryAt(Path("d")));
    EXPECT_TRUE(CreateFileAt(Path("f")));
    WriteText(Path("f"), "kept");
    EXPECT_TRUE(CreateFileAt(Path("f")));
    EXPECT_EQ(ReadText(Path("f")), "kept") << "an existing file is left as it is";
    // The wrong kind in the way is a failure: a directory cannot be made over a file, nor a file
    // over a directory.
    EXPECT_FALSE(CreateDirectoryAt(Path("f")));
    EXPECT_FALSE(CreateFileAt(Path("d")));
    EXPECT_TRUE(std::filesystem::is_directory(Path("d"))) << "nothing changes";

    EXPECT_FALSE(DeleteFileOrDirectory(Path("missing"), true));
    WriteText(Path("d/inner"), "");
    // Without the recursive flag a directory with contents is refused and left for the next call
    // to delete.
    EXPECT_FALSE(DeleteFileOrDirectory(Path("d"), false));
    EXPECT_TRUE(DeleteFileOrDirectory(Path("d"), true));
    EXPECT_TRUE(DeleteFileOrDirectory(Path("f")));
    EXPECT_FALSE(std::filesystem::exists(Path("f")));
}

TEST_F(FileUtilitiesTest, ParentDirectoryExists)
{
    std::filesystem::create_directories(Path("a"));
    WriteText(Path("file"), "");
    // A bare name counts as having a parent, and a trailing slash is ignored, so "a/x/" is judged
    // by "a". For "file/x" the parent exists but is not a directory, which answers false.
    struct Case { std::string path; bool exists; } cases[] = {
        {"name", true}, {"/name", true}, {Path("a/x"), true}, {Path("a/x/"), true}, {Path("a/"), true},
        {Path("missing/x"), false}, {Path("file/x"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParentDirectoryExists(c.path), c.exists) << c.path;
}

TEST_F(FileUtilitiesTest, MovingNeverReplacesADirectoryOrAnotherFileThatDiffersOnlyInCase)
{
    std::filesystem::create_directories(Path("a"));
    WriteText(Path("a/File"), "upper");
    WriteText(Path("a/file"), "lower");
    // On a case-sensitive store these are two files.
    EXPECT_FALSE(MoveFileOrDirectory(Path("a/File"), Path("a/file")));
    EXPECT_EQ(ReadText(Path("a/file")), "lower");
    EXPECT_EQ(ReadText(Path("a/File")), "upper");

    // With the second file gone, the same call that was refused above is a plain rename.
    std::filesystem::remove(Path("a/file"));
    EXPECT_TRUE(MoveFileOrDirectory(Path("a/File"), Path("a/file"))) << "a change of case only";
    EXPECT_EQ(ReadText(Path("a/file")), "upper");

    std::filesystem::create_directories(Path("dir"));
    // An existing directory is never a target, not even to move the file into it, and a missing
    // parent is not created. An ordinary file, as below, is replaced.
    EXPECT_FALSE(MoveFileOrDirectory(Path("a/file"), Path("dir")));
    EXPECT_FALSE(MoveFileOrDirectory(Path("a/file"), Path("missing/x")));
    WriteText(Path("other"), "replaced");
    EXPECT_TRUE(MoveFileOrDirectory(Path("a/file"), Path("other")));
    EXPECT_EQ(ReadText(Path("other")), "upper");

    // In memory, names that differ in case are one file: a rename.
    Files().MountMemoryFileSystem();
    ASSERT_TRUE(Put("mem:/M", "m"));
    EXPECT_TRUE(MoveFileOrDirectory("mem:/M", "mem:/m"));
    EXPECT_EQ(Get("mem:/m"), "m");

    // Across handlers: copied, then the source goes.
    EXPECT_TRUE(MoveFileOrDirectory("mem:/m", Path("from-memory")));
    EXPECT_EQ(ReadText(Path("from-memory")), "m");
}

TEST(FileDate, KnownTimesAreSecondsInTheUpperHalf)
{
    DateTime date = MakeFileDate(1);
    // MakeFileDate(1) is 4294967296. With the seconds in the upper 32 bits, comparing the raw
    // values orders dates by time.
    EXPECT_EQ(date.value, uint64_t(1) << 32);
    EXPECT_LT(MakeFileDate(1), MakeFileDate(2));
    ClearFileDate(date);
    EXPECT_TRUE(date.IsZero());
}

class ApplicationFoldersTest : public ShellHostTest
{
protected:
    void SetUp() override
    {
        ShellHostTest::SetUp();
        // Created after the host is up and destroyed before it goes down.
        CreateFileSystem();
    }
    void TearDown() override
    {
        // The data folder override is global, so it is cleared here lest it redirect the next
        // test.
        SetDataFolder("");
        DestroyFileSystem();
        ShellHostTest::TearDown();
    }
};

TEST_F(ApplicationFoldersTest, FoldersComeFromTheDeviceHost)
{
    LocalFileSystemiPhone* local = GetFileSystem()->LocalHandler();
    ASSERT_NE(GetAppBundlePath(), nullptr);
    EXPECT_EQ(local->ApplicationPath(), GetAppBundlePath());
    EXPECT_EQ(local->ApplicationContentsPath(), GetAppBundlePath());
    EXPECT_EQ(GetFileSystem()->ApplicationContentsPath(), GetAppBundlePath());
    EXPECT_EQ(GetDataPath(), std::string(GetAppBundlePath()) + "/Data");
    EXPECT_EQ(GetStreamingAssetsPath(), std::string(GetAppBundlePath()) + "/Data/Raw");
    EXPECT_EQ(local->ManagedFolder(), std::string(GetAppBundlePath()) + "/Data/Managed");
    EXPECT_EQ(local->CachesFolder(), GetCachesPath());
    EXPECT_EQ(GetFileSystem()->LastErrorText(), "");

    // The setter returns the previous override, empty at first. The managed folder follows the
    // override, and an empty string brings back the bundle's own "/Data".
    EXPECT_EQ(SetDataFolder("/elsewhere/Data"), "");
    EXPECT_EQ(GetDataPath(), "/elsewhere/Data");
    EXPECT_EQ(local->ManagedFolder(), "/elsewhere/Data/Managed");
    EXPECT_EQ(SetDataFolder(""), "/elsewhere/Data");
    EXPECT_EQ(GetDataPath(), std::string(GetAppBundlePath()) + "/Data");
}

TEST_F(ApplicationFoldersTest, PersistentAndCacheFoldersAreCreatedWithTheirParents)
{
    ASSERT_NE(GetDocumentsPath(), nullptr);
    // Removed first, so the folders can exist below only because the getters created them.
    std::filesystem::remove_all(GetDocumentsPath());
    std::filesystem::remove_all(GetCachesPath());
    EXPECT_EQ(GetPersistentDataPath(), GetDocumentsPath());
    EXPECT_TRUE(std::filesystem::is_directory(GetDocumentsPath()));
    EXPECT_EQ(GetTemporaryCachePath(), GetCachesPath());
    EXPECT_TRUE(std::filesystem::is_directory(GetCachesPath()));

    // A file in the way: nothing can be created, so the answer is empty.
    std::filesystem::remove_all(GetCachesPath());
    std::ofstream(GetCachesPath()) << "in the way";
    EXPECT_EQ(GetTemporaryCachePath(), "");
    // Takes the blocking file away again so that it does not outlast this check.
    std::filesystem::remove(GetCachesPath());
}
