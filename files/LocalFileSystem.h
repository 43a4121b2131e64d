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
    // IsSameFile: the same directory entry (lstat: a link and its target are two files).
    QUARN_DECLARE_FILE_SYSTEM_HANDLER_OVERRIDES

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
// The folder SetDataFolder recorded; empty when none is.
std::string RecordedDataFolder();
