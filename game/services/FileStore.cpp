// The file stores: the base class's calls through the managed vtable, the
// local store (its two copies of each file, the backup folder, the copies set
// or kept aside), the syncing store that adds a cloud copy, the cloud-folder
// and cloud-document stores, and their class registrations. The operations on
// the stored files under them are in StoredFiles.cpp.
#include "game/services/FileStore.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/services/FileStoreInternal.h"
#include "game/services/GameLog.h"
#include "game/services/SaveData.h"
#include "game/services/SaveStream.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/ShownText.h"
#include "platform/ios/UnsavedCopies.h"
#include "platform/plugins/CloudStorage.h"
#include "platform/runtime/MrtAction.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/app/Debug.h"
#include "serialize/DataFaults.h"
#include <filesystem>

namespace Game
{
namespace fs = std::filesystem;
namespace L = GameLiterals;

namespace
{
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;

using filestore::Cat;
using filestore::LogFailure;
using filestore::LogPlain;
using filestore::S;
void LogError(std::initializer_list<std::string> parts) { QuarnEngine::Debug::LogError(S(Cat(parts))); }
void LogWarning(std::initializer_list<std::string> parts) { QuarnEngine::Debug::LogWarning(S(Cat(parts))); }
std::string Path(mrt::String* folder, const std::string& name) { return ToUtf8(folder) + "/" + name; }

const mrt::MethodInfo* Find(mrt::Class* klass, const char* name, int parameterCount)
{
    const mrt::MethodInfo* method = mrt::ClassFindMethod(klass, name, parameterCount, 1 | 8);
    if (method == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingMethodException", name);
    return method;
}
#define STORE_METHOD(klass, name, count)                                                                               \
    static const mrt::MethodInfo* s_Method = Find(mrt::GetClass<klass>(), name, count);                              \
    return s_Method;
const mrt::MethodInfo* GetLocalPathMethod() { STORE_METHOD(FileStore, "get_LocalPath", 0) }
const mrt::MethodInfo* SetLocalPathMethod() { STORE_METHOD(FileStore, "set_LocalPath", 1) }
const mrt::MethodInfo* IsCloudAvailableMethod() { STORE_METHOD(FileStore, "IsCloudAvailable", 0) }
const mrt::MethodInfo* IsCloudDownloadPendingMethod() { STORE_METHOD(FileStore, "IsCloudDownloadPending", 0) }
const mrt::MethodInfo* WriteMethod() { STORE_METHOD(FileStore, "Write", 5) }
const mrt::MethodInfo* ReadMethod() { STORE_METHOD(FileStore, "Read", 4) }
const mrt::MethodInfo* ListFilesMethod() { STORE_METHOD(FileStore, "ListFiles", 1) }
const mrt::MethodInfo* ListLocalFilesMethod() { STORE_METHOD(FileStore, "ListLocalFiles", 1) }
const mrt::MethodInfo* DeleteAllMethod() { STORE_METHOD(FileStore, "DeleteAll", 0) }
const mrt::MethodInfo* SetAsideMethod() { STORE_METHOD(FileStore, "SetAside", 4) }
const mrt::MethodInfo* KeepAsideMethod() { STORE_METHOD(FileStore, "KeepAside", 4) }
const mrt::MethodInfo* WriteCloudMethod() { STORE_METHOD(SyncingFileStore, "WriteCloud", 4) }
const mrt::MethodInfo* ReadCloudMethod() { STORE_METHOD(SyncingFileStore, "ReadCloud", 3) }
const mrt::MethodInfo* IsCloudNewerMethod() { STORE_METHOD(SyncingFileStore, "IsCloudNewer", 3) }
const mrt::MethodInfo* DeleteCloudMethod() { STORE_METHOD(SyncingFileStore, "DeleteCloud", 2) }
#undef STORE_METHOD

// Sets aside junk in a copy's place (why says what it is): a copy too large
// to be a stored file (no store comes near the bound) or a folder is damage,
// refused and kept as every refused copy is, so the next save keeps two
// copies again. False when it could not be moved (it is then left in place).
bool SetAsideJunk(const std::string& copy, const std::string& why)
{
    const std::string aside = copy + L::kSetAsideSuffix;
    std::string reason;
    if (!ios::RenameFile(copy, aside, &reason))
        return false;
    const std::string kept = L::kSaveCopyKeptAs + ios::ShownPath(aside);
    LogError({L::kSaveCopyRefused, ios::ShownPath(copy), L::kSeparator, why, kept});
    NoteDataFault(copy.c_str(), (L::kSaveCopyDamagedFault + why + kept).c_str());
    return true;
}
// Sets aside a folder (not a link to one) standing at either copy's name,
// before anything reads, writes or passes it over: the older copy's name
// too, though the current copy reads, or the folder would keep it from ever
// being written again and only one copy would be kept.
void SetAsideFolders(const std::string& local, const std::string& older)
{
    for (const std::string* copy : {&local, &older})
    {
        std::error_code ec;
        if (std::filesystem::is_directory(std::filesystem::symlink_status(*copy, ec)))
            SetAsideJunk(*copy, "The file " + *copy + " is " + NotAStoredFileReason(*copy));
    }
}
} // namespace

StoredFileInfo* StoredFileInfo::New(mrt::String* path, int64_t lastWriteTime)
{
    auto* info = static_cast<StoredFileInfo*>(mrt::ObjectNew(mrt::GetClass<StoredFileInfo>()));
    info->Path = path;
    info->LastWriteTime = lastWriteTime;
    return info;
}

void FileChangedHandler::Invoke(mrt::String* name, int64_t time)
{
    void* args[2] = {name, &time};
    mrt::InvokeDelegate(this, args);
}

void FileDownloadingHandler::Invoke(mrt::String* name)
{
    void* args[1] = {name};
    mrt::InvokeDelegate(this, args);
}

// ---------------------------------------------------------------------------
// FileStore

FileStoreStatics& FileStore::Statics()
{
    return *mrt::StaticFields<FileStoreStatics>(mrt::GetClass<FileStore>());
}

void FileStore::Awake() { Statics().Instance = this; }

mrt::String* FileStore::CallGetLocalPath(FileStore* s) { return mrt::CallVirtual<mrt::String*>(GetLocalPathMethod(), s); }
void FileStore::CallSetLocalPath(FileStore* s, mrt::String* path) { mrt::CallVirtual<void>(SetLocalPathMethod(), s, path); }
bool FileStore::CallIsCloudAvailable(FileStore* s) { return mrt::CallVirtual<bool>(IsCloudAvailableMethod(), s); }
bool FileStore::CallIsCloudDownloadPending(FileStore* s)
{
    return mrt::CallVirtual<bool>(IsCloudDownloadPendingMethod(), s);
}
bool FileStore::CallWrite(FileStore* s, mrt::String* name, Bytes* bytes, bool toCloud, int64_t* cloudTime,
                          bool* wroteCloud)
{
    return mrt::CallVirtual<bool>(WriteMethod(), s, name, bytes, toCloud, cloudTime, wroteCloud);
}
Bytes* FileStore::CallRead(FileStore* s, mrt::String* name, bool preferLocal, int64_t* time, bool* flag)
{
    return mrt::CallVirtual<Bytes*>(ReadMethod(), s, name, preferLocal, time, flag);
}
StoredFileList* FileStore::CallListFiles(FileStore* s, mrt::String* pattern)
{
    return mrt::CallVirtual<StoredFileList*>(ListFilesMethod(), s, pattern);
}
StoredFileList* FileStore::CallListLocalFiles(FileStore* s, mrt::String* pattern)
{
    return mrt::CallVirtual<StoredFileList*>(ListLocalFilesMethod(), s, pattern);
}
void FileStore::CallDeleteAll(FileStore* s) { mrt::CallVirtual<void>(DeleteAllMethod(), s); }
bool FileStore::CallSetAside(FileStore* s, mrt::String* name, mrt::String** path, mrt::String** asidePath,
                             mrt::String** error)
{
    return mrt::CallVirtual<bool>(SetAsideMethod(), s, name, path, asidePath, error);
}
bool FileStore::CallKeepAside(FileStore* s, mrt::String* name, mrt::String** path, mrt::String** asidePath,
                              mrt::String** error)
{
    return mrt::CallVirtual<bool>(KeepAsideMethod(), s, name, path, asidePath, error);
}

Bytes* FileStore::ReadOlderLocalCopy(FileStore* s, mrt::String* name)
{
    auto* local = static_cast<LocalFileStore*>(mrt::IsInstance(s, mrt::GetClass<LocalFileStore>()));
    if (local == nullptr || local->lastReadPath == nullptr || TextIsNullOrEmpty(local->localPath))
        return nullptr;
    mrt::String* last = local->lastReadPath;
    const std::string path = ToUtf8(last);
    // Only the current local copy has an older local one to read.
    if (path != Path(local->localPath, ToUtf8(name)) || local->IsKeptAside(path))
        return nullptr;
    if (local->keptAside == nullptr)
        local->keptAside = NewList<mrt::String>();
    ListAdd(local->keptAside, last);
    Bytes* bytes = local->ReadLocal(name);
    local->WrittenWhole(path);
    local->lastReadPath = last;
    return bytes;
}

// ---------------------------------------------------------------------------
// LocalFileStore

void LocalFileStore::Awake()
{
    // The copies the store active before this one left in place stay so:
    // the game's services bring a store of their own after the boot scene's,
    // which loaded the save, and a copy it refused is not written over by
    // the next one.
    auto* before = static_cast<LocalFileStore*>(
        mrt::IsInstance(FileStore::get_Instance(), mrt::GetClass<LocalFileStore>()));
    if (before != nullptr && before != this && before->refusedInPlace != nullptr)
        for (int32_t i = 0; i < ListCount(before->refusedInPlace); ++i)
            LeaveInPlace(ToUtf8(ListAt(before->refusedInPlace, i)), ToUtf8(ListAt(before->refusedReasons, i)));
    // So do the copies it kept aside and did not write whole: the next
    // write of such a name must not rotate the damaged copy over the older
    // one.
    if (before != nullptr && before != this && before->keptAside != nullptr)
        for (int32_t i = 0; i < ListCount(before->keptAside); ++i)
            if (!IsKeptAside(ToUtf8(ListAt(before->keptAside, i))))
            {
                if (keptAside == nullptr)
                    keptAside = NewList<mrt::String>();
                ListAdd(keptAside, ListAt(before->keptAside, i));
            }
    FileStore::Awake();
    set_LocalPath(QuarnEngine::Application::get_persistentDataPath());
}

void LocalFileStore::set_LocalPath(mrt::String* path)
{
    localPath = path;
    // No folder (no persistent data folder, without a device host): nothing
    // is made, and nothing is read or written.
    if (TextIsNullOrEmpty(path))
        return;
    std::string error;
    ios::CreateDirectory(ToUtf8(path), true, &error);
    TakeWholeSavesOfKilledWrites(ToUtf8(path));
    RemoveStrayTemporaryFiles(ToUtf8(path));
}

void LocalFileStore::set_BackupPath(mrt::String* path)
{
    backupPath = path;
    hasBackup = path != nullptr && path->length > 0;
    if (hasBackup)
    {
        std::string error;
        ios::CreateDirectory(ToUtf8(path), true, &error);
        RemoveStrayTemporaryFiles(ToUtf8(path));
    }
}

// Why the store must not write a copy's name: a copy left in place (refused,
// or there and unreadable), or something else in a file's place (a folder, a
// FIFO, a link). Empty when the name may be written.
std::string LocalFileStore::BlockedCopyReason(const std::string& path)
{
    for (int32_t i = 0; refusedInPlace != nullptr && i < ListCount(refusedInPlace); ++i)
        if (ToUtf8(ListAt(refusedInPlace, i)) == path)
            return ToUtf8(ListAt(refusedReasons, i));
    return NotAStoredFileReason(path);
}

void LocalFileStore::LeaveInPlace(const std::string& path, const std::string& reason)
{
    if (IsRefusedInPlace(path))
        return;
    if (refusedInPlace == nullptr)
    {
        refusedInPlace = NewList<mrt::String>();
        refusedReasons = NewList<mrt::String>();
    }
    ListAdd(refusedInPlace, S(path));
    ListAdd(refusedReasons, S(reason));
}

bool LocalFileStore::WriteLocal(mrt::String* name, Bytes* bytes)
{
    const std::string file = ToUtf8(name);
    std::string error;
    // Without a folder the file would land beside the file system's root.
    if (TextIsNullOrEmpty(localPath))
    {
        if (IsNewWriteFailure(file, L::kNoStoreFolder))
            LogFailure({L::kLocalWriteFailed, file, L::kSeparator, L::kNoStoreFolder});
        ios::NoteCopyNotSaved(file, L::kNoStoreFolder);
        return false;
    }
    // The store's folder is made again when it went mid-run, as the user
    // defaults' folder is: both, while the data home stands, or neither,
    // once the home itself is gone (the file layer makes no home again).
    if (std::string made; !ios::IsDirectory(ToUtf8(localPath)) && !ios::CreateDirectory(ToUtf8(localPath), true, &made))
    {
        const std::string local = Path(localPath, file);
        ios::NoteCopyNotSaved(local, made);
        if (IsNewWriteFailure(local, made))
        {
            LogFailure({L::kLocalWriteFailed, local, L::kSeparator, made});
            SendWriteFailedEvent(made);
        }
        return false;
    }
    SetAsideFolders(Path(localPath, file), hasBackup ? Path(backupPath, file) : Path(localPath, file) + L::kPreviousCopySuffix);
    std::string backupWritten;
    if (hasBackup)
    {
        const std::string backup = Path(backupPath, file);
        const std::string blocked = BlockedCopyReason(backup);
        if (!blocked.empty())
        {
            // Left as it is (see SetAside).
        }
        else if (WriteStoredFile(backup, bytes, &error))
        {
            NoteStoredFileWritten(backup);
            WrittenWhole(backup);
            backupWritten = backup;
        }
        else if (IsNewWriteFailure(backup, error))
            LogFailure({L::kBackupWriteFailed, backup, L::kSeparator, error});
    }
    // Without a backup folder, the previous version is the backup.
    const std::string local = Path(localPath, file);
    const std::string previous = local + L::kPreviousCopySuffix;
    // A copy left in place (refused, or one this run cannot read) and
    // anything else at a copy's name is neither replaced nor rotated over
    // the older copy: with the local name blocked, the save goes to the
    // older copy's name (the atomic write keeps that copy whole until the
    // new one stands), which the next launch reads in its turn, or to the
    // backup folder alone; with both names blocked, the progress stays in
    // memory for this run.
    const std::string localBlocked = BlockedCopyReason(local);
    const std::string previousBlocked = hasBackup ? std::string() : BlockedCopyReason(previous);
    const bool previousUsable = !hasBackup && previousBlocked.empty();
    const std::string* target = localBlocked.empty() ? &local : previousUsable ? &previous : nullptr;
    // A copy kept aside (damaged, and still read where it is until this
    // write) is replaced without rotating it: the older copy stays as it is.
    const std::string* rotateTo = localBlocked.empty() && previousUsable && !IsKeptAside(local) ? &previous : nullptr;
    std::string previousNotKept;
    std::string keptIn;
    if (target == nullptr)
    {
        keptIn = backupWritten;
        error = keptIn.empty() ? localBlocked + "; " + L::kSaveKeptInMemory : localBlocked;
    }
    else if (WriteStoredFile(*target, bytes, &error, rotateTo, &previousNotKept))
    {
        WrittenWhole(*target);
        if (target == &local)
        {
            // The store is written whole where the next launch reads it
            // first: no copy of it waits for its write any longer.
            WrittenWhole(previous);
            if (hasBackup)
                WrittenWhole(Path(backupPath, file));
            // Only one copy is kept while the older one's name is blocked:
            // told once for each reason.
            const std::string notKept = !previousBlocked.empty() ? previous + L::kSeparator + previousBlocked
                                                                 : previousNotKept;
            if (!hasBackup && !notKept.empty() && IsNewWriteFailure(previous, notKept))
                LogFailure({L::kOnlyOneCopyKept, notKept});
            else if (!hasBackup && notKept.empty())
                NoteStoredFileWritten(previous);
            NoteStoredFileWritten(local);
            ios::NoteCopySaved(local);
            return true;
        }
        keptIn = *target;
        error = localBlocked;
    }
    else if (!localBlocked.empty())
    {
        keptIn = backupWritten;
        error = localBlocked + L::kSeparator + error;
    }
    // The copy the next launch reads first was not written: the session's
    // progress is not saved where it belongs (the program running the game
    // ends with a status that says so), though it may be kept beside it.
    if (!keptIn.empty())
        error += L::kSaveKeptBeside + keptIn;
    ios::NoteCopyNotSaved(local, error);
    // The failure is reported, and sent as an event, once for its reason.
    if (IsNewWriteFailure(local, error))
    {
        LogFailure({L::kLocalWriteFailed, local, L::kSeparator, error});
        SendWriteFailedEvent(error);
    }
    return !keptIn.empty();
}

bool LocalFileStore::Write(mrt::String* name, Bytes* bytes, bool, int64_t*, bool* wroteCloud)
{
    *wroteCloud = false;
    return WriteLocal(name, bytes);
}

Bytes* LocalFileStore::ReadLocal(mrt::String* name)
{
    const std::string file = ToUtf8(name);
    std::string error;
    Bytes* bytes = nullptr;
    if (TextIsNullOrEmpty(localPath))
        return nullptr;
    const std::string local = Path(localPath, file);
    // The backup: the backup folder's copy, else the previous version.
    const std::string backup = hasBackup ? Path(backupPath, file) : local + L::kPreviousCopySuffix;
    SetAsideFolders(local, backup);
    for (int which = 0; which < 2; ++which)
    {
        const std::string& copy = which == 0 ? local : backup;
        ios::FileReadOutcome outcome = ios::FileReadOutcome::Missing;
        if (!IsRefusedInPlace(copy) && !IsKeptAside(copy) && StoredFileExists(copy, &error) &&
            ReadStoredFile(copy, &bytes, &error, &outcome))
        {
            lastReadPath = S(copy);
            return bytes;
        }
        // A copy too large to be a stored file is junk in a copy's place:
        // it is set aside as a refused copy is, so the next save keeps two
        // copies again.
        if (outcome == ios::FileReadOutcome::TooLarge && SetAsideJunk(copy, error))
        {
            error.clear();
            continue;
        }
        // A copy that is there and cannot be read (a file of another user)
        // may hold more than the next one: it is never replaced nor rotated
        // over the older copy this run.
        if (outcome == ios::FileReadOutcome::Failed || outcome == ios::FileReadOutcome::TooLarge)
            LeaveInPlace(copy, error);
        if (!error.empty())
            LogFailure({which == 0 ? L::kLocalReadFailed : L::kBackupReadFailed, copy, L::kSeparator, error});
        error.clear();
    }
    return nullptr;
}

Bytes* LocalFileStore::Read(mrt::String* name, bool, int64_t* time, bool* flag)
{
    *time = 0;
    *flag = false;
    lastReadPath = nullptr;
    return ReadLocal(name);
}

StoredFileList* LocalFileStore::ListFiles(mrt::String* pattern)
{
    StoredFileList* list = nullptr;
    std::string error;
    if (ListStoredFiles(ToUtf8(localPath), ToUtf8(pattern), &list, &error))
        return list;
    LogFailure({L::kListFailed, ToUtf8(localPath), L::kSeparator, error});
    if (hasBackup && ListStoredFiles(ToUtf8(backupPath), ToUtf8(pattern), &list, &error))
        return list;
    if (!hasBackup)
        error = "no backup folder";
    LogFileInfo(Cat({L::kListBackupFailed, ToUtf8(backupPath), L::kSeparator, error}));
    return nullptr;
}

StoredFileList* LocalFileStore::ListLocalFiles(mrt::String* pattern)
{
    StoredFileList* list = nullptr;
    std::string error;
    if (ListStoredFiles(ToUtf8(localPath), ToUtf8(pattern), &list, &error))
        return list;
    LogFailure({L::kListFailed, ToUtf8(localPath), L::kSeparator, error});
    return nullptr;
}

bool LocalFileStore::DeleteFilesIn(const std::string& folder, std::string* error)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        // Only store files and their previous versions: a shared folder may
        // hold other documents, and copies set aside are kept.
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file(ec) ||
            !(MatchesPattern(name, L::kSaveFilePattern) ||
              MatchesPattern(name, std::string(L::kSaveFilePattern) + L::kPreviousCopySuffix)))
            continue;
        std::string reason;
        if (!ios::RemoveFile(it->path().string(), &reason))
        {
            *error = reason;
            return false;
        }
    }
    if (ec)
    {
        *error = ec.message();
        return false;
    }
    return true;
}

