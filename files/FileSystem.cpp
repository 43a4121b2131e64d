/*
 * Routes file operations by path to a handler: mounted handlers are asked first, and the local
 * file system takes whatever none of them claims. One global FileSystem, made by CreateFileSystem
 * and removed by DestroyFileSystem, owns the local and memory handlers and guards its mount list
 * with a lock. The free functions below it either ask this instance, with a fallback for when it
 * is null, or go through FileEntry and FileAccessor. Writes to local paths replace the file
 * atomically, while writes to mounted handlers go straight into the opened file.
 */
#include "files/FileSystem.h"
#include "core/log/LogOutput.h"
#include "core/utility/PathNameUtility.h"
#include "files/FileAccessor.h"
#include "files/LocalFileSystem.h"
#include "files/MemoryFileSystem.h"
#include "platform/ios/FileManager.h"
#include <atomic>
#include <cerrno>
#include <cstring>

namespace
{
std::atomic<FileSystem*> g_FileSystem{nullptr};

// The current directory: written at start-up and shut-down, read by every
// relative local path.
Mutex& CurrentDirectoryLock()
{
    // A function-local static is built on first use, so the lock is ready even for a caller
    // running during static initialisation.
    static Mutex lock;
    return lock;
}
// Zero-initialised, so it reads as an empty string until SetCurrentDirectory first fills it.
char g_CurrentDirectory[kFilePathBufferSize];
}

// The memory handler is created here but not mounted: it takes part in path lookup only after
// MountMemoryFileSystem.
FileSystem::FileSystem()
    : m_Local(QuarnNew<LocalFileSystemiPhone>(kMemFile)),
      m_Memory(QuarnNew<MemoryFileSystem>(kMemFile, "mem:/")),
      m_Mounted(kMemFile)
{
}

FileSystem::~FileSystem()
{
    // Only these two handlers are owned. Others passed to Mount are merely dropped from the list,
    // and whoever mounted them must free them.
    QuarnDelete(m_Local, kMemFile);
    QuarnDelete(m_Memory, kMemFile);
    m_Mounted.clear_dealloc();
}

FileSystemHandler* FileSystem::FindMountedHandler(const char* path)
{
    Mutex::AutoLock lock(m_MountLock);
    // Searching from the back lets the newest mount win: if A and then B are mounted and both
    // claim a path, B is returned. The lock covers the search alone, so a handler must stay alive
    // while a caller still uses the pointer.
    for (size_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i]->ClaimsPath(path))
            return m_Mounted[i];
    return nullptr;
}

FileSystemHandler* FileSystem::FindHandlerForPath(const char* path)
{
    if (FileSystemHandler* handler = FindMountedHandler(path))
        return handler;
    return m_Local;
}

// Duplicates are not filtered: a handler mounted twice is listed twice, and a single Unmount
// removes both.
void FileSystem::Mount(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return;
    Mutex::AutoLock lock(m_MountLock);
    m_Mounted.push_back(handler);
}

void FileSystem::Unmount(FileSystemHandler* handler)
{
    Mutex::AutoLock lock(m_MountLock);
    // Going backwards keeps the indices still to be visited valid after an erase. With A, A, B and
    // A to remove, index 1 is erased, leaving A, B, and then index 0, leaving B.
    for (size_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i] == handler)
            m_Mounted.erase(m_Mounted.begin() + i);
}

bool FileSystem::IsMounted(FileSystemHandler* handler)
{
    Mutex::AutoLock lock(m_MountLock);
    for (FileSystemHandler* mounted : m_Mounted)
        if (mounted == handler)
            return true;
    return false;
}

MemoryFileSystem* FileSystem::MountMemoryFileSystem()
{
    Mutex::AutoLock lock(m_MountLock);
    // IsMounted takes m_MountLock again on this thread, so the mutex has to allow recursive
    // locking. Holding it across the check and the push keeps two threads from both adding the
    // handler.
    if (!IsMounted(m_Memory))
        m_Mounted.push_back(m_Memory);
    return m_Memory;
}

// Returns true also when the memory handler was not mounted, as long as it is empty. The handler
// object itself is kept and can be mounted again.
bool FileSystem::UnmountMemoryFileSystemIfEmpty()
{
    Mutex::AutoLock lock(m_MountLock);
    if (!m_Memory->IsEmpty())
        return false;
    Unmount(m_Memory);
    return true;
}

std::string FileSystem::ResolvePath(const char* path)
{
    // A path that a mounted handler regards as absolute is returned untouched; anything else is
    // made absolute by the local handler.
    if (FindMountedAbsolute(path))
        return path;
    return m_Local->ToAbsolutePath(path);
}

bool FileSystem::IsAbsolutePath(const char* path)
{
    return FindMountedAbsolute(path) || m_Local->IsAbsolutePath(path);
}

