#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ios
{
// The application's standard folders in the user domain.
enum class SearchPathDirectory { Documents, Library, Caches };

// Folders of the running host's data home for the given kind (one entry; an
// empty list when no host runs).
std::vector<std::string> SearchPathForDirectoriesInUserDomain(SearchPathDirectory directory);

bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);
// Creates the folder, with its missing parents when intermediate is set. A
// failure names the path and what stands there in place of a folder
// (NotAFolderReason) or the system's reason.
bool CreateDirectory(const std::string& path, bool intermediate, std::string* error);

// Why path names no regular file: "missing", or what stands in its place ("a
// FIFO, not a file", "a directory, not a file", "a loop of symbolic links",
// ...). Empty when it names one; its size is then in *size. Looks at the
// path only: nothing is opened, so nothing waits.
std::string NotARegularFileReason(const std::string& path, uint64_t* size = nullptr);

// Why path names no folder: "missing", or what stands in its place ("a
// device, not a folder", "a file, not a folder", "a loop of symbolic links",
// ...). Empty when it names one (a link to a folder counts).
std::string NotAFolderReason(const std::string& path);

// Why the file at path lies outside folder once every symbolic link on its
// way (of the path's folders or the file itself) is followed: "a link to a
// file outside <folder>". Empty when it lies inside, or when nothing is at
// path (a missing or dangling file is the reader's to refuse). A reader of a
// data home's files follows no link out of the home.
std::string OutsideFolderReason(const std::string& path, const std::string& folder);

// How a read of a regular file ended.
enum class FileReadOutcome
{
    Read,
    Missing,          // nothing at the path (no dangling link either)
    NotARegularFile,  // a FIFO, a directory, a device, a socket, a broken link
    TooLarge,         // more than the bound
    Failed,           // it could not be opened or read
};
// Reads the regular file at path whole, at most maxSize bytes. What is not a
// regular file is refused without waiting on it: the path is opened without
// blocking and the opened descriptor's status decides (no race between a
// look at the path and the open). On any outcome but Read, reason says why
// without the path ("a FIFO, not a file", "too large: 2147483648 bytes, more
// than 16777216"); *size is the file's size when known.
// Without followLinks a symbolic link at path is refused as what stands in
// a file's place ("a symbolic link, not a file"), never read through.
FileReadOutcome ReadRegularFile(const std::string& path, uint64_t maxSize, std::string* contents, std::string* reason,
                                uint64_t* size = nullptr, bool followLinks = true);
// The bound of ReadFile: the small files of the device (user defaults, the
// vendor identifier, a crash report) are far below it, so anything larger is
// damage, which is refused rather than read into memory.
constexpr uint64_t kMaxReadFileSize = uint64_t(16) << 20;
// ReadRegularFile with that bound; the error is the path and the reason.
bool ReadFile(const std::string& path, std::string* contents, std::string* error);

// A file name that is safe to join to a folder: not empty, not ".", no
// "..", no separator ('/' or '\\'), no control character. Every store of
// named files checks its names with it.
bool IsPlainFileName(const std::string& name);

// A new temporary name beside a file for a copy this process writes: the
// name followed by ".tmp", the process id, "." and a number no other call of
// this process was given, so that two threads replacing one file at once
// never share a copy.
std::string TemporaryFileName(const std::string& name);
// Whether a file name has that form (or the older one without the per-call
// number); then the writer's process id.
bool IsTemporaryFileName(const std::string& name, long* processId);
// Whether the name is a copy whose writer is gone for certain: the copy of a
// process that no longer runs (kill answers ESRCH), or one under this
// process's id without the per-call number, which this process never makes
// (an earlier process with the same id left it). A copy of a running
// process, this one included, may still be renamed into place: never stale.
bool IsStaleTemporaryFileName(const std::string& name);
// Removes from the folder the copies whose writer is gone for certain
// (IsStaleTemporaryFileName), of the file named ofName only or, with an
// empty ofName, of every file (for a folder that holds only the program's
// own files). Only regular files go. The removed paths are added to
// *removed when given; answers their number.
int RemoveStaleTemporaryCopies(const std::string& folder, const std::string& ofName,
                               std::vector<std::string>* removed = nullptr);

// A write killed after it synced its copy and before its rename leaves the
// whole new version under a temporary name: the copies of path that writers
// now gone left (IsStaleTemporaryFileName) are looked at, and the newest one
// that isWhole accepts (the file's own checks of its bytes) and that was
// written after the file at path (or there is none) goes into place, the
// file there moving to previousPath first when one is given. The other
// copies stay for RemoveStaleTemporaryCopies. Answers the copy taken, or an
// empty text when none was (error then says why when a move failed).
std::string TakeWholeCopyOfKilledWrite(const std::string& path,
                                       const std::function<bool(const std::string& bytes)>& isWhole,
                                       const std::string& previousPath, std::string* error);

