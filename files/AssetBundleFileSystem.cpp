/*
 * Keeps a locked table from archive names to real paths and sends file entries on to the handler
 * of the real path. MapPath and UnmapPath change the table, and the handler is mounted exactly
 * while it is needed: from the first mapping until a check finds the table empty. Attach is where
 * a redirect takes effect; it looks up the target, rewrites the entry and passes it on. Names are
 * reduced by KeyOf before they touch the table, so different spellings of one name share a
 * mapping.
 */
#include "files/AssetBundleFileSystem.h"
#include "core/utility/InitializeAndCleanup.h"
#include "core/utility/PathNameUtility.h"
#include "files/FileEntry.h"
#include "files/FileSystem.h"
#include "files/LocalFileSystem.h"
#include <cstring>

namespace
{
const char kArchiveRoot[] = "archive:/";
// Reserved by the hash table to mark erased slots, so it can't serve as a real key.
const char kDeletedKey[] = "<>";

LazyStaticObject<AssetBundleFileSystem> g_AssetBundleFileSystem(kMemFile, "Files", "AssetBundleFileSystem",
                                                                kLazyCreateOnFirstUse);
}

// Hashing stops at the first NUL byte. For "a", 5381 * 33 = 177573, and XOR with 97 gives 177604.
// A byte above 127 is sign-extended, so it flips the upper bits of the 64-bit value too.
size_t EngineStringHash::operator()(const std::string& text) const
{
    uint64_t hash = 5381;
    for (const char c : text)
    {
        if (c == '\0')
            break;
        hash = (hash * 33) ^ uint64_t(int64_t(static_cast<signed char>(c)));
    }
    return size_t(hash);
}

AssetBundleFileSystem::AssetBundleFileSystem() : m_Root(kArchiveRoot), m_Mounted(false)
{
    // dense_hash_map needs its empty key before the first insert and its deleted key before the
    // first erase.
    m_Table.set_empty_key(std::string());
    m_Table.set_deleted_key(kDeletedKey);
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    Mutex::AutoLock lock(m_TableLock);
    if (m_Mounted)
        if (FileSystem* fileSystem = GetFileSystem())
            fileSystem->Unmount(this);
    m_Mounted = false;
}

// "archive:/CAB-1/data", "/CAB-1/data" and "CAB-1/data" all give "CAB-1/data". Only leading
// slashes are dropped, and the root is matched with case. The name must not be null.
std::string AssetBundleFileSystem::KeyOf(const char* name) const
{
    const char* rest = name;
    if (strncmp(name, m_Root.c_str(), m_Root.size()) == 0)
        rest += m_Root.size();
    while (*rest == '/')
        ++rest;
    return rest;
}

bool AssetBundleFileSystem::MapPath(const std::string& name, const std::string& target)
{
    const std::string key = KeyOf(name.c_str());
    // Refused before the mount below, so a bad name can't leave the handler mounted with an empty
    // table.
    if (key.empty() || key == kDeletedKey)
        return false;
    Mutex::AutoLock lock(m_TableLock);
    if (!m_Mounted)
    {
        FileSystem* fileSystem = GetFileSystem();
        if (fileSystem == nullptr)
            return false;
        fileSystem->Mount(this);
        m_Mounted = true;
    }
    m_Table[key] = target;
    return true;
}

void AssetBundleFileSystem::UnmapPath(const std::string& name)
{
    const std::string key = KeyOf(name.c_str());
    // UnmountWhenEmpty takes this lock again on the same thread, so the mutex has to be one its
    // owner can re-enter. Holding it across both steps keeps another thread from adding a mapping
    // between the erase and the check.
    Mutex::AutoLock lock(m_TableLock);
    if (!key.empty() && key != kDeletedKey)
        m_Table.erase(key);
    UnmountWhenEmpty();
}

void AssetBundleFileSystem::UnmountWhenEmpty()
{
    Mutex::AutoLock lock(m_TableLock);
    // Does nothing if already unmounted, so it can be called at any time; a later MapPath mounts
    // the handler again.
    if (!m_Mounted || !m_Table.empty())
        return;
    if (FileSystem* fileSystem = GetFileSystem())
        fileSystem->Unmount(this);
    m_Mounted = false;
}

// The storage is not touched or deleted here; it stays with the caller.
void AssetBundleFileSystem::UnmountArchive(ArchiveStorage*)
{
    UnmountWhenEmpty();
}

bool AssetBundleFileSystem::IsMounted()
{
    Mutex::AutoLock lock(m_TableLock);
    return m_Mounted;
}

size_t AssetBundleFileSystem::MappingCount()
{
    Mutex::AutoLock lock(m_TableLock);
    return m_Table.size();
}

// The target is copied out under the lock, because the stored string may be replaced or erased
// once the lock is released. On failure the caller's string is left as it was.
bool AssetBundleFileSystem::LookupTarget(const std::string& name, std::string* target)
{
    const std::string key = KeyOf(name.c_str());
    if (key.empty() || key == kDeletedKey)
        return false;
    Mutex::AutoLock lock(m_TableLock);
    RedirectTable::const_iterator found = m_Table.find(key);
    if (found == m_Table.end())
        return false;
    *target = found->second;
    return true;
}

