/*
 * Exercises the bundle cache on real temporary folders: how keys are formed, how "__info" files
 * are written and parsed, what set-up indexes or deletes, and which folders eviction may take. The
 * fixture installs a fake clock before a test runs, so ages and expiry times all derive from one
 * fixed number. Tests lay out their folders first, then call Setup or open a Cache, and wait for
 * the index thread before they look at entries or sizes. Locks held by the test itself stand for
 * another user of a folder.
 */
#include "FileSystemFixture.h"
#include "core/utility/PathNameUtility.h"
#include "core/utility/SHA1Digest.h"
#include "files/CacheManager.h"
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// Ages are written as offsets from this value, such as g_Now - 10. Its ten digits matter too: the
// size sums below assume that the last-use times all print at the same length.
int64_t g_Now = 1700000000;
int64_t FakeClock() { return g_Now; }

// Holds an advisory lock on a file, as another process using the folder would.
class HeldLock
{
public:
    // O_CREAT makes the lock file when the folder has none, but the folder itself must exist. The
    // file is empty, so it adds nothing to the sizes the cache reports.
    explicit HeldLock(const std::string& path) : m_Descriptor(open(path.c_str(), O_RDWR | O_CREAT, 0600))
    {
        // flock ties the lock to this open file description, so another open of the same file
        // conflicts with it even inside this process.
        if (m_Descriptor >= 0)
            flock(m_Descriptor, LOCK_EX);
    }
    ~HeldLock()
    {
        // Closing the descriptor releases the lock; the lock file stays on disk.
        if (m_Descriptor >= 0)
            close(m_Descriptor);
    }

private:
    int m_Descriptor;
};
} // namespace

class CacheTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        SetCacheClock(&FakeClock);
        m_Root = Path("QuarnCache");
        m_Shared = AppendPathName(m_Root, "Shared");
        ASSERT_TRUE(CreateDirectoryRecursive(m_Shared));
    }
    void TearDown() override
    {
        // The manager goes first, while the clock and the file system its thread may use are still
        // there. The clock is reset afterwards so that no later test inherits it.
        GetCacheManager().Shutdown();
        SetCacheClock(nullptr);
        FileSystemTest::TearDown();
    }

    // A cached bundle folder with one file of the given size and, when
    // lastUse is not negative, an "__info" with that time.
    std::string MakeBundle(const std::string& name, size_t size, int64_t lastUse)
    {
        const std::string folder = AppendPathName(m_Shared, name);
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
        // cannot stand in a function that returns a string.
        EXPECT_TRUE(CreateDirectoryRecursive(folder));
        WriteText(AppendPathName(folder, "data"), std::string(size, 'd'));
        if (lastUse >= 0)
        {
            EXPECT_NE(WriteBundleInfo(folder, {"data"}, lastUse), 0u);
        }
        return folder;
    }

    // Keeps the order of the index, so comparing the result checks the age order as well as the
    // contents.
    static std::vector<std::string> IndexedPaths(Cache& cache)
    {
        std::vector<std::string> paths;
        for (const CacheEntry& entry : cache.GetEntries())
            paths.push_back(entry.path);
        return paths;
    }

    std::string m_Root;
    std::string m_Shared;
};

TEST(CacheKey, UrlNameAndVersionMakeTheKey)
{
    const Hash128 none;
    const Hash128 version(0x0123456789abcdefull, 1);
    // The key is the SHA-1 of the last path component alone; 12 is the length of "level.bundle".
    EXPECT_EQ(Cache::GetBundleKey("http://host/a/b/level.bundle", none), ComputeSHA1Text("level.bundle", 12));
    // Scheme, host, directories and query all drop out, so equal file names from different servers
    // share a key unless their versions differ.
    EXPECT_EQ(Cache::GetBundleKey("http://host/a/b/level.bundle?token=abc", none),
              Cache::GetBundleKey("https://other/level.bundle", none));
    // The version text follows the name with no separator before hashing.
    const std::string versioned = "level.bundle" + Hash128ToString(version);
    EXPECT_EQ(Cache::GetBundleKey("http://host/level.bundle?x", version),
              ComputeSHA1Text(versioned.data(), versioned.size()));
    EXPECT_NE(Cache::GetBundleKey("http://host/level.bundle", version),
              Cache::GetBundleKey("http://host/level.bundle", none));
    EXPECT_EQ(Cache::GetBundleKey("level.bundle", none).size(), 40u);
}

