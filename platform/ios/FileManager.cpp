#include "platform/ios/FileManager.h"
#include "platform/ios/DataHomeFiles.h"
#include "platform/ios/Host.h"
#include "platform/ios/ShownText.h"
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <csignal>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace ios
{
namespace
{
std::string AttributeName(const std::string& name)
{
    return "user." + name;
}
}

// The system calls that change files: each goes through the data home's
// rules (DataHomeFiles.h), so that the test switch can fail it as a full or
// failing disk would. They set errno as the calls do.
namespace
{
int OpenForWriting(const std::string& path, int flags, mode_t mode)
{
    FileOperationStep step(FileOperation::Open, path);
    if (step.Failed())
        return -1;
    const int fd = open(path.c_str(), flags, mode);
    step.Opened(fd);
    return fd;
}

ssize_t WriteTo(int fd, const void* data, size_t size, const std::string& path)
{
    FileOperationStep step(FileOperation::Write, path);
    return step.Failed() ? -1 : write(fd, data, size);
}

int SyncFile(int fd, const std::string& path)
{
    FileOperationStep step(FileOperation::Sync, path);
    if (step.Failed())
        return -1;
    const int result = fsync(fd);
    if (result == 0)
        step.Synced(fd, path);
    return result;
}

int RenameEntry(const std::string& from, const std::string& to)
{
    FileOperationStep step(FileOperation::Rename, to, from);
    return step.Failed() ? -1 : rename(from.c_str(), to.c_str());
}

int UnlinkEntry(const std::string& path)
{
    FileOperationStep step(FileOperation::Remove, path);
    return step.Failed() ? -1 : unlink(path.c_str());
}

int MakeFolder(const std::string& path)
{
    // Only a folder that is missing is made: the call on one that stands
    // fails with EEXIST whatever the disk's state, and is not counted.
    struct stat status;
    if (lstat(path.c_str(), &status) == 0)
    {
        errno = EEXIST;
        return -1;
    }
    FileOperationStep step(FileOperation::MakeFolder, path);
    return step.Failed() ? -1 : mkdir(path.c_str(), 0755);
}

// Why nothing may be written or removed at path (DataHomeFiles.h), in the
// words a writer's reason uses: empty when it may.
std::string BlockedByLink(const std::string& path)
{
    return LinkOutOfDataHomeReason(path);
}
} // namespace

std::string SystemErrorText(int error)
{
    char buf[256];
    return std::string(strerror_r(error, buf, sizeof(buf)));
}

std::vector<std::string> SearchPathForDirectoriesInUserDomain(SearchPathDirectory directory)
{
    Host* host = Host::Current();
    if (host == nullptr)
        return {};
    switch (directory)
    {
        case SearchPathDirectory::Documents: return {host->DocumentsFolder()};
        case SearchPathDirectory::Library: return {host->LibraryFolder()};
        case SearchPathDirectory::Caches: return {host->CachesFolder()};
    }
    return {};
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirectory(const std::string& path, bool intermediate, std::string* error)
{
    if (path.empty())
    {
        if (error) *error = "empty path";
        return false;
    }
    // A folder of the data home is made only while the home stands (the
    // host made it; one deleted mid-run is not made again, by any writer),
    // and never through a link that leads out of it.
    if (const std::string home = DataHomeOfFiles(); IsInDataHome(path) && !IsDirectory(home))
    {
        if (error) *error = path + ": the data home " + ShownPath(home) + " is gone";
        return false;
    }
    if (const std::string link = BlockedByLink(path); !link.empty())
    {
        if (error) *error = path + ": " + link;
        return false;
    }
    // A folder made lasts a power loss once its parent's entries are synced.
    const auto madeToLast = [error](const std::string& folder) {
        std::string reason;
        if (SyncFolderOf(folder, &reason))
            return true;
        if (error) *error = folder + ": made, but it may not last a power loss: " + reason;
        return false;
    };
    if (intermediate)
    {
        for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        {
            std::string part = path.substr(0, slash);
            if (MakeFolder(part) != 0)
            {
                const int e = errno;
                // Something other than a folder in the way is named.
                const std::string kind = e == EEXIST ? NotAFolderReason(part) : std::string();
                if (e == EEXIST && kind.empty())
                    continue;
                if (error) *error = part + ": " + (kind.empty() ? SystemErrorText(e) : kind);
                return false;
            }
            if (!madeToLast(part))
                return false;
        }
    }
    if (MakeFolder(path) != 0)
    {
        int e = errno;
        if (e == EEXIST && (intermediate && IsDirectory(path)))
            return true;
        const std::string kind = e == EEXIST ? NotAFolderReason(path) : std::string();
        if (error) *error = path + ": " + (kind.empty() || kind == "missing" ? SystemErrorText(e) : kind);
        return false;
    }
    return madeToLast(path);
}

namespace
{
// What a status names, for a reason that says what stands where something
// else was wanted ("a device", "a FIFO").
const char* KindName(mode_t mode)
{
    if (S_ISREG(mode))
        return "a file";
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return nullptr;
}

// What stands at a path in place of a regular file, from its status.
std::string FileKindReason(mode_t mode)
{
    if (S_ISREG(mode))
        return std::string();
    const char* kind = KindName(mode);
    return kind != nullptr ? std::string(kind) + ", not a file" : "not a regular file";
}

// Why a path could not be looked at or opened, from the error.
std::string UnreachableReason(const std::string& path, int error, FileReadOutcome* outcome)
{
    struct stat link;
    *outcome = FileReadOutcome::NotARegularFile;
    if (error == ELOOP)
        return "a loop of symbolic links";
    if (error == ENOENT && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        return "a symbolic link to a file that does not exist";
    if (error == ENOENT || error == ENOTDIR)
    {
        *outcome = FileReadOutcome::Missing;
        return "missing";
    }
    // A socket, for one, cannot be opened at all.
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return FileKindReason(status.st_mode);
    *outcome = FileReadOutcome::Failed;
    return "cannot be reached: " + SystemErrorText(error);
}

std::atomic<FileReadFault> g_FileReadFault{nullptr};

std::string TooLargeReason(uint64_t size, uint64_t maxSize)
{
    return "too large: " + std::to_string(size) + " bytes, more than " + std::to_string(maxSize);
}
} // namespace

std::string NotARegularFileReason(const std::string& path, uint64_t* size)
{
    struct stat status;
    FileReadOutcome outcome;
    if (stat(path.c_str(), &status) != 0)
        return UnreachableReason(path, errno, &outcome);
    if (size != nullptr)
        *size = uint64_t(status.st_size);
    return FileKindReason(status.st_mode);
}

std::string OutsideFolderReason(const std::string& path, const std::string& folder)
{
    char* resolvedFolder = realpath(folder.c_str(), nullptr);
    char* resolved = realpath(path.c_str(), nullptr);
    std::string reason;
    if (resolved != nullptr)
    {
        const std::string inside = resolvedFolder != nullptr ? std::string(resolvedFolder) : std::string();
        const std::string file(resolved);
        const bool within = !inside.empty() && file.size() > inside.size() &&
                            file.compare(0, inside.size(), inside) == 0 &&
                            (inside == "/" || file[inside.size()] == '/');
        if (!within)
            reason = "a link to a file outside " + ShownPath(folder);
    }
    std::free(resolved);
    std::free(resolvedFolder);
    return reason;
}

std::string NotAFolderReason(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
    {
        FileReadOutcome outcome;
        return UnreachableReason(path, errno, &outcome);
    }
    if (S_ISDIR(status.st_mode))
        return std::string();
    const char* kind = KindName(status.st_mode);
    return kind != nullptr ? std::string(kind) + ", not a folder" : "not a folder";
}

FileReadOutcome ReadRegularFile(const std::string& path, uint64_t maxSize, std::string* contents, std::string* reason,
                                uint64_t* size, bool followLinks)
{
    std::string ignored;
    std::string& why = reason != nullptr ? *reason : ignored;
    // Without O_NONBLOCK the open of a FIFO waits for a writer, forever.
    int fault = 0;
    const FileReadFault readFault = g_FileReadFault.load();
    const int fd = readFault != nullptr && readFault(path, &fault)
                       ? -1
                       : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0)
    {
        const int error = fault != 0 ? fault : errno;
        struct stat link;
        if (!followLinks && error == ELOOP && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        {
            why = "a symbolic link, not a file";
            return FileReadOutcome::NotARegularFile;
        }
        FileReadOutcome outcome;
        why = UnreachableReason(path, error, &outcome);
        return outcome;
    }
    struct stat status;
    FileReadOutcome outcome = FileReadOutcome::Read;
    if (fstat(fd, &status) != 0)
    {
        why = "cannot be read: " + SystemErrorText(errno);
        outcome = FileReadOutcome::Failed;
    }
    else if (!S_ISREG(status.st_mode))
    {
        why = FileKindReason(status.st_mode);
        outcome = FileReadOutcome::NotARegularFile;
    }
    else
    {
        if (size != nullptr)
            *size = uint64_t(status.st_size);
        if (uint64_t(status.st_size) > maxSize)
        {
            why = TooLargeReason(uint64_t(status.st_size), maxSize);
            outcome = FileReadOutcome::TooLarge;
        }
    }
    std::string data;
    if (outcome == FileReadOutcome::Read)
    {
        data.reserve(size_t(status.st_size));
        char buf[65536];
        for (;;)
        {
            const ssize_t n = read(fd, buf, sizeof(buf));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                why = "cannot be read: " + SystemErrorText(errno);
                outcome = FileReadOutcome::Failed;
                break;
            }
            if (n == 0)
                break;
            // A file that grows while it is read is held to the same bound.
            if (data.size() + size_t(n) > maxSize)
            {
                why = TooLargeReason(data.size() + size_t(n), maxSize);
                outcome = FileReadOutcome::TooLarge;
                break;
            }
            data.append(buf, size_t(n));
        }
    }
    close(fd);
    if (outcome == FileReadOutcome::Read)
        *contents = std::move(data);
    return outcome;
}

bool ReadFile(const std::string& path, std::string* contents, std::string* error)
{
    std::string reason;
    if (ReadRegularFile(path, kMaxReadFileSize, contents, &reason) == FileReadOutcome::Read)
        return true;
    if (error != nullptr)
        *error = path + ": " + reason;
    return false;
}

bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

namespace
{
const char kTemporaryInfix[] = ".tmp";
std::atomic<AtomicWriteFault> g_AtomicWriteFault{nullptr};

std::string ErrorAt(const char* what, const std::string& path, int error)
{
    return std::string(what) + path + ": " + SystemErrorText(error);
}

bool AllDigits(const std::string& text, size_t maxDigits)
{
    return !text.empty() && text.size() <= maxDigits && text.find_first_not_of("0123456789") == std::string::npos;
}

// The writer's process id of a copy's name and whether the name has the
// per-call number; false for any other name.
bool ParseTemporaryFileName(const std::string& name, long* processId, bool* numbered)
{
    const size_t at = name.rfind(kTemporaryInfix);
    if (at == std::string::npos || at == 0)
        return false;
    std::string digits = name.substr(at + sizeof(kTemporaryInfix) - 1);
    *numbered = false;
    if (const size_t dot = digits.find('.'); dot != std::string::npos)
    {
        if (!AllDigits(digits.substr(dot + 1), 20))
            return false;
        digits.resize(dot);
        *numbered = true;
    }
    if (!AllDigits(digits, 9))
        return false;
    *processId = std::stol(digits);
    return *processId > 0;
}

// How a reason names a copy: a copy under a temporary name by the file it
// replaces ("the new copy of /home/a.sav"), so that the same failure reads
// the same at every call whatever the copy's per-call name; any other
// copy by its own name.
std::string CopyDescription(const std::string& temporary)
{
    const size_t slash = temporary.find_last_of('/');
    const std::string name = slash == std::string::npos ? temporary : temporary.substr(slash + 1);
    long writer = 0;
    bool numbered = false;
    if (!ParseTemporaryFileName(name, &writer, &numbered))
        return "the file " + temporary;
    return "the new copy of " + temporary.substr(0, temporary.size() - name.size()) + name.substr(0, name.rfind(kTemporaryInfix));
}

std::string ErrorAtCopy(const char* verb, const std::string& temporary, int error)
{
    return std::string("Could not ") + verb + " " + CopyDescription(temporary) + ": " + SystemErrorText(error);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}


bool IsRegularFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// What a directory entry is when it is not a file nor a link to one: "a
// folder", "a device"...; empty for a file or a symbolic link.
std::string SpecialKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return std::string();
}

// Whether a new copy may be renamed over path: nothing there, a file or a
// symbolic link (the link is replaced, not what it leads to). A folder, a
// device, a FIFO or a socket is never replaced.
bool IsReplaceable(const std::string& path, std::string* reason)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return true;
    const std::string kind = SpecialKind(status.st_mode);
    if (kind.empty())
        return true;
    *reason = path + " is " + kind + ", not a file";
    return false;
}

// The number that makes each call's copy name its own within the process.
std::atomic<unsigned long> g_NextCopyNumber{1};

// Makes the copy at a name the caller chose: always a new file, never one
// that was there, so that a failure removes only what this write made. A
// regular file under the name is the copy that caller left behind before and
// gives way; anything else there fails the write.
int CreateCopyAt(const std::string& temporary, std::string* reason)
{
    for (int attempt = 0;; ++attempt)
    {
        const int fd = OpenForWriting(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        const int error = errno;
        struct stat status;
        if (error == EEXIST && attempt == 0 && lstat(temporary.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            UnlinkEntry(temporary) == 0)
            continue;
        *reason = ErrorAtCopy("create", temporary, error);
        return -1;
    }
}

// Makes the copy of a write of path under a new name of its own beside it,
// exclusively: what already stands under a name (a copy an earlier process
// with this id left, or anything else) is passed over, never removed, so a
// writer only ever removes the copy it made itself. The name is in *temporary.
int CreateTemporaryCopy(const std::string& path, std::string* temporary, std::string* reason)
{
    const std::string folder = FolderOf(path);
    const std::string name = path.substr(path.find_last_of('/') + 1);
    constexpr int kAttempts = 64;
    int error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt)
    {
        *temporary = folder + "/" + TemporaryFileName(name);
        const int fd = OpenForWriting(*temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        error = errno;
        if (error != EEXIST)
            break;
    }
    *reason = ErrorAtCopy("create", *temporary, error);
    temporary->clear();
    return -1;
}

// The last steps of every replacing write, on a synced and closed copy: the
// test fault, the check of what stands at the target, the current file moved
// to previousPath when one is given, the rename over the target and the
// folder's sync (which makes the rename itself durable); on failure only the
// copy is removed.
bool PlaceSyncedCopy(const std::string& temporary, const std::string& path, std::string* reason,
                     const std::string& previousPath = std::string(), std::string* previousNotKept = nullptr);
} // namespace

bool WriteAll(int fd, const void* data, size_t size, const std::string& temporary, std::string* error)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t written = WriteTo(fd, at, size, temporary);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            if (error) *error = ErrorAtCopy("write", temporary, errno);
            return false;
        }
        at += written;
        size -= size_t(written);
    }
    return true;
}