bool FileSystem::FindMountedAbsolute(const char* path)
{
    Mutex::AutoLock lock(m_MountLock);
    for (size_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i]->IsAbsolutePath(path))
            return true;
    return false;
}

// Tries an absolute path in one call first, then falls back to creating it level by level. The
// result is true even if a level could not be made, so callers have to check for the directory
// afterwards, as the free function of the same name does.
bool FileSystem::CreateDirectoryRecursive(const char* path)
{
    std::vector<std::string> components = SplitPathComponents(path, strlen(path), '/');
    if (IsAbsolutePath(path))
    {
        FileEntry whole(path);
        if (whole.Handler() != nullptr && whole.Handler()->CreateAsDirectory(whole.Path()))
            return true;
        // Restores the leading slash for the loop: components "a" and "b" become "/", "a", "b",
        // which builds "/", "/a", "/a/b". A relative path builds "a", "a/b".
        components.insert(components.begin(), "/");
    }
    std::string built;
    for (const std::string& component : components)
    {
        if (!built.empty() && built.back() != '/')
            built += '/';
        built += component;
        FileEntry entry(built.c_str());
        // Existing directories fail here and are passed over.
        if (entry.Handler() != nullptr)
            entry.Handler()->CreateAsDirectory(entry.Path());
    }
    return true;
}

bool FileSystem::Enumerate(const char* path, DirectoryEntryList& list, bool recursive, uint32_t filter)
{
    FileEntry entry;
    entry.SetPathText(path);
    FindHandlerForPath(path)->Attach(entry);
    if (entry.Handler() == nullptr)
        return false;
    uint32_t opaque = 0;
    return entry.Handler()->Enumerate(entry.Path(), list, recursive, &opaque, filter);
}

bool FileSystem::DeletePath(const char* path, bool recursive)
{
    FileEntry entry(path);
    return entry.Delete(recursive);
}

std::string FileSystem::CurrentDirectory()
{
    Mutex::AutoLock lock(CurrentDirectoryLock());
    return g_CurrentDirectory;
}

// Static, so it works without a FileSystem instance. The old value is read and replaced under one
// lock, so the returned string is exactly what this call overwrote.
std::string FileSystem::SetCurrentDirectory(const char* path)
{
    Mutex::AutoLock lock(CurrentDirectoryLock());
    std::string previous = g_CurrentDirectory;
    CopyPathToBuffer(g_CurrentDirectory, path);
    return previous;
}

std::string FileSystem::ApplicationContentsPath()
{
    return m_Local->ApplicationContentsPath();
}

std::string FileSystem::LastErrorText()
{
    return m_Local->LastErrorText();
}

void CreateFileSystem()
{
    if (g_FileSystem.load() != nullptr)
        return;
    FileSystem* fileSystem = QuarnNew<FileSystem>(kMemFile);
    FileSystem* expected = nullptr;
    // If two threads get past the check above, only one exchange succeeds; the loser deletes its
    // own instance and the published one stays.
    if (!g_FileSystem.compare_exchange_strong(expected, fileSystem))
        QuarnDelete(fileSystem, kMemFile);
}

void DestroyFileSystem()
{
    // The pointer is cleared before the delete, so later GetFileSystem calls see null. Threads
    // that fetched it earlier must be done with it by now.
    FileSystem* fileSystem = g_FileSystem.exchange(nullptr);
    QuarnDelete(fileSystem, kMemFile);
}

// Null before CreateFileSystem and after DestroyFileSystem, so callers test the result.
FileSystem* GetFileSystem()
{
    return g_FileSystem.load(std::memory_order_acquire);
}

namespace
{
std::string Resolve(const std::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr ? fileSystem->ResolvePath(path.c_str()) : path;
}
}

bool DirectoryExists(const std::string& path)
{
    FileEntry entry(Resolve(path));
    return entry.IsDirectory() && entry.Exists();
}

bool FileExists(const std::string& path)
{
    FileEntry entry(Resolve(path));
    if (entry.IsDirectory())
        return false;
    return entry.Exists();
}

bool IsAbsoluteFilePath(const std::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr && fileSystem->IsAbsolutePath(path.c_str());
}

std::string ResolvePathString(const std::string& path)
{
    return Resolve(path);
}

// Adds to what the set already holds, so results of several folders can be gathered in one set,
// with equal paths merged.
bool EnumerateFolderPaths(const std::string& path, std::set<std::string>& paths)
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return true;
    DirectoryEntryList list(kMemFile);
    fileSystem->Enumerate(path.c_str(), list, false, 0);
    for (const DirectoryEntry& entry : list)
        paths.insert(entry.path);
    return true;
}

