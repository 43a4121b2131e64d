#pragma once
// The rules every write and removal in the running data home follows, kept
// in one place that the file manager's writers and removers all go through:
//  - nothing is written or removed through a link that leads out of the
//    home (a folder on the way that resolves outside it refuses the step);
//  - the home itself is never made again once it is gone mid-run (a writer
//    may make a missing folder inside it, never the home or its parents);
//  - a test switch, off unless QUARN_FILE_FAULTS is set, that fails the
//    k-th file operation of the home (or a window of them) as a full, a
//    failing or a read-only disk would, or loses the power there
//    (PowerLoss.h).
#include <mutex>
#include <string>

namespace ios
{
// The data home whose files follow these rules (the host sets it when it
// starts and clears it when it goes); empty: no home, no rules.
void SetDataHomeOfFiles(const std::string& home);
std::string DataHomeOfFiles();
// Whether the path lies in the data home (by its text: the home's folder or
// a path under it).
bool IsInDataHome(const std::string& path);

// Why nothing may be written or removed at path: a folder on its way from
// the data home (its own folder, or the path itself when it is a folder) is
// a link that leads out of the home ("<folder>: a link to a folder outside
// <home>"). Empty when the path is not in the home, or all its way stays in
// it. A link at the path itself is not followed by a replacing write or a
// removal, so it costs nothing outside.
std::string LinkOutOfDataHomeReason(const std::string& path);

// The file operations the fault switch counts.
enum class FileOperation
{
    Open,        // a file made for writing
    Write,
    Sync,
    Rename,
    Remove,
    MakeFolder,
};
const char* FileOperationName(FileOperation operation);

// The test switch: counts each file operation on a path of the data home
// and answers whether it fails, with the error number it fails with.
//   QUARN_FILE_FAULTS=count          counts only
//   QUARN_FILE_FAULTS=K:ERROR        fails the K-th operation (from 1)
//   QUARN_FILE_FAULTS=K-L:ERROR      fails the K-th to the L-th
//   QUARN_FILE_FAULTS=K:POWERLOSS    the power goes before the K-th: what
//                                    was not synced is lost (PowerLoss.h)
//                                    and the process ends at once
// with ERROR one of ENOSPC, EIO, EROFS. When set, the process tells on its
// standard error each operation it fails and, at its end, how many it
// counted ("File operations of the data home: N"); in the power-loss mode
// each sync that succeeded ("File synced: folder|file <path>") and the loss
// ("Power lost at operation K, ..."). Off by default.
bool FileOperationFails(FileOperation operation, const std::string& path, int* error);

// One file operation of the home's layer, from its check to its end: counts
// the operation on path (a rename's target; from is its source) and fails it
// as the switch says (Failed, errno set). In the power-loss mode the step
// holds the steps' lock until it ends, so that the loss falls between two
// of them, notes the entries it is about to change, and the loss comes in
// its turn.
class FileOperationStep
{
public:
    FileOperationStep(FileOperation operation, const std::string& path, const std::string& from = std::string());
    FileOperationStep(const FileOperationStep&) = delete;
    FileOperationStep& operator=(const FileOperationStep&) = delete;
    bool Failed() const { return m_Failed; }
    // After the call succeeded: the descriptor of a file opened for
    // writing, or of a file or folder synced (at path).
    void Opened(int fd);
    void Synced(int fd, const std::string& path);

private:
    std::unique_lock<std::recursive_mutex> m_Lock;
    bool m_Failed = false;
    bool m_Tracked = false;
};
// Sets the switch as the variable would (for tests; an empty text turns it
// off and sets the count to 0); false for a text it does not take.
bool SetFileFaultsForTests(const std::string& setting);
// The operations counted since the switch was set.
long CountedFileOperations();
} // namespace ios