std::string TemporaryFileName(const std::string& name)
{
    return name + kTemporaryInfix + std::to_string(long(getpid())) + "." +
           std::to_string(g_NextCopyNumber.fetch_add(1, std::memory_order_relaxed));
}


bool IsTemporaryFileName(const std::string& name, long* processId)
{
    bool numbered = false;
    return ParseTemporaryFileName(name, processId, &numbered);
}

bool IsStaleTemporaryFileName(const std::string& name)
{
    long writer = 0;
    bool numbered = false;
    if (!ParseTemporaryFileName(name, &writer, &numbered))
        return false;
    if (writer == long(getpid()))
        return !numbered;
    return kill(pid_t(writer), 0) != 0 && errno == ESRCH;
}

int RemoveStaleTemporaryCopies(const std::string& folder, const std::string& ofName, std::vector<std::string>* removed)
{
    // Nothing is removed through a link out of the data home.
    if (!BlockedByLink(folder).empty())
        return 0;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return 0;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(listing))
    {
        const std::string name = entry->d_name;
        long writer = 0;
        bool numbered = false;
        // A copy of ofName is ofName, the infix and the writer's number.
        if (!ofName.empty() && (name.size() <= ofName.size() || name.compare(0, ofName.size(), ofName) != 0 ||
                                name.compare(ofName.size(), sizeof(kTemporaryInfix) - 1, kTemporaryInfix) != 0))
            continue;
        if (ParseTemporaryFileName(name, &writer, &numbered) && IsStaleTemporaryFileName(name))
            stale.push_back(name);
    }
    closedir(listing);
    int count = 0;
    for (const std::string& name : stale)
    {
        const std::string path = folder + "/" + name;
        struct stat status;
        // A running writer (another thread of this process too) may be about
        // to rename its copy: only the copies of a writer that is gone go,
        // and only files.
        if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || UnlinkEntry(path) != 0)
            continue;
        ++count;
        if (removed != nullptr)
            removed->push_back(path);
    }
    return count;
}