void LocalFileStore::DeleteAll()
{
    std::string error;
    if (!DeleteFilesIn(ToUtf8(localPath), &error) || (hasBackup && !DeleteFilesIn(ToUtf8(backupPath), &error)))
        LogFailure({L::kDeleteFailed, error});
}

bool LocalFileStore::SetAside(mrt::String* name, mrt::String** path, mrt::String** asidePath, mrt::String** error)
{
    return PutAside(name, false, path, asidePath, error);
}

bool LocalFileStore::KeepAside(mrt::String* name, mrt::String** path, mrt::String** asidePath, mrt::String** error)
{
    return PutAside(name, true, path, asidePath, error);
}

bool LocalFileStore::PutAside(mrt::String* name, bool keepInPlace, mrt::String** path, mrt::String** asidePath,
                              mrt::String** error)
{
    *path = nullptr;
    *asidePath = nullptr;
    *error = nullptr;
    const std::string file = ToUtf8(name);
    const std::string read = lastReadPath != nullptr ? ToUtf8(lastReadPath) : std::string();
    const std::string readName = fs::path(read).filename().string();
    if (read.empty() || (readName != file && readName != file + L::kPreviousCopySuffix))
    {
        *error = S(L::kNoCopyRead);
        return false;
    }
    *path = lastReadPath;
    const std::string aside = read + L::kSetAsideSuffix;
    std::string reason;
    // A copy kept in place is copied aside whole (atomically, as a save is
    // written), so that its bytes stay whatever becomes of it.
    Bytes* bytes = nullptr;
    const bool put = keepInPlace ? ReadStoredFile(read, &bytes, &reason) && WriteStoredFile(aside, bytes, &reason)
                                 : ios::RenameFile(read, aside, &reason);
    if (!put && !keepInPlace)
    {
        // The copy stays where it is and is passed over from now on, by
        // this store and by the stores that wake after it (see Awake).
        *error = S(reason);
        LeaveInPlace(read, L::kCopyRefusedInPlace + reason);
        lastReadPath = nullptr;
        return false;
    }
    // A copy whose entries were read is passed over by reads and written over
    // whole without becoming the older copy, kept aside or not: left in
    // place as refused, it would be read again at the next launch over the
    // progress this session writes beside it.
    if (!put)
    {
        *error = S(reason);
        LogFailure({L::kCopyNotKeptAside, ios::ShownPath(read), L::kCopyNotKeptAsideBecause, reason,
                    L::kCopyWrittenOverWhole});
    }
    lastReadPath = nullptr;
    if (keepInPlace && !IsKeptAside(read))
    {
        if (keptAside == nullptr)
            keptAside = NewList<mrt::String>();
        ListAdd(keptAside, S(read));
    }
    if (!put)
        return false;
    *asidePath = S(aside);
    return true;
}

