#pragma once
#include "core/threads/Mutex.h"
#include "files/FileEntry.h"
#include <set>
#include <string>

class LocalFileSystemiPhone;
class MemoryFileSystem;

// The one file system of the process. It owns the local handler (every path
// no mounted handler claims) and the memory handler ("mem:/", mounted on
// demand), and keeps the list of mounted handlers, which it does not own.
// Paths are routed from the last mounted handler to the first.
//
// The mounted list is used from every thread that opens files while other
// threads mount and unmount; its lock guards every use.
class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The last mounted handler that claims the path, else the local handler.
    FileSystemHandler* FindHandlerForPath(const char* path);

    // Appends a handler (null is ignored; no duplicate check).
    void Mount(FileSystemHandler* handler);
    // Removes every occurrence of the handler.
    void Unmount(FileSystemHandler* handler);
    bool IsMounted(FileSystemHandler* handler);
    // Mounts the memory handler unless it is mounted, and answers it.
    MemoryFileSystem* MountMemoryFileSystem();
    // Unmounts the memory handler when it holds nothing but its root; the
    // test and the unmount happen under the mount lock. True when unmounted.
    bool UnmountMemoryFileSystemIfEmpty();

    LocalFileSystemiPhone* LocalHandler() { return m_Local; }
    MemoryFileSystem* MemoryHandler() { return m_Memory; }

    // The path unchanged when a mounted handler takes it as absolute, else
    // the local handler's absolute form (relative to the current directory).
    std::string ResolvePath(const char* path);
    bool IsAbsolutePath(const char* path);
    // Creates every missing directory along the path; always true.
    bool CreateDirectoryRecursive(const char* path);
    bool Enumerate(const char* path, DirectoryEntryList& list, bool recursive, uint32_t filter);
    bool DeletePath(const char* path, bool recursive);

    // The process-wide current directory that relative local paths resolve
    // against; separate from the file system object.
    static std::string CurrentDirectory();
    // Stores the path (at most 1039 characters) and answers the previous one.
    static std::string SetCurrentDirectory(const char* path);

    std::string ApplicationContentsPath();
    std::string LastErrorText();

private:
    FileSystemHandler* FindMountedHandler(const char* path);
    bool FindMountedAbsolute(const char* path);

    LocalFileSystemiPhone* m_Local;
    MemoryFileSystem* m_Memory;
    dynamic_array<FileSystemHandler*> m_Mounted;
    Mutex m_MountLock;
};

void CreateFileSystem();
void DestroyFileSystem();
// The file system, or null before CreateFileSystem and after DestroyFileSystem.
FileSystem* GetFileSystem();

// Conveniences over paths; each binds an entry for the path.
bool DirectoryExists(const std::string& path);
// False for a directory.
bool FileExists(const std::string& path);
bool IsAbsoluteFilePath(const std::string& path);
std::string ResolvePathString(const std::string& path);
// Inserts the paths of the directory's entries (not recursive); true.
bool EnumerateFolderPaths(const std::string& path, std::set<std::string>& paths);
// Reads the whole file. A failed open leaves the string as it was; a short or
// failed read clears it; both answer false.
bool ReadStringFromFile(std::string* out, const std::string& path);
// Replaces the file whole. A local file goes through the device layer's
// atomic write (a new copy beside it, synced, then renamed over it), so a
// write that fails or is killed at any point leaves the previous file as it
// was; a file of a mounted handler (memory files) is written in place. False
// with the reason in *error (when given).
bool WriteBufferToFile(const void* data, uint64_t size, const std::string& path, std::string* error = nullptr);
// WriteBufferToFile that sets the file flags (SetFileFlags: mask, value) on
// the new copy before it goes into place; flags the file system cannot keep
// do not fail the write.
bool WriteBufferToFileWithFlags(const void* data, uint64_t size, const std::string& path, uint32_t flagMask,
                                uint32_t flagValue, std::string* error = nullptr);
// The absolute path of a file the local handler serves (the path as given
// when no file system runs); false for a path a mounted handler claims.
// Writers that replace a local file whole hand this path to the atomic write.
bool ResolveLocalFilePath(const std::string& path, std::string* local);
// Bytes read at the position; 0 when the open failed.
uint64_t ReadFromFile(const std::string& path, void* buffer, uint64_t position, uint64_t size);
uint64_t FileLengthAtPath(const std::string& path);
bool SetFileFlags(const std::string& path, uint32_t mask, uint32_t value);
bool IsFileLocked(const std::string& path);
// False when a file is in the way (no message); true when the directory exists
// or was created; otherwise prints "CreateDirectory '%s' failed: %s\n".
bool CreateDirectory(const std::string& path);
// Creates the directory and its missing parents; true when it exists afterwards.
bool CreateDirectoryRecursive(const std::string& path);
void SetCurrentDirectory(const std::string& path);
