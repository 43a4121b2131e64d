// The stored files' operations under the file stores: reads bounded in
// size, atomic writes that keep the previous copy, listings, what stands in a
// file's place passed over, the write-failure reports, and the whole copies
// taken from writes a kill cut short. The stores themselves are in
// FileStore.cpp.
#include "game/services/FileStore.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/FileStoreInternal.h"
#include "game/services/GameLog.h"
#include "game/services/SaveData.h"
#include "game/services/SaveStream.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/ShownText.h"
#include "platform/ios/UnsavedCopies.h"
#include "scriptapi/app/Debug.h"
#include <chrono>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <string>

namespace Game
{
namespace fs = std::filesystem;
namespace L = GameLiterals;

namespace
{
// The largest stored file read: saves are a few kilobytes, so anything near
// this is damage, which is refused rather than read whole into memory.
constexpr uint64_t kMaxStoredFileSize = uint64_t(16) << 20;

// Names what stands in place of a stored file, once a run for each path:
// every read and listing passes it over, and the log need not say so each
// time.
void NamePassedOver(const std::string& path)
{
    static std::set<std::string> s_Named;
    const std::string reason = NotAStoredFileReason(path);
    if (!reason.empty() && reason != "missing" && s_Named.insert(path).second)
        filestore::LogFailure({L::kStoredPathPassedOver, ios::ShownPath(path), L::kSeparator, reason});
}

// A listed file whose name is not UTF-8 text: its name would turn into
// another on its way through a store name, so it is passed over (named once).
void NameNotTextPassedOver(const std::string& path)
{
    static std::set<std::string> s_Named;
    if (s_Named.insert(path).second)
        filestore::LogFailure({L::kStoredPathPassedOver, ios::ShownPath(path), L::kSeparator, L::kStoredNameNotText});
}

// What the log last said of the writes of each copy (by its path): the
// reason of the failure it reported. A store that cannot write (a full or
// read-only data home) fails every save for the same reason; that failure is
// reported once, and again after a success or for another reason.
std::map<std::string, std::string>& ReportedWriteFailures()
{
    static std::map<std::string, std::string> s_Reported;
    return s_Reported;
}

} // namespace

// What stands at the path of a stored file in place of one, looked at
// without following a link: empty for a regular file or nothing. A
// symbolic link counts as no file: a copy is never read or written through
// one, which may lead out of the data home.
std::string NotAStoredFileReason(const std::string& path)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || status.type() == fs::file_type::not_found || status.type() == fs::file_type::regular)
        return std::string();
    if (status.type() == fs::file_type::symlink)
    {
        // A link to nothing, or a loop, says so.
        const std::string reason = ios::NotARegularFileReason(path);
        return !reason.empty() && reason != "missing" ? reason : std::string(L::kStoredPathIsALink);
    }
    return ios::NotARegularFileReason(path);
}

bool ReadStoredFile(const std::string& path, Bytes** out, std::string* error, ios::FileReadOutcome* outcome)
{
    // A sparse file of gigabytes would fill the memory, and a FIFO put in a
    // file's place would hold the open: the device layer's reader refuses
    // both without waiting. A link is not followed.
    std::string data, reason;
    uint64_t size = 0;
    const ios::FileReadOutcome read = ios::ReadRegularFile(path, kMaxStoredFileSize, &data, &reason, &size, false);
    if (outcome != nullptr)
        *outcome = read;
    switch (read)
    {
        case ios::FileReadOutcome::Read:
            break;
        case ios::FileReadOutcome::TooLarge:
            *error = "The file " + path + " is too large to be a stored file (" + std::to_string(size) + " bytes)";
            return false;
        case ios::FileReadOutcome::Missing:
        case ios::FileReadOutcome::NotARegularFile:
        case ios::FileReadOutcome::Failed:
            *error = "Could not read the file " + path + ": " + reason;
            return false;
    }
    Bytes* bytes = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(data.size()));
    if (!data.empty())
        std::memcpy(bytes->Items(), data.data(), data.size());
    *out = bytes;
    return true;
}