namespace
{
// The last modification of the entry at path (not through a link), in
// nanoseconds; false when nothing is there.
bool ModifiedAt(const std::string& path, int64_t* at)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return false;
    *at = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return true;
}
} // namespace

std::string TakeWholeCopyOfKilledWrite(const std::string& path,
                                       const std::function<bool(const std::string& bytes)>& isWhole,
                                       const std::string& previousPath, std::string* error)
{
    const std::string folder = FolderOf(path);
    const std::string name = path.substr(path.find_last_of('/') + 1);
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return std::string();
    std::vector<std::string> copies;
    while (const dirent* entry = readdir(listing))
    {
        const std::string copy = entry->d_name;
        if (copy.size() > name.size() && copy.compare(0, name.size(), name) == 0 &&
            copy.compare(name.size(), sizeof(kTemporaryInfix) - 1, kTemporaryInfix) == 0 &&
            IsStaleTemporaryFileName(copy))
            copies.push_back(folder + "/" + copy);
    }
    closedir(listing);
    // The file in place, when there is one that is a file: a copy must have
    // been written after it (a write fails over and over on a failing disk
    // and may leave a copy it could not remove before a later write stood).
    int64_t placed = 0;
    const bool hasPlaced = IsRegularFile(path) && ModifiedAt(path, &placed);
    std::string best;
    int64_t bestAt = 0;
    for (const std::string& copy : copies)
    {
        int64_t at = 0;
        std::string bytes;
        if (!ModifiedAt(copy, &at) || (hasPlaced && at <= placed) || (!best.empty() && at <= bestAt))
            continue;
        if (ReadRegularFile(copy, kMaxReadFileSize, &bytes, nullptr, nullptr, false) != FileReadOutcome::Read ||
            !isWhole(bytes))
            continue;
        best = copy;
        bestAt = at;
    }
    if (best.empty())
        return std::string();
    std::string reason;
    if (hasPlaced && !previousPath.empty() && !RenameFile(path, previousPath, &reason))
    {
        if (error) *error = "Could not keep the older copy as " + previousPath + ": " + reason;
        return std::string();
    }
    if (!RenameFile(best, path, &reason))
    {
        if (error) *error = "Could not replace the file " + path + ": " + reason;
        return std::string();
    }
    return best;
}

