/*
 * Looks up assets by name in a path-sorted container and loads them after the objects they need.
 * GetPathRange turns a request into a run of entries, and LoadMatchingAssets walks that run,
 * preloading, dereferencing and filtering by managed class. Lookups are binary searches, so
 * whatever changes the container must keep it sorted by path. The destructor gives up the web
 * stream and the cache lock but not the archive storage, which has to be taken out before the
 * bundle goes.
 */
#include "files/AssetBundle.h"
#include "core/utility/PathNameUtility.h"
#include "core/utility/StringUtility.h"
#include "files/AssetBundleManager.h"
#include "files/ArchiveStorage.h"
#include "files/CacheManager.h"
#include "files/FileStream.h"
#include "files/FileSystem.h"
#include "files/FileUtilities.h"
#include "files/WebStreamDecompressor.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include <algorithm>

namespace
{
// Looks at the path alone, so a search key can carry a default AssetInfo.
bool PathLess(const AssetBundle::ContainerEntry& a, const AssetBundle::ContainerEntry& b)
{
    return a.first < b.first;
}

const char kLockFileName[] = "__lock";
} // namespace

CachedBundleLock::CachedBundleLock(const Hash128& version, const std::vector<std::string>& names,
                                   const std::string& folder)
    : m_Version(version), m_FileNames(names), m_Folder(folder)
{
    const std::string lockPath = AppendPathName(folder, kLockFileName);
    // The open below is for reading, so the file has to exist first.
    if (!FileExists(lockPath))
        CreateFileAt(lockPath);
    m_LockFile.Open(lockPath.c_str(), kFileRead, 0);
}

CachedBundleLock::~CachedBundleLock()
{
    // Closed before the delete, because some platforms refuse to remove an open file.
    m_LockFile.Close();
    DeleteFileOrDirectory(AppendPathName(m_Folder, kLockFileName), false);
}

// Compatibility starts at 1, but Transfer resets it to 0 before reading, so a file that lacks the
// field ends up with 0.
AssetBundle::AssetBundle(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_PreloadTable(label), m_RuntimeCompatibility(1), m_IsStreamedSceneAssetBundle(false),
      m_SourceWebStream(nullptr), m_CachedBundleLock(nullptr), m_ArchiveStorage(nullptr)
{
    SetHideFlags(kHideFlags);
}

AssetBundle::~AssetBundle()
{
    if (m_SourceWebStream != nullptr)
        m_SourceWebStream->Release();
    m_SourceWebStream = nullptr;
    if (m_CachedBundleLock != nullptr)
    {
        // The cache is told first, since the folder name comes from the record deleted next.
        if (Cache* cache = GetCacheManager().GetCurrentCache())
            cache->UnmarkInUse(m_CachedBundleLock->GetFolder());
        QuarnDelete(m_CachedBundleLock, kMemFile);
        m_CachedBundleLock = nullptr;
    }
}

void AssetBundle::SortContainer()
{
    // The sort must be stable: LoadAsset returns the first match, so the order among equal paths
    // decides which asset is found.
    std::stable_sort(m_Container.begin(), m_Container.end(), PathLess);
}

void AssetBundle::AddContainerEntry(const std::string& path, const AssetInfo& info)
{
    const ContainerEntry entry(path, info);
    m_Container.insert(std::upper_bound(m_Container.begin(), m_Container.end(), entry, PathLess), entry);
}

// Only the request is lower-cased; keys are compared as stored. With the key "assets/ui/hero.png",
// the request "Hero" becomes "hero", matches the last component without its extension, and is
// replaced by the full key before the binary search. If several keys match, the first in path
// order wins. If none does, the bare name itself is searched for, which may give an empty range.
AssetBundle::Range AssetBundle::GetPathRange(const std::string& name) const
{
    std::string path = ToLower(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.find('/') == std::string::npos)
    {
        const bool nameHasExtension = !GetPathNameExtension(path).empty();
        for (const ContainerEntry& entry : m_Container)
        {
            const std::string key = nameHasExtension ? entry.first : DeletePathNameExtension(entry.first);
            if (GetLastPathNameComponent(key) == path)
            {
                path = entry.first;
                break;
            }
        }
    }
    const ContainerEntry key(path, AssetInfo());
    return std::equal_range(m_Container.begin(), m_Container.end(), key, PathLess);
}

void AssetBundle::CollectPreloadRange(const AssetInfo& info, std::vector<int>& ids) const
{
    // Stored ranges are not trusted: only the part inside the table is used.
    const int64_t tableSize = int64_t(m_PreloadTable.size());
    // The sum is made in 64 bits so that a large index plus size cannot overflow. With a table of
    // 10, index 8 and size 5 give entries 8 and 9; index -2 and size 5 give 0 to 2; index 12 gives
    // nothing, as both ends become 10.
    const int64_t begin = std::clamp<int64_t>(info.preloadIndex, 0, tableSize);
    const int64_t end = std::clamp<int64_t>(int64_t(info.preloadIndex) + std::max(info.preloadSize, 0), begin, tableSize);
    for (int64_t i = begin; i < end; ++i)
        ids.push_back(m_PreloadTable[size_t(i)].GetInstanceID());
}

// The container is ordered by path, not by object, so the whole of it is scanned. An asset listed
// under two paths has both its runs appended, duplicates included.
bool AssetBundle::AppendPreloadEntriesOfAsset(int instanceID, std::vector<int>& preloadIDs) const
{
    bool found = false;
    for (const ContainerEntry& entry : m_Container)
        if (entry.second.asset.GetInstanceID() == instanceID)
        {
            CollectPreloadRange(entry.second, preloadIDs);
            found = true;
        }
    return found;
}

void AssetBundle::PreloadAssetRange(const AssetInfo& info, bool scriptsOnly)
{
    std::vector<int> ids;
    CollectPreloadRange(info, ids);
    const std::vector<std::string> dependencies = m_Dependencies;
    GetAssetBundleManager().CollectPreloadData(dependencies, ids, scriptsOnly);
    for (int instanceID : ids)
        PPtr<Object>(instanceID).Dereference();
}

// Each asset is preloaded twice: a scripts-only pass before it is dereferenced and its class
// tested, then the full pass once it has matched. A null type matches nothing, though the assets
// are still dereferenced. Results are appended to what the caller's vector already holds.
void AssetBundle::LoadMatchingAssets(Range range, ScriptingClassPtr type, std::vector<Object*>& results, bool firstOnly)
{
    // Loading can run code that touches the container: walk a copy.
    const std::vector<AssetInfo> entries = [&] {
        std::vector<AssetInfo> copy;
        for (Container::const_iterator it = range.first; it != range.second; ++it)
            copy.push_back(it->second);
        return copy;
    }();
    for (const AssetInfo& info : entries)
    {
        PreloadAssetRange(info, true);
        Object* object = info.asset.Dereference();
        if (object == nullptr)
            continue;
        ScriptingObjectPtr wrapper = GetOrCreateScriptingObject(object);
        if (wrapper == nullptr || type == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), type))
            continue;
        PreloadAssetRange(info, false);
        results.push_back(object);
        if (firstOnly)
            return;
    }
}

