#pragma once
#include "core/memory/DynamicArray.h"
#include "core/utility/DateTime.h"
#include <cstdint>
#include <string>

class FileEntry;

// Room for a path in the fixed buffers of entries and directory records: at
// most 1039 characters and the terminator.
enum { kFilePathBufferSize = 1040 };

// Open modes.
enum FilePermission : int32_t
{
    kFileRead = 0,
    kFileWrite = 1,      // create or truncate
    kFileReadWrite = 2,  // create when missing
    kFileAppend = 3,     // create when missing, position at the end
};

// Seek origins; any other value counts as from the start.
enum FileOrigin : int32_t
{
    kFileOriginBegin = 1,
    kFileOriginCurrent = 2,
    kFileOriginEnd = 3,
};

// File::Open behaviour: retry a failed open (5 attempts, 0.2 s apart); for
// a write, make a new file (a local file system refuses anything that
// stands at the path, a symbolic link included, instead of writing through
// it or over it).
enum FileOpenFlags : uint32_t
{
    kFileOpenRetry = 0x2,
    kFileOpenNewFile = 0x4,
};

// SetFileFlags bits asking that a file be kept out of the device backup.
enum FileFlags : uint32_t
{
    kFileFlagDontBackup = 0x1,
    kFileFlagTemporary = 0x8,
    kFileFlagsNoBackupMask = kFileFlagDontBackup | kFileFlagTemporary,
};

// Enumeration filter flags: an entry that matches a set flag is skipped (and
// a skipped directory is not descended into). 0 keeps everything.
enum EnumerateFilter : uint32_t
{
    kSkipHiddenFiles = 0x2,
    kSkipHiddenDirectories = 0x4,
    kSkipVisibleFiles = 0x8,
    kSkipVisibleDirectories = 0x10,
    kSkipDotNames = 0x20,
};

// One entry that an enumeration lists.
struct DirectoryEntry
{
    char path[kFilePathBufferSize];
    DateTime modificationTime;
    bool isDirectory;
    bool isSymLink;
    bool isHidden;
};

typedef dynamic_array<DirectoryEntry> DirectoryEntryList;

// Copies text into a path buffer, cutting it to 1039 characters.
void CopyPathToBuffer(char (&buffer)[kFilePathBufferSize], const char* text);

// Appends a record for path to the list (cut to 1039 characters) and answers
// it; null when no memory could be had.
DirectoryEntry* AppendDirectoryEntry(DirectoryEntryList& list, const char* path, DateTime time, bool isDirectory,
                                     bool isSymLink, bool isHidden);

// True when the filter flags reject the record (the table above; 0x20 looks at
// the name given, the record's last path component).
bool EnumerateFilterRejects(uint32_t filter, const DirectoryEntry& entry, const char* name);

// Operations on an open file. Every handler of this system serves them
// itself, so a bound entry's accessor handler is its handler.
class FileAccessorHandler
{
public:
    virtual ~FileAccessorHandler() {}

    // On success the handler stores its open file in the entry and binds the
    // entry's handler and accessor handler to itself.
    virtual bool Open(FileEntry& entry, FilePermission mode, uint32_t flags) = 0;
    virtual bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Close(FileEntry& entry) = 0;
    virtual bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position(FileEntry& entry) = 0;
    virtual bool SetLength(FileEntry& entry, uint64_t length) = 0;
    // 0 when the length cannot be determined.
    virtual uint64_t Length(FileEntry& entry) = 0;
};