// If the file cannot be opened, the output string keeps its old content; a too large file or a
// short read leaves it empty.
bool ReadStringFromFile(std::string* out, const std::string& path)
{
    FileEntry entry(path);
    const uint64_t length = entry.Length();
    FileAccessor file;
    if (!file.Open(entry, kFileRead, 0))
        return false;
    // Tested before the narrowing to size_t below, which could otherwise cut a 64-bit length down
    // to a small buffer.
    if (length > out->max_size())
    {
        out->clear();
        return false;
    }
    out->resize(size_t(length));
    if (length != 0)
    {
        uint64_t bytesRead = 0;
        if (!file.Read(length, out->data(), &bytesRead) || bytesRead < length)
        {
            out->clear();
            return false;
        }
    }
    file.Close();
    return true;
}

// True only for paths the local handler serves; when a mounted handler claims the path, the output
// is left alone. Without a FileSystem the path counts as local and is passed on as it is.
bool ResolveLocalFilePath(const std::string& path, std::string* local)
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
    {
        *local = path;
        return true;
    }
    if (fileSystem->FindHandlerForPath(path.c_str()) != fileSystem->LocalHandler())
        return false;
    *local = fileSystem->LocalHandler()->ToAbsolutePath(path.c_str());
    return true;
}

namespace
{
// Shared by both write functions. A zero flagMask means that no flags are touched.
bool WriteReplacing(const void* data, uint64_t size, const std::string& path, uint32_t flagMask, uint32_t flagValue,
                    std::string* error)
{
    std::string local;
    if (ResolveLocalFilePath(path, &local))
    {
        ios::AtomicWriteOptions options;
        if (flagMask != 0)
            options.beforeRename = [flagMask, flagValue](const std::string& copy, std::string*)
            {
                // Flags go onto the copy before it is renamed, so the file never appears under its
                // final name without this step having run. Failing to set them does not stop the
                // write.
                SetFileFlags(copy, flagMask, flagValue);
                return true;
            };
        return ios::WriteFileAtomically(local, data, size_t(size), options, error);
    }
    FileAccessor file;
    if (!file.Open(path.c_str(), kFileWrite, 0))
    {
        if (error != nullptr)
            *error = "could not open " + path;
        return false;
    }
    if (flagMask != 0)
        SetFileFlags(path, flagMask, flagValue);
    uint64_t bytesWritten = 0;
    // A zero size skips Write and counts as written; otherwise a write that stores fewer bytes
    // than asked is a failure.
    const bool written = size == 0 || (file.Write(size, data, &bytesWritten) && bytesWritten == size);
    // The failed write's reason stays in errno for the caller to say: the
    // close that follows clears it.
    const int writeError = written ? 0 : errno;
    // Buffered bytes reach the file at the close: its failure is a failed write.
    const bool closed = file.Close();
    if (!written && writeError != 0)
        errno = writeError;
    if (!(written && closed) && error != nullptr)
        *error = "could not write " + path;
    return written && closed;
}
} // namespace

bool WriteBufferToFile(const void* data, uint64_t size, const std::string& path, std::string* error)
{
    return WriteReplacing(data, size, path, 0, 0, error);
}

bool WriteBufferToFileWithFlags(const void* data, uint64_t size, const std::string& path, uint32_t flagMask,
                                uint32_t flagValue, std::string* error)
{
    return WriteReplacing(data, size, path, flagMask, flagValue, error);
}

// Returns the number of bytes read, which may be less than size; 0 also stands for a file that
// could not be opened.
uint64_t ReadFromFile(const std::string& path, void* buffer, uint64_t position, uint64_t size)
{
    FileAccessor file;
    if (!file.Open(path.c_str(), kFileRead, 0))
        return 0;
    uint64_t bytesRead = 0;
    file.ReadAt(position, size, buffer, &bytesRead);
    file.Close();
    return bytesRead;
}

uint64_t FileLengthAtPath(const std::string& path)
{
    FileEntry entry(path);
    return entry.Length();
}

bool SetFileFlags(const std::string& path, uint32_t mask, uint32_t value)
{
    FileEntry entry(path);
    return entry.SetFileFlags(mask, value);
}

bool IsFileLocked(const std::string& path)
{
    FileEntry entry(path);
    return entry.IsLocked();
}

bool CreateDirectory(const std::string& path)
{
    // A file in the way fails without a log line, and an existing directory counts as success, so
    // repeated calls are harmless.
    if (FileExists(path))
        return false;
    if (DirectoryExists(path))
        return true;
    FileEntry entry(path);
    if (entry.Handler() != nullptr && entry.Handler()->CreateAsDirectory(entry.Path()))
        return true;
    FileSystem* fileSystem = GetFileSystem();
    PrintConsole("CreateDirectory '%s' failed: %s\n", ResolvePathString(path).c_str(),
                 fileSystem != nullptr ? fileSystem->LastErrorText().c_str() : "");
    return false;
}

bool CreateDirectoryRecursive(const std::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return false;
    fileSystem->CreateDirectoryRecursive(path.c_str());
    return DirectoryExists(path);
}

void SetCurrentDirectory(const std::string& path)
{
    FileSystem::SetCurrentDirectory(path.c_str());
}