Object* AssetBundle::LoadAsset(const std::string& name, ScriptingClassPtr type)
{
    std::vector<Object*> results;
    LoadMatchingAssets(GetPathRange(name), type, results, true);
    return results.empty() ? nullptr : results.front();
}

void AssetBundle::LoadAssetWithSubAssets(const std::string& name, ScriptingClassPtr type, std::vector<Object*>& results)
{
    const Range range = name.empty() ? Range(m_Container.begin(), m_Container.end()) : GetPathRange(name);
    LoadMatchingAssets(range, type, results, false);
}

void AssetBundle::GetSceneNames(std::vector<std::string>& names) const
{
    if (!m_IsStreamedSceneAssetBundle)
        return;
    for (const ContainerEntry& entry : m_Container)
        names.push_back(DeletePathNameExtension(GetLastPathNameComponent(entry.first)));
}

void AssetBundle::SetSourceWebStream(WebStreamDecompressor* stream)
{
    // Retained before the old stream is released, so setting the same stream again cannot drop its
    // last reference.
    if (stream != nullptr)
        stream->Retain();
    if (m_SourceWebStream != nullptr)
        m_SourceWebStream->Release();
    m_SourceWebStream = stream;
}

void AssetBundle::SetCachedBundleLock(CachedBundleLock* record)
{
    // The bundle owns the record; passing the one it already holds must not delete it.
    if (m_CachedBundleLock != nullptr && m_CachedBundleLock != record)
        QuarnDelete(m_CachedBundleLock, kMemFile);
    m_CachedBundleLock = record;
}

ArchiveStorage* AssetBundle::TakeArchiveStorage()
{
    ArchiveStorage* storage = m_ArchiveStorage;
    m_ArchiveStorage = nullptr;
    return storage;
}

// A source without names falls through to the next, except the archive storage: it gives true even
// with no files, so callers must expect an empty list.
bool AssetBundle::GetFileNames(std::vector<std::string>& names)
{
    names.clear();
    if (m_SourceWebStream != nullptr)
        if (FileStream* stream = m_SourceWebStream->GetFileStream())
        {
            const int kind = stream->GetStreamKind();
            if (kind == FileStream::kCompressedMemory || kind == FileStream::kUncompressedMemory)
            {
                for (const FileStream::Entry& entry : stream->GetEntries())
                    names.push_back(entry.name);
                if (!names.empty())
                    return true;
            }
        }
    if (m_CachedBundleLock != nullptr && !m_CachedBundleLock->GetFileNames().empty())
    {
        names = m_CachedBundleLock->GetFileNames();
        return true;
    }
    if (m_ArchiveStorage != nullptr)
    {
        for (size_t i = 0; i < m_ArchiveStorage->GetFileCount(); ++i)
            names.push_back(m_ArchiveStorage->GetFileName(i));
        return true;
    }
    return false;
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(AssetBundle)