bool LocalFileStore::IsKeptAside(const std::string& path)
{
    for (int32_t i = 0; keptAside != nullptr && i < ListCount(keptAside); ++i)
        if (ToUtf8(ListAt(keptAside, i)) == path)
            return true;
    return false;
}

void LocalFileStore::WrittenWhole(const std::string& path)
{
    for (int32_t i = 0; keptAside != nullptr && i < ListCount(keptAside); ++i)
        if (ToUtf8(ListAt(keptAside, i)) == path)
        {
            ListRemoveAt(keptAside, i);
            return;
        }
}

bool LocalFileStore::IsRefusedInPlace(const std::string& path)
{
    for (int32_t i = 0; refusedInPlace != nullptr && i < ListCount(refusedInPlace); ++i)
        if (ToUtf8(ListAt(refusedInPlace, i)) == path)
            return true;
    return false;
}

void LocalFileStore::RestoreFromBackup()
{
    if (!hasBackup)
        return;
    StoredFileList* files = nullptr;
    std::string error;
    if (!ListStoredFiles(ToUtf8(backupPath), "*", &files, &error))
    {
        LogFailure({L::kRestoreFailed, error});
        return;
    }
    for (int32_t i = 0; i < ListCount(files); ++i)
    {
        const std::string name = fs::path(ToUtf8(ListAt(files, i)->Path)).filename().string();
        // What stands in a copy's place (a folder, a link) is not replaced
        // by the backup's copy either.
        if (StoredFileExists(Path(localPath, name), &error) || !BlockedCopyReason(Path(localPath, name)).empty())
            continue;
        Bytes* bytes = nullptr;
        if (!ReadStoredFile(Path(backupPath, name), &bytes, &error) || !WriteStoredFile(Path(localPath, name), bytes, &error))
        {
            LogFailure({L::kRestoreFailed, error});
            return;
        }
    }
}

