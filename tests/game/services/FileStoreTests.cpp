// The file stores over temporary folders: local and backup copies, the
// cloud folder and its newer-copy rule, listings and their fall-backs, the
// cloud document store's events, and the analytics loggers.
#include "ServicesTestSupport.h"
#include "tests/support/EndedProcess.h"
#include "game/services/AppManager.h"
#include "game/services/SaveData.h"
#include "game/services/SaveStream.h"
#include "platform/ios/DataHomeFiles.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/ShownText.h"
#include "platform/ios/UnsavedCopies.h"
#include "platform/plugins/CloudStorage.h"
#include "scriptapi/analytics/AnalyticsClient.h"
#include "serialize/DataFaults.h"
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <iterator>
#include <random>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace servicetest
{
namespace
{
namespace fs = std::filesystem;

std::vector<std::string> g_Changed;
std::vector<std::string> g_Downloading;
std::vector<int64_t> g_ChangedTimes;

struct FileNews : mrt::Object
{
    static void Changed(mrt::String* name, int64_t time)
    {
        g_Changed.push_back(U(name));
        g_ChangedTimes.push_back(time);
    }
    static void Downloading(mrt::String* name) { g_Downloading.push_back(U(name)); }
};
} // namespace

MRT_CLASS(FileNews, mrt::Object, "Game.dll", "", "FileNews")
{
    c.Method<&FileNews::Changed>("Changed");
    c.Method<&FileNews::Downloading>("Downloading");
}

namespace
{
void Put(const std::string& path, const std::string& text, int secondsAgo = 0)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    if (secondsAgo != 0)
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}
std::string Get(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
}
Bytes* B(const std::string& text)
{
    auto* bytes = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(text.size()));
    std::memcpy(bytes->Items(), text.data(), text.size());
    return bytes;
}
std::string T(Bytes* bytes)
{
    return bytes != nullptr ? std::string(reinterpret_cast<char*>(bytes->Items()), size_t(bytes->Length())) : "<null>";
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FileStoreTest : public ServicesTest
{
protected:
    void TearDown() override
    {
        plugins::CloudStorage::Get().Reset();
        QuarnEngine::Analytics::AnalyticsClient::SetRecordUnsentEvents(false);
        g_Changed.clear();
        g_ChangedTimes.clear();
        g_Downloading.clear();
        ServicesTest::TearDown();
    }
    // A local store (with a backup folder or not) that has just read its copy
    // of "a.sav", holding the text, beside an older copy holding "older",
    // with a folder standing at the copy's set-aside name.
    LocalFileStore* StoreWithAsideBlocked(bool backup, const std::string& text, std::string* local,
                                          std::string* backupFolder, std::string* older)
    {
        *local = m_Folder / (backup ? "b-local" : "p-local");
        *backupFolder = m_Folder / "b-backup";
        LocalFileStore* store = backup ? NewLocalStore(*local, *backupFolder) : NewLocalStore(*local);
        *older = backup ? *backupFolder + "/a.sav" : *local + "/a.sav.previous";
        Put(*local + "/a.sav", text);
        Put(*older, "older");
        fs::create_directories(*local + "/a.sav.damaged");
        EXPECT_EQ(Read(store, "a.sav", true), text);
        return store;
    }
    CloudFolderFileStore* NewCloudStore()
    {
        auto* store = NewComponent<CloudFolderFileStore>("Cloud files");
        store->set_LocalPath(S(m_Local));
        store->set_BackupPath(S(m_Backup));
        store->set_CloudPath(S(m_Cloud));
        fs::create_directories(m_Cloud);
        return store;
    }
    bool Write(FileStore* store, const std::string& name, const std::string& text, bool toCloud, int64_t* time,
               bool* wroteCloud)
    {
        return FileStore::CallWrite(store, S(name), B(text), toCloud, time, wroteCloud);
    }
    std::string Read(FileStore* store, const std::string& name, bool preferLocal)
    {
        int64_t time = 0;
        bool flag = true;
        Bytes* bytes = FileStore::CallRead(store, S(name), preferLocal, &time, &flag);
        EXPECT_FALSE(flag);
        return T(bytes);
    }

    TempFolder m_Folder;
    std::string m_Local = m_Folder / "local";
    std::string m_Backup = m_Folder / "backup";
    std::string m_Cloud = m_Folder / "cloud";
};

TEST_F(FileStoreTest, LocalStoreWritesBothCopiesAndFallsBack)
{
    LocalFileStore* store = NewLocalStore(m_Local, m_Backup);
    EXPECT_EQ(FileStore::get_Instance(), store) << "the last store to wake up";
    EXPECT_TRUE(store->get_HasBackup());
    int64_t time = 5;
    bool wroteCloud = true;
    EXPECT_TRUE(Write(store, "a.sav", "one", true, &time, &wroteCloud));
    EXPECT_FALSE(wroteCloud);
    EXPECT_EQ(time, 5);
    EXPECT_EQ(Get(m_Local + "/a.sav"), "one");
    EXPECT_EQ(Get(m_Backup + "/a.sav"), "one");
    for (const auto& entry : fs::directory_iterator(m_Local))
        EXPECT_EQ(entry.path().filename(), "a.sav") << "no temporary file stays behind";

    fs::remove(m_Local + "/a.sav");
    EXPECT_EQ(Read(store, "a.sav", true), "one") << "the backup copy";
    fs::remove(m_Backup + "/a.sav");
    EXPECT_EQ(Read(store, "a.sav", true), "<null>");

    // Listing: the local folder, else the backup folder, else none.
    Put(m_Local + "/b.sav", "b");
    Put(m_Local + "/notes.txt", "n");
    Put(m_Backup + "/c.sav", "c");
    StoredFileList* list = FileStore::CallListFiles(store, S(GameLiterals::kSaveFilePattern));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(ListCount(list), 1);
    EXPECT_EQ(U(ListAt(list, 0)->Path), m_Local + "/b.sav");
    EXPECT_GT(ListAt(list, 0)->LastWriteTime, DateTicks(2020, 1, 1));
    fs::remove_all(m_Local);
    list = FileStore::CallListFiles(store, S(GameLiterals::kSaveFilePattern));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(ListCount(list), 1);
    EXPECT_EQ(U(ListAt(list, 0)->Path), m_Backup + "/c.sav");
    EXPECT_EQ(FileStore::CallListLocalFiles(store, S("*")), nullptr);
    fs::remove_all(m_Backup);
    EXPECT_EQ(FileStore::CallListFiles(store, S("*")), nullptr);

    // Restoring copies what the local folder lacks.
    store->set_LocalPath(S(m_Local));
    store->set_BackupPath(S(m_Backup));
    Put(m_Backup + "/d.sav", "d");
    Put(m_Local + "/e.sav", "local");
    Put(m_Backup + "/e.sav", "backup");
    // A link in a copy's place is not replaced, and nothing is written
    // through it.
    Put(m_Folder / "outside", "outside");
    fs::create_symlink(m_Folder / "outside", m_Local + "/f.sav");
    Put(m_Backup + "/f.sav", "backup");
    store->RestoreFromBackup();
    EXPECT_EQ(Get(m_Local + "/d.sav"), "d");
    EXPECT_EQ(Get(m_Local + "/e.sav"), "local");
    EXPECT_TRUE(fs::is_symlink(m_Local + "/f.sav"));
    EXPECT_EQ(Get(m_Folder / "outside"), "outside");
}

// A local copy far too large to be a save (here a sparse file of 2 GB) is
// refused with a line saying why, without being read into memory, and the
// backup copy is read. It is junk in a copy's place: it is set aside as any
// refused copy is (a data fault), so the next launch finds the copies whole
// and the next save keeps two of them again. One that cannot be moved stays
// where it is, passed over and never written over.
TEST_F(FileStoreTest, ALocalCopyTooLargeToBeASaveIsSetAsideAndTheBackupRead)
{
    LocalFileStore* store = NewLocalStore(m_Local, m_Backup);
    int64_t time = 0;
    bool wroteCloud = false;
    EXPECT_TRUE(Write(store, "a.sav", "saved", false, &time, &wroteCloud));
    const std::string local = m_Local + "/a.sav";
    const std::string aside = local + GameLiterals::kSetAsideSuffix;
    fs::resize_file(local, uintmax_t(2) << 30);
    scenetest::ClearLog();
    ResetDataFaults();
    EXPECT_EQ(Read(store, "a.sav", true), "saved");
    const std::string why = "The file " + local + " is too large to be a stored file (2147483648 bytes)";
    EXPECT_EQ(Messages(), (std::vector<std::string>{std::string(GameLiterals::kSaveCopyRefused) +
                                                     ios::ShownPath(local) + GameLiterals::kSeparator + why +
                                                     GameLiterals::kSaveCopyKeptAs + ios::ShownPath(aside)}));
    EXPECT_EQ(GetDataFaultCount(), 1u);
    EXPECT_FALSE(fs::exists(local));
    EXPECT_EQ(fs::file_size(aside), uintmax_t(2) << 30) << "its bytes are kept";

    // The next launch reads the copies without a line, and saves keep two.
    scenetest::ClearLog();
    LocalFileStore* next = NewLocalStore(m_Local, m_Backup);
    EXPECT_EQ(Read(next, "a.sav", true), "saved");
    EXPECT_TRUE(Write(next, "a.sav", "newer", false, &time, &wroteCloud));
    EXPECT_EQ(Get(local), "newer");
    EXPECT_EQ(Read(next, "a.sav", true), "newer");
    EXPECT_EQ(Messages(), std::vector<std::string>{});
    fs::remove(aside);

    // Where it cannot be moved (a folder stands at the aside name), the
    // copy is left in place as before: passed over, never written over.
    fs::resize_file(local, uintmax_t(2) << 30);
    fs::create_directories(aside + "/x");
    scenetest::ClearLog();
    LocalFileStore* blocked = NewLocalStore(m_Local, m_Backup);
    EXPECT_EQ(Read(blocked, "a.sav", true), "newer");
    EXPECT_EQ(Messages(), (std::vector<std::string>{std::string(GameLiterals::kLocalReadFailed) + local +
                                                     GameLiterals::kSeparator + "The file " + local +
                                                     " is too large to be a stored file (2147483648 bytes)"}));
    EXPECT_EQ(fs::file_size(local), uintmax_t(2) << 30);
}

TEST_F(FileStoreTest, WithoutABackupFolderThePreviousVersionIsTheBackup)
{
    LocalFileStore* store = NewLocalStore(m_Local);
    EXPECT_FALSE(store->get_HasBackup());
    int64_t time = 0;
    bool wroteCloud = false;
    EXPECT_TRUE(Write(store, "a.sav", "one", false, &time, &wroteCloud));
    EXPECT_EQ(FolderNames(m_Local), std::vector<std::string>{"a.sav"}) << "nothing to keep yet";
    EXPECT_TRUE(Write(store, "a.sav", "two", false, &time, &wroteCloud));
    EXPECT_EQ(Get(m_Local + "/a.sav"), "two");
    EXPECT_EQ(Get(m_Local + "/a.sav.previous"), "one");
    EXPECT_TRUE(Write(store, "a.sav", "three", false, &time, &wroteCloud));
    EXPECT_EQ(Get(m_Local + "/a.sav.previous"), "two") << "one previous version";

    // Copies set aside one by one: each read then answers the next copy.
    mrt::String* path = nullptr;
    mrt::String* aside = nullptr;
    mrt::String* error = nullptr;
    EXPECT_FALSE(FileStore::CallSetAside(store, S("a.sav"), &path, &aside, &error)) << "nothing was read";
    EXPECT_EQ(U(error), GameLiterals::kNoCopyRead);
    EXPECT_EQ(Read(store, "a.sav", true), "three");
    EXPECT_FALSE(FileStore::CallSetAside(store, S("b.sav"), &path, &aside, &error)) << "another file";
    ASSERT_TRUE(FileStore::CallSetAside(store, S("a.sav"), &path, &aside, &error));
    EXPECT_EQ(U(path), m_Local + "/a.sav");
    EXPECT_EQ(U(aside), m_Local + "/a.sav.damaged");
    EXPECT_EQ(Read(store, "a.sav", true), "two") << "the previous version";
    ASSERT_TRUE(FileStore::CallSetAside(store, S("a.sav"), &path, &aside, &error));
    EXPECT_EQ(U(aside), m_Local + "/a.sav.previous.damaged");
    EXPECT_EQ(Read(store, "a.sav", true), "<null>");
    EXPECT_FALSE(FileStore::CallSetAside(store, S("a.sav"), &path, &aside, &error));
    EXPECT_EQ(Get(m_Local + "/a.sav.damaged"), "three");
    EXPECT_EQ(Get(m_Local + "/a.sav.previous.damaged"), "two");
    EXPECT_EQ(ListCount(FileStore::CallListFiles(store, S(GameLiterals::kSaveFilePattern))), 0)
        << "copies set aside and previous versions are never listed";

    // A later copy set aside replaces the older one; a new save starts over.
    Put(m_Local + "/a.sav", "four");
    EXPECT_EQ(Read(store, "a.sav", true), "four");
    ASSERT_TRUE(FileStore::CallSetAside(store, S("a.sav"), &path, &aside, &error));
    EXPECT_EQ(Get(m_Local + "/a.sav.damaged"), "four");
    EXPECT_TRUE(Write(store, "a.sav", "five", false, &time, &wroteCloud));
    EXPECT_TRUE(Write(store, "a.sav", "six", false, &time, &wroteCloud));

    // Deleting every store file takes the previous versions too, and keeps
    // what was set aside.
    FileStore::CallDeleteAll(store);
    EXPECT_EQ(FolderNames(m_Local), (std::vector<std::string>{"a.sav.damaged", "a.sav.previous.damaged"}));
}

// A copy that cannot be set aside (a folder stands at its set-aside name)
// stays where it is and is passed over: reads answer the next copy, and
// writes never rotate it over that copy nor replace it. With or without a
// backup folder; with every name refused, nothing is written.
TEST_F(FileStoreTest, ACopyThatCannotBeSetAsideIsLeftInPlaceAndPassedOver)
{
    for (bool backup : {false, true})
    {
        SCOPED_TRACE(backup ? "a backup folder" : "the previous version");
        std::string local;
        std::string backupFolder;
        std::string older;
        LocalFileStore* store = StoreWithAsideBlocked(backup, "refused", &local, &backupFolder, &older);
        mrt::String* path = nullptr;
        mrt::String* aside = nullptr;
        mrt::String* error = nullptr;
        EXPECT_FALSE(FileStore::CallSetAside(store, S("a.sav"), &path, &aside, &error));
        ASSERT_NE(path, nullptr) << "the copy is named";
        EXPECT_EQ(U(path), local + "/a.sav");
        EXPECT_EQ(aside, nullptr);
        EXPECT_NE(U(error), GameLiterals::kNoCopyRead);
        EXPECT_EQ(Read(store, "a.sav", true), "older");

        int64_t time = 0;
        bool wroteCloud = false;
        for (const char* text : {"new one", "new two"})
        {
            EXPECT_TRUE(Write(store, "a.sav", text, false, &time, &wroteCloud));
            EXPECT_EQ(Get(local + "/a.sav"), "refused") << "left where it is";
            EXPECT_EQ(Get(older), text);
            EXPECT_EQ(Read(store, "a.sav", true), text);
        }
        // The older copy refused in its turn (it cannot be set aside either):
        // nothing more is written, and the failure is told.
        fs::create_directories(older + ".damaged");
        EXPECT_FALSE(FileStore::CallSetAside(store, S("a.sav"), &path, &aside, &error));
        EXPECT_EQ(Read(store, "a.sav", true), "<null>");
        scenetest::ClearLog();
        EXPECT_FALSE(Write(store, "a.sav", "lost", false, &time, &wroteCloud));
        EXPECT_EQ(Get(local + "/a.sav"), "refused");
        EXPECT_EQ(Get(older), "new two");
        EXPECT_TRUE(HasMessageStartingWith(Messages(), GameLiterals::kLocalWriteFailed));
    }
}

// A copy that was read (damaged, yet every entry of it kept) whose bytes
// cannot be copied aside (a folder stands at the set-aside name) is passed
// over all the same, said once, and the next write replaces it whole without
// rotating it over the older copy: left in place as a refused copy, the next
// launch read it again over the progress written beside it.
TEST_F(FileStoreTest, ACopyReadButNotKeptAsideIsPassedOverAndWrittenOverWhole)
{
    for (bool backup : {false, true})
    {
        SCOPED_TRACE(backup ? "a backup folder" : "the previous version");
        std::string local;
        std::string backupFolder;
        std::string older;
        LocalFileStore* store = StoreWithAsideBlocked(backup, "read", &local, &backupFolder, &older);
        mrt::String* path = nullptr;
        mrt::String* aside = nullptr;
        mrt::String* error = nullptr;
        scenetest::ClearLog();
        EXPECT_FALSE(FileStore::CallKeepAside(store, S("a.sav"), &path, &aside, &error));
        ASSERT_NE(path, nullptr) << "the copy is named";
        EXPECT_EQ(U(path), local + "/a.sav");
        EXPECT_EQ(aside, nullptr);
        EXPECT_NE(error, nullptr);
        EXPECT_TRUE(HasMessageStartingWith(Messages(), GameLiterals::kCopyNotKeptAside + local + "/a.sav" +
                                                           GameLiterals::kCopyNotKeptAsideBecause));
        EXPECT_EQ(Read(store, "a.sav", true), "older") << "passed over";

        int64_t time = 0;
        bool wroteCloud = false;
        EXPECT_TRUE(Write(store, "a.sav", "whole", false, &time, &wroteCloud));
        EXPECT_EQ(Get(local + "/a.sav"), "whole") << "written over";
        EXPECT_EQ(Get(older), backup ? "whole" : "older") << "never the damaged copy";
        EXPECT_EQ(Read(store, "a.sav", true), "whole");
        // The next launch reads the store written whole.
        LocalFileStore* next = backup ? NewLocalStore(local, backupFolder) : NewLocalStore(local);
        EXPECT_EQ(Read(next, "a.sav", true), "whole");
    }
}

TEST_F(FileStoreTest, AFailedLocalWriteIsLoggedAndReported)
{
    NewComponent<EngineAnalyticsLogger>("Analytics");
    Put(m_Folder / "blocker", "x");
    LocalFileStore* store = NewLocalStore(m_Folder / "blocker/sub");
    int64_t time = 0;
    bool wroteCloud = false;
    scenetest::ClearLog();
    EXPECT_FALSE(Write(store, "a.sav", "one", false, &time, &wroteCloud));
    const std::vector<std::string> messages = Messages();
    EXPECT_TRUE(HasMessageStartingWith(messages, GameLiterals::kLocalWriteFailed));
    // The analytics event reaches the engine logger, whose client is not set up.
    EXPECT_TRUE(HasMessageStartingWith(messages, std::string(GameLiterals::kAnalyticsSendFailed) + "NotInitialized"));

    // A store that fails to write keeps its changes for the next save.
    SaveData* s = SaveData::New(S("dev"));
    s->SetInt(S("a"), 1);
    s->Save(true);
    EXPECT_EQ(s->Changes, 1);
}

TEST_F(FileStoreTest, DeleteAllRemovesOnlyStoreFiles)
{
    CloudFolderFileStore* store = NewCloudStore();
    for (const std::string& folder : {m_Local, m_Backup, m_Cloud})
    {
        Put(folder + "/x.sav", "x");
        Put(folder + "/other.doc", "keep");
        fs::create_directories(folder + "/sub.sav");
    }
    FileStore::CallDeleteAll(store);
    for (const std::string& folder : {m_Local, m_Backup, m_Cloud})
    {
        EXPECT_FALSE(fs::exists(folder + "/x.sav")) << folder;
        EXPECT_TRUE(fs::exists(folder + "/other.doc")) << folder;
        EXPECT_TRUE(fs::is_directory(folder + "/sub.sav")) << folder;
    }
}

TEST_F(FileStoreTest, CloudFolderKeepsANewerCloudCopy)
{
    CloudFolderFileStore* store = NewCloudStore();
    EXPECT_TRUE(FileStore::CallIsCloudAvailable(store));
    EXPECT_FALSE(FileStore::CallIsCloudDownloadPending(store));

    // No cloud copy yet: written, and the reference takes its time.
    int64_t time = 0;
    bool wroteCloud = false;
    EXPECT_TRUE(Write(store, "a.sav", "mine", true, &time, &wroteCloud));
    EXPECT_TRUE(wroteCloud);
    int64_t cloudTime = 0;
    ASSERT_TRUE(FileWriteTime(m_Cloud + "/a.sav", &cloudTime));
    EXPECT_EQ(time, cloudTime);

    // Another device wrote the cloud copy since: it stays.
    Put(m_Cloud + "/a.sav", "theirs");
    fs::last_write_time(m_Cloud + "/a.sav", fs::file_time_type::clock::now() + std::chrono::seconds(5));
    EXPECT_TRUE(Write(store, "a.sav", "mine again", true, &time, &wroteCloud));
    EXPECT_FALSE(wroteCloud);
    EXPECT_EQ(Get(m_Cloud + "/a.sav"), "theirs");
    EXPECT_EQ(Get(m_Local + "/a.sav"), "mine again");
    EXPECT_EQ(Get(m_Backup + "/a.sav"), "mine again");

    // Without to-cloud only the local copies are written.
    EXPECT_TRUE(Write(store, "b.sav", "local only", false, &time, &wroteCloud));
    EXPECT_FALSE(fs::exists(m_Cloud + "/b.sav"));

    // Reads: the cloud copy wins unless the local one is preferred.
    EXPECT_EQ(Read(store, "a.sav", false), "theirs");
    EXPECT_EQ(Read(store, "a.sav", true), "mine again");
    fs::remove(m_Local + "/a.sav");
    EXPECT_EQ(Read(store, "a.sav", true), "mine again") << "the backup copy";
    fs::remove(m_Backup + "/a.sav");
    EXPECT_EQ(Read(store, "a.sav", true), "theirs") << "then the cloud copy";
    EXPECT_EQ(Read(store, "b.sav", false), "local only") << "no cloud copy";

    // The cloud listing is used while the cloud is there.
    StoredFileList* list = FileStore::CallListFiles(store, S("*.sav"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(ListCount(list), 1);
    EXPECT_EQ(U(ListAt(list, 0)->Path), m_Cloud + "/a.sav");
    fs::remove_all(m_Cloud);
    list = FileStore::CallListFiles(store, S("*.sav"));
    ASSERT_NE(list, nullptr) << "falls back to the local listing";
    EXPECT_EQ(ListCount(list), 1);
}

TEST_F(FileStoreTest, OnlyAFailedCloudWriteDeletesTheCloudCopy)
{
    CloudFolderFileStore* store = NewCloudStore();
    // A folder in place of the file makes the cloud write fail.
    fs::create_directories(m_Cloud + "/a.sav/inside");
    fs::last_write_time(m_Cloud + "/a.sav", fs::file_time_type::clock::now() - std::chrono::hours(1));
    int64_t time = DateTicks(2030, 1, 1);
    bool wroteCloud = true;
    scenetest::ClearLog();
    // The folder is not a regular file, so the newer test finds no copy and
    // the write is tried.
    EXPECT_TRUE(Write(store, "a.sav", "mine", true, &time, &wroteCloud));
    EXPECT_FALSE(wroteCloud);
    std::vector<std::string> messages = Messages();
    EXPECT_TRUE(HasMessageStartingWith(messages, GameLiterals::kCloudWriteFailed));
    EXPECT_TRUE(HasMessageStartingWith(messages, GameLiterals::kCloudWriteFailedWarning));
    EXPECT_EQ(Get(m_Local + "/a.sav"), "mine");

    // An error in the newer-copy test leaves the cloud copy alone.
    Put(m_Folder / "cloudfile", "not a folder");
    store->set_CloudPath(S(m_Folder / "cloudfile"));
    scenetest::ClearLog();
    EXPECT_TRUE(Write(store, "b.sav", "mine", true, &time, &wroteCloud));
    messages = Messages();
    EXPECT_TRUE(HasMessageStartingWith(messages, GameLiterals::kCloudWriteFailed));
    EXPECT_FALSE(HasMessageStartingWith(messages, GameLiterals::kCloudWriteFailedWarning));
    EXPECT_FALSE(HasMessageStartingWith(messages, GameLiterals::kCloudCopyDeleted));
    EXPECT_EQ(Get(m_Folder / "cloudfile"), "not a folder");
}

TEST_F(FileStoreTest, DocumentStoreReportsChangedAndDownloadingFiles)
{
    plugins::CloudStorage& cloud = plugins::CloudStorage::Get();
    cloud.Configure(m_Cloud, m_Folder / "documents", true);
    FileStoreStatics& statics = FileStore::Statics();
    statics.FileChanged = static_cast<FileChangedHandler*>(mrt::DelegateNew(
        mrt::GetClass<FileChangedHandler>(), nullptr, mrt::ClassFindMethod(mrt::GetClass<FileNews>(), "Changed", 2, 0)));
    statics.FileDownloading = static_cast<FileDownloadingHandler*>(
        mrt::DelegateNew(mrt::GetClass<FileDownloadingHandler>(), nullptr,
                         mrt::ClassFindMethod(mrt::GetClass<FileNews>(), "Downloading", 1, 0)));
    auto* store = NewComponent<CloudDocumentFileStore>("Documents");
    // No host runs: the store has no application folder of its own.
    EXPECT_EQ(U(store->get_LocalPath()), "");
    store->set_LocalPath(S(m_Local));
    store->set_BackupPath(S(m_Backup));
    EXPECT_TRUE(FileStore::CallIsCloudAvailable(store));
    EXPECT_EQ(U(store->get_CloudPath()), m_Cloud);

    Put(m_Cloud + "/mine.sav", "m");
    cloud.SetRemoteDocument("mine.sav", true);
    cloud.SetRemoteDocument("theirs.sav", false);
    cloud.PostDocumentsUpdated({{"mine.sav", true, 0}, {"theirs.sav", false, 0}, {"../escape.sav", true, 0}});
    EXPECT_EQ(g_Changed, std::vector<std::string>{"mine.sav"});
    EXPECT_EQ(g_Downloading, std::vector<std::string>{"theirs.sav"});
    EXPECT_TRUE(FileStore::CallIsCloudDownloadPending(store));
    EXPECT_EQ(cloud.RequestedDownloads(), std::vector<std::string>{"theirs.sav"}) << "asking starts the download";
    EXPECT_TRUE(HasMessageStartingWith(Messages(), GameLiterals::kUnsafeFileName));

    // A document not downloaded yet counts as newer; a downloaded one is
    // overwritten in place when not newer than the reference.
    int64_t time = 0;
    bool wroteCloud = false;
    EXPECT_TRUE(Write(store, "theirs.sav", "mine", true, &time, &wroteCloud));
    EXPECT_FALSE(wroteCloud);
    time = DateTicks(2100, 1, 1);
    EXPECT_TRUE(Write(store, "mine.sav", "fresh", true, &time, &wroteCloud));
    EXPECT_TRUE(wroteCloud);
    EXPECT_EQ(Get(m_Cloud + "/mine.sav"), "fresh");
    EXPECT_LT(time, DateTicks(2100, 1, 1)) << "the reference takes the cloud copy's time";

    cloud.FinishDownload("theirs.sav");
    cloud.PostDocumentsUpdated({});
    EXPECT_FALSE(FileStore::CallIsCloudDownloadPending(store));
    cloud.PostStoreUnavailable();
    EXPECT_FALSE(FileStore::CallIsCloudAvailable(store));
    EXPECT_TRUE(HasMessageStartingWith(Messages(), GameLiterals::kCloudUnavailable));
}

TEST_F(FileStoreTest, LoggersAcceptEveryForm)
{
    // Before any logger wakes, events go nowhere.
    AnalyticsLogger::CallLogEvent(AnalyticsLogger::get_Instance(), S("early"));
    for (int kind = 0; kind < 2; ++kind)
    {
        AnalyticsLogger* logger = kind == 0 ? static_cast<AnalyticsLogger*>(NewComponent<NullAnalyticsLogger>("Null"))
                                            : NewComponent<QuietAnalyticsLogger>("Quiet");
        EXPECT_EQ(AnalyticsLogger::get_Instance(), logger);
        scenetest::ClearLog();
        AnalyticsLogger::CallLogEvent(logger, S("e"));
        AnalyticsLogger::CallLogEvent(logger, S("e"), S("k"), S("v"));
        AnalyticsLogger::CallLogEvent(logger, S("e"), S("k"), S("v"), S("k2"), S("v2"));
        AnalyticsLogger::CallLogEvent(logger, S("e"), S("k"), S("v"), S("k2"), S("v2"), S("k3"), S("v3"));
        AnalyticsLogger::CallLogEvent(logger, S("e"), S("k"), S("v"), S("k2"), S("v2"), S("k3"), S("v3"), S("k4"),
                                      S("v4"));
        EXPECT_TRUE(Messages().empty());
    }
    auto* engine = NewComponent<EngineAnalyticsLogger>("Engine");
    scenetest::ClearLog();
    AnalyticsLogger::CallLogEvent(engine, S("menu"), S("screen"), S("title"), S("from"), S("boot"));
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::string(GameLiterals::kAnalyticsSendFailed) + "NotInitialized");
}

bool FailBeforeRename(const std::string& temporary, std::string* error)
{
    EXPECT_TRUE(fs::exists(temporary)) << "the synced copy lies beside the file";
    *error = "injected fault";
    return true;
}

TEST_F(FileStoreTest, AFaultBeforeTheRenameKeepsTheOldCopy)
{
    CloudFolderFileStore* store = NewCloudStore();
    int64_t time = 0;
    bool wroteCloud = false;
    ASSERT_TRUE(Write(store, "a.sav", "old", true, &time, &wroteCloud));
    ios::SetAtomicWriteFaultForTests(&FailBeforeRename);
    scenetest::ClearLog();
    time = DateTicks(2100, 1, 1);
    EXPECT_FALSE(Write(store, "a.sav", "new", true, &time, &wroteCloud));
    ios::SetAtomicWriteFaultForTests(nullptr);
    EXPECT_FALSE(wroteCloud);
    const std::vector<std::string> messages = Messages();
    EXPECT_TRUE(HasMessageStartingWith(messages, GameLiterals::kLocalWriteFailed));
    EXPECT_TRUE(HasMessageStartingWith(messages, GameLiterals::kBackupWriteFailed));
    EXPECT_TRUE(HasMessageStartingWith(messages, GameLiterals::kCloudWriteFailed));
    for (const std::string& folder : {m_Local, m_Backup})
        EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"a.sav"}) << folder << ": no temporary file stays";
    EXPECT_EQ(Get(m_Local + "/a.sav"), "old");
    EXPECT_EQ(Get(m_Backup + "/a.sav"), "old");
    EXPECT_EQ(FolderNames(m_Cloud), std::vector<std::string>{"a.sav"});
    EXPECT_EQ(Get(m_Cloud + "/a.sav"), "old");
}

