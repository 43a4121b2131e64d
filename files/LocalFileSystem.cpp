/*
 * Serves file operations straight from POSIX calls and C stdio, then adds the iPhone's application
 * folders on top. Open turns a path into a checked regular-file descriptor and wraps it in a FILE
 * stream kept in the FileEntry; reads, writes, seeks and Close fetch that stream back and do no
 * work when it is null. Length, SetLength and the calls that take a plain path work by name and
 * need no open entry. Recursive deletion and the lock test of a folder build on directory
 * enumeration. The recorded data folder is shared between threads behind its own mutex and takes
 * precedence over the bundle's Data folder.
 */
#include "files/LocalFileSystem.h"
#include "files/FileSystemHandler.h"
#include "core/device/DeviceIdentity.h"
#include "core/log/LogOutput.h"
#include "core/threads/Mutex.h"
#include "core/utility/PathNameUtility.h"
#include "files/FileAccessor.h"
#include "files/FileSystem.h"
#include "input/TouchInput.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Valid only for entries opened by this handler, which stores a FILE there; null means the entry
// is not open.
FILE* StreamOf(FileEntry& entry)
{
    return static_cast<FILE*>(entry.OpenFile());
}

void SetCount(uint64_t* out, uint64_t value)
{
    if (out != nullptr)
        *out = value;
}

// A time before 1970 becomes 0 instead of wrapping: -1 cast directly would give 4294967295.
DateTime FileDateOf(const struct stat& status)
{
    return MakeFileDate(status.st_mtime > 0 ? uint32_t(status.st_mtime) : 0);
}
}

bool LocalFileSystemPosix::Open(FileEntry& entry, FilePermission mode, uint32_t flags)
{
    // Both tables are indexed by mode, so their order must match FilePermission from kFileRead to
    // kFileAppend; the range check below keeps the index inside them.
    static const char* const kModes[] = {"rb", "wb", "r+b", "ab"};
    static const int kOpenFlags[] = {O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, O_RDWR, O_WRONLY | O_CREAT | O_APPEND};
    // Cleared first so that a failed open leaves the entry closed. A stream still held here is
    // dropped without fclose, so an open entry must go through Close before it is opened again.
    entry.SetOpenFile(nullptr);
    if (mode < kFileRead || mode > kFileAppend)
        return false;
    entry.Bind(this);
    // Opened without blocking and judged by the opened descriptor: a FIFO, a
    // device, a folder or a socket in place of a file is refused at once (a
    // blocking open of a FIFO waits for a writer for ever, a device reads
    // without end); the entry's last error says EISDIR for a folder, EINVAL
    // for the rest.
    const char* streamMode = kModes[mode];
    // With kFileOpenNewFile the open must create the file itself: O_EXCL fails with EEXIST when
    // the name is taken, even by a link. Reading ignores the flag, since it has nothing to create.
    const int newFile = (flags & kFileOpenNewFile) != 0 && mode != kFileRead ? O_CREAT | O_EXCL | O_NOFOLLOW : 0;
    int fd = open(entry.Path(), kOpenFlags[mode] | newFile | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    // Read-write keeps the contents of an existing file, so the first attempt does not create.
    // Only a missing file leads here, where it is created and the stream mode becomes "w+b". A
    // new-file open already asked for creation, so it is not retried.
    if (fd < 0 && errno == ENOENT && mode == kFileReadWrite && newFile == 0)
    {
        fd = open(entry.Path(), O_RDWR | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        streamMode = "w+b";
    }
    struct stat status = {};
    int error = fd < 0 ? errno : 0;
    if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)))
    {
        // If fstat itself failed, status is still all zero from its initialiser, so the error is
        // EINVAL.
        error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        close(fd);
        fd = -1;
    }
    if (fd < 0)
    {
        entry.SetLastError(error);
        return false;
    }
    // O_NONBLOCK was wanted only for the open; it is removed so that the stream works on an
    // ordinary blocking descriptor.
    const int statusFlags = fcntl(fd, F_GETFL);
    if (statusFlags != -1)
        fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK);
    // On success the stream owns the descriptor and fclose closes it. On failure it is still ours
    // to close, after errno has been saved, because close may change it.
    FILE* stream = fdopen(fd, streamMode);
    if (stream == nullptr)
    {
        entry.SetLastError(errno);
        close(fd);
        return false;
    }
    // Lets Position report the end of the file before the first write; O_APPEND by itself moves
    // the offset only when writing.
    if (mode == kFileAppend)
        fseeko(stream, 0, SEEK_END);
    entry.SetOpenFile(stream);
    return true;
}