// How a file is replaced (every field may stay empty).
struct AtomicWriteOptions
{
    // Where the new copy is written first; empty: a new TemporaryFileName
    // beside the target. A regular file under a given name is taken for a
    // copy its caller left and gives way; a name of its own per call is the
    // caller's to choose.
    std::string temporaryPath;
    // Where the file in place moves just before the new copy replaces it, so
    // that afterwards the last two versions exist and at every moment one
    // whole copy lies under one of the two names.
    std::string previousPath;
    // Runs on the synced copy before it goes into place (to set its times or
    // flags); false fails the write with the error it gives.
    std::function<bool(const std::string& temporary, std::string* error)> beforeRename;
    // Set when the file in place could not be moved to previousPath (the
    // new copy replaced it all the same): why, naming previousPath.
    std::string* previousNotKept = nullptr;
};
// Writes the contents the writer puts into the open descriptor to the
// temporary path, syncs them, renames the copy over the target and syncs the
// folder: readers and a process killed at any point see the old file or the
// new one, never a torn one. Only a regular file (or nothing) at the path is
// replaced: a FIFO, a device, a folder or a broken link there fails the
// write. The copy is always a new file, made exclusively under a name of its
// own (a name something already stands under is passed over for the next
// one); the writer removes that copy and nothing else. On failure the target
// is untouched, the temporary copy removed, and error tells why; but for a
// failed sync of the folder after the rename: the new copy then stands in
// place (readers see it whole), and the write fails all the same, as the
// rename may not last a power loss (error names the folder). The first
// write of a path in a process also removes the copies of that path that
// writers now gone left beside it (RemoveStaleTemporaryCopies).
using FileContentsWriter = std::function<bool(int fd, const std::string& temporary, std::string* error)>;
bool WriteFileAtomically(const std::string& path, const FileContentsWriter& writer, const AtomicWriteOptions& options,
                         std::string* error);
bool WriteFileAtomically(const std::string& path, const void* data, size_t size, const AtomicWriteOptions& options,
                         std::string* error);
bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string* error);
// Writes all of data to the descriptor (a FileContentsWriter's copy),
// again after an interruption; error names the copy at temporary.
bool WriteAll(int fd, const void* data, size_t size, const std::string& temporary, std::string* error);
// Makes the entries of the folder holding path (a rename into it) durable;
// false when the folder could not be opened or synced, with error ("Could
// not sync the folder <folder>: <reason>").
bool SyncFolderOf(const std::string& path, std::string* error = nullptr);
// Test seam: called on every synced copy before its rename; a true answer
// fails the write there with the error it sets.
using AtomicWriteFault = bool (*)(const std::string& temporary, std::string* error);
void SetAtomicWriteFaultForTests(AtomicWriteFault fault);
// Test seam: asked before every open of ReadRegularFile; a true answer fails
// the open there with the error number it sets (as for a file of another
// user, which a test running as root could not make).
using FileReadFault = bool (*)(const std::string& path, int* error);
void SetFileReadFaultForTests(FileReadFault fault);
// Every change of a file below goes through the data home's rules
// (DataHomeFiles.h): nothing through a link out of the home, and the test
// switch of file faults.
// Removes the file (or link) at path; the error names it and the reason.
bool RemoveFile(const std::string& path, std::string* error);
// Renames from over to and syncs the folder of to; the error is the reason
// alone (the caller names the paths) or, for a link out of the home, the
// path and the link.
bool RenameFile(const std::string& from, const std::string& to, std::string* error);

// Whether a program may write an output file (a capture, a recording) at
// path: a name is given, its folder exists and can be written in, and what
// is there already is a file (or a symbolic link) the new copy may replace;
// a folder, a device, a FIFO or a socket there is never replaced. False with
// the reason ("No such file or directory", "it is a device, not a file"),
// which leaves naming the path to the caller.
bool CheckOutputFile(const std::string& path, std::string* error);

// A file written as the program runs (a log of frames, a recording) that
// appears under its name only once it is whole: the bytes go to a new
// temporary copy beside the target (a new TemporaryFileName), made by Open
// as WriteFileAtomically makes its copy, and Commit syncs it and renames it
// over the target with the same last steps. A failed
// write, a failed commit or an abandoned writer removes the copy and nothing
// else; the target stays as it was. The first failure is kept: later writes
// do nothing and Commit answers it.
class AtomicFileWriter
{
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Checks the target (CheckOutputFile) and makes the copy; false with the reason.
    bool Open(const std::string& path, std::string* error);
    bool IsOpen() const { return m_File >= 0; }
    // Appends the bytes; false once any write failed.
    bool Write(const void* data, size_t size);
    bool Failed() const { return !m_Failure.empty(); }
    // Puts the copy in place; false with the reason (the first failure).
    bool Commit(std::string* error);
    // Removes the copy; the target is untouched.
    void Abandon();
    // Closes the copy and leaves it for another writer to fill (which then
    // puts it in place with MoveTemporaryFileIntoPlace, or removes it):
    // answers its path, or an empty text when none is open.
    std::string Release();
    const std::string& Path() const { return m_Path; }
    const std::string& TemporaryPath() const { return m_Temporary; }

private:
    std::string m_Path;
    std::string m_Temporary;
    std::string m_Failure;
    int m_File = -1;
};

// Syncs the temporary copy another writer filled and renames it over path
// (refusing a target that CheckOutputFile would refuse); on failure the copy
// is removed and the target untouched.
bool MoveTemporaryFileIntoPlace(const std::string& temporary, const std::string& path, std::string* error);

// Extended file attributes. Names are the platform's ("com.apple.MobileBackup");
// on this system they live in the user attribute namespace.
bool SetExtendedAttribute(const std::string& path, const std::string& name, const void* value, size_t size);
bool RemoveExtendedAttribute(const std::string& path, const std::string& name);
bool GetExtendedAttribute(const std::string& path, const std::string& name, std::string* value);

// Text of the last system error (strerror of errno).
std::string SystemErrorText(int error);
}