// The reason the injected fault gives; none while empty.
std::string g_WriteFault;
bool FailWithTheSetReason(const std::string&, std::string* error)
{
    if (g_WriteFault.empty())
        return false;
    *error = g_WriteFault;
    return true;
}

// How many lines of the log start with the text, each checked to carry no
// managed stack (an expected failure of the file system).
int CountWithoutStack(const std::vector<scenetest::LogEntry>& log, const std::string& start)
{
    int count = 0;
    for (const scenetest::LogEntry& entry : log)
        if (entry.message.rfind(start, 0) == 0)
        {
            ++count;
            EXPECT_NE(entry.mode & LogModeNoStackTrace, 0) << entry.message;
        }
    return count;
}

// A store that cannot write (a full or read-only data home) fails every save
// for the same reason: the log reports that once, without a stack, and again
// after a write succeeded in between or when the reason changes.
TEST_F(FileStoreTest, AStoreThatCannotWriteReportsEachFailureOnce)
{
    NewComponent<EngineAnalyticsLogger>("Analytics");
    LocalFileStore* store = NewLocalStore(m_Local, m_Backup);
    ios::SetAtomicWriteFaultForTests(&FailWithTheSetReason);
    struct Step
    {
        const char* what;
        std::string fault;  // empty: the writes succeed
        int writes;
        int failureLines;   // of each copy, local and backup
        int writtenAgain;   // lines saying a copy is written again
    };
    const std::vector<Step> steps = {
        {"a full data home", "No space left on device", 12, 1, 0},
        {"a success", "", 3, 0, 2},
        {"the same failure after the success", "No space left on device", 5, 1, 0},
        {"another reason", "Read-only file system", 5, 1, 0},
        {"the first reason once more", "No space left on device", 2, 1, 0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        g_WriteFault = step.fault;
        scenetest::ClearLog();
        for (int i = 0; i < step.writes; ++i)
        {
            int64_t time = 0;
            bool wroteCloud = false;
            EXPECT_EQ(Write(store, "a.sav", "v" + std::to_string(i), false, &time, &wroteCloud), step.fault.empty());
        }
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        const std::string ending = GameLiterals::kSeparator + (step.fault.empty() ? "-" : step.fault);
        EXPECT_EQ(CountWithoutStack(log, GameLiterals::kLocalWriteFailed + m_Local + "/a.sav: "), step.failureLines);
        EXPECT_EQ(CountWithoutStack(log, GameLiterals::kBackupWriteFailed + m_Backup + "/a.sav: "), step.failureLines);
        EXPECT_EQ(CountWithoutStack(log, GameLiterals::kWrittenAgain), step.writtenAgain);
        // The analytics event goes with the report (the engine logger, not
        // set up, logs each one it is given).
        int events = 0;
        for (const scenetest::LogEntry& entry : log)
        {
            events += entry.message.rfind(GameLiterals::kAnalyticsSendFailed, 0) == 0;
            if (entry.message.rfind(GameLiterals::kLocalWriteFailed, 0) == 0)
            {
                EXPECT_EQ(entry.message.substr(entry.message.size() - ending.size()), ending);
            }
        }
        EXPECT_EQ(events, step.failureLines);
        // The copy the next launch reads is unsaved until a write of it
        // succeeds (the player's status tells of it).
        const std::vector<ios::UnsavedCopy> unsaved = ios::GetUnsavedCopies();
        const bool noted = std::any_of(unsaved.begin(), unsaved.end(), [&](const ios::UnsavedCopy& c) {
            return c.path == m_Local + "/a.sav" && c.reason.find(step.fault) != std::string::npos;
        });
        EXPECT_EQ(noted, !step.fault.empty());
    }
    g_WriteFault.clear();
    ios::SetAtomicWriteFaultForTests(nullptr);
    EXPECT_EQ(Get(m_Local + "/a.sav"), "v2") << "the last whole copy stays";

    // A real failure: the local folder lies under a regular file.
    Put(m_Folder / "blocker", "x");
    store->set_LocalPath(S(m_Folder / "blocker/sub"));
    scenetest::ClearLog();
    for (int i = 0; i < 8; ++i)
    {
        int64_t time = 0;
        bool wroteCloud = false;
        EXPECT_FALSE(Write(store, "a.sav", "w", false, &time, &wroteCloud));
    }
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    EXPECT_EQ(CountWithoutStack(log, GameLiterals::kLocalWriteFailed), 1);
    EXPECT_EQ(CountWithoutStack(log, GameLiterals::kBackupWriteFailed), 0) << "the backup copy is written";
}

bool g_ReadRefused = false;
bool RefuseReadsOfSaves(const std::string& path, int* error)
{
    if (!g_ReadRefused || path.size() < 6 || path.compare(path.size() - 6, 6, "/a.sav") != 0)
        return false;
    *error = EACCES;
    return true;
}

// A copy the store cannot read or must not write (a file of another user,
// a folder or a FIFO in its place, a link that may lead out of the data
// home) is never replaced nor rotated over the older copy, which was read
// instead: the save goes beside it, under the older copy's name, which the
// next launch reads in its turn; the failure is told once and the copy
// stays unsaved (the player's status says so).
TEST_F(FileStoreTest, ACopyThatCannotBeReadOrWrittenStaysAndTheSaveGoesBesideIt)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string& path, const std::string& outside)> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a file of another user",
         [](const std::string& p, const std::string&) {
             Put(p, "5000 coins");
             g_ReadRefused = true;
         },
         "Permission denied"},
        {"a FIFO", [](const std::string& p, const std::string&) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         "a FIFO, not a file"},
        {"a link to a file outside",
         [](const std::string& p, const std::string& outside) {
             Put(outside, "outside");
             fs::create_symlink(outside, p);
         },
         "a symbolic link, not a file"},
    };
    ios::SetFileReadFaultForTests(&RefuseReadsOfSaves);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = m_Folder / c.name + "/Documents";
        const std::string local = folder + "/a.sav";
        const std::string previous = local + ".previous";
        const std::string outside = m_Folder / c.name + "/outside.txt";
        fs::create_directories(folder);
        Put(previous, "62 coins");
        c.make(local, outside);
        const fs::file_type standing = fs::symlink_status(local).type();
        LocalFileStore* store = NewLocalStore(folder);
        EXPECT_EQ(Read(store, "a.sav", true), "62 coins");
        scenetest::ClearLog();
        for (const char* text : {"74 coins", "80 coins"})
        {
            int64_t time = 0;
            bool wroteCloud = false;
            EXPECT_TRUE(Write(store, "a.sav", text, false, &time, &wroteCloud)) << "the progress is kept";
            EXPECT_EQ(fs::symlink_status(local).type(), standing) << "what stands at the copy's name stays";
            EXPECT_EQ(Get(previous), text);
        }
        if (standing == fs::file_type::regular)
        {
            g_ReadRefused = false;
            EXPECT_EQ(Get(local), "5000 coins") << "never written over";
        }
        if (standing == fs::file_type::symlink)
        {
            EXPECT_EQ(Get(outside), "outside") << "nothing is written through the link";
        }
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        EXPECT_EQ(CountWithoutStack(log, GameLiterals::kLocalWriteFailed + local + ": "), 1);
        const std::vector<ios::UnsavedCopy> unsaved = ios::GetUnsavedCopies();
        const auto noted = std::find_if(unsaved.begin(), unsaved.end(),
                                        [&](const ios::UnsavedCopy& u) { return u.path == local; });
        ASSERT_NE(noted, unsaved.end());
        EXPECT_NE(noted->reason.find(c.reason), std::string::npos) << noted->reason;
        EXPECT_NE(noted->reason.find(GameLiterals::kSaveKeptBeside + previous), std::string::npos) << noted->reason;

        // The next launch reads what was saved beside it.
        if (standing == fs::file_type::regular)
            g_ReadRefused = true;
        FileStore::Statics().Instance = nullptr;
        EXPECT_EQ(Read(NewLocalStore(folder), "a.sav", true), "80 coins");
        g_ReadRefused = false;
    }
    ios::SetFileReadFaultForTests(nullptr);
}

