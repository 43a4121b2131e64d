/*
 * Checks the handler that redirects "archive:/" names through a table to files in memory or on
 * disk. The first MapPath mounts the handler and the UnmapPath that empties the table unmounts it;
 * a FileEntry bound in between ends at the target's own handler, and a name without a mapping
 * falls to the local one. The handler is one object for the whole process, so a mapping left
 * behind would reach the next test.
 */
#include "FileSystemFixture.h"
#include "files/AssetBundleFileSystem.h"
#include "files/FileAccessor.h"
#include "files/LocalFileSystem.h"
#include <atomic>
#include <thread>

class AssetBundleFileSystemTest : public FileSystemTest
{
protected:
    void TearDown() override
    {
        // The handler lives for the process: leave it empty and unmounted.
        AssetBundleFileSystem* archive = GetAssetBundleFileSystem();
        // Has to name each key that a test here maps, including those a failed assertion leaves
        // behind. Unmapping a key that is not in the table does nothing.
        for (const char* name : {"CAB-1a2b/CAB-1a2b", "CAB-1a2b/x", "cab-1a2b/x", "loop", "local"})
            archive->UnmapPath(name);
        FileSystemTest::TearDown();
    }
    AssetBundleFileSystem& Archive() { return *GetAssetBundleFileSystem(); }
};

TEST_F(AssetBundleFileSystemTest, ArchiveNamesAreRedirectedToMemoryFiles)
{
    Files().MountMemoryFileSystem();
    ASSERT_TRUE(Put("mem:/x/CAB-1a2b", "bundle bytes"));
    EXPECT_FALSE(FileExists("archive:/CAB-1a2b/CAB-1a2b"));

    ASSERT_TRUE(Archive().MapPath("CAB-1a2b/CAB-1a2b", "mem:/x/CAB-1a2b"));
    EXPECT_TRUE(Archive().IsMounted());
    EXPECT_TRUE(FileExists("archive:/CAB-1a2b/CAB-1a2b"));
    FileEntry entry("archive:/CAB-1a2b/CAB-1a2b");
    EXPECT_EQ(entry.Handler(), &Memory()) << "the entry is handed on, never kept";
    EXPECT_STREQ(entry.Path(), "mem:/x/CAB-1a2b");
    EXPECT_EQ(Get("archive:/CAB-1a2b/CAB-1a2b"), "bundle bytes");
    EXPECT_EQ(ResolvePathString("archive:/a"), "archive:/a") << "absolute while mounted";

    FileEntry unmapped("archive:/CAB-1a2b/other");
    EXPECT_EQ(unmapped.Handler(), Files().LocalHandler());
    EXPECT_FALSE(unmapped.Exists());
}

TEST_F(AssetBundleFileSystemTest, KeysKeepTheirCaseAndMappingTwiceKeepsTheSecondTarget)
{
    // The scheme and the slashes in front are dropped, so the three spellings share one entry.
    EXPECT_EQ(Archive().KeyOf("archive:///CAB-1a2b/x"), "CAB-1a2b/x");
    EXPECT_EQ(Archive().KeyOf("CAB-1a2b/x"), "CAB-1a2b/x");
    EXPECT_EQ(Archive().KeyOf("/CAB-1a2b/x"), "CAB-1a2b/x");
    EXPECT_FALSE(Archive().MapPath("archive:/", "mem:/t")) << "the empty key is reserved";
    EXPECT_FALSE(Archive().MapPath("<>", "mem:/t")) << "so is the deleted key";

    ASSERT_TRUE(Archive().MapPath("CAB-1a2b/x", "mem:/first"));
    ASSERT_TRUE(Archive().MapPath("archive:/CAB-1a2b/x", "mem:/second"));
    std::string target;
    ASSERT_TRUE(Archive().LookupTarget("CAB-1a2b/x", &target));
    EXPECT_EQ(target, "mem:/second");
    EXPECT_FALSE(Archive().LookupTarget("archive:/cab-1a2b/x", &target));
    // One entry: the second MapPath replaced the target, and the two refused calls added nothing.
    EXPECT_EQ(Archive().MappingCount(), 1u);
}

