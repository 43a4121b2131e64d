#include "files/CacheManager.h"
#include "core/device/DeviceIdentity.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/GUID.h"
#include "core/utility/PathNameUtility.h"
#include "core/utility/SHA1Digest.h"
#include "core/utility/StringUtility.h"
#include "files/FileStream.h"
#include "files/File.h"
#include "files/FileSystem.h"
#include "files/FileUtilities.h"
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{
const uint64_t kUnlimitedCacheSize = 9223372036854775807ull;
const char kSharedFolderName[] = "Shared";

int64_t SystemClock()
{
    return int64_t(time(nullptr));
}

std::atomic<CacheClock> g_CacheClock{nullptr};

// The lines of a text split at '\n'; a final empty piece after the last
// '\n' is dropped.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size())
    {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// A whole decimal line as a 64-bit number.
bool ParseInt64(const std::string& line, int64_t* value)
{
    if (line.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = strtoll(line.c_str(), &end, 10);
    if (errno != 0 || end == line.c_str() || *end != '\0')
        return false;
    *value = parsed;
    return true;
}

bool DeleteFolder(const std::string& path)
{
    return DeleteFileOrDirectory(path, true);
}
} // namespace

void SetCacheClock(CacheClock clock)
{
    g_CacheClock.store(clock);
}

int64_t GetCacheTime()
{
    CacheClock clock = g_CacheClock.load();
    return clock != nullptr ? clock() : SystemClock();
}

Cache::Cache(const std::string& root, uint64_t maximumSize)
    : m_Root(root), m_Expiration(2147483647), m_UsedSize(0), m_MaximumSize(maximumSize),
      m_ExpiryDelay(kExpiryDelay), m_IndexReady(false)
{
    m_IndexThread.SetName("ReadCacheIndex");
}

Cache::~Cache()
{
    // A set ready flag ends the index walk early.
    m_IndexReady.store(true);
    m_IndexThread.WaitForExit(true);
}

void Cache::OpenFolder(const std::string& name)
{
    m_IndexThread.WaitForExit(true);
    m_FolderName = name;
    m_Expiration = GetCacheTime() + m_ExpiryDelay;
    const std::string folder = GetFolderPath("", false);
    if (!folder.empty() && FileExists(AppendPathName(folder, "__info")))
        ReadRootInfo(folder);
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Index.clear();
        m_UsedSize = 0;
        m_IndexReady.store(false);
    }
    m_IndexThread.Run(&Cache::IndexThreadEntry, this);
}

std::string Cache::GetFolderPath(const std::string& name, bool create)
{
    // Without a root nothing is stored: a bare relative path would land in
    // the current directory.
    if (m_Root.empty())
        return std::string();
    std::string path = m_Root;
    if (!m_FolderName.empty() || create)
        path = AppendPathName(path, m_FolderName);
    path = AppendPathName(path, name);
    if (create && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

std::string Cache::GetBundleKey(const std::string& url, const Hash128& version)
{
    std::string text = GetLastPathNameComponent(url);
    const size_t query = text.find('?');
    if (query != std::string::npos)
        text.erase(query);
    if (version != Hash128())
        text += Hash128ToString(version);
    return ComputeSHA1Text(text.data(), text.size());
}

std::string Cache::MakeTempFolder()
{
    if (m_Root.empty())
        return std::string();
    GUID guid;
    if (!GenerateGUID(guid))
        return std::string();
    const std::string path = AppendPathName(AppendPathName(m_Root, "Temp"), GUIDToString(guid));
    if (!CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

void Cache::CleanTempFolders()
{
    if (m_Root.empty())
        return;
    std::set<std::string> paths;
    EnumerateFolderPaths(AppendPathName(m_Root, "Temp"), paths);
    for (const std::string& path : paths)
    {
        if (!DirectoryExists(path))
            continue;
        const std::string lockFile = AppendPathName(path, "__lock");
        // A folder still written by a live download holds its lock.
        if (!FileExists(lockFile) || !IsFileLocked(lockFile))
            DeleteFolder(path);
    }
}

uint64_t Cache::GetFreeSpace()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_MaximumSize - m_UsedSize;
}

uint64_t Cache::GetUsedSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_UsedSize;
}

bool Cache::MakeRoom(uint64_t bytesNeeded)
{
    Mutex::AutoLock lock(m_Mutex);
    for (auto it = m_Index.begin(); it != m_Index.end() && m_MaximumSize - m_UsedSize < bytesNeeded;)
    {
        const CacheEntry& entry = it->second;
        const bool evict = DirectoryExists(entry.path) && !IsFileLocked(entry.path) && !InUseLocked(entry.path) &&
                           DeleteFolder(entry.path);
        if (!evict)
        {
            ++it;
            continue;
        }
        m_UsedSize -= entry.size;
        it = m_Index.erase(it);
    }
    return m_MaximumSize - m_UsedSize >= bytesNeeded;
}

void Cache::AddEntry(const std::string& folder, uint64_t size)
{
    int64_t lastUse = 0;
    if (!ReadBundleInfo(folder, &lastUse, nullptr))
        lastUse = 0;
    const int64_t now = GetCacheTime();
    {
        Mutex::AutoLock lock(m_Mutex);
        if (lastUse > 0 && lastUse < now - m_ExpiryDelay)
        {
            // Expired; a folder that is loaded right now stays.
            if (!InUseLocked(folder) && !IsFileLocked(folder))
            {
                DeleteFolder(folder);
                return;
            }
        }
        // A folder indexed again replaces its earlier entry.
        for (auto it = m_Index.begin(); it != m_Index.end(); ++it)
        {
            if (it->second.path == folder)
            {
                m_UsedSize -= it->second.size;
                m_Index.erase(it);
                break;
            }
        }
        m_UsedSize += size;
        m_Index.insert(std::make_pair(lastUse, CacheEntry{folder, size, lastUse}));
    }
}

void Cache::TouchEntry(const std::string& folder, int64_t now)
{
    Mutex::AutoLock lock(m_Mutex);
    for (auto it = m_Index.begin(); it != m_Index.end(); ++it)
    {
        if (it->second.path == folder)
        {
            CacheEntry entry = it->second;
            m_Index.erase(it);
            entry.lastUse = now;
            m_Index.insert(std::make_pair(now, entry));
            return;
        }
    }
}

void Cache::MarkInUse(const std::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    m_InUse.insert(folder);
}

void Cache::UnmarkInUse(const std::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    m_InUse.erase(folder);
}

bool Cache::IsInUse(const std::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    return InUseLocked(folder);
}

bool Cache::InUseLocked(const std::string& folder) const
{
    return m_InUse.find(folder) != m_InUse.end();
}

void Cache::WaitForIndexThread()
{
    m_IndexThread.WaitForExit(false);
}

std::vector<CacheEntry> Cache::GetEntries()
{
    Mutex::AutoLock lock(m_Mutex);
    std::vector<CacheEntry> entries;
    for (const auto& item : m_Index)
        entries.push_back(item.second);
    return entries;
}

bool Cache::WriteRootInfo(const std::string& folder)
{
    unsigned long long oldest = 0;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (!m_Index.empty())
            oldest = (unsigned long long)m_Index.begin()->second.lastUse;
    }
    char text[96];
    const int length = snprintf(text, sizeof(text), "%llu\n%d\n%llu\n", (unsigned long long)m_Expiration, 1, oldest);
    return WriteBufferToFile(text, uint64_t(length), AppendPathName(folder, "__info"));
}

bool Cache::ReadRootInfo(const std::string& folder)
{
    std::string text;
    if (!ReadStringFromFile(&text, AppendPathName(folder, "__info")))
        return false;
    const std::vector<std::string> lines = SplitLines(text);
    int64_t expiration = 0;
    if (lines.empty() || !ParseInt64(lines[0], &expiration))
        return false;
    m_Expiration = expiration;
    return true;
}

void* Cache::IndexThreadEntry(void* self)
{
    static_cast<Cache*>(self)->ReadIndex();
    return nullptr;
}

void Cache::ReadIndex()
{
    const std::string folder = GetFolderPath("", false);
    if (!folder.empty())
    {
        std::set<std::string> paths;
        EnumerateFolderPaths(folder, paths);
        for (const std::string& path : paths)
        {
            if (m_IndexReady.load() || m_IndexThread.IsQuitSignaled())
                break;
            if (DirectoryExists(path))
                AddEntry(path, ComputeFolderSize(path));
        }
    }
    Mutex::AutoLock lock(m_Mutex);
    if (!folder.empty() && DirectoryExists(folder))
        WriteRootInfo(folder);
    m_IndexReady.store(true);
}

CacheManager::CacheManager() : m_Initialized(false), m_Cache(nullptr)
{
}

CacheManager::~CacheManager()
{
    Shutdown();
}

void CacheManager::Shutdown()
{
    QuarnDelete(m_Cache, kMemFile);
    m_Cache = nullptr;
    m_Initialized = false;
}

void CacheManager::Setup(const std::string& root)
{
    Shutdown();
    m_Cache = QuarnNew<Cache>(kMemFile, root, kUnlimitedCacheSize);
    if (!root.empty() && DirectoryExists(AppendPathName(root, kSharedFolderName)))
    {
        m_Cache->SetExpiration(GetCacheTime() + Cache::kExpiryDelay);
        if (DirectoryExists(root))
            m_Cache->WriteRootInfo(root);
    }
    m_Cache->OpenFolder(kSharedFolderName);
    m_Cache->CleanTempFolders();
    m_Initialized = true;
}

CacheManager& GetCacheManager()
{
    static CacheManager* manager = nullptr;
    static Mutex setupLock;
    Mutex::AutoLock lock(setupLock);
    if (manager == nullptr)
    {
        manager = QuarnNew<CacheManager>(kMemFile);
        const char* library = GetLibraryPath();
        manager->Setup(library != nullptr && library[0] != '\0' ? AppendPathName(library, "QuarnCache") : std::string());
    }
    return *manager;
}

void WaitForBundleCacheThread()
{
    Cache* cache = GetCacheManager().GetCurrentCache();
    if (cache != nullptr)
        cache->WaitForIndexThread();
}

uint64_t WriteBundleInfo(const std::string& folder, const std::vector<std::string>& names, int64_t now)
{
    std::string text = FormatString("-1\n%lld\n%d\n", (long long)now, int(names.size()));
    for (const std::string& name : names)
        text += name + "\n";
    const std::string path = AppendPathName(folder, "__info");
    // Replaced whole, its flags set on the new copy before it goes into
    // place: a failed write leaves the previous info.
    return WriteBufferToFileWithFlags(text.data(), text.size(), path, 10, 10) ? uint64_t(text.size()) : 0;
}

bool ReadBundleInfo(const std::string& folder, int64_t* lastUse, std::vector<std::string>* names)
{
    std::string text;
    if (!ReadStringFromFile(&text, AppendPathName(folder, "__info")))
        return false;
    const std::vector<std::string> lines = SplitLines(text);
    int64_t marker = 0;
    int64_t count = 0;
    if (lines.size() < 3 || !ParseInt64(lines[0], &marker) || marker >= 0)
        return false;
    int64_t time = 0;
    if (!ParseInt64(lines[1], &time))
        time = 0;
    if (lastUse != nullptr)
        *lastUse = time;
    if (names == nullptr)
        return true;
    if (!ParseInt64(lines[2], &count) || count < 0 || uint64_t(count) != lines.size() - 3)
        return false;
    names->clear();
    for (size_t i = 3; i < lines.size(); ++i)
    {
        // The names become paths inside the folder.
        std::string name;
        if (!NormalizeStreamFileName(lines[i], name))
            return false;
        names->push_back(name);
    }
    return true;
}

bool MoveCacheFolder(const std::string& from, const std::string& to)
{
    if (!MoveFileOrDirectory(from, to))
        return false;
    SetFileFlags(to, 1, 0);
    return true;
}

uint64_t ComputeFolderSize(const std::string& path)
{
    if (!DirectoryExists(path))
        return 0;
    uint64_t total = 0;
    std::set<std::string> paths;
    EnumerateFolderPaths(path, paths);
    for (const std::string& below : paths)
    {
        if (DirectoryExists(below))
            total += ComputeFolderSize(below);
        else
            total += FileLengthAtPath(below);
    }
    return total;
}
