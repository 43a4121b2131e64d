#pragma once
// The file store: the one place where save files are written, read, listed
// and deleted. Each file lives in a local folder, optionally in a backup
// folder, and (in the syncing variants) in a cloud folder; reads and writes
// choose between the copies by their modification times. One component is
// the active store: the last to wake up.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/engine/EngineClasses.h"
#include <string>

namespace Game
{
// One listed file: its full path and last write time (date-time ticks).
struct StoredFileInfo : mrt::Object
{
    mrt::String* Path;
    int64_t LastWriteTime;

    static StoredFileInfo* New(mrt::String* path, int64_t lastWriteTime);
};
using StoredFileList = mrt::corlib::List<StoredFileInfo*>;
using Bytes = mrt::ArrayOf<uint8_t>;

// FileStore.FileChanged (file name, last write time of the cloud copy) and
// FileStore.FileDownloading (file name).
struct FileChangedHandler : mrt::MulticastDelegate
{
    void Invoke(mrt::String* name, int64_t time);
};
struct FileDownloadingHandler : mrt::MulticastDelegate
{
    void Invoke(mrt::String* name);
};

struct FileStore;
struct FileStoreStatics
{
    FileStore* Instance;
    FileChangedHandler* FileChanged;
    FileDownloadingHandler* FileDownloading;
};

struct FileStore : QuarnEngine::MonoBehaviour
{
    static FileStoreStatics& Statics();
    static FileStore* get_Instance() { return Statics().Instance; }

    void Awake();

    // Calls through the class's virtual table (slot order of the class).
    static mrt::String* CallGetLocalPath(FileStore* store);
    static void CallSetLocalPath(FileStore* store, mrt::String* path);
    static bool CallIsCloudAvailable(FileStore* store);
    static bool CallIsCloudDownloadPending(FileStore* store);
    static bool CallWrite(FileStore* store, mrt::String* name, Bytes* bytes, bool toCloud, int64_t* cloudTime,
                          bool* wroteCloud);
    static Bytes* CallRead(FileStore* store, mrt::String* name, bool preferLocal, int64_t* time, bool* flag);
    static StoredFileList* CallListFiles(FileStore* store, mrt::String* pattern);
    static StoredFileList* CallListLocalFiles(FileStore* store, mrt::String* pattern);
    static void CallDeleteAll(FileStore* store);
    // Moves the copy of the file that the last read of it returned aside, in
    // its folder, under a name outside the store pattern (replacing an older
    // one), so that the next read returns the next copy. Answers the path of
    // the moved copy and its new path, or false with the reason. A copy that
    // cannot be moved stays where it is (its path is still answered), and the
    // store passes it over for the rest of the run: reads return the next
    // copy, and writes never replace it nor rotate it over an older copy
    // (nor do those of a store that wakes after this one).
    static bool CallSetAside(FileStore* store, mrt::String* name, mrt::String** path, mrt::String** asidePath,
                             mrt::String** error);
    // As SetAside, for a copy that was read (damaged, yet what it holds is
    // kept): its bytes are copied to the set-aside name, and the copy stays
    // where it is, readable, until the store is written whole, so that a
    // quit or a kill before then finds it again. Until its name is written
    // the store passes it over (the next read returns the next copy), and
    // the next write of its name replaces it without rotating it over the
    // older copy. A copy whose bytes cannot be copied aside is treated the
    // same (false, with the reason, and said once): the store is written
    // over it whole with every entry read from it, where a copy left as one
    // SetAside cannot move would be read again at the next launch over the
    // progress written beside it.
    static bool CallKeepAside(FileStore* store, mrt::String* name, mrt::String** path, mrt::String** asidePath,
                              mrt::String** error);
    // The bytes of the local copy that the next read of the name would
    // return were the local copy the last read returned passed over (the
    // backup folder's copy, else the previous version), read without passing
    // that copy over: the next read returns it again. None when the last
    // read returned no local copy, or no older one is there to read.
    static Bytes* ReadOlderLocalCopy(FileStore* store, mrt::String* name);
};

struct LocalFileStore : FileStore
{
    mrt::String* localPath;
    mrt::String* backupPath;
    bool hasBackup;
    // The path of the copy that the last read returned (none after a read
    // that found nothing).
    mrt::String* lastReadPath;
    // The copies left in place (see SetAside; also those that are there and
    // cannot be read), and why, in step.
    mrt::corlib::List<mrt::String*>* refusedInPlace;
    mrt::corlib::List<mrt::String*>* refusedReasons;
    // The copies kept aside (see KeepAside) whose names were not written
    // since: passed over by reads, written without rotating them.
    mrt::corlib::List<mrt::String*>* keptAside;

    void Awake();
    mrt::String* get_LocalPath() { return localPath; }
    void set_LocalPath(mrt::String* path);
    mrt::String* get_BackupPath() { return backupPath; }
    void set_BackupPath(mrt::String* path);
    bool get_HasBackup() const { return hasBackup; }
    bool IsCloudAvailable() { return false; }
    bool IsCloudDownloadPending() { return false; }
    bool Write(mrt::String* name, Bytes* bytes, bool toCloud, int64_t* cloudTime, bool* wroteCloud);
    Bytes* Read(mrt::String* name, bool preferLocal, int64_t* time, bool* flag);
    StoredFileList* ListFiles(mrt::String* pattern);
    StoredFileList* ListLocalFiles(mrt::String* pattern);
    void DeleteAll();
    bool SetAside(mrt::String* name, mrt::String** path, mrt::String** asidePath, mrt::String** error);
    bool KeepAside(mrt::String* name, mrt::String** path, mrt::String** asidePath, mrt::String** error);
    void RestoreFromBackup();

