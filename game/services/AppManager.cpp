#include "game/services/AppManager.h"
#include "game/GameLiterals.h"
#include "game/services/GameLog.h"
#include "game/ManagedList.h"
#include "game/ManagedChecks.h"
#include "game/SaturatingSum.h"
#include "game/services/ItemManager.h"
#include "game/services/MissionManager.h"
#include "game/services/SocialService.h"
#include "platform/ios/FileManager.h"
#include "platform/runtime/MrtAction.h"
#include "core/log/LogOutput.h"
#include "serialize/DataFaults.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include "scriptapi/app/Debug.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/device/Device.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "scriptapi/device/SystemInfo.h"
#include <map>
#include <random>
#include <string>
#include <strings.h>

namespace Game
{
namespace L = GameLiterals;

namespace
{
mrt::String* S(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }

// The file name without folder and extension.
std::string StoreName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The score the game service gets: rounded down and held in the 32-bit
// range (NaN gives 0), since the conversion of a value outside it is not
// defined.
int32_t ServiceScore(float score)
{
    if (std::isnan(score))
        return 0;
    const double floored = std::floor(double(score));
    if (floored <= double(INT32_MIN))
        return INT32_MIN;
    if (floored >= double(INT32_MAX))
        return INT32_MAX;
    return static_cast<int32_t>(floored);
}

// Queues the entry's score for the table; the service's answer goes to the
// entry.
void QueueEntry(SocialService* service, mrt::String* key, HighScoreEntry* entry)
{
    static const mrt::MethodInfo* s_Reported = RequiredMethod(mrt::GetClass<HighScoreEntry>(), "OnReported", 1);
    auto* callback =
        static_cast<SocialResultHandler*>(mrt::DelegateNew(mrt::GetClass<SocialResultHandler>(), entry, s_Reported));
    service->QueueScore(key, ServiceScore(entry->Score), callback);
}

// The game service when it is in the scene and signed in; a scene without
// one counts as signed out.
SocialService* SignedInService()
{
    SocialService* service = SocialService::get_Instance();
    return service != nullptr && service->IsAuthenticated() ? service : nullptr;
}

bool Same(mrt::String* a, mrt::String* b) { return ToUtf8(a) == ToUtf8(b); }

void Raise(GameController::Callback* callback)
{
    if (callback != nullptr)
        callback->Invoke();
}

// New data reached the stores: the unlocked-items total and the goals follow
// it, each when its manager is in the scene.
void RefreshTotalsAndGoals()
{
    if (ItemManager* items = ItemManager::get_Instance())
        items->StoreTotals();
    if (MissionManager* missions = MissionManager::get_Instance())
        missions->CheckGoals();
}

// Runs the operation on the main store, then on the merged store when that
// is another object.
template<class F>
void Both(F&& operation)
{
    AppManagerStatics& s = AppManager::Statics();
    SaveData* main = AppManager::get_MainStore();
    operation(main);
    if (s.MergedStore != main)
        operation(s.MergedStore);
}

StoreDictionary* NewStoreDictionary()
{
    auto* d = static_cast<StoreDictionary*>(mrt::ObjectNew(mrt::GetClass<StoreDictionary>()));
    d->Constructor();
    return d;
}

std::string GeneratedId()
{
    std::random_device device;
    std::mt19937_64 generator(device());
    static const char kHex[] = "0123456789ABCDEF";
    std::string id;
    for (int i = 0; i < 32; ++i)
        id += kHex[generator() & 15];
    return id;
}
} // namespace

mrt::String* DeviceIdentity::GetDeviceId()
{
    mrt::String* id = QuarnEngine::SystemInfo::get_deviceUniqueIdentifier();
    if (id != nullptr && id->length > 0)
        return id;
    mrt::String* key = S(L::kGeneratedDeviceIdKey);
    mrt::String* kept = QuarnEngine::PlayerPrefs::GetString(key);
    if (kept != nullptr && kept->length > 0)
        return kept;
    mrt::String* generated = S(GeneratedId());
    QuarnEngine::PlayerPrefs::TrySetSetString(key, generated);
    return generated;
}

AppManagerStatics& AppManager::Statics()
{
    mrt::Class* klass = mrt::GetClass<AppManager>();
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<AppManagerStatics>(klass);
}

namespace
{
// The string key whose saved text is held, and that text (none: the key was
// missing).
struct HeldString
{
    bool held = false;
    std::string key;
    bool found = false;
    std::string text;
    int64_t time = 0;
};

HeldString& Held()
{
    static HeldString held;
    return held;
}

AppManager::StoreLoadedFn& StoreLoadedListener()
{
    static AppManager::StoreLoadedFn listener = nullptr;
    return listener;
}
} // namespace

void AppManager::StaticConstructor()
{
    // A new session holds no key.
    Held() = HeldString{};
    AppManagerStatics& s = *mrt::StaticFields<AppManagerStatics>(mrt::GetClass<AppManager>());
    s = AppManagerStatics{};
    s.DeviceStores = NewStoreDictionary();
    s.DeferredStores = NewStoreDictionary();
    s.LoadPending = true;
}

SaveData* AppManager::Main()
{
    AppManagerStatics& s = Statics();
    // Reads and writes before the first load load first, instead of
    // reaching a missing store.
    if (s.MainStore == nullptr)
    {
        s.LoadPending = true;
        LoadAll();
    }
    return s.MainStore;
}

SaveData* AppManager::Merged()
{
    Main();
    return Statics().MergedStore;
}

int32_t AppManager::GetInt(mrt::String* key) { return Merged()->GetInt(key); }
int32_t AppManager::GetIntOrDefault(mrt::String* key, int32_t d) { return Merged()->GetIntOrDefault(key, d); }
void AppManager::SetInt(mrt::String* key, int32_t value)
{
    Main();
    Both([&](SaveData* s) { s->SetInt(key, value); });
}
float AppManager::GetFloat(mrt::String* key) { return Merged()->GetFloat(key); }
void AppManager::SetFloat(mrt::String* key, float value)
{
    Main();
    Both([&](SaveData* s) { s->SetFloat(key, value); });
}
mrt::String* AppManager::GetString(mrt::String* key) { return Merged()->GetString(key); }
void AppManager::SetString(mrt::String* key, mrt::String* value)
{
    Main();
    Both([&](SaveData* s) { s->SetString(key, value); });
}
bool AppManager::HasKey(mrt::String* key) { return Merged()->HasKey(key); }
void AppManager::DeleteKey(mrt::String* key)
{
    Main();
    Both([&](SaveData* s) { s->DeleteKey(key); });
}
void AppManager::AddStat(mrt::String* key, mrt::String* name, int32_t amount)
{
    Main();
    Both([&](SaveData* s) { s->AddStat(key, name, amount); });
}
int32_t AppManager::GetStatTotal(mrt::String* key, mrt::String* name) { return Merged()->GetStatTotal(key, name); }
int32_t AppManager::GetStatRunBest(mrt::String* key, mrt::String* name) { return Merged()->GetStatRunBest(key, name); }
int32_t AppManager::GetStatMaxSingle(mrt::String* key, mrt::String* name)
{
    return Merged()->GetStatMaxSingle(key, name);
}
void AppManager::ClearStats()
{
    Main();
    Both([](SaveData* s) { s->ClearStats(); });
}
void AppManager::ResetRunStats()
{
    Main();
    Both([](SaveData* s) { s->ResetRunStats(); });
}
bool AppManager::IsHighScore(mrt::String* key, float score) { return Merged()->IsHighScore(key, score); }
HighScoreEntry* AppManager::AddHighScore(mrt::String* key, mrt::String* name, int32_t rankNumber, float score)
{
    SaveData* main = Main();
    HighScoreEntry* entry = main->AddHighScore(key, name, rankNumber, score);
    if (Statics().MergedStore != main)
        Statics().MergedStore->InsertHighScore(key, entry);
    if (SocialService* service = SignedInService())
        QueueEntry(service, key, entry);
    return entry;
}

void AppManager::NoteHighScoreEdited(HighScoreEntry* entry)
{
    Main();
    Both([entry](SaveData* s) { s->NoteHighScoreEdited(entry); });
}

void AppManager::ResendHighScores()
{
    SocialService* service = SignedInService();
    if (service == nullptr)
        return;
    // One score per table and call: the first unsent entry goes to the
    // service, and every later unsent entry of the table is marked as sent
    // without being sent.
    HighScoreDictionary* tables = Checked(get_MainStore())->HighScores;
    for (int32_t i = 0; i < tables->count; ++i)
    {
        HighScoreTable* table = tables->ValueAt(i);
        bool queued = false;
        for (int32_t j = 0; table != nullptr && j < ListCount(table->Entries); ++j)
        {
            HighScoreEntry* entry = ListAt(table->Entries, j);
            if (entry == nullptr || entry->Submitted)
                continue;
            if (queued)
                entry->Submitted = true;
            else
            {
                QueueEntry(service, tables->KeyAt(i), entry);
                queued = true;
            }
        }
    }
}
HighScoreList* AppManager::GetHighScores(mrt::String* key) { return Merged()->GetHighScores(key); }

namespace
{
// Checks the loaded stores again once a range they are read against is
// known (the rank count, a key that holds a count).
void RefuseOutOfRangeInLoadedStores()
{
    AppManagerStatics& s = AppManager::Statics();
    if (s.MainStore != nullptr)
        s.MainStore->RefuseValuesOutOfRange();
    if (s.MergedStore != nullptr && s.MergedStore != s.MainStore)
        s.MergedStore->RefuseValuesOutOfRange();
    for (int32_t i = 0; s.DeviceStores != nullptr && i < s.DeviceStores->count; ++i)
        s.DeviceStores->ValueAt(i)->RefuseValuesOutOfRange();
}
} // namespace

void AppManager::SetRankCount(int32_t count)
{
    SaveData::SetRankCount(count);
    RefuseOutOfRangeInLoadedStores();
}

void AppManager::KeepCountKey(mrt::String* key)
{
    if (SaveData::KeepCountKey(key))
        RefuseOutOfRangeInLoadedStores();
}

int32_t AppManager::get_Coins()
{
    SaveData* main = Main();
    const int32_t others = Statics().OtherDevicesCoins;
    const int32_t balance = SaturatingAdd(main->Coins, others);
    if (balance >= 0)
        return balance;
    // Spending never takes the balance below 0: stores whose coins add up
    // there are damaged. This device's amount takes the balance to 0 (what
    // the other devices brought stays theirs), and its next save keeps that.
    const std::string line = std::string(L::kSaveCoinsBelowNothing) + std::to_string(balance) + L::kSaveCoinsBelowNothingEnd;
    NoteDataFault((ToUtf8(main->Name) + L::kSaveExtension).c_str(),
                  ("holds coins that add up to " + std::to_string(balance) + ", below nothing").c_str());
    LogOutputOnce(line.c_str(), QuarnEngine::DebugLogMode(QuarnEngine::kDebugLevelError) | LogModeNoStackTrace, 0);
    main->set_Coins(others == INT32_MIN ? INT32_MAX : -others);
    return std::max(SaturatingAdd(main->Coins, others), 0);
}

void AppManager::AddCoins(int32_t amount)
{
    SaveData* main = Main();
    main->set_Coins(SaturatingAdd(main->Coins, amount));
}

void AppManager::HoldStringInSaves(mrt::String* key)
{
    HeldString& held = Held();
    SaveData* main = Statics().MainStore;
    held = HeldString{};
    if (main == nullptr || key == nullptr)
        return;
    held.held = true;
    held.key = ToUtf8(key);
    SaveString entry{};
    held.found = main->Strings->TryGetValue(key, entry) && entry.Text != nullptr;
    if (held.found)
    {
        held.text = ToUtf8(entry.Text);
        held.time = entry.Time;
    }
}

void AppManager::ReleaseHeldString()
{
    HeldString& held = Held();
    if (!held.held)
        return;
    held = HeldString{};
    // The live text is the one the next save writes.
    if (SaveData* main = Statics().MainStore; main != nullptr)
        ++main->Changes;
}

void AppManager::SaveIfDirty()
{
    SaveData* main = Statics().MainStore;
    if (main == nullptr || main->Changes <= 0)
        return;
    const HeldString& held = Held();
    if (!held.held)
    {
        main->Save(true);
        return;
    }
    // The held text is written in place of the live one, which is put back.
    mrt::String* key = S(held.key);
    SaveString live{};
    const bool liveFound = main->Strings->TryGetValue(key, live);
    if (held.found)
        main->Strings->set_Item(key, SaveString{S(held.text), held.time});
    else
        main->Strings->Remove(key);
    main->Save(true);
    if (liveFound)
        main->Strings->set_Item(key, live);
    else
        main->Strings->Remove(key);
}

void AppManager::SaveAll()
{
    SaveIfDirty();
    AppManagerStatics& s = Statics();
    if (s.LoadPending)
    {
        LoadAll();
        if (s.MergedStore != nullptr && s.MergedStore->Changes >= 1)
        {
            Raise(s.SaveDataMerged);
            RefreshTotalsAndGoals();
        }
    }
    SaveIfDirty();
}

namespace
{
// The name of this device's store: the device identifier, unless no save is
// named after it and exactly one is named after it in other letter cases.
// The identifier's file may come back in another case (an older build read
// it as it stood, and a damaged or restored one may differ in case only):
// the save named after it before is still this device's, and read as a
// store of another device its coins and progress would not be the player's.
// Identifiers are random, so no other device's differs in case only.
mrt::String* OwnStoreName(mrt::String* id)
{
    FileStore* store = FileStore::get_Instance();
    if (id == nullptr || store == nullptr)
        return id;
    const std::string own = ToUtf8(id);
    // A save is there when either of its copies is: the store reads the
    // older copy when the current one is gone (a kill between the two
    // renames of a write, or a damaged copy set aside), so the older copy
    // alone is a save of its name as much as the current one.
    const std::string previousPattern = std::string(L::kSaveFilePattern) + L::kPreviousCopySuffix;
    // Each name in other cases, with the file that shows it (the current
    // copy where it is listed). A store's file may be listed from more than
    // one folder.
    std::map<std::string, std::string> others;
    for (const std::string& pattern : {std::string(L::kSaveFilePattern), previousPattern})
    {
        StoredFileList* files = FileStore::CallListFiles(store, S(pattern));
        const bool previous = pattern == previousPattern;
        for (int32_t i = 0; files != nullptr && i < ListCount(files); ++i)
        {
            std::string path = ToUtf8(ListAt(files, i)->Path);
            if (previous)
                path.resize(path.size() - std::strlen(L::kPreviousCopySuffix));
            const std::string name = StoreName(path);
            if (name == own)
                return id;
            // Letters compared without their case (file names hold no NUL).
            if (name.size() == own.size() && strcasecmp(name.c_str(), own.c_str()) == 0 && ios::IsPlainFileName(name))
                others.try_emplace(name, name + L::kSaveExtension + (previous ? L::kPreviousCopySuffix : ""));
        }
    }
    if (others.size() != 1)
        return id;
    const std::string other = others.begin()->first;
    const std::string file = others.begin()->second;
    QuarnEngine::Debug::LogError(
        S(std::string(L::kOwnSaveInOtherCase) + ios::ShownText(own) + L::kOwnSaveInOtherCaseRead + ios::ShownText(file)));
    NoteDataFault(file.c_str(),
                  (std::string(L::kOwnSaveInOtherCaseFault) + ios::ShownText(own) + L::kOwnSaveInOtherCaseFaultEnd).c_str());
    return S(other);
}
} // namespace

void AppManager::LoadAll()
{
    AppManagerStatics& s = Statics();
    if (!s.LoadPending)
        return;
    if (s.MainStore == nullptr)
    {
        mrt::String* id = OwnStoreName(DeviceIdentity::GetDeviceId());
        // A damaged copy of this device's store is set aside, never saved
        // over: the next whole copy loads instead.
        SaveData* main = SaveData::LoadOwn(id);
        if (main == nullptr)
            main = SaveData::New(id);
        if (StoreLoadedFn listener = StoreLoadedListener())
            listener(main);
        main->SetString(S(L::kDeviceGenerationKey), S(std::to_string(QuarnEngine::iOS::Device::get_generation())));
        s.MainStore = main;
        s.MergedStore = main;
    }
    // Whatever happens below, this load is done.
    s.LoadPending = false;
    FileStore* store = FileStore::get_Instance();
    if (store == nullptr)
    {
        QuarnEngine::Debug::LogError(S(L::kNoFileStore));
        return;
    }
    StoredFileList* files = FileStore::CallListFiles(store, S(L::kSaveFilePattern));
    // A folder of many refused files is told in a few lines.
    SaveRefusalTally tally;
    for (int32_t i = 0; files != nullptr && i < ListCount(files); ++i)
        MergeFile(ListAt(files, i));
    tally.Finish();
}

void AppManager::MergeFile(StoredFileInfo* file)
{
    if (file == nullptr)
        mrt::RaiseNullReference();
    AppManagerStatics& s = Statics();
    SaveData* main = s.MainStore;
    const std::string name = StoreName(ToUtf8(file->Path));
    const int64_t t = file->LastWriteTime;
    if (!ios::IsPlainFileName(name))
    {
        if (SaveRefusalTally::Tell(L::kUnsafeFileName))
            QuarnEngine::Debug::LogError(S(std::string(L::kUnsafeFileName) + ios::ShownText(name, true)));
        return;
    }
    if (name == ToUtf8(main->Name))
    {
        if (t <= main->FileTime)
            return;
        SaveData* other = SaveData::Load(main->Name, false);
        if (other == nullptr)
            return;
        main->Merge(other);
        if (s.MergedStore != main)
            s.MergedStore->Merge(other);
        main->set_Coins(std::max(main->Coins, other->Coins));
        main->FileTime = t + kTicksPerMillisecond;
        return;
    }
    mrt::String* key = S(name);
    SaveData* held = nullptr;
    const bool known = s.DeviceStores->TryGetValue(key, held);
    if (known && t <= held->FileTime)
        return;
    SaveData* other = SaveData::Load(key, false);
    if (other == nullptr)
        return;
    if (other->ToCloud)
        other->Save(false);
    if (s.MergedStore == main)
        s.MergedStore = SaveData::Copy(main);
    s.MergedStore->Merge(other);
    s.DeferredStores->Remove(key);
    s.DeviceStores->set_Item(key, other);
    // Summed again over every other device: a sum that stopped at the end of
    // its range could not take one device's amount back out.
    s.OtherDevicesCoins = 0;
    for (int32_t i = 0; i < s.DeviceStores->count; ++i)
        s.OtherDevicesCoins = SaturatingAdd(s.OtherDevicesCoins, s.DeviceStores->ValueAt(i)->Coins);
    main->AddDevice(other->Name);
    s.MergedStore->AddDevice(other->Name);
}

void AppManager::SetStoreLoadedListener(StoreLoadedFn listener) { StoreLoadedListener() = listener; }

void AppManager::MarkLoadPending(bool notify)
{
    AppManagerStatics& s = Statics();
    if (s.LoadPending)
        return;
    s.LoadPending = true;
    if (notify)
        Raise(s.SaveDataFound);
}

void AppManager::OnFileChanged(mrt::String* file, int64_t t)
{
    AppManagerStatics& s = Statics();
    SaveData* main = s.MainStore;
    if (main == nullptr)
        return;
    mrt::String* name = S(StoreName(ToUtf8(file)));
    if (Same(name, main->Name))
    {
        if (t > main->FileTime)
            MarkLoadPending(true);
        return;
    }
    SaveData* held = nullptr;
    if (s.DeviceStores->TryGetValue(name, held))
    {
        if (t > held->FileTime)
        {
            MarkLoadPending(true);
            held->ToCloud = false;
        }
        return;
    }
    MarkLoadPending(!s.DeferredStores->ContainsKey(name));
}

void AppManager::OnFileDownloading(mrt::String* file)
{
    QuarnEngine::Debug::Log(S(std::string(L::kFileDownloading) + ShownName(file)));
}

bool AppManager::ImportSave(mrt::ArrayOf<uint8_t>* bytes)
{
    SaveData* main = Main();
    SaveData* imported = SaveData::Parse(main->Name, bytes, SaveNow(), true);
    if (imported == nullptr)
        return false;
    main->Merge(imported);
    AppManagerStatics& s = Statics();
    if (s.MergedStore != main)
        s.MergedStore->Merge(imported);
    // The same file imported again brings its coins once: the store keeps a
    // mark made of the file's store name and creation time.
    mrt::String* mark =
        S(std::string(L::kImportedSavePrefix) + ToUtf8(imported->Name) + L::kSeparator + std::to_string(imported->Created));
    if (!main->HasKey(mark))
    {
        main->set_Coins(SaturatingAdd(main->Coins, imported->Coins));
        SetInt(mark, 1);
    }
    RefreshTotalsAndGoals();
    return true;
}

void AppManager::ResetAll()
{
    Main();
    Both([](SaveData* s) { s->Clear(); });
    AppManagerStatics& s = Statics();
    s.OtherDevicesCoins = 0;
    s.DeviceStores->Clear();
    s.DeferredStores->Clear();
    s.LoadPending = false;
    if (FileStore* store = FileStore::get_Instance())
        FileStore::CallDeleteAll(store);
}

void AppManager::Awake()
{
    QuarnEngine::Object::DontDestroyOnLoad(get_gameObject());
    FileStoreStatics& files = FileStore::Statics();
    const mrt::MethodInfo* changed = mrt::ClassFindMethod(mrt::GetClass<AppManager>(), "OnFileChanged", 2, 0);
    const mrt::MethodInfo* downloading = mrt::ClassFindMethod(mrt::GetClass<AppManager>(), "OnFileDownloading", 1, 0);
    files.FileChanged = static_cast<FileChangedHandler*>(mrt::DelegateCombine(
        files.FileChanged, mrt::DelegateNew(mrt::GetClass<FileChangedHandler>(), this, changed)));
    files.FileDownloading = static_cast<FileDownloadingHandler*>(mrt::DelegateCombine(
        files.FileDownloading, mrt::DelegateNew(mrt::GetClass<FileDownloadingHandler>(), this, downloading)));
}

MRT_DICTIONARY_INSTANCE(StoreDictionary)

MRT_CLASS(DeviceIdentity, mrt::Object, GameLiterals::kImage, "", "DeviceIdentity")
{
    c.Method<&DeviceIdentity::GetDeviceId>("GetDeviceId");
}

MRT_CLASS(AppManager, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "AppManager")
{
    c.StaticField("SaveDataFound", &AppManagerStatics::SaveDataFound);
    c.StaticField("SaveDataMerged", &AppManagerStatics::SaveDataMerged);
    c.StaticField("MainStore", &AppManagerStatics::MainStore, mrt::kFieldPrivate);
    c.StaticField("MergedStore", &AppManagerStatics::MergedStore, mrt::kFieldPrivate);
    c.StaticField("DeviceStores", &AppManagerStatics::DeviceStores, mrt::kFieldPrivate);
    c.StaticField("DeferredStores", &AppManagerStatics::DeferredStores, mrt::kFieldPrivate);
    c.StaticField("OtherDevicesCoins", &AppManagerStatics::OtherDevicesCoins, mrt::kFieldPrivate);
    c.StaticField("LoadPending", &AppManagerStatics::LoadPending, mrt::kFieldPrivate);
    c.StaticConstructor<&AppManager::StaticConstructor>();
    c.Method<&AppManager::get_MainStore>("get_MainStore");
    c.Method<&AppManager::set_MainStore>("set_MainStore");
    c.Method<&AppManager::get_MergedStore>("get_MergedStore");
    c.Method<&AppManager::get_HasMainStore>("get_HasMainStore");
    c.Method<&AppManager::get_DeviceStores>("get_DeviceStores");
    c.Method<&AppManager::get_LoadedStoreCount>("get_LoadedStoreCount");
    c.Method<&AppManager::get_DeferredStores>("get_DeferredStores");
    c.Method<&AppManager::get_DeferredStoreCount>("get_DeferredStoreCount");
    c.Method<&AppManager::get_LoadPending>("get_LoadPending");
    c.Method<&AppManager::get_IsReady>("get_IsReady");
    c.Method<&AppManager::ResendHighScores>("ResendHighScores");
    c.Method<&AppManager::GetInt>("GetInt");
    c.Method<&AppManager::GetIntOrDefault>("GetIntOrDefault");
    c.Method<&AppManager::SetInt>("SetInt");
    c.Method<&AppManager::GetFloat>("GetFloat");
    c.Method<&AppManager::SetFloat>("SetFloat");
    c.Method<&AppManager::GetString>("GetString");
    c.Method<&AppManager::SetString>("SetString");
    c.Method<&AppManager::HasKey>("HasKey");
    c.Method<&AppManager::DeleteKey>("DeleteKey");
    c.Method<&AppManager::AddStat>("AddStat");
    c.Method<&AppManager::GetStatTotal>("GetStatTotal");
    c.Method<&AppManager::GetStatRunBest>("GetStatRunBest");
    c.Method<&AppManager::GetStatMaxSingle>("GetStatMaxSingle");
    c.Method<&AppManager::ClearStats>("ClearStats");
    c.Method<&AppManager::ResetRunStats>("ResetRunStats");
    c.Method<&AppManager::IsHighScore>("IsHighScore");
    c.Method<&AppManager::AddHighScore>("AddHighScore");
    c.Method<&AppManager::GetHighScores>("GetHighScores");
    c.Method<&AppManager::get_Coins>("get_Coins");
    c.Method<&AppManager::AddCoins>("AddCoins");
    c.Method<&AppManager::SaveIfDirty>("SaveIfDirty");
    c.Method<&AppManager::SaveAll>("SaveAll");
    c.Method<&AppManager::LoadAll>("LoadAll");
    c.Method<&AppManager::MergeFile>("MergeFile");
    c.Method<&AppManager::MarkLoadPending>("MarkLoadPending");
    c.Method<&AppManager::ImportSave>("ImportSave");
    c.Method<&AppManager::ResetAll>("ResetAll");
    c.Method<&AppManager::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&AppManager::OnFileChanged>("OnFileChanged", mrt::kMethodPrivate);
    c.Method<&AppManager::OnFileDownloading>("OnFileDownloading", mrt::kMethodPrivate);
}
} // namespace Game