TEST_F(CacheTest, BundleInfoRoundTripsAndRefusesDamagedFiles)
{
    const std::string folder = MakeBundle("k", 1, -1);
    const std::vector<std::string> names = {"CAB-1", "sub/dir/file.resource", "empty"};
    // 4000000000 is above the largest signed 32-bit value, 2147483647, so narrowing to int would
    // show up as a wrong time.
    const uint64_t written = WriteBundleInfo(folder, names, 4000000000ll);
    // The result is the file's size in bytes: 3 + 11 + 2 for the header lines and 6 + 22 + 6 for
    // the names, 50 in all.
    EXPECT_EQ(written, std::string("-1\n4000000000\n3\nCAB-1\nsub/dir/file.resource\nempty\n").size());
    int64_t lastUse = 0;
    std::vector<std::string> read;
    ASSERT_TRUE(ReadBundleInfo(folder, &lastUse, &read));
    EXPECT_EQ(lastUse, 4000000000ll) << "times beyond 32 bits";
    EXPECT_EQ(read, names);

    struct Case
    {
        const char* text;
        bool valid;          // with names
        bool validWithoutNames;
    };
    // A wrong first line or a missing count fails both ways. Too few names, or a name that leads
    // out of the folder, matters only when the caller asks for the names: with a null list the
    // header alone decides.
    const Case cases[] = {
        {"-1\n5\n1\nname\n", true, true},
        {"-1\n5\n0\n", true, true},
        {"1\n5\n1\nname\n", false, false},
        {"-1\n5\n", false, false},
        {"-1\n5\n2\nname\n", false, true},
        {"-1\n5\n1\n../escape\n", false, true},
        {"-1\n5\n1\n/absolute\n", false, true},
        {"", false, false},
    };
    for (const Case& c : cases)
    {
        WriteText(AppendPathName(folder, "__info"), c.text);
        EXPECT_EQ(ReadBundleInfo(folder, &lastUse, &read), c.valid) << c.text;
        EXPECT_EQ(ReadBundleInfo(folder, &lastUse, nullptr), c.validWithoutNames) << c.text;
    }
    EXPECT_FALSE(ReadBundleInfo(AppendPathName(m_Shared, "missing"), &lastUse, nullptr));
}

// Set-up indexes the cached folders on its thread: oldest first, a folder
// without "__info" at time 0, expired folders deleted unless locked; stale
// download folders are cleaned unless locked.
TEST_F(CacheTest, SetupIndexesFoldersExpiresOldOnesAndCleansTemp)
{
    // One second past the delay, so the folder counts as expired whether or not the limit itself
    // does.
    const int64_t expired = g_Now - Cache::kExpiryDelay - 1;
    const std::string recent = MakeBundle("recent", 100, g_Now - 10);
    const std::string older = MakeBundle("older", 50, g_Now - 1000);
    const std::string noInfo = MakeBundle("noinfo", 7, -1);
    const std::string old = MakeBundle("old", 5, expired);
    const std::string oldLocked = MakeBundle("oldlocked", 3, expired);
    HeldLock holdBundle(AppendPathName(oldLocked, "__lock"));

    const std::string temp = AppendPathName(m_Root, "Temp");
    const std::string stale = AppendPathName(temp, "stale");
    const std::string unlocked = AppendPathName(temp, "unlocked");
    const std::string live = AppendPathName(temp, "live");
    // Three states of a download folder: "stale" has no lock file, "unlocked" has one that nobody
    // holds, and "live" has one held during set-up.
    for (const std::string& folder : {stale, unlocked, live})
        ASSERT_TRUE(CreateDirectoryRecursive(folder));
    WriteText(AppendPathName(unlocked, "__lock"), "");
    HeldLock holdDownload(AppendPathName(live, "__lock"));

    GetCacheManager().Setup(m_Root);
    EXPECT_TRUE(GetCacheManager().IsInitialized());
    // IsInitialized is already true before this wait, but the index is filled on the thread and
    // can be read only after it.
    WaitForBundleCacheThread();
    Cache& cache = *GetCacheManager().GetCurrentCache();
    ASSERT_TRUE(cache.IsIndexReady());
    // "noinfo" sorts first with time 0 and yet survives, so a missing time does not count as
    // expired.
    EXPECT_EQ(IndexedPaths(cache), (std::vector<std::string>{noInfo, oldLocked, older, recent}));
    EXPECT_FALSE(DirectoryExists(old));
    EXPECT_TRUE(DirectoryExists(oldLocked));
    // 3 + 11 + 2 + 5 = 21 bytes, which gives 7 + 24 + 71 + 121 = 223 for the four folders.
    const uint64_t infoSize = std::string("-1\n1700000000\n1\ndata\n").size();
    EXPECT_EQ(cache.GetUsedSize(), 7 + (3 + infoSize) + (50 + infoSize) + (100 + infoSize) + 0 /* lock file */);

    EXPECT_FALSE(DirectoryExists(stale));
    EXPECT_FALSE(DirectoryExists(unlocked));
    EXPECT_TRUE(DirectoryExists(live));

    // The cache folder's "__info": expiration, 1, the oldest last use (0 here).
    EXPECT_EQ(ReadText(AppendPathName(m_Shared, "__info")),
              std::to_string(g_Now + Cache::kExpiryDelay) + "\n1\n0\n");
    // The root "__info" written at set-up, before the index existed.
    EXPECT_EQ(ReadText(AppendPathName(m_Root, "__info")), std::to_string(g_Now + Cache::kExpiryDelay) + "\n1\n0\n");
}