    // The local steps the syncing stores build on (not virtual).
    bool WriteLocal(mrt::String* name, Bytes* bytes);
    Bytes* ReadLocal(mrt::String* name);

    // Whether the copy at the path was left in place: refused and not set
    // aside, or there and unreadable.
    bool IsRefusedInPlace(const std::string& path);
    void LeaveInPlace(const std::string& path, const std::string& reason);
    // Whether the copy at the path was kept aside and its name not written
    // since; a write of the name ends it (WrittenWhole).
    bool IsKeptAside(const std::string& path);
    void WrittenWhole(const std::string& path);
    // SetAside and KeepAside: the copy last read moved, or copied, aside.
    bool PutAside(mrt::String* name, bool keepInPlace, mrt::String** path, mrt::String** asidePath,
                  mrt::String** error);
    // Why a copy's name must not be written (a copy left in place, or
    // something else than a file at it); empty when it may be.
    std::string BlockedCopyReason(const std::string& path);

    static StoredFileList* MakeFileInfos(mrt::ArrayOf<mrt::String*>* paths);
    // Deletes the store files of a folder (names matching the pattern only).
    static bool DeleteFilesIn(const std::string& folder, std::string* error);
};

struct SyncingFileStore : LocalFileStore
{
    bool Write(mrt::String* name, Bytes* bytes, bool toCloud, int64_t* cloudTime, bool* wroteCloud);
    Bytes* Read(mrt::String* name, bool preferLocal, int64_t* time, bool* flag);

    // The cloud operations; a failure is reported through error (empty when
    // none), the class library's exception in this form.
    static bool CallWriteCloud(SyncingFileStore* store, mrt::String* name, Bytes* bytes, int64_t* time,
                               mrt::String** error);
    static Bytes* CallReadCloud(SyncingFileStore* store, mrt::String* name, int64_t* time, mrt::String** error);
    static bool CallIsCloudNewer(SyncingFileStore* store, mrt::String* name, int64_t time, mrt::String** error);
    static void CallDeleteCloud(SyncingFileStore* store, mrt::String* name, mrt::String** error);
};

struct CloudFolderFileStore : SyncingFileStore
{
    mrt::String* cloudPath;

    mrt::String* get_CloudPath() { return cloudPath; }
    // No folder is created; stray temporary files in it are removed.
    void set_CloudPath(mrt::String* path);
    bool WriteCloud(mrt::String* name, Bytes* bytes, int64_t* time, mrt::String** error);
    Bytes* ReadCloud(mrt::String* name, int64_t* time, mrt::String** error);
    bool IsCloudNewer(mrt::String* name, int64_t time, mrt::String** error);
    void DeleteCloud(mrt::String* name, mrt::String** error);
    StoredFileList* ListFiles(mrt::String* pattern);
    void DeleteAll();
    // The folder is usable whenever it is set.
    bool IsCloudAvailable() { return cloudPath != nullptr && cloudPath->length > 0; }
};

struct CloudDocumentFileStore : CloudFolderFileStore
{
    bool cloudAvailable;
    bool downloadPending;

    void Awake();
    void OnDestroy();
    // Pumps the plugin's step once per frame: its answers come from there.
    void Update();
    bool IsCloudAvailable() { return cloudAvailable; }
    bool IsCloudDownloadPending() { return downloadPending; }
    bool WriteCloud(mrt::String* name, Bytes* bytes, int64_t* time, mrt::String** error);
    bool IsCloudNewer(mrt::String* name, int64_t time, mrt::String** error);
    void DeleteCloud(mrt::String* name, mrt::String** error);

    // One document of a documents update.
    struct Document
    {
        std::string name;
        bool downloaded;
    };
    void OnDocumentsUpdated(const Document* documents, size_t count);
    void OnDocumentStoreUnavailable();
};

// Whether the file name matches a pattern of '*' and '?' wildcards.
bool MatchesPattern(const std::string& name, const std::string& pattern);
// Last write time of a file as date-time ticks (UTC); false when missing.
bool FileWriteTime(const std::string& path, int64_t* ticks);

// Writes the bytes to a temporary name beside the path, syncs them and
// renames the file into place, replacing any file there: an interrupted
// write never leaves a torn file under the path. False with the reason.
bool WriteFileReplacing(const std::string& path, mrt::ArrayOf<uint8_t>* bytes, std::string* error);

// Removes the temporary files of the folder whose writer is no longer
// running (or is this process, which writes no copy while a store wakes);
// each removal is logged. Answers the number removed.
int RemoveStrayTemporaryFiles(const std::string& folder);
// Puts in place, for each save of the folder, the whole copy that a write
// killed after its sync left under a temporary name, when it was written
// after the save there (ios::TakeWholeCopyOfKilledWrite, whole by the save's
// own reading); each copy taken is logged. Runs before the stray copies go.
void TakeWholeSavesOfKilledWrites(const std::string& folder);
} // namespace Game