// Operations on paths. A handler reports failure by a false or zero result
// only; it writes no messages.
class FileSystemHandler : public FileAccessorHandler
{
public:
    // True when this handler serves the path (asked of mounted handlers).
    virtual bool ClaimsPath(const char* path) = 0;
    virtual std::string ToAbsolutePath(const char* path) = 0;
    virtual bool IsAbsolutePath(const char* path) = 0;
    // Binds the entry: sets its handler and accessor handler.
    virtual void Attach(FileEntry& entry) = 0;
    // Called when an entry is destroyed.
    virtual void Detach(FileEntry& entry) = 0;
    virtual const char* HandlerName() = 0;
    virtual bool ParentPath(const char* path, std::string& parent) = 0;
    // Pointer into the path after the last '/' or '\', or the whole path.
    virtual const char* FileName(const char* path);
    virtual bool IsDirectory(const char* path) = 0;
    virtual bool IsSymLink(const char* path) = 0;
    virtual DateTime ModificationTime(const char* path) = 0;
    // True while the file (or, for a directory, any file below it) is in use
    // by a writer or holds a lock.
    virtual bool IsLocked(const char* path) = 0;
    virtual bool SetFileFlags(const char* path, uint32_t mask, uint32_t value) = 0;
    virtual bool CreateAsFile(const char* path) = 0;
    // One directory; parents are not created.
    virtual bool CreateAsDirectory(const char* path) = 0;
    virtual bool Delete(const char* path, bool recursive) = 0;
    virtual bool DeleteTree(const char* path) = 0;
    // Sets out to the link's target, or to the same path when it is no link.
    virtual bool ResolveSymLink(FileEntry& entry, FileEntry& out) = 0;
    // Copies and renames within this handler.
    virtual bool Copy(FileEntry& source, FileEntry& destination) = 0;
    virtual bool Move(FileEntry& source, FileEntry& destination) = 0;
    // Appends the directory's entries; the opaque pointer is passed on to
    // nested calls and not read.
    virtual bool Enumerate(const char* path, DirectoryEntryList& list, bool recursive, void* opaque, uint32_t filter) = 0;
    virtual bool Exists(const char* path) = 0;

    // True when both paths exist and name the same file or directory of this
    // handler (one inode, one memory node). The copy and move helpers use it
    // so that they never replace a file with itself or with a different file
    // whose name differs only in letter case.
    virtual bool IsSameFile(const char* a, const char* b);
};

// Declares, in a handler class, its overrides of every operation above (the
// accessor's and the path operations, IsSameFile included; FileName keeps the
// base form). The handlers of this system each serve the whole set.
#define QUARN_DECLARE_FILE_SYSTEM_HANDLER_OVERRIDES \
    bool Open(FileEntry& entry, FilePermission mode, uint32_t flags) override; \
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override; \
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* bytesRead) override; \
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override; \
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* bytesWritten) override; \
    bool Close(FileEntry& entry) override; \
    bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) override; \
    uint64_t Position(FileEntry& entry) override; \
    bool SetLength(FileEntry& entry, uint64_t length) override; \
    uint64_t Length(FileEntry& entry) override; \
    bool ClaimsPath(const char* path) override; \
    std::string ToAbsolutePath(const char* path) override; \
    bool IsAbsolutePath(const char* path) override; \
    void Attach(FileEntry& entry) override; \
    void Detach(FileEntry& entry) override; \
    const char* HandlerName() override; \
    bool ParentPath(const char* path, std::string& parent) override; \
    bool IsDirectory(const char* path) override; \
    bool IsSymLink(const char* path) override; \
    DateTime ModificationTime(const char* path) override; \
    bool IsLocked(const char* path) override; \
    bool SetFileFlags(const char* path, uint32_t mask, uint32_t value) override; \
    bool CreateAsFile(const char* path) override; \
    bool CreateAsDirectory(const char* path) override; \
    bool Delete(const char* path, bool recursive) override; \
    bool DeleteTree(const char* path) override; \
    bool ResolveSymLink(FileEntry& entry, FileEntry& out) override; \
    bool Copy(FileEntry& source, FileEntry& destination) override; \
    bool Move(FileEntry& source, FileEntry& destination) override; \
    bool Enumerate(const char* path, DirectoryEntryList& list, bool recursive, void* opaque, uint32_t filter) override; \
    bool Exists(const char* path) override; \
    bool IsSameFile(const char* a, const char* b) override;