// The game has two store components (the boot scene's, which loads the
// save, and its services', which wakes after it): a damaged copy the first
// could not set aside is not rotated over the older copy by the second.
TEST_F(FileStoreTest, ACopyRefusedByOneStoreIsLeftInPlaceByTheStoreThatWakesAfterIt)
{
    const std::string local = m_Local + "/a.sav";
    Put(local, "damaged");
    Put(local + ".previous", "good");
    fs::create_directories(local + ".damaged/inside");
    LocalFileStore* boot = NewLocalStore(m_Local);
    EXPECT_EQ(Read(boot, "a.sav", true), "damaged");
    mrt::String* path = nullptr;
    mrt::String* aside = nullptr;
    mrt::String* error = nullptr;
    EXPECT_FALSE(FileStore::CallSetAside(boot, S("a.sav"), &path, &aside, &error));
    EXPECT_EQ(Read(boot, "a.sav", true), "good");

    LocalFileStore* services = NewLocalStore(m_Local);
    ASSERT_EQ(FileStore::get_Instance(), services);
    EXPECT_EQ(Read(services, "a.sav", true), "good") << "the refused copy is passed over";
    int64_t time = 0;
    bool wroteCloud = false;
    EXPECT_TRUE(Write(services, "a.sav", "new", false, &time, &wroteCloud));
    EXPECT_EQ(Get(local), "damaged");
    EXPECT_EQ(Get(local + ".previous"), "new") << "the loaded copy's progress goes on under its name";
}