// A short read at the end of the file still succeeds, so callers must check bytesRead: reading 4
// bytes at position 8 of a 10-byte file gives 2 and true. The stream stays after the bytes read,
// where a following Read continues.
bool LocalFileSystemPosix::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    fseeko(stream, off_t(position), SEEK_SET);
    const size_t count = fread(buffer, 1, size_t(size), stream);
    SetCount(bytesRead, count);
    entry.SetLastError(ferror(stream));
    return entry.LastError() == 0;
}

// Unlike ReadAt, this fails when no byte was read, so a loop of reads ends with false at the end
// of the file. A final partial block still gives true.
bool LocalFileSystemPosix::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    const size_t count = fread(buffer, 1, size_t(size), stream);
    SetCount(bytesRead, count);
    entry.SetLastError(ferror(stream));
    return count > 0 && entry.LastError() == 0;
}

// The seek also satisfies the stdio rule that a read-write stream needs a positioning call between
// a read and a write. Plain Read and Write do not seek, so a caller switching between them must
// call Seek first.
bool LocalFileSystemPosix::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    fseeko(stream, off_t(position), SEEK_SET);
    return Write(entry, size, data, bytesWritten);
}

// Success means that stdio took the bytes, possibly only into its buffer; a full disk may show up
// only when Close flushes them.
bool LocalFileSystemPosix::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    const size_t count = fwrite(data, 1, size_t(size), stream);
    SetCount(bytesWritten, count);
    entry.SetLastError(ferror(stream));
    return entry.LastError() == 0;
}

bool LocalFileSystemPosix::Close(FileEntry& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return true;
    // The entry forgets the stream before fclose, which invalidates it even when it fails. A
    // second Close therefore finds null and returns true.
    entry.SetOpenFile(nullptr);
    entry.SetLastError(0);
    // errno is zeroed so that the value read after a failed fclose comes from that call and not
    // from an earlier one.
    errno = 0;
    if (fclose(stream) != 0)
    {
        entry.SetLastError(errno);
        return errno == 0;
    }
    return true;
}

bool LocalFileSystemPosix::Seek(FileEntry& entry, int64_t offset, FileOrigin origin)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    int whence = SEEK_SET;
    if (origin == kFileOriginCurrent)
        whence = SEEK_CUR;
    else if (origin == kFileOriginEnd)
        whence = SEEK_END;
    return fseeko(stream, off_t(offset), whence) == 0;
}

uint64_t LocalFileSystemPosix::Position(FileEntry& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return 0;
    const off_t position = ftello(stream);
    return position < 0 ? 0 : uint64_t(position);
}

// Changes the file by path, not through the stream, and leaves the stream's position alone.
// Growing the file fills the new part with zeros.
bool LocalFileSystemPosix::SetLength(FileEntry& entry, uint64_t length)
{
    return truncate(entry.Path(), off_t(length)) == 0;
}

// An answer of 0 can mean an empty file or one that stat cannot reach.
uint64_t LocalFileSystemPosix::Length(FileEntry& entry)
{
    struct stat status;
    if (stat(entry.Path(), &status) != 0)
        return 0;
    return uint64_t(status.st_size);
}

bool LocalFileSystemPosix::ClaimsPath(const char*)
{
    return true;
}

std::string LocalFileSystemPosix::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return path;
    return AppendPathName(FileSystem::CurrentDirectory(), path);
}

bool LocalFileSystemPosix::IsAbsolutePath(const char* path)
{
    return path[0] == '/';
}

void LocalFileSystemPosix::Attach(FileEntry& entry)
{
    entry.Bind(this);
}

void LocalFileSystemPosix::Detach(FileEntry&)
{
}

const char* LocalFileSystemPosix::HandlerName()
{
    return "Local";
}

// Purely textual, with backslashes read as slashes and trailing slashes dropped: "a\b/" gives "a",
// and "/a" gives an empty parent with true. A name without a slash, or "/" itself, returns false
// and leaves parent untouched.
bool LocalFileSystemPosix::ParentPath(const char* path, std::string& parent)
{
    std::string text = path;
    for (char& c : text)
        if (c == '\\')
            c = '/';
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return false;
    parent = text.substr(0, slash);
    return true;
}