StoredFileList* LocalFileStore::MakeFileInfos(mrt::ArrayOf<mrt::String*>* paths)
{
    StoredFileList* list = NewList<StoredFileInfo>();
    for (int64_t i = 0; paths != nullptr && i < paths->Length(); ++i)
    {
        int64_t time = 0;
        FileWriteTime(ToUtf8(paths->Items()[i]), &time);
        ListAdd(list, StoredFileInfo::New(paths->Items()[i], time));
    }
    return list;
}

// ---------------------------------------------------------------------------
// SyncingFileStore

bool SyncingFileStore::CallWriteCloud(SyncingFileStore* s, mrt::String* name, Bytes* bytes, int64_t* time,
                                      mrt::String** error)
{
    return mrt::CallVirtual<bool>(WriteCloudMethod(), s, name, bytes, time, error);
}
Bytes* SyncingFileStore::CallReadCloud(SyncingFileStore* s, mrt::String* name, int64_t* time, mrt::String** error)
{
    return mrt::CallVirtual<Bytes*>(ReadCloudMethod(), s, name, time, error);
}
bool SyncingFileStore::CallIsCloudNewer(SyncingFileStore* s, mrt::String* name, int64_t time, mrt::String** error)
{
    return mrt::CallVirtual<bool>(IsCloudNewerMethod(), s, name, time, error);
}
void SyncingFileStore::CallDeleteCloud(SyncingFileStore* s, mrt::String* name, mrt::String** error)
{
    mrt::CallVirtual<void>(DeleteCloudMethod(), s, name, error);
}