// A folder at a copy's name is junk in the copy's place: set aside as a
// refused copy is (named once, its contents kept), so saves keep two copies
// again; at the current copy's name, the older copy is read instead.
TEST_F(FileStoreTest, AFolderAtACopysNameIsSetAsideOnceAndTwoCopiesAreKept)
{
    for (const char* suffix : {".previous", ""})
    {
        SCOPED_TRACE(*suffix ? "the older copy's name" : "the current copy's name");
        const std::string folder = m_Folder / (*suffix ? "older" : "current");
        const std::string local = folder + "/a.sav";
        const std::string blocked = local + suffix;
        LocalFileStore* store = NewLocalStore(folder);
        if (*suffix == 0)
            Put(local + ".previous", "older");
        fs::create_directories(blocked + "/inside");
        scenetest::ClearLog();
        ResetDataFaults();
        if (*suffix == 0)
            EXPECT_EQ(Read(store, "a.sav", true), "older");
        for (const char* text : {"one", "two", "three"})
        {
            int64_t time = 0;
            bool wroteCloud = false;
            EXPECT_TRUE(Write(store, "a.sav", text, false, &time, &wroteCloud));
            EXPECT_EQ(Get(local), text);
            EXPECT_EQ(Read(store, "a.sav", true), text);
        }
        EXPECT_EQ(Get(local + ".previous"), "two") << "two copies are kept";
        const std::string aside = blocked + GameLiterals::kSetAsideSuffix;
        EXPECT_TRUE(fs::is_directory(aside + "/inside")) << "its contents are kept";
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), 1u) << "named once";
        EXPECT_EQ(log[0].message, std::string(GameLiterals::kSaveCopyRefused) + ios::ShownPath(blocked) +
                                      GameLiterals::kSeparator + "The file " + blocked + " is a directory, not a file" +
                                      GameLiterals::kSaveCopyKeptAs + ios::ShownPath(aside));
        EXPECT_EQ(GetDataFaultCount(), 1u);
        const std::vector<ios::UnsavedCopy> unsaved = ios::GetUnsavedCopies();
        EXPECT_TRUE(std::none_of(unsaved.begin(), unsaved.end(), [&](const ios::UnsavedCopy& u) { return u.path == local; }))
            << "the progress is saved";
    }
}