// Follows links, so a link to a directory is a directory here and also a link to IsSymLink; Delete
// relies on asking both.
bool LocalFileSystemPosix::IsDirectory(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool LocalFileSystemPosix::IsSymLink(const char* path)
{
    struct stat status;
    return lstat(path, &status) == 0 && S_ISLNK(status.st_mode);
}

DateTime LocalFileSystemPosix::ModificationTime(const char* path)
{
    struct stat status;
    if (stat(path, &status) != 0)
        return DateTime();
    return FileDateOf(status);
}

// A folder is locked when any file found below it is; a missing path is not.
bool LocalFileSystemPosix::IsLocked(const char* path)
{
    if (DirectoryExists(path))
    {
        std::set<std::string> paths;
        EnumerateFolderPaths(path, paths);
        for (const std::string& below : paths)
            if (IsFileLocked(below))
                return true;
        return false;
    }
    if (!FileExists(path))
        return false;
    FileEntry probe;
    probe.SetPathText(path);
    probe.Bind(this);
    // A file that cannot be opened counts as in use.
    if (!Open(probe, kFileRead, 0))
        return true;
    const int descriptor = fileno(StreamOf(probe));
    // flock locks belong to the open file, not the process, so a lock held through another open in
    // this same process is seen too. LOCK_NB makes the test return at once instead of waiting for
    // the holder.
    const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    flock(descriptor, LOCK_UN | LOCK_NB);
    Close(probe);
    return locked;
}

bool LocalFileSystemPosix::SetFileFlags(const char* path, uint32_t mask, uint32_t value)
{
    return SetFileNoBackupFlag(path, mask, value);
}

// Mode "w" empties a file that already exists.
bool LocalFileSystemPosix::CreateAsFile(const char* path)
{
    FILE* stream = fopen(path, "w");
    if (stream == nullptr)
        return false;
    fclose(stream);
    return true;
}

// Creates one level only: it fails when the parent is missing or the name is already taken.
bool LocalFileSystemPosix::CreateAsDirectory(const char* path)
{
    return mkdir(path, 0755) == 0;
}

bool LocalFileSystemPosix::Delete(const char* path, bool recursive)
{
    if (IsDirectory(path))
    {
        const bool link = IsSymLink(path);
        if (recursive && !link)
        {
            // Lists only the direct children, with no filter so that hidden ones are included;
            // each child's own Delete handles the level below. rmdir accepts only an empty
            // directory, so a child that could not be removed makes this call return false.
            DirectoryEntryList list(kMemFile);
            Enumerate(path, list, false, nullptr, 0);
            for (const DirectoryEntry& listed : list)
            {
                FileEntry below(listed.path);
                below.Delete(true);
            }
        }
        if (!link)
            return rmdir(path) == 0;
    }
    // A link to a directory is unlinked; its target's contents stay.
    return unlink(path) == 0;
}

bool LocalFileSystemPosix::DeleteTree(const char* path)
{
    Delete(path, true);
    return true;
}

// Follows one link only; a path that is not a link is passed through unchanged.
bool LocalFileSystemPosix::ResolveSymLink(FileEntry& entry, FileEntry& out)
{
    if (!IsSymLink(entry.Path()))
    {
        out.SetPath(entry.Path());
        return true;
    }
    char target[1024];
    const ssize_t length = readlink(entry.Path(), target, sizeof(target));
    // readlink adds no terminator and cuts long targets silently. A result of 1024 may have been
    // cut and leaves no room for the terminator, so 1023 characters is the longest accepted.
    if (length < 0 || length >= ssize_t(sizeof(target)))
        return false;
    target[length] = '\0';
    out.SetPath(target);
    return true;
}

bool LocalFileSystemPosix::Copy(FileEntry& source, FileEntry& destination)
{
    // The destination is replaced whole by a new copy: a copy that fails
    // half-way leaves the file that was there.
    FileAccessor from;
    if (!from.Open(source.Path(), kFileRead, 0))
        return false;
    return CopyOpenFileBytesReplacing(from, ToAbsolutePath(destination.Path()));
}

// rename replaces an existing destination file in one step, but fails between two file systems;
// there is no fallback to copying.
bool LocalFileSystemPosix::Move(FileEntry& source, FileEntry& destination)
{
    return rename(ToAbsolutePath(source.Path()).c_str(), ToAbsolutePath(destination.Path()).c_str()) == 0;
}

// The directories a recursive enumeration is inside of, so that a link back
// up the tree is listed but not descended into again.
struct LocalFileSystemPosix::VisitedDirectory
{
    dev_t device;
    ino_t inode;
    // Points into the calling frame of the recursion, which outlives this one; null at the
    // starting directory.
    const VisitedDirectory* above;
};

bool LocalFileSystemPosix::Enumerate(const char* path, DirectoryEntryList& list, bool recursive, void*, uint32_t filter)
{
    return EnumerateBelow(path, list, recursive, filter, nullptr);
}

// Appends each entry before descending into it. A subdirectory that cannot be opened ends the
// whole walk with false, and the entries gathered so far stay in the list.
bool LocalFileSystemPosix::EnumerateBelow(const char* path, DirectoryEntryList& list, bool recursive, uint32_t filter,
                                          const VisitedDirectory* above)
{
    DIR* directory = opendir(path);
    if (directory == nullptr)
        return false;

    VisitedDirectory self = {0, 0, above};
    struct stat own;
    if (fstat(dirfd(directory), &own) == 0)
    {
        self.device = own.st_dev;
        self.inode = own.st_ino;
    }

    std::string prefix = path;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';

    while (dirent* item = readdir(directory))
    {
        const char* name = item->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        const std::string full = prefix + name;
        struct stat status;
        // stat follows links, so a link to a directory counts as a directory and may be entered. A
        // dangling link is still listed, with a default date.
        const bool known = stat(full.c_str(), &status) == 0;
        const bool isDirectory = known && S_ISDIR(status.st_mode);
        DirectoryEntry* record = AppendDirectoryEntry(list, full.c_str(), known ? FileDateOf(status) : DateTime(),
                                                      isDirectory, known && S_ISLNK(status.st_mode), name[0] == '.');
        if (record == nullptr)
            continue;
        if (filter != 0 && EnumerateFilterRejects(filter, *record, name))
        {
            // The record was appended last, so pop_back removes exactly it. A rejected directory
            // is not descended into either.
            list.pop_back();
            continue;
        }
        if (!recursive || !isDirectory)
            continue;
        bool visited = false;
        // Only the directories on the way down are compared. With /a/b/up linking to /a, the
        // link's device and inode match /a two levels up, so it is listed but not entered; a
        // directory reached through two sibling links is walked twice.
        for (const VisitedDirectory* at = &self; at != nullptr; at = at->above)
            if (at->device == status.st_dev && at->inode == status.st_ino)
                visited = true;
        if (visited)
            continue;
        // Copied because the recursion appends to the list and may move its records.
        const std::string below = list.back().path;
        if (!EnumerateBelow(below.c_str(), list, recursive, filter, &self))
        {
            closedir(directory);
            return false;
        }
    }
    closedir(directory);
    return true;
}

bool LocalFileSystemPosix::Exists(const char* path)
{
    return access(path, F_OK) == 0;
}

// The inode number is unique only within one file system, so the device is compared too. Two hard
// links to one file count as the same.
bool LocalFileSystemPosix::IsSameFile(const char* a, const char* b)
{
    struct stat first, second;
    if (lstat(a, &first) != 0 || lstat(b, &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string LocalFileSystemPosix::UserConfigFolder()
{
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    const std::string folder = AppendPathName(home, ".config/quarn3d");
    if (!DirectoryExists(folder))
    {
        PrintConsole("Creating user config folder: %s\n", folder.c_str());
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

std::string LocalFileSystemPosix::LastErrorText()
{
    return std::string();
}

namespace
{
// Never destroyed: the sound kit's loader thread may still resolve a path
// while the process exits and the statics are destroyed.
Mutex& DataFolderLock()
{
    // Raw storage has no destructor to run at exit. The static pointer's initialiser builds the
    // mutex exactly once, even if several threads make the first call together.
    alignas(Mutex) static unsigned char s_Storage[sizeof(Mutex)];
    static Mutex* s_Lock = new (s_Storage) Mutex();
    return *s_Lock;
}
// Starts zeroed, and an empty string means that no folder is recorded. Access it only with
// DataFolderLock held.
char g_DataFolder[kFilePathBufferSize];

std::string TextOrEmpty(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}
}

std::string SetDataFolder(const std::string& folder)
{
    Mutex::AutoLock lock(DataFolderLock());
    std::string previous = g_DataFolder;
    CopyPathToBuffer(g_DataFolder, folder.c_str());
    return previous;
}

std::string RecordedDataFolder()
{
    Mutex::AutoLock lock(DataFolderLock());
    // The returned string is built before the lock is released, so it cannot mix two recorded
    // paths.
    return g_DataFolder;
}

std::string LocalFileSystemiPhone::ApplicationPath()
{
    return TextOrEmpty(GetAppBundlePath());
}

std::string LocalFileSystemiPhone::ApplicationContentsPath()
{
    return ApplicationPath();
}

std::string LocalFileSystemiPhone::ManagedFolder()
{
    return AppendPathName(DataFolder(), "Managed");
}

std::string LocalFileSystemiPhone::DataFolder()
{
    {
        // The inner scope releases the lock before the fallback path is worked out.
        Mutex::AutoLock lock(DataFolderLock());
        if (g_DataFolder[0] != '\0')
            return g_DataFolder;
    }
    return AppendPathName(ApplicationContentsPath(), "Data");
}

std::string LocalFileSystemiPhone::CachesFolder()
{
    return TextOrEmpty(GetCachesPath());
}