namespace
{
// The first write of each path in this process removes the stale copies of
// that path beside it: a writer killed before its rename left them, and only
// a write of the same file knows them for its own.
void RemoveStaleCopiesOfOnce(const std::string& path)
{
    static std::mutex s_Lock;
    static std::set<std::string> s_Swept;
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        if (!s_Swept.insert(path).second)
            return;
    }
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!name.empty())
        RemoveStaleTemporaryCopies(FolderOf(path), name);
}
} // namespace

void SetAtomicWriteFaultForTests(AtomicWriteFault fault) { g_AtomicWriteFault = fault; }
void SetFileReadFaultForTests(FileReadFault fault) { g_FileReadFault = fault; }

bool WriteFileAtomically(const std::string& path, const FileContentsWriter& writer, const AtomicWriteOptions& options,
                         std::string* error)
{
    std::string ignored;
    std::string& reason = error != nullptr ? *error : ignored;
    // Only a regular file is ever replaced: a FIFO, a device node or a folder
    // in its place is not this program's to remove.
    if (const std::string kind = NotARegularFileReason(path); !kind.empty() && kind != "missing")
    {
        reason = "Could not replace the file " + path + ": " + kind;
        return false;
    }
    if (const std::string link = BlockedByLink(path); !link.empty())
    {
        reason = "Could not replace the file " + path + ": " + link;
        return false;
    }
    RemoveStaleCopiesOfOnce(path);
    std::string temporary = options.temporaryPath;
    const int fd = !temporary.empty() ? CreateCopyAt(temporary, &reason) : CreateTemporaryCopy(path, &temporary, &reason);
    if (fd < 0)
        return false;
    bool ok = !writer || writer(fd, temporary, &reason);
    if (ok && SyncFile(fd, temporary) != 0)
    {
        reason = ErrorAtCopy("sync", temporary, errno);
        ok = false;
    }
    if (close(fd) != 0 && ok)
    {
        reason = ErrorAtCopy("close", temporary, errno);
        ok = false;
    }
    if (ok && options.beforeRename && !options.beforeRename(temporary, &reason))
        ok = false;
    if (!ok)
    {
        UnlinkEntry(temporary);
        return false;
    }
    return PlaceSyncedCopy(temporary, path, &reason, options.previousPath, options.previousNotKept);
}