// The cloud copy's failed writes of each save are reported once as well,
// with the warning and the deletion that answer them (here the deletion
// fails too: a folder with a file in it stands in place of the copy); the
// deletion is still tried after every failed write.
TEST_F(FileStoreTest, AFailingCloudCopyIsReportedOnce)
{
    CloudFolderFileStore* store = NewCloudStore();
    fs::create_directories(m_Cloud + "/a.sav/inside");
    scenetest::ClearLog();
    for (int i = 0; i < 6; ++i)
    {
        int64_t time = 0;
        bool wroteCloud = true;
        EXPECT_TRUE(Write(store, "a.sav", "mine", true, &time, &wroteCloud));
        EXPECT_FALSE(wroteCloud);
    }
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    EXPECT_EQ(CountWithoutStack(log, GameLiterals::kCloudWriteFailed), 1);
    EXPECT_EQ(CountWithoutStack(log, GameLiterals::kCloudDeleteFailed), 1);
    int warnings = 0;
    for (const scenetest::LogEntry& entry : log)
        warnings += entry.message.rfind(GameLiterals::kCloudWriteFailedWarning, 0) == 0;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(Get(m_Local + "/a.sav"), "mine");
}

// Something other than a file where a save copy should be is passed over as
// before (the next copy is read), and named once for what it is: reads and
// listings pass it over again without a line.
TEST_F(FileStoreTest, SomethingOtherThanAFileInPlaceOfASaveIsNamedOnce)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string& path)> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "a FIFO, not a file"},
        {"a symbolic link to nothing", [](const std::string& p) { fs::create_symlink("nowhere", p); },
         "a symbolic link to a file that does not exist"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = m_Folder / c.name;
        LocalFileStore* store = NewLocalStore(folder + "/local", folder + "/backup");
        Put(folder + "/backup/a.sav", "backup");
        c.make(folder + "/local/a.sav");
        c.make(folder + "/local/b.sav");
        scenetest::ClearLog();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(Read(store, "a.sav", true), "backup");
            StoredFileList* list = FileStore::CallListFiles(store, S(GameLiterals::kSaveFilePattern));
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(ListCount(list), 0);
        }
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        for (const char* file : {"a.sav", "b.sav"})
            EXPECT_EQ(CountWithoutStack(log, std::string(GameLiterals::kStoredPathPassedOver) + folder + "/local/" +
                                                 file + GameLiterals::kSeparator + c.reason),
                      1)
                << file;
        EXPECT_EQ(log.size(), 2u);
    }
}