bool SyncingFileStore::Write(mrt::String* name, Bytes* bytes, bool toCloud, int64_t* cloudTime, bool* wroteCloud)
{
    *wroteCloud = false;
    mrt::String* cloudError = nullptr;
    // The cloud copy's failures are reported once for their reason, like
    // the local copy's (see IsNewWriteFailure).
    const std::string cloudCopy = Path(localPath, ToUtf8(name)) + " (cloud copy)";
    bool cloudNews = false;
    if (CallIsCloudAvailable(this) && toCloud)
    {
        mrt::String* error = nullptr;
        const bool newer = CallIsCloudNewer(this, name, *cloudTime, &error);
        if (error == nullptr && !newer)
            *wroteCloud = CallWriteCloud(this, name, bytes, cloudTime, &cloudError);
        mrt::String* failure = error != nullptr ? error : cloudError;
        if (failure != nullptr)
        {
            cloudNews = IsNewWriteFailure(cloudCopy, ToUtf8(failure));
            if (cloudNews)
                LogFailure({L::kCloudWriteFailed, ToUtf8(name), L::kSeparator, ToUtf8(failure)});
        }
        else if (*wroteCloud)
            NoteStoredFileWritten(cloudCopy);
    }
    const bool ok = WriteLocal(name, bytes);
    // Only a failed cloud write of our own leaves a cloud copy that may be
    // torn; a failed newer-copy test says nothing about the copy. The copy
    // is deleted after every such failure; the log tells of it with the
    // failure's report.
    if (cloudError != nullptr && ok)
    {
        if (cloudNews)
        {
            LogWarning(
                {L::kCloudWriteFailedWarning, ToUtf8(name), L::kCloudWriteFailedWarningMessage, ToUtf8(cloudError)});
            SendWriteFailedEvent(ToUtf8(cloudError));
        }
        mrt::String* error = nullptr;
        CallDeleteCloud(this, name, &error);
        if (cloudNews && error != nullptr)
            LogFailure({L::kCloudDeleteFailed, ToUtf8(name), L::kSeparator, ToUtf8(error)});
        else if (cloudNews)
            LogPlain({L::kCloudCopyDeleted, ToUtf8(name)});
    }
    return ok;
}

