#pragma once
// The rules every write and removal in the running data home follows, kept
// in one place that the file manager's writers and removers all go through:
//  - nothing is written or removed through a link that leads out of the
//    home (a folder on the way that resolves outside it refuses the step);
//  - the home itself is never made again once it is gone mid-run (a writer
//    may make a missing folder inside it, never the home or its parents);
//  - a test switch, off unless QUARN_FILE_FAULTS is set, that fails the
//    k-th file operation of the home (or a window of them) as a full, a
//    failing or a read-only disk would.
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
// with ERROR one of ENOSPC, EIO, EROFS. When set, the process tells on its
// standard error each operation it fails and, at its end, how many it
// counted ("File operations of the data home: N"). Off by default.
bool FileOperationFails(FileOperation operation, const std::string& path, int* error);
// Sets the switch as the variable would (for tests; an empty text turns it
// off and sets the count to 0); false for a text it does not take.
bool SetFileFaultsForTests(const std::string& setting);
// The operations counted since the switch was set.
long CountedFileOperations();
} // namespace ios