bool SyncFolderOf(const std::string& path, std::string* error)
{
    const std::string folderPath = FolderOf(path);
    const int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int failure = folder < 0 ? errno : 0;
    if (folder >= 0)
    {
        if (SyncFile(folder, folderPath) != 0)
            failure = errno;
        close(folder);
    }
    if (failure != 0 && error != nullptr)
        *error = ErrorAt("Could not sync the folder ", folderPath, failure);
    return failure == 0;
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size, const AtomicWriteOptions& options,
                         std::string* error)
{
    return WriteFileAtomically(
        path, [&](int fd, const std::string& temporary, std::string* reason)
        { return WriteAll(fd, data, size, temporary, reason); },
        options, error);
}

bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string* error)
{
    return WriteFileAtomically(path, contents.data(), contents.size(), AtomicWriteOptions(), error);
}

namespace
{
bool PlaceSyncedCopy(const std::string& temporary, const std::string& path, std::string* reason,
                     const std::string& previousPath, std::string* previousNotKept)
{
    bool ok = true;
    if (AtomicWriteFault fault = g_AtomicWriteFault.load(); fault != nullptr && fault(temporary, reason))
        ok = false;
    if (const std::string link = ok ? BlockedByLink(path) : std::string(); !link.empty())
    {
        *reason = "Could not replace the file " + path + ": " + link;
        ok = false;
    }
    if (ok && !IsReplaceable(path, reason))
        ok = false;
    // Should this rename fail, the replacing rename below still keeps one
    // whole copy; only the older version is not kept, which the caller
    // learns.
    if (ok && !previousPath.empty() && IsRegularFile(path) && RenameEntry(path, previousPath) != 0 &&
        previousNotKept != nullptr)
        *previousNotKept = ErrorAt("Could not keep the older copy as ", previousPath, errno);
    if (ok && RenameEntry(temporary, path) != 0)
    {
        *reason = ErrorAt("Could not replace the file ", path, errno);
        ok = false;
    }
    if (!ok)
    {
        UnlinkEntry(temporary);
        return false;
    }
    // The new copy stands under the name, whole, but until the folder is
    // synced the rename may not last a power loss (the older file would be
    // back): the write has not kept what it was given, and says so.
    std::string notSynced;
    if (!SyncFolderOf(path, &notSynced))
    {
        *reason = "The new copy of " + path + " went into place but may not last a power loss: " + notSynced;
        return false;
    }
    return true;
}
} // namespace