Bytes* SyncingFileStore::Read(mrt::String* name, bool preferLocal, int64_t* time, bool* flag)
{
    *time = 0;
    *flag = false;
    lastReadPath = nullptr;
    if (preferLocal)
    {
        if (Bytes* local = ReadLocal(name))
            return local;
    }
    if (CallIsCloudAvailable(this))
    {
        mrt::String* error = nullptr;
        Bytes* cloud = CallReadCloud(this, name, time, &error);
        if (error != nullptr)
            LogFailure({L::kCloudReadFailed, ToUtf8(name), L::kSeparator, ToUtf8(error)});
        else if (cloud != nullptr)
            return cloud;
    }
    if (preferLocal)
        return nullptr;
    return ReadLocal(name);
}

// ---------------------------------------------------------------------------
// CloudFolderFileStore

void CloudFolderFileStore::set_CloudPath(mrt::String* path)
{
    cloudPath = path;
    if (path != nullptr && path->length > 0)
        RemoveStrayTemporaryFiles(ToUtf8(path));
}

bool CloudFolderFileStore::WriteCloud(mrt::String* name, Bytes* bytes, int64_t* time, mrt::String** error)
{
    const std::string path = Path(cloudPath, ToUtf8(name));
    // A refused copy left in place is not replaced (see SetAside): no write
    // and no failure, so the copy is not deleted either.
    if (IsRefusedInPlace(path))
        return false;
    std::string message;
    if (!WriteStoredFile(path, bytes, &message))
    {
        *error = S(message);
        return false;
    }
    WrittenWhole(path);
    FileWriteTime(path, time);
    return true;
}

Bytes* CloudFolderFileStore::ReadCloud(mrt::String* name, int64_t* time, mrt::String** error)
{
    const std::string path = Path(cloudPath, ToUtf8(name));
    std::string message;
    Bytes* bytes = nullptr;
    *time = 0;
    if (IsRefusedInPlace(path) || IsKeptAside(path) || !StoredFileExists(path, &message))
    {
        if (!message.empty())
            *error = S(message);
        return nullptr;
    }
    if (!ReadStoredFile(path, &bytes, &message))
    {
        *error = S(message);
        return nullptr;
    }
    FileWriteTime(path, time);
    lastReadPath = S(path);
    return bytes;
}

bool CloudFolderFileStore::IsCloudNewer(mrt::String* name, int64_t time, mrt::String** error)
{
    const std::string path = Path(cloudPath, ToUtf8(name));
    std::string message;
    if (!StoredFileExists(path, &message))
    {
        if (!message.empty())
            *error = S(message);
        return false;
    }
    int64_t written = 0;
    FileWriteTime(path, &written);
    return written > time;
}

void CloudFolderFileStore::DeleteCloud(mrt::String* name, mrt::String** error)
{
    const std::string path = Path(cloudPath, ToUtf8(name));
    std::string reason;
    if (ios::NotARegularFileReason(path) != "missing" && !ios::RemoveFile(path, &reason))
        *error = S(reason);
}

StoredFileList* CloudFolderFileStore::ListFiles(mrt::String* pattern)
{
    if (CallIsCloudAvailable(this))
    {
        StoredFileList* list = nullptr;
        std::string error;
        if (ListStoredFiles(ToUtf8(cloudPath), ToUtf8(pattern), &list, &error))
        {
            // Names from the cloud come from other devices: refuse any that
            // could reach outside the folder.
            for (int32_t i = ListCount(list) - 1; i >= 0; --i)
            {
                const std::string name = fs::path(ToUtf8(ListAt(list, i)->Path)).filename().string();
                if (!ios::IsPlainFileName(name))
                {
                    LogError({L::kUnsafeFileName, name});
                    ListRemoveAt(list, i);
                }
            }
            return list;
        }
        LogFailure({L::kCloudListFailed, ToUtf8(cloudPath), L::kSeparator, error});
    }
    return LocalFileStore::ListFiles(pattern);
}

void CloudFolderFileStore::DeleteAll()
{
    LocalFileStore::DeleteAll();
    std::string error;
    if (!DeleteFilesIn(ToUtf8(cloudPath), &error))
        LogFailure({L::kCloudDeleteAllFailed, error});
}

// ---------------------------------------------------------------------------
// CloudDocumentFileStore

namespace
{
// Each store's plugin (the one current when it woke: simulated devices each
// have their own) and its listener id; the store's own fields carry no
// native values.
struct Binding
{
    CloudDocumentFileStore* store;
    plugins::CloudStorage* cloud;
    int listener;
};
std::vector<Binding>& Bindings()
{
    static std::vector<Binding> s_Bindings;
    return s_Bindings;
}
plugins::CloudStorage& PluginOf(const CloudDocumentFileStore* store)
{
    for (const Binding& b : Bindings())
        if (b.store == store)
            return *b.cloud;
    return plugins::CloudStorage::Get();
}
} // namespace