// A store name is UTF-16 text: a listed file whose name is not UTF-8 would
// be looked for under another name (its bytes turned into U+FFFD), so it is
// passed over, named once in the shown form, and the other files are listed.
TEST_F(FileStoreTest, AListedFileWhoseNameIsNoUtf8TextIsPassedOverOnce)
{
    const std::string folder = m_Folder / "names";
    LocalFileStore* store = NewLocalStore(folder + "/local", folder + "/backup");
    Put(folder + "/local/a.sav", "a");
    Put(folder + "/local/H\xff.sav", "stray");
    Put(folder + "/local/\xc3\xa9.sav", "accented");
    scenetest::ClearLog();
    for (int i = 0; i < 2; ++i)
    {
        StoredFileList* list = FileStore::CallListFiles(store, S(GameLiterals::kSaveFilePattern));
        ASSERT_NE(list, nullptr);
        std::vector<std::string> names;
        for (int32_t k = 0; k < ListCount(list); ++k)
            names.push_back(fs::path(U(ListAt(list, k)->Path)).filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a.sav", "\xc3\xa9.sav"}));
    }
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    EXPECT_EQ(CountWithoutStack(log, std::string(GameLiterals::kStoredPathPassedOver) + folder + "/local/H\\xFF.sav" +
                                         GameLiterals::kSeparator + GameLiterals::kStoredNameNotText),
              1);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(FileStoreTest, WakingRemovesTheCopiesOfKilledWrites)
{
    EXPECT_FALSE(MatchesPattern(ios::TemporaryFileName("a.sav"), GameLiterals::kSaveFilePattern));
    long writer = 0;
    ASSERT_TRUE(ios::IsTemporaryFileName(ios::TemporaryFileName("a.sav"), &writer));
    EXPECT_EQ(writer, long(getpid()));
    const std::string ended = std::to_string(EndedProcessId());
    const std::string running = std::to_string(long(getppid()));
    const std::string own = ios::TemporaryFileName("e.sav");
    auto plant = [&](const std::string& folder) {
        Put(folder + "/a.sav", "whole");
        Put(folder + "/a.sav.tmp" + ended, "torn");
        Put(folder + "/b.sav.tmp" + std::to_string(long(getpid())), "torn");
        Put(folder + "/" + own, "this process's own, maybe being written");
        Put(folder + "/c.sav.tmp" + running, "being written");
        Put(folder + "/notes.tmp", "not a copy");
        Put(folder + "/d.sav.tmpx1", "not a copy");
    };
    std::vector<std::string> kept = {"a.sav", "c.sav.tmp" + running, "d.sav.tmpx1", own, "notes.tmp"};
    std::sort(kept.begin(), kept.end());
    for (const std::string& folder : {m_Local, m_Backup, m_Cloud})
        plant(folder);
    auto* store = NewComponent<CloudFolderFileStore>("Cloud files");
    scenetest::ClearLog();
    store->set_LocalPath(S(m_Local));
    EXPECT_EQ(FolderNames(m_Local), kept);
    EXPECT_EQ(FolderNames(m_Backup).size(), 7u) << "not its folder yet";
    store->set_BackupPath(S(m_Backup));
    EXPECT_EQ(FolderNames(m_Backup), kept);
    store->set_CloudPath(S(m_Cloud));
    EXPECT_EQ(FolderNames(m_Cloud), kept);
    int removals = 0;
    for (const std::string& message : Messages())
        removals += message.rfind(GameLiterals::kStrayTemporaryRemoved, 0) == 0;
    EXPECT_EQ(removals, 6);
}

// A save folder that is a link out of the data home is not written through:
// neither copy goes outside, the save is noted as not kept (the player then
// ends with status 1 and a line that names the copy), and nothing there is
// removed.
TEST_F(FileStoreTest, ASaveFolderLinkedOutOfTheDataHomeIsNotWrittenThrough)
{
    TempFolder outside;
    const std::string ended = std::to_string(EndedProcessId());
    Put(outside / ("a.sav.tmp" + ended + ".3"), "a killed write's copy");
    fs::create_directory_symlink(outside.Path(), m_Local);
    ios::SetDataHomeOfFiles(m_Folder.Path());
    ios::ResetUnsavedCopies();
    LocalFileStore* store = NewLocalStore(m_Local);
    int64_t time = 0;
    bool wroteCloud = false;
    EXPECT_FALSE(Write(store, "a.sav", "progress", false, &time, &wroteCloud));
    EXPECT_EQ(FolderNames(outside.Path()), std::vector<std::string>{"a.sav.tmp" + ended + ".3"});
    const std::vector<ios::UnsavedCopy> unsaved = ios::GetUnsavedCopies();
    ASSERT_EQ(unsaved.size(), 1u);
    EXPECT_EQ(unsaved[0].path, m_Local + "/a.sav");
    EXPECT_NE(unsaved[0].reason.find("a link to a folder outside"), std::string::npos) << unsaved[0].reason;
    ios::SetDataHomeOfFiles(std::string());
    ios::ResetUnsavedCopies();
}

// A save whose write was killed at its rename left the whole, synced new
// copy under its temporary name: the next wake takes it (the save there
// becomes the older copy), where a torn copy, an older one and a running
// writer's are not taken; the unfinished ones go as before.
TEST_F(FileStoreTest, WakingTakesTheWholeNewerSaveThatAKilledWriteLeft)
{
    const std::string ended = std::to_string(EndedProcessId());
    NewLocalStore(m_Local);
    SaveData* save = SaveData::New(S("A"));
    save->set_Coins(10);
    save->Save(false);
    save->set_Coins(20);
    save->Save(false);
    const std::string path = m_Local + "/A.sav";
    const std::string older = Get(path + ".previous");
    const std::string newer = Get(path);
    ASSERT_NE(older, newer);
    const auto now = fs::file_time_type::clock::now();
    struct Case
    {
        const char* what;
        std::string copy;  // under a killed writer's name
        int secondsAfter;  // written after the save in place
        const char* copyWriter;
        int coins;         // the save read after the wake
    };
    const std::string running = std::to_string(long(getppid()));
    const std::vector<Case> cases = {
        {"the whole newer copy", newer, 5, "ended", 20},
        {"a torn copy", newer.substr(0, newer.size() / 2), 5, "ended", 10},
        {"a copy older than the save", newer, -5, "ended", 10},
        {"a running writer's copy", newer, 5, "running", 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_Local);
        Put(path, older);
        fs::last_write_time(path, now - std::chrono::seconds(60));
        const std::string copy =
            path + ".tmp" + (std::string(c.copyWriter) == "ended" ? ended : running) + ".7";
        Put(copy, c.copy);
        fs::last_write_time(copy, now - std::chrono::seconds(60 - c.secondsAfter));
        NewLocalStore(m_Local);
        SaveData* loaded = SaveData::Load(S("A"), true);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->get_Coins(), c.coins);
        if (c.coins == 20)
        {
            EXPECT_EQ(Get(path + ".previous"), older);
        }
        EXPECT_EQ(fs::exists(copy), std::string(c.copyWriter) == "running") << "an unfinished copy goes";
    }
    // Killed between the two renames: only the copy and the older one.
    fs::remove_all(m_Local);
    Put(path + ".previous", older);
    Put(path + ".tmp" + ended + ".8", newer);
    NewLocalStore(m_Local);
    SaveData* loaded = SaveData::Load(S("A"), true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->get_Coins(), 20);
    EXPECT_EQ(FolderNames(m_Local), (std::vector<std::string>{"A.sav", "A.sav.previous"}));
}

// A launch that kept aside a copy ending where a section would start (its
// older copy holds the section) was killed as it wrote the store whole: the
// next wake takes the whole copy and keeps the cut one under the set-aside
// name, so the older copy stays; a copy an older build wrote (its older copy
// ends there too) becomes the older copy as any whole save does.
TEST_F(FileStoreTest, WakingKeepsTheOlderCopyOfACopyThatEndsBeforeASectionItHolds)
{
    const std::string ended = std::to_string(EndedProcessId());
    const std::string path = m_Local + "/A.sav";
    const auto stored = [](SaveData* store, size_t cutBy) {
        SaveWriter writer;
        store->WriteBody(writer);
        std::vector<uint8_t>& body = writer.Bytes();
        body.resize(body.size() - cutBy);
        SaveData::Scramble(store->Name, body.data(), body.size());
        return std::string(body.begin(), body.end());
    };
    SaveData* older = SaveData::New(S("A"));
    older->set_Coins(10);
    older->AddHighScore(S("board"), S("Ada"), 1, 120.0f);
    SaveData* newer = SaveData::New(S("A"));
    newer->set_Coins(20);
    SaveData* whole = SaveData::New(S("A"));
    whole->set_Coins(20);
    whole->AddHighScore(S("board"), S("Ada"), 1, 120.0f);
    // Where the statistics would start: before their count, the high
    // scores' and the devices' counts, and the closing block.
    const size_t sectionsAfter = 4 + 4 + 4 + 12;
    const std::string cut = stored(newer, sectionsAfter);
    const auto now = fs::file_time_type::clock::now();
    for (const bool olderHoldsIt : {true, false})
    {
        SCOPED_TRACE(olderHoldsIt ? "the older copy holds the section" : "an older build's copies");
        fs::remove_all(m_Local);
        fs::create_directories(m_Local);
        const std::string olderBytes = olderHoldsIt ? stored(older, 0) : stored(SaveData::New(S("A")), sectionsAfter);
        Put(path + ".previous", olderBytes);
        Put(path, cut);
        fs::last_write_time(path, now - std::chrono::seconds(60));
        if (olderHoldsIt)
            Put(path + ".damaged", cut);
        const std::string copy = path + ".tmp" + ended + ".9";
        Put(copy, stored(whole, 0));
        fs::last_write_time(copy, now - std::chrono::seconds(55));
        NewLocalStore(m_Local);
        SaveData* loaded = SaveData::Load(S("A"), true);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->get_Coins(), 20);
        EXPECT_EQ(Get(path + ".previous"), olderHoldsIt ? olderBytes : cut);
        EXPECT_EQ(fs::exists(path + ".damaged"), olderHoldsIt);
        if (olderHoldsIt)
        {
            EXPECT_EQ(Get(path + ".damaged"), cut) << "the cut bytes are kept";
        }
    }
}

// The child of the kill test: saves versions of one file in a loop until it
// is killed. Each version's bytes follow from its number, so a reader can
// tell a whole version from a torn one.
std::string VersionBytes(int version)
{
    std::string bytes = "version " + std::to_string(version) + "\n";
    std::mt19937 random{uint32_t(version)};
    bytes.reserve(bytes.size() + 96 * 1024);
    for (int i = 0; i < 96 * 1024; ++i)
        bytes += char('a' + random() % 26);
    return bytes;
}

bool IsWholeVersion(const std::string& bytes)
{
    if (bytes.rfind("version ", 0) != 0)
        return false;
    const int version = std::atoi(bytes.c_str() + 8);
    return version > 0 && bytes == VersionBytes(version);
}

