#pragma once
#include "core/threads/Mutex.h"
#include "core/threads/Thread.h"
#include "core/utility/Hash128.h"
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// The disk cache of downloaded asset bundles. Each cached bundle is a folder
// below <root>/Shared named after its URL and version; downloads are written
// into <root>/Temp/<unique name> first and moved into place when complete.
// An index of the cached folders (size, last use) is built at start-up on
// the "ReadCacheIndex" thread; least recently used folders are evicted to
// make room, and folders not used for 150 days are deleted when indexed.
// A folder being loaded holds its "__lock" file and is marked in use; such
// folders are never deleted by the cache.

// Seconds since the epoch, as the cache sees it. Tests install their own clock;
// null restores the system clock.
typedef int64_t (*CacheClock)();
void SetCacheClock(CacheClock clock);
int64_t GetCacheTime();

struct CacheEntry
{
    std::string path;
    uint64_t size;
    int64_t lastUse;
};

class Cache
{
public:
    enum : int32_t { kExpiryDelay = 12960000 }; // 150 days in seconds

    Cache(const std::string& root, uint64_t maximumSize);
    // Ends the index walk, joins the index thread.
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // Takes the folder name (below the root) as the cache folder, reads its
    // root "__info" for the expiration time, empties the index and starts the
    // index thread.
    void OpenFolder(const std::string& name);

    // root / folder name / name. With create the folder and its parents are
    // created first; empty when that fails or when the root is unknown.
    std::string GetFolderPath(const std::string& name, bool create);
    static std::string GetBundleKey(const std::string& url, const Hash128& version);
    // A new, created download folder below <root>/Temp; empty on failure.
    std::string MakeTempFolder();
    // Deletes the download folders below <root>/Temp that are not locked.
    void CleanTempFolders();

    uint64_t GetFreeSpace();
    uint64_t GetUsedSize();
    // Evicts least recently used folders (not locked, not in use) until the
    // free room is at least the bytes needed; true when it is.
    bool MakeRoom(uint64_t bytesNeeded);
    // Indexes a folder with its size; deletes it instead when its last use is
    // older than the expiry delay (unless it is locked or in use).
    void AddEntry(const std::string& folder, uint64_t size);
    // Makes the folder's entry the most recently used one.
    void TouchEntry(const std::string& folder, int64_t now);
    void MarkInUse(const std::string& folder);
    void UnmarkInUse(const std::string& folder);
    bool IsInUse(const std::string& folder);

    bool IsIndexReady() const { return m_IndexReady.load(); }
    // Joins the index thread (it ends by itself once the folder is indexed).
    void WaitForIndexThread();
    // The index, oldest first.
    std::vector<CacheEntry> GetEntries();

    const std::string& GetRoot() const { return m_Root; }
    int64_t GetExpiration() const { return m_Expiration; }
    void SetExpiration(int64_t time) { m_Expiration = time; }

    // Writes the root "__info" (expiration, 1, oldest last use) into folder.
    bool WriteRootInfo(const std::string& folder);
    // Reads a root "__info": line 1 replaces the expiration time.
    bool ReadRootInfo(const std::string& folder);

private:
    static void* IndexThreadEntry(void* self);
    void ReadIndex();
    bool InUseLocked(const std::string& folder) const;

    std::string m_Root;
    std::string m_FolderName;
    int64_t m_Expiration;
    uint64_t m_UsedSize;
    uint64_t m_MaximumSize;
    int32_t m_ExpiryDelay;
    Thread m_IndexThread;
    Mutex m_Mutex;
    std::atomic<bool> m_IndexReady;
    std::multimap<int64_t, CacheEntry> m_Index;
    std::set<std::string> m_InUse;
};

// One per process. The first GetCacheManager sets the cache up below the
// application's Library folder.
class CacheManager
{
public:
    CacheManager();
    ~CacheManager();

    // Replaces the cache with one below the given root (an empty root gives a
    // cache that stores nothing): removes stale download folders and starts
    // indexing the cached bundles.
    void Setup(const std::string& root);
    // Ends the cache (joins its index thread).
    void Shutdown();
    bool IsInitialized() const { return m_Initialized; }
    Cache* GetCurrentCache() { return m_Cache; }

private:
    bool m_Initialized;
    Cache* m_Cache;
};

CacheManager& GetCacheManager();
// Blocks until the cache's index thread has ended.
void WaitForBundleCacheThread();

// The per-bundle "__info": "-1", last-use time, file count, one name a line.
// Answers the bytes written, 0 on failure.
uint64_t WriteBundleInfo(const std::string& folder, const std::vector<std::string>& names, int64_t now);
// False when the file is missing or malformed, or (when names are wanted) a
// name is not a plain relative path inside the folder.
bool ReadBundleInfo(const std::string& folder, int64_t* lastUse, std::vector<std::string>* names);
bool MoveCacheFolder(const std::string& from, const std::string& to);
// Total size of the files below the folder; 0 when it is not a folder.
uint64_t ComputeFolderSize(const std::string& path);