void CloudDocumentFileStore::Awake()
{
    LocalFileStore::Awake();
    plugins::CloudStorage& cloud = plugins::CloudStorage::Get();
    // A weak handle: the callbacks of a store that is gone find nothing.
    const mrt::GCHandle handle = mrt::GCHandleNewWeak(this);
    const int id = cloud.Subscribe(
        [handle](const std::vector<plugins::CloudDocument>& documents) {
            auto* store = static_cast<CloudDocumentFileStore*>(mrt::GCHandleGetTarget(handle));
            if (store == nullptr)
                return;
            std::vector<Document> list;
            for (const plugins::CloudDocument& d : documents)
                list.push_back({d.name, d.downloaded});
            store->OnDocumentsUpdated(list.data(), list.size());
        },
        [handle]() {
            if (auto* store = static_cast<CloudDocumentFileStore*>(mrt::GCHandleGetTarget(handle)))
                store->OnDocumentStoreUnavailable();
        });
    // The plugin's own messages reach the engine's log.
    cloud.SetLogSink([](const std::string& message) { LogError({message}); });
    Bindings().push_back({this, &cloud, id});
    // The subfolders of the application's folders; none without them.
    const auto subfolder = [](mrt::String* folder) {
        return TextIsNullOrEmpty(folder) ? S("") : S(ToUtf8(folder) + "/" + L::kCloudSubfolder);
    };
    set_LocalPath(subfolder(QuarnEngine::Application::get_persistentDataPath()));
    set_BackupPath(subfolder(QuarnEngine::Application::get_temporaryCachePath()));
    set_CloudPath(S(cloud.DocumentFolder()));
    cloudAvailable = cloud.IsAvailable();
}

void CloudDocumentFileStore::Update() { PluginOf(this).Step(); }

void CloudDocumentFileStore::OnDestroy()
{
    auto& bindings = Bindings();
    for (auto it = bindings.begin(); it != bindings.end(); ++it)
        if (it->store == this)
        {
            it->cloud->Unsubscribe(it->listener);
            bindings.erase(it);
            return;
        }
}

bool CloudDocumentFileStore::WriteCloud(mrt::String* name, Bytes* bytes, int64_t* time, mrt::String** error)
{
    const std::string file = ToUtf8(name);
    const std::string path = Path(cloudPath, file);
    plugins::CloudStorage& cloud = PluginOf(this);
    if (IsRefusedInPlace(path))
        return false;
    std::string message;
    if (StoredFileExists(path, &message))
    {
        if (!WriteStoredFile(path, bytes, &message))
        {
            *error = S(message);
            return false;
        }
    }
    else
    {
        // A new document: written to the documents folder that the plugin
        // adds files from (the persistent data folder), then added.
        const std::string folder = !cloud.LocalFolder().empty()
                                       ? cloud.LocalFolder()
                                       : ToUtf8(QuarnEngine::Application::get_persistentDataPath());
        if (folder.empty())
        {
            *error = S(L::kNoStoreFolder);
            return false;
        }
        if (!WriteStoredFile(folder + "/" + file, bytes, &message))
        {
            *error = S(message);
            return false;
        }
        if (!cloud.AddFile(file))
        {
            *error = S("The cloud store refused the file " + file);
            return false;
        }
    }
    WrittenWhole(path);
    FileWriteTime(path, time);
    return true;
}

bool CloudDocumentFileStore::IsCloudNewer(mrt::String* name, int64_t time, mrt::String** error)
{
    plugins::CloudStorage& cloud = PluginOf(this);
    const std::string file = ToUtf8(name);
    if (!cloud.IsInCloud(file))
        return false;
    if (!cloud.IsDownloaded(file))
        return true;
    return CloudFolderFileStore::IsCloudNewer(name, time, error);
}

void CloudDocumentFileStore::DeleteCloud(mrt::String* name, mrt::String** error)
{
    PluginOf(this).Evict(ToUtf8(name));
    CloudFolderFileStore::DeleteCloud(name, error);
}

void CloudDocumentFileStore::OnDocumentsUpdated(const Document* documents, size_t count)
{
    plugins::CloudStorage& cloud = PluginOf(this);
    if (!cloudAvailable)
        cloudAvailable = cloud.IsAvailable();
    downloadPending = false;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string& name = documents[i].name;
        if (!ios::IsPlainFileName(name))
        {
            LogError({L::kUnsafeFileName, name});
            continue;
        }
        if (documents[i].downloaded)
        {
            int64_t time = 0;
            if (!FileWriteTime(Path(cloudPath, name), &time))
            {
                LogFailure({L::kCloudTimeFailed, name, L::kSeparator, "the file is missing"});
                continue;
            }
            if (FileChangedHandler* handler = Statics().FileChanged)
                handler->Invoke(S(name), time);
        }
        else
        {
            cloud.IsDownloaded(name);
            downloadPending = true;
            if (FileDownloadingHandler* handler = Statics().FileDownloading)
                handler->Invoke(S(name));
        }
    }
}

void CloudDocumentFileStore::OnDocumentStoreUnavailable()
{
    LogError({L::kCloudUnavailable});
    cloudAvailable = false;
}

// ---------------------------------------------------------------------------
// Registration

MRT_CLASS(StoredFileInfo, mrt::Object, GameLiterals::kImage, "", "StoredFileInfo")
{
    c.Field("Path", &StoredFileInfo::Path);
    c.Field("LastWriteTime", &StoredFileInfo::LastWriteTime);
}
MRT_LIST_INSTANCE(Game::StoredFileInfo*)

MRT_CLASS(FileChangedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "FileStore/FileChangedHandler")
{
    c.Method<&FileChangedHandler::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}
MRT_CLASS(FileDownloadingHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "FileStore/FileDownloadingHandler")
{
    c.Method<&FileDownloadingHandler::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}