TEST_F(FileStoreTest, KilledSaverChild)
{
    const char* folder = std::getenv("QUARN_SAVE_LOOP_FOLDER");
    if (folder == nullptr)
        GTEST_SKIP() << "run by KilledSaverLeavesAWholeVersion";
    LocalFileStore* store = NewLocalStore(folder);
    for (int version = 1;; ++version)
    {
        int64_t time = 0;
        bool wroteCloud = false;
        Write(store, "a.sav", VersionBytes(version), false, &time, &wroteCloud);
        if (version == 1)
            Put(std::string(folder) + "/../ready" + std::to_string(getpid()), "");
    }
}

TEST_F(FileStoreTest, KilledSaverLeavesAWholeVersion)
{
    std::mt19937 random{20161u};
    int killedWhileWriting = 0;
    for (int round = 0; round < 6; ++round)
    {
        const std::string variable = "QUARN_SAVE_LOOP_FOLDER=" + m_Local;
        // The killed child cannot remove the folder its fixture made: it
        // makes it under this test's folder, which goes with the test.
        const std::string childTemp = m_Folder / ("child-tmp" + std::to_string(round));
        fs::create_directories(childTemp);
        const std::string temp = "TMPDIR=" + childTemp;
        std::vector<char*> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "TMPDIR=", 7) != 0)
                env.push_back(*e);
        env.push_back(const_cast<char*>(variable.c_str()));
        env.push_back(const_cast<char*>(temp.c_str()));
        env.push_back(nullptr);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=FileStoreTest.KilledSaverChild";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, env.data()), 0);
        // Once the loop has written, kill it at some moment of a later write.
        const std::string ready = m_Folder / ("ready" + std::to_string(child));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(ready) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(fs::exists(ready)) << "the loop did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the loop ended by itself";
        const std::vector<std::string> names = FolderNames(m_Local);
        killedWhileWriting += names.size() > 1;

        // The next wake removes the killed write's copy; the file, or the
        // previous version between the two renames of a save, is whole.
        NewLocalStore(m_Local);
        const std::vector<std::string> after = FolderNames(m_Local);
        using Names = std::vector<std::string>;
        const bool expected = after == Names{"a.sav"} || after == Names{"a.sav", "a.sav.previous"} ||
                              after == Names{"a.sav.previous"};
        EXPECT_TRUE(expected)
            << "round " << round << ": " << testing::PrintToString(after);
        EXPECT_TRUE(IsWholeVersion(Read(FileStore::get_Instance(), "a.sav", true))) << "round " << round;
        if (fs::exists(m_Local + "/a.sav.previous"))
        {
            EXPECT_TRUE(IsWholeVersion(Get(m_Local + "/a.sav.previous"))) << "round " << round;
        }
    }
    RecordProperty("KilledWhileWriting", killedWhileWriting);
}

// Two simulated devices whose cloud document stores share one service root,
// in one process: each has its data home, its own plugin and store; the
// active store and the save facade's state are switched between them.
class CloudDevicesTest : public FileStoreTest
{
protected:
    struct Device
    {
        std::string home;
        plugins::CloudStorage cloud;
        CloudDocumentFileStore* store = nullptr;
        // The save facade's state while the other device runs.
        std::vector<mrt::GCHandle> parked;
        int32_t otherCoins = 0;
        bool loadPending = true;
    };

    void SetUp() override
    {
        FileStoreTest::SetUp();
        FileStoreStatics& statics = FileStore::Statics();
        statics.FileChanged = static_cast<FileChangedHandler*>(
            mrt::DelegateNew(mrt::GetClass<FileChangedHandler>(), nullptr,
                             mrt::ClassFindMethod(mrt::GetClass<FileNews>(), "Changed", 2, 0)));
        statics.FileDownloading = static_cast<FileDownloadingHandler*>(
            mrt::DelegateNew(mrt::GetClass<FileDownloadingHandler>(), nullptr,
                             mrt::ClassFindMethod(mrt::GetClass<FileNews>(), "Downloading", 1, 0)));
        Wake(m_A, "A");
        Wake(m_B, "B");
    }
    void TearDown() override
    {
        for (Device* d : {&m_A, &m_B})
            for (mrt::GCHandle h : d->parked)
                mrt::GCHandleFree(h);
        plugins::CloudStorage::SetCurrent(nullptr);
        AppManager::StaticConstructor();
        FileStoreTest::TearDown();
    }
    void Wake(Device& d, const std::string& name)
    {
        d.home = m_Folder / name;
        fs::create_directories(d.home + "/Documents");
        d.cloud.ConfigureService(m_Root, d.home + "/CloudDocuments", d.home + "/Documents");
        plugins::CloudStorage::SetCurrent(&d.cloud);
        d.store = NewComponent<CloudDocumentFileStore>(("Files " + name).c_str());
        plugins::CloudStorage::SetCurrent(nullptr);
        d.store->set_LocalPath(S(d.home + "/Documents/Saves"));
        d.store->set_BackupPath(S(d.home + "/tmp/Saves"));
    }
    // One frame of the device: its store pumps its plugin.
    void Step(Device& d)
    {
        g_Changed.clear();
        g_ChangedTimes.clear();
        g_Downloading.clear();
        d.store->Update();
    }
    // A save whose reference time is past any copy: the cloud copy is
    // written unless its document waits for its download.
    bool Save(Device& d, const std::string& file, const std::string& text)
    {
        int64_t time = DateTicks(2100, 1, 1);
        bool wroteCloud = false;
        return Write(d.store, file, text, true, &time, &wroteCloud) && wroteCloud;
    }
    std::string Container(Device& d, const std::string& file) { return Get(d.home + "/CloudDocuments/" + file); }
    bool NoNews() const { return g_Changed.empty() && g_Downloading.empty(); }

    // The save facade runs as the device: its store is the active one and
    // the facade's state is the device's.
    void RunAs(Device& d)
    {
        Device& other = &d == &m_A ? m_B : m_A;
        AppManagerStatics& s = AppManager::Statics();
        for (mrt::GCHandle h : other.parked)
            mrt::GCHandleFree(h);
        other.parked = {mrt::GCHandleNew(s.MainStore, false), mrt::GCHandleNew(s.MergedStore, false),
                        mrt::GCHandleNew(s.DeviceStores, false), mrt::GCHandleNew(s.DeferredStores, false)};
        other.otherCoins = s.OtherDevicesCoins;
        other.loadPending = s.LoadPending;
        if (d.parked.empty())
        {
            mrt::GCHandle found = mrt::GCHandleNew(s.SaveDataFound, false), merged = mrt::GCHandleNew(s.SaveDataMerged, false);
            AppManager::StaticConstructor();
            s.SaveDataFound = static_cast<GameController::Callback*>(mrt::GCHandleGetTarget(found));
            s.SaveDataMerged = static_cast<GameController::Callback*>(mrt::GCHandleGetTarget(merged));
            mrt::GCHandleFree(found);
            mrt::GCHandleFree(merged);
        }
        else
        {
            s.MainStore = static_cast<SaveData*>(mrt::GCHandleGetTarget(d.parked[0]));
            s.MergedStore = static_cast<SaveData*>(mrt::GCHandleGetTarget(d.parked[1]));
            s.DeviceStores = static_cast<StoreDictionary*>(mrt::GCHandleGetTarget(d.parked[2]));
            s.DeferredStores = static_cast<StoreDictionary*>(mrt::GCHandleGetTarget(d.parked[3]));
            s.OtherDevicesCoins = d.otherCoins;
            s.LoadPending = d.loadPending;
            for (mrt::GCHandle h : d.parked)
                mrt::GCHandleFree(h);
            d.parked.clear();
        }
        FileStore::Statics().Instance = d.store;
    }

    std::string m_Root = m_Folder / "service";
    Device m_A, m_B;
};