bool CheckOutputFile(const std::string& path, std::string* error)
{
    std::string ignored;
    std::string& reason = error != nullptr ? *error : ignored;
    if (path.empty())
    {
        reason = "no file name was given";
        return false;
    }
    if (path.back() == '/')
    {
        reason = "the name ends in '/', as a folder's does";
        return false;
    }
    struct stat status;
    if (lstat(path.c_str(), &status) == 0 && !SpecialKind(status.st_mode).empty())
    {
        reason = "it is " + SpecialKind(status.st_mode) + ", not a file";
        return false;
    }
    const std::string folder = FolderOf(path);
    if (stat(folder.c_str(), &status) != 0)
    {
        reason = SystemErrorText(errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode))
    {
        reason = SystemErrorText(ENOTDIR);
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0)
    {
        reason = "its folder " + folder + ": " + SystemErrorText(errno);
        return false;
    }
    return true;
}

AtomicFileWriter::~AtomicFileWriter()
{
    Abandon();
}

bool AtomicFileWriter::Open(const std::string& path, std::string* error)
{
    Abandon();
    std::string ignored;
    std::string& reason = error != nullptr ? *error : ignored;
    if (!CheckOutputFile(path, &reason))
        return false;
    if (const std::string link = BlockedByLink(path); !link.empty())
    {
        reason = link;
        return false;
    }
    RemoveStaleCopiesOfOnce(path);
    std::string temporary;
    const int fd = CreateTemporaryCopy(path, &temporary, &reason);
    if (fd < 0)
        return false;
    m_Path = path;
    m_Temporary = temporary;
    m_Failure.clear();
    m_File = fd;
    return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size)
{
    if (m_File < 0 && m_Failure.empty())
        m_Failure = "the file " + m_Path + " is not open";
    if (!m_Failure.empty())
        return false;
    std::string reason;
    if (WriteAll(m_File, data, size, m_Temporary, &reason))
        return true;
    m_Failure = reason;
    return false;
}