MRT_CLASS(FileStore, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "FileStore")
{
    c.Abstract();
    c.StaticField("Instance", &FileStoreStatics::Instance);
    c.StaticField("FileChanged", &FileStoreStatics::FileChanged);
    c.StaticField("FileDownloading", &FileStoreStatics::FileDownloading);
    c.Method<&FileStore::get_Instance>("get_Instance");
    c.Method<&FileStore::Awake>("Awake", kNewVirtual);
    c.AbstractMethod<mrt::String*()>("get_LocalPath");
    c.AbstractMethod<void(mrt::String*)>("set_LocalPath");
    c.AbstractMethod<bool()>("IsCloudAvailable");
    c.AbstractMethod<bool()>("IsCloudDownloadPending");
    c.AbstractMethod<bool(mrt::String*, Bytes*, bool, int64_t*, bool*)>("Write");
    c.AbstractMethod<Bytes*(mrt::String*, bool, int64_t*, bool*)>("Read");
    c.AbstractMethod<StoredFileList*(mrt::String*)>("ListFiles");
    c.AbstractMethod<StoredFileList*(mrt::String*)>("ListLocalFiles");
    c.AbstractMethod<void()>("DeleteAll");
    c.AbstractMethod<bool(mrt::String*, mrt::String**, mrt::String**, mrt::String**)>("SetAside");
    c.AbstractMethod<bool(mrt::String*, mrt::String**, mrt::String**, mrt::String**)>("KeepAside");
}

MRT_CLASS(LocalFileStore, FileStore, GameLiterals::kImage, "", "LocalFileStore")
{
    c.Field("localPath", &LocalFileStore::localPath, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("backupPath", &LocalFileStore::backupPath, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("hasBackup", &LocalFileStore::hasBackup, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("lastReadPath", &LocalFileStore::lastReadPath, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("refusedInPlace", &LocalFileStore::refusedInPlace, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("refusedReasons", &LocalFileStore::refusedReasons, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("keptAside", &LocalFileStore::keptAside, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&LocalFileStore::Awake>("Awake", kOverride);
    c.Method<&LocalFileStore::get_LocalPath>("get_LocalPath", kOverride);
    c.Method<&LocalFileStore::set_LocalPath>("set_LocalPath", kOverride);
    c.Method<&LocalFileStore::IsCloudAvailable>("IsCloudAvailable", kOverride);
    c.Method<&LocalFileStore::IsCloudDownloadPending>("IsCloudDownloadPending", kOverride);
    c.Method<&LocalFileStore::Write>("Write", kOverride);
    c.Method<&LocalFileStore::Read>("Read", kOverride);
    c.Method<&LocalFileStore::ListFiles>("ListFiles", kOverride);
    c.Method<&LocalFileStore::ListLocalFiles>("ListLocalFiles", kOverride);
    c.Method<&LocalFileStore::DeleteAll>("DeleteAll", kOverride);
    c.Method<&LocalFileStore::SetAside>("SetAside", kOverride);
    c.Method<&LocalFileStore::KeepAside>("KeepAside", kOverride);
    c.Method<&LocalFileStore::get_BackupPath>("get_BackupPath");
    c.Method<&LocalFileStore::set_BackupPath>("set_BackupPath");
    c.Method<&LocalFileStore::get_HasBackup>("get_HasBackup");
    c.Method<&LocalFileStore::RestoreFromBackup>("RestoreFromBackup");
    c.Method<&LocalFileStore::MakeFileInfos>("MakeFileInfos");
}

MRT_CLASS(SyncingFileStore, LocalFileStore, GameLiterals::kImage, "", "SyncingFileStore")
{
    c.Abstract();
    c.Method<&SyncingFileStore::Write>("Write", kOverride);
    c.Method<&SyncingFileStore::Read>("Read", kOverride);
    c.AbstractMethod<bool(mrt::String*, Bytes*, int64_t*, mrt::String**)>("WriteCloud");
    c.AbstractMethod<Bytes*(mrt::String*, int64_t*, mrt::String**)>("ReadCloud");
    c.AbstractMethod<bool(mrt::String*, int64_t, mrt::String**)>("IsCloudNewer");
    c.AbstractMethod<void(mrt::String*, mrt::String**)>("DeleteCloud");
}

MRT_CLASS(CloudFolderFileStore, SyncingFileStore, GameLiterals::kImage, "", "CloudFolderFileStore")
{
    c.Field("cloudPath", &CloudFolderFileStore::cloudPath, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&CloudFolderFileStore::IsCloudAvailable>("IsCloudAvailable", kOverride);
    c.Method<&CloudFolderFileStore::ListFiles>("ListFiles", kOverride);
    c.Method<&CloudFolderFileStore::DeleteAll>("DeleteAll", kOverride);
    c.Method<&CloudFolderFileStore::WriteCloud>("WriteCloud", kOverride);
    c.Method<&CloudFolderFileStore::ReadCloud>("ReadCloud", kOverride);
    c.Method<&CloudFolderFileStore::IsCloudNewer>("IsCloudNewer", kOverride);
    c.Method<&CloudFolderFileStore::DeleteCloud>("DeleteCloud", kOverride);
    c.Method<&CloudFolderFileStore::get_CloudPath>("get_CloudPath");
    c.Method<&CloudFolderFileStore::set_CloudPath>("set_CloudPath");
}

MRT_CLASS(CloudDocumentFileStore, CloudFolderFileStore, GameLiterals::kImage, "", "CloudDocumentFileStore")
{
    c.Field("cloudAvailable", &CloudDocumentFileStore::cloudAvailable, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("downloadPending", &CloudDocumentFileStore::downloadPending,
            mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&CloudDocumentFileStore::Awake>("Awake", kOverride);
    c.Method<&CloudDocumentFileStore::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
    c.Method<&CloudDocumentFileStore::Update>("Update", mrt::kMethodPrivate);
    c.Method<&CloudDocumentFileStore::IsCloudAvailable>("IsCloudAvailable", kOverride);
    c.Method<&CloudDocumentFileStore::IsCloudDownloadPending>("IsCloudDownloadPending", kOverride);
    c.Method<&CloudDocumentFileStore::WriteCloud>("WriteCloud", kOverride);
    c.Method<&CloudDocumentFileStore::IsCloudNewer>("IsCloudNewer", kOverride);
    c.Method<&CloudDocumentFileStore::DeleteCloud>("DeleteCloud", kOverride);
    c.Method<&CloudDocumentFileStore::OnDocumentStoreUnavailable>("OnDocumentStoreUnavailable");
}
} // namespace Game