TEST_F(CloudDevicesTest, ADocumentSavedOnOneDeviceReachesTheOther)
{
    ASSERT_TRUE(FileStore::CallIsCloudAvailable(m_A.store));
    EXPECT_EQ(U(m_B.store->get_CloudPath()), m_B.home + "/CloudDocuments");

    // A saves: nothing is answered inside the call; its step uploads.
    g_Changed.clear();
    ASSERT_TRUE(Save(m_A, "devA.sav", "a1"));
    EXPECT_TRUE(NoNews());
    EXPECT_EQ(Get(m_Root + "/devA.sav"), "<missing>");
    Step(m_A);
    EXPECT_EQ(Get(m_Root + "/devA.sav"), "a1");
    int64_t timeOfA = 0;
    ASSERT_TRUE(FileWriteTime(m_A.home + "/CloudDocuments/devA.sav", &timeOfA));
    Step(m_A);
    EXPECT_TRUE(NoNews()) << "a step that changes nothing tells nothing";

    // B hears of it as not downloaded; its store asks, which starts the
    // download; the copy completes at a later step.
    Step(m_B);
    EXPECT_TRUE(g_Changed.empty());
    EXPECT_EQ(g_Downloading, std::vector<std::string>{"devA.sav"});
    EXPECT_TRUE(FileStore::CallIsCloudDownloadPending(m_B.store));
    EXPECT_EQ(Container(m_B, "devA.sav"), "<missing>") << "not within the step that asked";
    Step(m_B);
    EXPECT_EQ(g_Changed, std::vector<std::string>{"devA.sav"});
    EXPECT_EQ(g_ChangedTimes, std::vector<int64_t>{timeOfA}) << "A's modification time";
    EXPECT_TRUE(g_Downloading.empty());
    EXPECT_FALSE(FileStore::CallIsCloudDownloadPending(m_B.store));
    EXPECT_EQ(Container(m_B, "devA.sav"), "a1");
    int64_t timeAtB = 0;
    ASSERT_TRUE(FileWriteTime(m_B.home + "/CloudDocuments/devA.sav", &timeAtB));
    EXPECT_EQ(timeAtB, timeOfA);

    // One update with one downloaded and one pending document: B's own new
    // save goes up while A's next version comes in.
    fs::last_write_time(m_A.home + "/CloudDocuments/devA.sav", fs::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(Save(m_A, "devA.sav", "a2"));
    Step(m_A);
    EXPECT_EQ(Get(m_Root + "/devA.sav"), "a2");
    ASSERT_TRUE(Save(m_B, "devB.sav", "b1"));
    Step(m_B);
    EXPECT_EQ(g_Changed, std::vector<std::string>{"devB.sav"});
    EXPECT_EQ(g_Downloading, std::vector<std::string>{"devA.sav"});
    EXPECT_TRUE(FileStore::CallIsCloudDownloadPending(m_B.store));
    Step(m_B);
    EXPECT_EQ(Container(m_B, "devA.sav"), "a2");
    Step(m_A);
    EXPECT_EQ(g_Downloading, std::vector<std::string>{"devB.sav"}) << "and B's reaches A";
    EXPECT_EQ(Get(m_Root + "/devB.sav"), "b1");

    // A deleted document goes from the root too.
    mrt::String* error = nullptr;
    SyncingFileStore::CallDeleteCloud(m_B.store, S("devB.sav"), &error);
    EXPECT_EQ(error, nullptr);
    Step(m_B);
    EXPECT_EQ(Get(m_Root + "/devB.sav"), "<missing>");
}

TEST_F(CloudDevicesTest, HeldFailedAndUnavailableServiceSteps)
{
    ASSERT_TRUE(Save(m_A, "devA.sav", "a1"));
    Step(m_A);
    Step(m_B);
    Step(m_B);
    ASSERT_EQ(Container(m_B, "devA.sav"), "a1");

    // Held: nothing moves or is told until released.
    fs::last_write_time(m_A.home + "/CloudDocuments/devA.sav", fs::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(Save(m_A, "devA.sav", "a2"));
    m_A.cloud.HoldUpdates(true);
    Step(m_A);
    EXPECT_TRUE(NoNews());
    EXPECT_EQ(Get(m_Root + "/devA.sav"), "a1");
    m_A.cloud.HoldUpdates(false);
    Step(m_A);
    EXPECT_EQ(Get(m_Root + "/devA.sav"), "a2");

    // A failing copy keeps B's old copy, is reported as not downloaded
    // again and logged once.
    m_B.cloud.FailTransfers(true);
    Step(m_B);
    EXPECT_EQ(g_Downloading, std::vector<std::string>{"devA.sav"});
    scenetest::ClearLog();
    for (int i = 0; i < 3; ++i)
    {
        Step(m_B);
        EXPECT_EQ(g_Downloading, std::vector<std::string>{"devA.sav"}) << i;
        EXPECT_TRUE(FileStore::CallIsCloudDownloadPending(m_B.store));
    }
    EXPECT_EQ(Container(m_B, "devA.sav"), "a1");
    std::vector<std::string> messages = Messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.find("download of the document devA.sav") != std::string::npos; }),
              1);
    m_B.cloud.FailTransfers(false);
    Step(m_B);
    EXPECT_EQ(g_Changed, std::vector<std::string>{"devA.sav"});
    EXPECT_EQ(Container(m_B, "devA.sav"), "a2");
    EXPECT_FALSE(FileStore::CallIsCloudDownloadPending(m_B.store));

    // Root names that are not plain are logged once and skipped.
    Put(m_Root + "/bad\x01name.sav", "x");
    scenetest::ClearLog();
    Step(m_B);
    Step(m_B);
    EXPECT_TRUE(NoNews());
    messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("was refused"), std::string::npos);

    // The unavailable switch: told at the next step, not within the call.
    m_B.cloud.SetServiceAvailable(false);
    EXPECT_TRUE(FileStore::CallIsCloudAvailable(m_B.store));
    scenetest::ClearLog();
    Step(m_B);
    EXPECT_FALSE(FileStore::CallIsCloudAvailable(m_B.store));
    EXPECT_TRUE(HasMessageStartingWith(Messages(), GameLiterals::kCloudUnavailable));
    m_B.cloud.SetServiceAvailable(true);
    Step(m_B);
    EXPECT_TRUE(FileStore::CallIsCloudAvailable(m_B.store)) << "asked again at the update";
}

TEST_F(CloudDevicesTest, CoinsSavedOnOneDeviceShowInTheOthersBalance)
{
    NewComponent<AppManager>("App");
    RunAs(m_A);
    SaveData* a = SaveData::New(S("devA"));
    AppManager::set_MainStore(a);
    AppManager::Statics().MergedStore = a;
    AppManager::SaveAll();
    AppManager::AddCoins(40);
    AppManager::SaveAll();
    EXPECT_EQ(a->Changes, 0);
    Step(m_A);

    RunAs(m_B);
    SaveData* b = SaveData::New(S("devB"));
    AppManager::set_MainStore(b);
    AppManager::Statics().MergedStore = b;
    AppManager::SaveAll();
    AppManager::AddCoins(5);
    AppManager::SaveAll();
    EXPECT_EQ(AppManager::get_Coins(), 5) << "A's file has not come yet";
    Step(m_B);
    EXPECT_EQ(g_Downloading, std::vector<std::string>{"devA.sav"});
    Step(m_B);
    EXPECT_EQ(g_Changed, std::vector<std::string>{"devA.sav"});
    EXPECT_TRUE(AppManager::get_LoadPending()) << "the news marks a load";
    AppManager::SaveAll();
    EXPECT_EQ(AppManager::get_Coins(), 45);

    // And B's coins reach A.
    Step(m_B);
    RunAs(m_A);
    Step(m_A);
    Step(m_A);
    AppManager::SaveAll();
    EXPECT_EQ(AppManager::get_Coins(), 45);
}

TEST_F(CloudDevicesTest, ConfiguringRemovesCopiesThatAKillCutShort)
{
    const std::string ended = std::to_string(EndedProcessId());
    const std::string running = std::to_string(long(getppid()));
    const std::string container = m_Folder / "C/CloudDocuments";
    Put(container + "/.c.sav.part" + ended, "torn");
    Put(m_Root + "/.a.sav.part" + ended, "torn");
    Put(m_Root + "/.b.sav.part" + running, "being copied");
    plugins::CloudStorage c;
    c.ConfigureService(m_Root, container, m_Folder / "C/Documents");
    EXPECT_EQ(FolderNames(container), std::vector<std::string>{});
    EXPECT_EQ(FolderNames(m_Root), std::vector<std::string>{".b.sav.part" + running});
    Step(m_B);
    EXPECT_TRUE(NoNews()) << "copies in transit are no documents";
}

// What the engine logger hands to the analytics client: its pairs as a
// dictionary of texts, seen through the client's record of unsent events.
TEST_F(FileStoreTest, EngineLoggerSendsItsPairsAsTexts)
{
    using QuarnEngine::Analytics::AnalyticsClient;
    QuarnEngine::Analytics::AnalyticsClient::SetRecordUnsentEvents(true);
    auto* logger = NewComponent<EngineAnalyticsLogger>("Engine");
    struct Case
    {
        const char* what;
        std::vector<const char*> items;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    const Case cases[] = {
        {"two pairs", {"screen", "title", "from", "boot"}, {{"screen", "title"}, {"from", "boot"}}},
        {"a trailing unpaired item is dropped", {"screen", "title", "from"}, {{"screen", "title"}}},
        {"a key given twice keeps its last value", {"screen", "title", "screen", "shop"}, {{"screen", "shop"}}},
        {"no pairs", {}, {}},
    };
    for (const Case& c : cases)
    {
        auto* items = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), int64_t(c.items.size()));
        for (size_t i = 0; i < c.items.size(); ++i)
            items->Items()[i] = S(c.items[i]);
        scenetest::ClearLog();
        logger->SendEvent(S("menu"), items);
        EXPECT_EQ(U(AnalyticsClient::LastUnsentEventName()), "menu") << c.what;
        QuarnEngine::Analytics::EventData* data = AnalyticsClient::LastUnsentEventData();
        ASSERT_NE(data, nullptr) << c.what;
        ASSERT_EQ(data->get_Count(), int32_t(c.entries.size())) << c.what;
        for (const auto& [key, value] : c.entries)
        {
            mrt::Object* found = nullptr;
            ASSERT_TRUE(data->TryGetValue(S(key), found)) << c.what << ": " << key;
            ASSERT_NE(found, nullptr) << c.what;
            EXPECT_EQ(found->klass, mrt::GetClass<mrt::String>()) << c.what << ": a text entry";
            EXPECT_EQ(U(static_cast<mrt::String*>(found)), value) << c.what;
        }
        // Nothing was sent: the client answers that it is not set up.
        const std::vector<std::string> messages = Messages();
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_EQ(messages[0], std::string(GameLiterals::kAnalyticsSendFailed) + "NotInitialized");
    }
    AnalyticsClient::SetRecordUnsentEvents(false);
    EXPECT_EQ(AnalyticsClient::LastUnsentEventData(), nullptr);
}
} // namespace
} // namespace servicetest
