#pragma once
// The stored files' operations that the file stores (FileStore.cpp) use and
// StoredFiles.cpp holds; no other code uses them. Each reports a failure
// through its message instead of throwing.
#include "game/services/FileStore.h"
#include "game/services/GameLog.h"
#include "platform/ios/FileManager.h"
#include "scriptapi/app/Debug.h"
#include <initializer_list>
#include <string>

namespace Game
{
// The lines the two files log, made of parts.
namespace filestore
{
inline mrt::String* S(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }
inline std::string Cat(std::initializer_list<std::string> parts)
{
    std::string all;
    for (const std::string& part : parts)
        all += part;
    return all;
}
inline void LogPlain(std::initializer_list<std::string> parts) { QuarnEngine::Debug::Log(S(Cat(parts))); }
// A failure of the file system is expected (a full or read-only data home):
// its line carries no managed stack.
inline void LogFailure(std::initializer_list<std::string> parts) { LogFileError(Cat(parts)); }
} // namespace filestore

// What stands at the path of a stored file in place of one, looked at
// without following a link: empty for a regular file or nothing. A
// symbolic link counts as no file: a copy is never read or written through
// one, which may lead out of the data home.
std::string NotAStoredFileReason(const std::string& path);
// Reads a stored file whole; one too large to be a stored file, or
// something else in its place, is refused with its reason in error. outcome,
// when given, tells which.
bool ReadStoredFile(const std::string& path, Bytes** out, std::string* error,
                    ios::FileReadOutcome* outcome = nullptr);
// Writes through the device layer's atomic write: a crash leaves the old
// copy or the new one, never a torn file. With a previous path, the current
// file is renamed there just before the new copy goes into place.
bool WriteStoredFile(const std::string& path, Bytes* bytes, std::string* error, const std::string* previous = nullptr,
                     std::string* previousNotKept = nullptr);
// Whether a stored file is there. Something else in its place (a folder, a
// FIFO) counts as no file and is named once.
bool StoredFileExists(const std::string& path, std::string* error);
// The folder's files matching the pattern; false when the folder cannot be
// listed.
bool ListStoredFiles(const std::string& folder, const std::string& pattern, StoredFileList** out, std::string* error);
// Reports a failed save write to the analytics.
void SendWriteFailedEvent(const std::string& message);
// Whether the failed write of the copy is news to the log; remembers it.
bool IsNewWriteFailure(const std::string& copy, const std::string& reason);
// A write of the copy succeeded: after a reported failure the log says so.
void NoteStoredFileWritten(const std::string& copy);
} // namespace Game