void AssetBundleFileSystem::Attach(FileEntry& entry)
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return;
    std::string target;
    if (!LookupTarget(entry.Path(), &target))
    {
        // An unmapped name stays as it is and fails like a missing file.
        fileSystem->LocalHandler()->Attach(entry);
        return;
    }
    // The path is rewritten before the handler is looked up, since the choice depends on the new
    // path.
    entry.SetPathText(target.c_str());
    FileSystemHandler* handler = fileSystem->FindHandlerForPath(entry.Path());
    // A target that is itself an archive name is not redirected again, so a
    // mapping can never send an entry round in a circle.
    if (handler == this)
        handler = fileSystem->LocalHandler();
    handler->Attach(entry);
}

// The match is case-sensitive: "archive:/x" is claimed, "Archive:/x" is not.
bool AssetBundleFileSystem::ClaimsPath(const char* path)
{
    return strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

bool AssetBundleFileSystem::IsAbsolutePath(const char* path)
{
    return ClaimsPath(path);
}

std::string AssetBundleFileSystem::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return path;
    return AppendPathName(m_Root, path);
}

// Nothing to undo, because Attach passes entries on to another handler.
void AssetBundleFileSystem::Detach(FileEntry&)
{
}

const char* AssetBundleFileSystem::HandlerName()
{
    return "ArchiveRedirect";
}

DateTime AssetBundleFileSystem::ModificationTime(const char*)
{
    return DateTime();
}

// Files can't be deleted through their archive names; a mapping is removed with UnmapPath.
bool AssetBundleFileSystem::Delete(const char*, bool)
{
    return false;
}

bool AssetBundleFileSystem::DeleteTree(const char* path)
{
    Delete(path, true);
    return true;
}

// An entry is never bound to this handler, so the operations below are only
// reached by calling them on the handler directly: they do nothing.
bool AssetBundleFileSystem::Open(FileEntry&, FilePermission, uint32_t) { return false; }
bool AssetBundleFileSystem::ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*) { return false; }
bool AssetBundleFileSystem::Read(FileEntry&, uint64_t, void*, uint64_t*) { return false; }
bool AssetBundleFileSystem::WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) { return false; }
bool AssetBundleFileSystem::Write(FileEntry&, uint64_t, const void*, uint64_t*) { return false; }
bool AssetBundleFileSystem::Close(FileEntry&) { return false; }
bool AssetBundleFileSystem::Seek(FileEntry&, int64_t, FileOrigin) { return false; }
uint64_t AssetBundleFileSystem::Position(FileEntry&) { return 0; }
bool AssetBundleFileSystem::SetLength(FileEntry&, uint64_t) { return false; }
uint64_t AssetBundleFileSystem::Length(FileEntry&) { return 0; }
bool AssetBundleFileSystem::ParentPath(const char*, std::string&) { return false; }
bool AssetBundleFileSystem::IsDirectory(const char*) { return false; }
bool AssetBundleFileSystem::IsSymLink(const char*) { return false; }
bool AssetBundleFileSystem::IsLocked(const char*) { return false; }
bool AssetBundleFileSystem::SetFileFlags(const char*, uint32_t, uint32_t) { return false; }
bool AssetBundleFileSystem::CreateAsFile(const char*) { return false; }
bool AssetBundleFileSystem::CreateAsDirectory(const char*) { return false; }
bool AssetBundleFileSystem::ResolveSymLink(FileEntry&, FileEntry&) { return false; }
bool AssetBundleFileSystem::Copy(FileEntry&, FileEntry&) { return false; }
bool AssetBundleFileSystem::Move(FileEntry&, FileEntry&) { return false; }
bool AssetBundleFileSystem::Enumerate(const char*, DirectoryEntryList&, bool, void*, uint32_t) { return false; }
// False even for a mapped name; LookupTarget tells whether a mapping exists.
bool AssetBundleFileSystem::Exists(const char*) { return false; }
bool AssetBundleFileSystem::IsSameFile(const char*, const char*) { return false; }

AssetBundleFileSystem* GetAssetBundleFileSystem()
{
    return g_AssetBundleFileSystem.GetOrCreate();
}

std::string GetArchivePath(const std::string& name)
{
    return kArchiveRoot + name;
}

// Files sharing a prefix must lie next to each other in the storage. With prefix "a/" and files
// "b", "a/1", "a/2", "c", "a/3", the loop skips "b", lists "a/1" and "a/2", and stops at "c". The
// result is true even when nothing was listed.
bool ListArchiveFiles(const ArchiveStorage& storage, const std::string& prefix, DirectoryEntryList* list, uint32_t filter)
{
    if (list == nullptr)
        return false;
    bool matched = false;
    for (size_t i = 0; i < storage.GetFileCount(); ++i)
    {
        const std::string& name = storage.GetFileName(i);
        if (!prefix.empty())
        {
            const bool matches = name.compare(0, prefix.size(), prefix) == 0;
            if (!matches)
            {
                if (matched)
                    break;
                continue;
            }
            matched = true;
        }
        DirectoryEntry* record = AppendDirectoryEntry(*list, name.c_str(), DateTime(), false, false, false);
        // The filter needs a finished record, so the record is appended first and taken off again
        // if rejected. A filter of 0 keeps everything.
        if (record != nullptr && filter != 0
            && EnumerateFilterRejects(filter, *record, GetLastPathNameComponent(name).c_str()))
            list->pop_back();
    }
    return true;
}