// Writes through the device layer's atomic write: a crash leaves the old
// copy or the new one, never a torn file. With a previous path, the current
// file is renamed there just before the new copy goes into place: at every
// moment one whole copy exists under one of the two names, and afterwards the
// last two versions do.
bool WriteStoredFile(const std::string& path, Bytes* bytes, std::string* error, const std::string* previous,
                     std::string* previousNotKept)
{
    ios::AtomicWriteOptions options;
    if (previous != nullptr)
        options.previousPath = *previous;
    options.previousNotKept = previousNotKept;
    return ios::WriteFileAtomically(path, bytes != nullptr ? bytes->Items() : nullptr,
                                    bytes != nullptr ? size_t(bytes->Length()) : 0, options, error);
}

// Whether a stored file is there. Something else in its place (a folder, a
// FIFO) counts as no file and is named once.
bool StoredFileExists(const std::string& path, std::string* error)
{
    std::error_code ec;
    const bool exists = fs::is_regular_file(fs::symlink_status(path, ec));
    if (ec && ec != std::errc::no_such_file_or_directory)
    {
        *error = ec.message();
        return false;
    }
    if (!exists)
        NamePassedOver(path);
    return exists;
}

// The folder's files matching the pattern; false when the folder cannot be
// listed.
bool ListStoredFiles(const std::string& folder, const std::string& pattern, StoredFileList** out, std::string* error)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
    {
        *error = ec.message();
        return false;
    }
    StoredFileList* list = NewList<StoredFileInfo>();
    for (; it != fs::directory_iterator(); it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (!MatchesPattern(name, pattern))
            continue;
        if (!ios::IsUtf8Text(name))
        {
            NameNotTextPassedOver(it->path().string());
            continue;
        }
        if (!it->is_regular_file(ec) || it->is_symlink(ec))
        {
            NamePassedOver(it->path().string());
            continue;
        }
        int64_t time = 0;
        FileWriteTime(it->path().string(), &time);
        ListAdd(list, StoredFileInfo::New(filestore::S(it->path().string()), time));
    }
    if (ec)
    {
        *error = ec.message();
        return false;
    }
    *out = list;
    return true;
}

void SendWriteFailedEvent(const std::string& message)
{
    AnalyticsLogger::CallLogEvent(AnalyticsLogger::get_Instance(), filestore::S(L::kSaveWriteFailedEvent),
                                  filestore::S(L::kSaveWriteErrorKey), filestore::S(message));
}

// Whether the failed write of the copy is news to the log; remembers it.
bool IsNewWriteFailure(const std::string& copy, const std::string& reason)
{
    auto [at, added] = ReportedWriteFailures().try_emplace(copy, reason);
    if (added)
        return true;
    if (at->second == reason)
        return false;
    at->second = reason;
    return true;
}

// A write of the copy succeeded: after a reported failure the log says so.
void NoteStoredFileWritten(const std::string& copy)
{
    if (ReportedWriteFailures().erase(copy) > 0)
        LogFileInfo(L::kWrittenAgain + copy);
}


