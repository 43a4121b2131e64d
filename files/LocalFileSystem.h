#pragma once
#include "files/FileSystemHandler.h"
#include <string>

// The local handler: serves every path no mounted handler claims, over the
// POSIX file calls and C stdio streams. An entry's open file is its stdio
// stream; its last error receives ferror after reads and writes and errno
// when a close fails. The handler has no state and takes no lock.
//
// Paths are used as given; ToAbsolutePath makes a relative path absolute
// against FileSystem::CurrentDirectory.
class LocalFileSystemHandler : public FileSystemHandler
{
public:
    // The platform folders.
    virtual std::string ApplicationPath() = 0;
    virtual std::string ApplicationContentsPath() = 0;
    virtual std::string ManagedFolder() = 0;
    virtual std::string DataFolder() = 0;
    virtual std::string CachesFolder() = 0;
    // "<HOME>/.config/quarn3d", created (mode 0700) and announced the first
    // time; empty when HOME is unset or empty.
    virtual std::string UserConfigFolder() = 0;
    virtual std::string LastErrorText() = 0;
};

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    bool Open(FileEntry& entry, FilePermission mode, uint32_t flags) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Length(FileEntry& entry) override;

    bool ClaimsPath(const char* path) override;
    std::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void Attach(FileEntry& entry) override;
    void Detach(FileEntry& entry) override;
    const char* HandlerName() override;
    bool ParentPath(const char* path, std::string& parent) override;
    bool IsDirectory(const char* path) override;
    bool IsSymLink(const char* path) override;
    DateTime ModificationTime(const char* path) override;
    bool IsLocked(const char* path) override;
    bool SetFileFlags(const char* path, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(const char* path) override;
    bool CreateAsDirectory(const char* path) override;
    bool Delete(const char* path, bool recursive) override;
    bool DeleteTree(const char* path) override;
    bool ResolveSymLink(FileEntry& entry, FileEntry& out) override;
    bool Copy(FileEntry& source, FileEntry& destination) override;
    bool Move(FileEntry& source, FileEntry& destination) override;
    bool Enumerate(const char* path, DirectoryEntryList& list, bool recursive, void* opaque, uint32_t filter) override;
    bool Exists(const char* path) override;
    // The same directory entry (lstat: a link and its target are two files).
    bool IsSameFile(const char* a, const char* b) override;

    std::string UserConfigFolder() override;
    std::string LastErrorText() override;

private:
    struct VisitedDirectory;
    bool EnumerateBelow(const char* path, DirectoryEntryList& list, bool recursive, uint32_t filter,
                        const VisitedDirectory* above);
};

// The application folders come from the device host's bundle and caches
// folders (null answers, before the host runs, give empty paths).
class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    std::string ApplicationPath() override;
    std::string ApplicationContentsPath() override;
    std::string ManagedFolder() override;
    // The folder recorded by SetDataFolder when one is, else
    // ApplicationContentsPath joined with "Data".
    std::string DataFolder() override;
    std::string CachesFolder() override;
};

// Records the engine's data folder (at most 1039 characters) and answers the
// previous record; an empty path resets it.
std::string SetDataFolder(const std::string& folder);