bool AtomicFileWriter::Commit(std::string* error)
{
    std::string ignored;
    std::string& reason = error != nullptr ? *error : ignored;
    if (m_File < 0 && m_Failure.empty())
        m_Failure = "the file " + m_Path + " is not open";
    if (m_File >= 0 && m_Failure.empty() && SyncFile(m_File, m_Temporary) != 0)
        m_Failure = ErrorAtCopy("sync", m_Temporary, errno);
    if (m_File >= 0 && close(m_File) != 0 && m_Failure.empty())
        m_Failure = ErrorAtCopy("close", m_Temporary, errno);
    m_File = -1;
    if (!m_Failure.empty())
    {
        reason = m_Failure;
        Abandon();
        return false;
    }
    const std::string temporary = m_Temporary;
    m_Temporary.clear();
    return PlaceSyncedCopy(temporary, m_Path, &reason);
}

void AtomicFileWriter::Abandon()
{
    if (m_File >= 0)
        close(m_File);
    m_File = -1;
    if (!m_Temporary.empty())
        UnlinkEntry(m_Temporary);
    m_Temporary.clear();
}

std::string AtomicFileWriter::Release()
{
    if (m_File < 0)
        return std::string();
    close(m_File);
    m_File = -1;
    std::string temporary;
    temporary.swap(m_Temporary);
    return temporary;
}

bool MoveTemporaryFileIntoPlace(const std::string& temporary, const std::string& path, std::string* error)
{
    std::string ignored;
    std::string& reason = error != nullptr ? *error : ignored;
    const int fd = open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = fd >= 0;
    if (!ok)
        reason = ErrorAtCopy("open", temporary, errno);
    if (ok && SyncFile(fd, temporary) != 0)
    {
        reason = ErrorAtCopy("sync", temporary, errno);
        ok = false;
    }
    if (fd >= 0)
        close(fd);
    if (!ok)
    {
        UnlinkEntry(temporary);
        return false;
    }
    return PlaceSyncedCopy(temporary, path, &reason);
}

bool RemoveFile(const std::string& path, std::string* error)
{
    if (const std::string link = BlockedByLink(path); !link.empty())
    {
        if (error) *error = path + ": " + link;
        return false;
    }
    if (UnlinkEntry(path) != 0)
    {
        if (error) *error = path + ": " + SystemErrorText(errno);
        return false;
    }
    return true;
}

bool RenameFile(const std::string& from, const std::string& to, std::string* error)
{
    for (const std::string& path : {from, to})
        if (const std::string link = BlockedByLink(path); !link.empty())
        {
            if (error) *error = path + ": " + link;
            return false;
        }
    if (RenameEntry(from, to) != 0)
    {
        if (error) *error = SystemErrorText(errno);
        return false;
    }
    // The rename stands; should its folder's sync fail, a power loss may
    // undo it, which puts back the file as it was before (a copy set aside
    // returns to its name, and is refused there again at the next launch).
    SyncFolderOf(to);
    return true;
}

bool SetExtendedAttribute(const std::string& path, const std::string& name, const void* value, size_t size)
{
    return setxattr(path.c_str(), AttributeName(name).c_str(), value, size, 0) == 0;
}

bool RemoveExtendedAttribute(const std::string& path, const std::string& name)
{
    return removexattr(path.c_str(), AttributeName(name).c_str()) == 0;
}

bool GetExtendedAttribute(const std::string& path, const std::string& name, std::string* value)
{
    std::string attr = AttributeName(name);
    ssize_t size = getxattr(path.c_str(), attr.c_str(), nullptr, 0);
    if (size < 0)
        return false;
    std::string data(size_t(size), '\0');
    size = getxattr(path.c_str(), attr.c_str(), data.data(), data.size());
    if (size < 0)
        return false;
    data.resize(size_t(size));
    *value = std::move(data);
    return true;
}
}
