#pragma once
#include "core/threads/Mutex.h"
#include "files/ArchiveStorage.h"
#include "files/FileSystemHandler.h"
#include <sparsehash/dense_hash_map>
#include <string>

// The engine's string hash: 5381, then for every byte h = h * 33 XOR the
// byte taken as signed, in 64-bit arithmetic.
struct EngineStringHash
{
    size_t operator()(const std::string& text) const;
};

// Redirects the files of asset bundles, named under "archive:/", to the real
// paths their bytes lie at (a memory file or a cache folder). Binding an
// entry rewrites its path to the target and hands it to the target's
// handler, so an entry never stays bound here. Mounted by the first mapping,
// unmounted when the last one goes.
//
// The redirect table is changed by the bundle registration and unloading
// while other threads bind entries: its lock guards every use.
class AssetBundleFileSystem : public FileSystemHandler
{
public:
    AssetBundleFileSystem();
    // Unmounts itself when mounted, so the file system never routes to a
    // handler that is gone.
    ~AssetBundleFileSystem() override;

    // Maps the name's key to the target (replacing a previous target) and
    // mounts the handler. A name whose key is empty or "<>" cannot be mapped:
    // false, nothing changes.
    bool MapPath(const std::string& name, const std::string& target);
    void UnmapPath(const std::string& name);
    void UnmountWhenEmpty();
    // Takes an archive storage out of the archive set. This system creates
    // no archive set, so only the unmount check remains.
    void UnmountArchive(ArchiveStorage* storage);

    // The key of a name: the text after the root when the name begins with
    // it, without leading '/'; case is kept.
    std::string KeyOf(const char* name) const;
    bool IsMounted();
    size_t MappingCount();
    // The target of a name; false when it is not mapped.
    bool LookupTarget(const std::string& name, std::string* target);

    QUARN_DECLARE_FILE_SYSTEM_HANDLER_OVERRIDES

private:
    typedef google::dense_hash_map<std::string, std::string, EngineStringHash> RedirectTable;

    RedirectTable m_Table;
    Mutex m_TableLock;
    std::string m_Root;
    bool m_Mounted;
};

// The archive file system, created on first use; the runtime's clean-up
// callbacks destroy it at shut-down.
AssetBundleFileSystem* GetAssetBundleFileSystem();

// "archive:/" + name.
std::string GetArchivePath(const std::string& name);

// Appends a record for the storage's files (every file for an empty prefix;
// otherwise the run of files that begins with the first name starting with
// the prefix). False without a list.
bool ListArchiveFiles(const ArchiveStorage& storage, const std::string& prefix, DirectoryEntryList* list, uint32_t filter);