void TakeWholeSavesOfKilledWrites(const std::string& folder)
{
    // The saves that copies of gone writers stand beside, by their names.
    std::set<std::string> saves;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        long writer = 0;
        const size_t infix = name.rfind(".tmp");
        if (infix == std::string::npos || !ios::IsTemporaryFileName(name, &writer) ||
            !ios::IsStaleTemporaryFileName(name))
            continue;
        const std::string save = name.substr(0, infix);
        if (MatchesPattern(save, L::kSaveFilePattern) && ios::IsUtf8Text(save))
            saves.insert(save);
    }
    for (const std::string& save : saves)
    {
        mrt::String* storeName = filestore::S(save.substr(0, save.size() - std::strlen(L::kSaveExtension)));
        // Whole is what the save's own reading takes and what writes the
        // same bytes again: the reading takes a file that ends after any
        // section (as the older forms did), so a copy cut there reads too,
        // but it is not what this program writes.
        const auto isWhole = [storeName](const std::string& bytes)
        {
            Bytes* copy = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(bytes.size()));
            if (!bytes.empty())
                std::memcpy(copy->Items(), bytes.data(), bytes.size());
            // A copy that reads only with a count mended is not whole.
            std::string reason, mended;
            SaveData* parsed = SaveData::ParseOrExplain(storeName, copy, 0, false, &reason, nullptr, nullptr, &mended);
            if (parsed == nullptr || !mended.empty())
                return false;
            SaveWriter writer;
            parsed->WriteBody(writer);
            std::vector<uint8_t>& body = writer.Bytes();
            SaveData::Scramble(storeName, body.data(), body.size());
            return body.size() == bytes.size() && (body.empty() || std::memcmp(body.data(), bytes.data(), body.size()) == 0);
        };
        const std::string path = folder + "/" + save;
        // The save in place becomes the older copy only when it reads
        // undamaged: a damaged one (refused, cut, read with a count mended
        // or with values out of their range) was being written over whole, and is kept under the
        // set-aside name instead, so the older whole copy stays.
        const auto isDamaged = [storeName](const std::string& placed)
        {
            Bytes* bytes = nullptr;
            std::string error;
            if (!ReadStoredFile(placed, &bytes, &error))
                return false;
            std::string reason, cut, mended;
            SaveSection cutAt = SaveSection::None;
            SaveSection endsBefore = SaveSection::None;
            // A copy read with values out of their range counts as changed.
            SaveData* parsed =
                SaveData::ParseOrExplain(storeName, bytes, 0, false, &reason, &cutAt, &cut, &mended, &endsBefore);
            if (parsed == nullptr || cutAt != SaveSection::None || !mended.empty() || parsed->Changes > 0)
                return true;
            // One that ends where a section would start, before one its
            // older copy holds, was cut there (as its load reads it).
            const std::string previous = placed + L::kPreviousCopySuffix;
            std::error_code previousError;
            Bytes* older = nullptr;
            return endsBefore != SaveSection::None && fs::is_regular_file(fs::symlink_status(previous, previousError)) &&
                   ReadStoredFile(previous, &older, &error) &&
                   SaveData::OlderCopyHoldsSection(storeName, older->Items(), size_t(older->Length()), endsBefore);
        };
        std::error_code placedError;
        const bool placedDamaged = fs::is_regular_file(fs::symlink_status(path, placedError)) && isDamaged(path);
        const std::string older = path + (placedDamaged ? L::kSetAsideSuffix : L::kPreviousCopySuffix);
        std::string error;
        const std::string taken = ios::TakeWholeCopyOfKilledWrite(path, isWhole, older, &error);
        if (!taken.empty())
            filestore::LogPlain({L::kKilledWriteCopyTaken, ios::ShownPath(taken), L::kKilledWriteCopyTakenAs, ios::ShownPath(path)});
        else if (!error.empty())
            filestore::LogFailure({L::kLocalWriteFailed, path, L::kSeparator, error});
    }
}

bool WriteFileReplacing(const std::string& path, Bytes* bytes, std::string* error)
{
    return WriteStoredFile(path, bytes, error);
}

int RemoveStrayTemporaryFiles(const std::string& folder)
{
    // A running writer (another thread of this process too) may be about to
    // rename its copy: only the copies of a writer that is gone go.
    std::vector<std::string> removed;
    ios::RemoveStaleTemporaryCopies(folder, std::string(), &removed);
    for (const std::string& path : removed)
        filestore::LogPlain({L::kStrayTemporaryRemoved, path});
    return int(removed.size());
}

bool MatchesPattern(const std::string& name, const std::string& pattern)
{
    size_t n = 0, p = 0, star = std::string::npos, mark = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n]))
        {
            ++n;
            ++p;
        }
        else if (p < pattern.size() && pattern[p] == '*')
        {
            star = p++;
            mark = n;
        }
        else if (star != std::string::npos)
        {
            p = star + 1;
            n = ++mark;
        }
        else
            return false;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool FileWriteTime(const std::string& path, int64_t* ticks)
{
    std::error_code ec;
    const fs::file_time_type time = fs::last_write_time(path, ec);
    if (ec)
    {
        *ticks = 0;
        return false;
    }
    const auto system = std::chrono::file_clock::to_sys(time);
    *ticks = kUnixEpochTicks +
             std::chrono::duration_cast<std::chrono::microseconds>(system.time_since_epoch()).count() * 10;
    return true;
}
} // namespace Game