TEST_F(AssetBundleFileSystemTest, TheLastUnmapUnmountsAndANewMapMountsAgain)
{
    // The target is not opened when it is mapped: the file is written only after both calls.
    ASSERT_TRUE(Archive().MapPath("CAB-1a2b/x", Path("real")));
    ASSERT_TRUE(Archive().MapPath("local", Path("real")));
    WriteText(Path("real"), "on disk");
    EXPECT_EQ(Get("archive:/local"), "on disk") << "a local target";
    Archive().UnmapPath("CAB-1a2b/x");
    EXPECT_TRUE(Archive().IsMounted());
    // A key that was never mapped must not count as a removal. Two mappings less "CAB-1a2b/x"
    // leave one, and only "local" takes the table to zero.
    Archive().UnmapPath("missing");
    Archive().UnmapPath("local");
    EXPECT_FALSE(Archive().IsMounted());
    EXPECT_FALSE(Files().IsMounted(&Archive()));
    EXPECT_EQ(FileEntry("archive:/local").Handler(), Files().LocalHandler());
    EXPECT_EQ(ResolvePathString("archive:/a"), "archive:/a") << "a relative local path with no current directory";

    ASSERT_TRUE(Archive().MapPath("local", Path("real")));
    EXPECT_TRUE(Files().IsMounted(&Archive()));
    // This storage was never mounted and does not hold "local", so unmounting it must not touch
    // that mapping.
    ArchiveStorage storage("bundle", {"a"});
    Archive().UnmountArchive(&storage);
    EXPECT_TRUE(Archive().IsMounted()) << "a mapping is left";
}

TEST_F(AssetBundleFileSystemTest, ATargetThatIsAnArchiveNameIsNotFollowedRoundInCircles)
{
    // The target leads back to the same key, so following it without a limit would never end.
    ASSERT_TRUE(Archive().MapPath("loop", "archive:/loop"));
    FileEntry entry("archive:/loop");
    EXPECT_EQ(entry.Handler(), Files().LocalHandler());
    EXPECT_FALSE(entry.Exists());
}

TEST_F(AssetBundleFileSystemTest, TheTableIsSafeWhileOtherThreadsBindEntries)
{
    Files().MountMemoryFileSystem();
    ASSERT_TRUE(Put("mem:/t", "t"));
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop.load())
            {
                FileEntry entry("archive:/CAB-1a2b/x");
                const std::string path = entry.Path();
                // A reader may meet the table before or after a change, but must get one whole
                // path or the other. Each round of the writer also mounts and unmounts the
                // handler.
                if (path != "mem:/t" && path != "archive:/CAB-1a2b/x")
                    ADD_FAILURE() << path;
            }
        });
    for (int i = 0; i < 2000; ++i)
    {
        Archive().MapPath("CAB-1a2b/x", "mem:/t");
        Archive().UnmapPath("CAB-1a2b/x");
    }
    // Must come before the joins, since the readers run until they see it.
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_FALSE(Archive().IsMounted());
}

TEST_F(AssetBundleFileSystemTest, ListingTheFilesOfAStorage)
{
    // The order matters: for "a/" the listing skips "x/1", takes three names and stops at "b/1",
    // so "a/3" is not reached. With kSkipDotNames the hidden name is passed over without ending
    // the run, which leaves 2.
    ArchiveStorage storage("bundle", {"x/1", "a/1", "a/.hidden", "a/2", "b/1", "a/3"});
    DirectoryEntryList list(kMemFile);
    EXPECT_FALSE(ListArchiveFiles(storage, "", nullptr, 0));
    ASSERT_TRUE(ListArchiveFiles(storage, "a/", &list, 0));
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : list)
        names.push_back(entry.path);
    EXPECT_EQ(names, (std::vector<std::string>{"a/1", "a/.hidden", "a/2"})) << "the first run of matches";

    list.clear();
    ASSERT_TRUE(ListArchiveFiles(storage, "a/", &list, kSkipDotNames));
    EXPECT_EQ(list.size(), 2u);
    list.clear();
    ASSERT_TRUE(ListArchiveFiles(storage, "", &list, 0));
    EXPECT_EQ(list.size(), 6u);
    EXPECT_EQ(GetArchivePath("CAB-1/x"), "archive:/CAB-1/x");
    EXPECT_STREQ(Archive().HandlerName(), "ArchiveRedirect");
}