TEST_F(CacheTest, EmptyCacheWritesZeroAsOldestUse)
{
    GetCacheManager().Setup(m_Root);
    WaitForBundleCacheThread();
    EXPECT_TRUE(GetCacheManager().GetCurrentCache()->GetEntries().empty());
    EXPECT_EQ(ReadText(AppendPathName(m_Shared, "__info")), std::to_string(g_Now + Cache::kExpiryDelay) + "\n1\n0\n");
    // A later set-up takes the expiration from that file.
    WriteText(AppendPathName(m_Shared, "__info"), "1234\n1\n0\n");
    GetCacheManager().Setup(m_Root);
    // Read without waiting for the thread: the expiration is known as soon as Setup returns.
    EXPECT_EQ(GetCacheManager().GetCurrentCache()->GetExpiration(), 1234);
}

// MakeRoom evicts least recently used folders first and stops once there is
// room; locked and in-use folders stay.
TEST_F(CacheTest, MakeRoomEvictsLeastRecentlyUsedUnlockedFolders)
{
    const std::string a = MakeBundle("a", 100, g_Now - 90);
    const std::string b = MakeBundle("b", 100, g_Now - 80);
    const std::string c = MakeBundle("c", 100, g_Now - 70);
    const std::string d = MakeBundle("d", 100, g_Now - 60);
    const std::string e = MakeBundle("e", 100, g_Now - 50);
    Cache cache(m_Root, 1000);
    cache.OpenFolder("Shared");
    cache.WaitForIndexThread();
    const uint64_t used = cache.GetUsedSize();
    // Each folder holds 100 bytes of data and a 21-byte "__info", so used is 605 and each is 121.
    const uint64_t each = used / 5;
    ASSERT_EQ(IndexedPaths(cache), (std::vector<std::string>{a, b, c, d, e}));

    HeldLock lockA(AppendPathName(a, "__lock"));
    cache.MarkInUse(b);
    cache.TouchEntry(c, g_Now); // c becomes the newest

    // The oldest evictable entry goes first: a is locked, b in use, so d.
    const uint64_t free = cache.GetFreeSpace();
    EXPECT_TRUE(cache.MakeRoom(free + each));
    EXPECT_EQ(IndexedPaths(cache), (std::vector<std::string>{a, b, e, c}));
    EXPECT_FALSE(DirectoryExists(d));

    // Counted from the free space before the first eviction, so just one more folder has to go: e,
    // since c was touched.
    EXPECT_TRUE(cache.MakeRoom(free + 2 * each));
    EXPECT_EQ(IndexedPaths(cache), (std::vector<std::string>{a, b, c}));

    // Nothing more can go but c: asking for everything fails.
    EXPECT_FALSE(cache.MakeRoom(1000));
    // A failed MakeRoom is not undone: c is gone although the request could not be met.
    EXPECT_EQ(IndexedPaths(cache), (std::vector<std::string>{a, b}));
    EXPECT_TRUE(DirectoryExists(a));
    EXPECT_TRUE(DirectoryExists(b));

    // Once unmarked, b can be evicted by the next call, which still fails because a stays locked.
    cache.UnmarkInUse(b);
    EXPECT_FALSE(cache.IsInUse(b));
    EXPECT_FALSE(cache.MakeRoom(1000));
    EXPECT_EQ(IndexedPaths(cache), (std::vector<std::string>{a}));
}

TEST_F(CacheTest, FoldersAndTempFoldersAreMadeBelowTheRoot)
{
    Cache cache(m_Root, 1000);
    cache.OpenFolder("Shared");
    cache.WaitForIndexThread();
    // An empty key names the opened folder itself, and false computes a path without creating it.
    EXPECT_EQ(cache.GetFolderPath("", false), m_Shared);
    EXPECT_EQ(cache.GetFolderPath("key", false), AppendPathName(m_Shared, "key"));
    const std::string made = cache.GetFolderPath("x/y", true);
    EXPECT_TRUE(DirectoryExists(made));
    const std::string temp = cache.MakeTempFolder();
    EXPECT_EQ(DeleteLastPathNameComponent(temp), AppendPathName(m_Root, "Temp"));
    EXPECT_EQ(GetLastPathNameComponent(temp).size(), 32u);
    EXPECT_TRUE(DirectoryExists(temp));
    EXPECT_NE(cache.MakeTempFolder(), temp);

    // Without a root nothing lands in the current directory.
    Cache rootless("", 1000);
    rootless.OpenFolder("Shared");
    rootless.WaitForIndexThread();
    EXPECT_EQ(rootless.GetFolderPath("key", true), "");
    EXPECT_EQ(rootless.MakeTempFolder(), "");
}
