// The save facade over two simulated devices that share one cloud folder:
// the merged view, the coin balance across devices, file news, imports and
// resets, and the first start without a file.
#include "ServicesTestSupport.h"
#include "game/services/AppManager.h"
#include "game/SaturatingSum.h"
#include "platform/ios/Host.h"
#include "core/log/LogOutput.h"
#include "serialize/DataFaults.h"
#include "tests/support/TestHost.h"
#include <filesystem>
#include <fstream>
#include <iterator>

namespace servicetest
{
namespace
{
int g_Found = 0;
int g_Merged = 0;
struct SaveNews : mrt::Object
{
    static void Found() { ++g_Found; }
    static void Merged() { ++g_Merged; }
};
} // namespace

MRT_CLASS(SaveNews, mrt::Object, "Game.dll", "", "SaveNews")
{
    c.Method<&SaveNews::Found>("Found");
    c.Method<&SaveNews::Merged>("Merged");
}

namespace
{
namespace fs = std::filesystem;

GameController::Callback* Listener(const char* name)
{
    return static_cast<GameController::Callback*>(mrt::DelegateNew(mrt::GetClass<GameController::Callback>(), nullptr,
                                                                    mrt::ClassFindMethod(mrt::GetClass<SaveNews>(), name, 0, 0)));
}

// A device host for a test's length: its device identifier names the store.
struct DeviceHost
{
    TempFolder home;
    bool started = false;
    DeviceHost()
    {
        std::string error;
        started = ios::Host::Start(VirtualTimeHostOptions(home), &error) != nullptr;
        if (!started)
            ADD_FAILURE() << error;
    }
    ~DeviceHost()
    {
        if (started)
            ios::Host::Shutdown();
    }
};

class AppManagerTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        AppManager::StaticConstructor();
        AppManager::Statics().SaveDataFound = Listener("Found");
        AppManager::Statics().SaveDataMerged = Listener("Merged");
        g_Found = g_Merged = 0;
    }
    void TearDown() override
    {
        AppManager::StaticConstructor();
        ServicesTest::TearDown();
    }
    // The file store of a device: its own local folder, the shared cloud.
    CloudFolderFileStore* Device(const std::string& name)
    {
        auto* store = NewComponent<CloudFolderFileStore>(name.c_str());
        store->set_LocalPath(S(m_Folder / name));
        store->set_CloudPath(S(m_Folder / "cloud"));
        fs::create_directories(m_Folder / "cloud");
        return store;
    }
    // Another device saves its store with the coins, its file a few seconds
    // newer each time.
    void OtherDeviceSaves(int32_t coins, int32_t level)
    {
        FileStore* active = FileStore::get_Instance();
        FileStore::Statics().Instance = m_Other;
        SaveData* s = SaveData::New(S("devB"));
        s->Coins = coins;
        s->SetInt(S("level"), level);
        s->FileTime = DateTicks(2100, 1, 1); // its reference is past the cloud copy
        s->Save(true);
        m_OtherSaves += 5;
        fs::last_write_time(m_Folder / "cloud/devB.sav",
                            fs::file_time_type::clock::now() + std::chrono::seconds(m_OtherSaves));
        FileStore::Statics().Instance = active;
    }
    static int64_t CloudTime(const std::string& path)
    {
        int64_t t = 0;
        FileWriteTime(path, &t);
        return t;
    }

    TempFolder m_Folder;
    FileStore* m_Other = nullptr;
    int m_OtherSaves = 0;
};

TEST_F(AppManagerTest, BalanceAddsEachDeviceOnce)
{
    m_Other = Device("devB");
    Device("devA");
    OtherDeviceSaves(100, 4);
    SaveData* mine = SaveData::New(S("devA"));
    mine->Coins = 10;
    mine->SetInt(S("level"), 2);
    AppManager::set_MainStore(mine);
    AppManager::Statics().MergedStore = mine;

    AppManager::SaveAll();
    EXPECT_FALSE(AppManager::get_LoadPending());
    EXPECT_EQ(AppManager::get_LoadedStoreCount(), 1);
    EXPECT_EQ(AppManager::get_Coins(), 110);
    EXPECT_NE(AppManager::get_MergedStore(), mine) << "a separate view after the first other device";
    EXPECT_EQ(AppManager::GetInt(S("level")), 4);
    EXPECT_EQ(mine->GetInt(S("level")), 2);
    EXPECT_TRUE(mine->HasDevice(S("devB")));
    EXPECT_TRUE(AppManager::get_MergedStore()->HasDevice(S("devB")));
    EXPECT_EQ(g_Merged, 1);
    EXPECT_EQ(mine->Changes, 0) << "saved";

    // Writes reach both stores.
    AppManager::SetInt(S("level"), 9);
    EXPECT_EQ(mine->GetInt(S("level")), 9);
    EXPECT_EQ(AppManager::GetInt(S("level")), 9);

    // The other device's newer file: its old amount is replaced.
    OtherDeviceSaves(150, 5);
    AppManager::MarkLoadPending(true);
    AppManager::MarkLoadPending(true);
    EXPECT_EQ(g_Found, 1);
    AppManager::SaveAll();
    EXPECT_EQ(AppManager::get_Coins(), 160);
    EXPECT_EQ(AppManager::GetInt(S("level")), 9) << "the larger int stays";

    // The same listing again merges nothing.
    AppManager::MarkLoadPending(false);
    AppManager::SaveAll();
    EXPECT_EQ(AppManager::get_Coins(), 160);

    // Spending goes to this device's coins only.
    mine->Coins = 10;
    AppManager::Statics().OtherDevicesCoins = 100;
    AppManager::AddCoins(-30);
    EXPECT_EQ(mine->Coins, -20);
    EXPECT_EQ(AppManager::get_Coins(), 80);
}

// Spending never takes the balance below 0: stores whose coins add up below
// it are damaged. This device's amount takes the balance to 0, named once as
// damaged data; a device's own amount below 0 that the others' coins cover
// is a balance like any other.
TEST_F(AppManagerTest, CoinsAddingUpBelowNothingAreDamage)
{
    struct Case
    {
        const char* name;
        int32_t mine;
        int32_t others;
        int32_t balance;
        int32_t kept;  // this device's amount afterwards
        bool damaged;
    };
    const Case cases[] = {
        {"the least amount there is", INT32_MIN, 0, 0, 0, true},
        {"below what the others brought", -50, 20, 0, -20, true},
        {"the others' coins below nothing", 5, -30, 0, 30, true},
        {"spent of what the others brought", -20, 100, 80, -20, false},
        {"none at all", 0, 0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetDataFaults();
        ClearLogOutputOnceSet();
        scenetest::ClearLog();
        SaveData* mine = SaveData::New(S("devA"));
        mine->Coins = c.mine;
        AppManager::set_MainStore(mine);
        AppManager::Statics().MergedStore = mine;
        AppManager::Statics().OtherDevicesCoins = c.others;
        EXPECT_EQ(AppManager::get_Coins(), c.balance);
        EXPECT_EQ(AppManager::get_Coins(), c.balance) << "asked again";
        EXPECT_EQ(mine->Coins, c.kept);
        EXPECT_EQ(GetDataFaultCount(), c.damaged ? 1u : 0u);
        if (c.damaged)
            EXPECT_EQ(GetFirstDataFault(), "the file 'devA.sav' holds coins that add up to " +
                                               std::to_string(SaturatingAdd(c.mine, c.others)) + ", below nothing");
        EXPECT_EQ(scenetest::TakeLog().size(), c.damaged ? 1u : 0u) << "named once";
    }
}

// Coin sums stop at the ends of the 32-bit range: a save holding the most
// coins there are (2^31 - 1) ends a run that earned more with the same
// amount, not with a debt; the balance over the devices, an import and a
// bonus of many coins worth many each stop there as well.
TEST_F(AppManagerTest, CoinSumsStopAtTheEndsOfTheirRange)
{
    m_Other = Device("devB");
    Device("devA");
    OtherDeviceSaves(INT32_MAX - 10, 1);
    SaveData* mine = SaveData::New(S("devA"));
    mine->Coins = INT32_MAX;
    AppManager::set_MainStore(mine);
    AppManager::Statics().MergedStore = mine;
    AppManager::SaveAll();
    EXPECT_EQ(AppManager::get_Coins(), INT32_MAX) << "this device's coins and the other device's";

    struct Case
    {
        const char* name;
        int32_t coins;
        int32_t amount;
        int32_t expected;
    };
    const Case cases[] = {
        {"earned at the top", INT32_MAX, 5, INT32_MAX},
        {"earned just below the top", INT32_MAX - 2, 5, INT32_MAX},
        {"spent", INT32_MAX, -200, INT32_MAX - 200},
        {"spent at the bottom", INT32_MIN + 1, -5, INT32_MIN},
        {"earned from the bottom", INT32_MIN, 5, INT32_MIN + 5},
    };
    for (const Case& c : cases)
    {
        mine->Coins = c.coins;
        AppManager::AddCoins(c.amount);
        EXPECT_EQ(mine->Coins, c.expected) << c.name;
    }

    // What is saved loads as it was saved.
    mine->Coins = INT32_MAX;
    AppManager::AddCoins(1000);
    AppManager::SaveIfDirty();
    SaveData* loaded = SaveData::Load(S("devA"), true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Coins, INT32_MAX);

    // An imported save's coins on top of the most there are.
    SaveData* file = SaveData::New(S("devA"));
    file->Coins = 40;
    SaveWriter writer;
    file->WriteBody(writer);
    std::vector<uint8_t> bytes = writer.Bytes();
    SaveData::Scramble(S("devA"), bytes.data(), bytes.size());
    auto* array = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(bytes.size()));
    std::memcpy(array->Items(), bytes.data(), bytes.size());
    EXPECT_TRUE(AppManager::ImportSave(array));
    EXPECT_EQ(mine->Coins, INT32_MAX);
}

TEST_F(AppManagerTest, OwnFileFromTheCloudMergesOnceAndFileNewsMarksLoads)
{
    Device("devA");
    SaveData* cloudCopy = SaveData::New(S("devA"));
    cloudCopy->Coins = 70;
    cloudCopy->SetInt(S("best"), 12);
    cloudCopy->Save(true);
    SaveData* mine = SaveData::New(S("devA"));
    mine->Coins = 30;
    AppManager::set_MainStore(mine);
    AppManager::Statics().MergedStore = mine;

    AppManager::LoadAll();
    const int64_t listed = CloudTime(m_Folder / "cloud/devA.sav");
    EXPECT_EQ(mine->Coins, 70) << "the larger amount";
    EXPECT_EQ(mine->GetInt(S("best")), 12);
    EXPECT_EQ(mine->FileTime, listed + kTicksPerMillisecond);
    EXPECT_EQ(AppManager::get_MergedStore(), mine);

    // News of the own file: not later than the merged copy changes nothing.
    auto* manager = NewComponent<AppManager>("App");
    ASSERT_NE(FileStore::Statics().FileChanged, nullptr) << "subscribed at wake-up";
    FileStore::Statics().FileChanged->Invoke(S("devA.sav"), listed);
    EXPECT_FALSE(AppManager::get_LoadPending());
    FileStore::Statics().FileChanged->Invoke(S("devA.sav"), listed + 10 * kTicksPerMillisecond);
    EXPECT_TRUE(AppManager::get_LoadPending());
    EXPECT_EQ(g_Found, 1);
    manager->OnFileChanged(S("devC.sav"), listed);
    EXPECT_EQ(g_Found, 1) << "already pending";
}

TEST_F(AppManagerTest, FirstStartCreatesAndSavesTheMainStore)
{
    Device("devA");
    scenetest::ClearLog();
    AppManager::SaveAll();
    SaveData* main = AppManager::get_MainStore();
    ASSERT_NE(main, nullptr);
    EXPECT_GT(main->Name->length, 0) << "the store name is never empty";
    EXPECT_TRUE(main->HasKey(S(GameLiterals::kDeviceGenerationKey)));
    EXPECT_EQ(g_Merged, 1);
    EXPECT_EQ(main->Changes, 0);
    EXPECT_TRUE(fs::exists(m_Folder / ("devA/" + U(main->Name) + ".sav")));
    EXPECT_TRUE(fs::exists(m_Folder / ("cloud/" + U(main->Name) + ".sav")));
}

// A held key's text is saved as it stood when held, while the game reads the
// live one; the release lets the next save write the live text. A key missing
// when held stays missing in the saves.
TEST_F(AppManagerTest, AHeldStringIsSavedAsItStoodUntilItsRelease)
{
    Device("devA");
    AppManager::SaveAll();
    AppManager::SetString(S("news"), S("a"));
    AppManager::SaveIfDirty();
    const std::string name = U(AppManager::get_MainStore()->Name);
    auto saved = [&](const char* key) {
        SaveData* s = SaveData::Load(S(name), true);
        return s == nullptr ? std::string("(no store)") : s->HasKey(S(key)) ? U(s->GetString(S(key))) : "(missing)";
    };

    AppManager::HoldStringInSaves(S("news"));
    AppManager::SetString(S("news"), S("b"));
    AppManager::AddCoins(5);
    AppManager::SaveIfDirty();
    EXPECT_EQ(saved("news"), "a");
    EXPECT_EQ(SaveData::Load(S(name), true)->Coins, 5) << "the rest is saved";
    EXPECT_EQ(U(AppManager::GetString(S("news"))), "b") << "the game reads the live text";
    AppManager::ReleaseHeldString();
    AppManager::SaveIfDirty();
    EXPECT_EQ(saved("news"), "b");

    AppManager::HoldStringInSaves(S("fresh"));
    AppManager::SetString(S("fresh"), S("x"));
    AppManager::SaveAll();
    EXPECT_EQ(saved("fresh"), "(missing)");
    AppManager::ReleaseHeldString();
    AppManager::ReleaseHeldString();
    AppManager::SaveAll();
    EXPECT_EQ(saved("fresh"), "x");
}

TEST_F(AppManagerTest, ReadsBeforeTheFirstLoadLoadFirst)
{
    Device("devA");
    EXPECT_FALSE(AppManager::get_HasMainStore());
    EXPECT_EQ(AppManager::GetInt(S("anything")), 0);
    EXPECT_TRUE(AppManager::get_HasMainStore());
    AppManager::SetInt(S("x"), 3);
    EXPECT_EQ(AppManager::GetInt(S("x")), 3);
}

TEST_F(AppManagerTest, ImportCreditsCoinsOnceAndResetClearsEverything)
{
    Device("devA");
    SaveData* mine = SaveData::New(S("devA"));
    mine->Coins = 5;
    AppManager::set_MainStore(mine);
    AppManager::Statics().MergedStore = mine;
    AppManager::Statics().LoadPending = false;

    SaveData* file = SaveData::New(S("devA"));
    file->Coins = 40;
    file->SetInt(S("best"), 8);
    SaveWriter writer;
    file->WriteBody(writer);
    std::vector<uint8_t> bytes = writer.Bytes();
    SaveData::Scramble(S("devA"), bytes.data(), bytes.size());
    auto import = [&] {
        auto* array = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(bytes.size()));
        std::memcpy(array->Items(), bytes.data(), bytes.size());
        return AppManager::ImportSave(array);
    };
    EXPECT_TRUE(import());
    EXPECT_EQ(mine->Coins, 45);
    EXPECT_EQ(mine->GetInt(S("best")), 8);
    EXPECT_TRUE(import());
    EXPECT_EQ(mine->Coins, 45) << "the same file credits its coins once";

    // Bytes of another store fail the header check and change nothing.
    SaveWriter otherWriter;
    SaveData::New(S("devZ"))->WriteBody(otherWriter);
    bytes = otherWriter.Bytes();
    SaveData::Scramble(S("devZ"), bytes.data(), bytes.size());
    const int32_t changes = mine->Changes;
    EXPECT_FALSE(import());
    EXPECT_EQ(mine->Changes, changes);

    AppManager::SaveIfDirty();
    ASSERT_TRUE(fs::exists(m_Folder / "devA/devA.sav"));
    AppManager::Statics().OtherDevicesCoins = 12;
    AppManager::ResetAll();
    EXPECT_EQ(AppManager::get_Coins(), 0);
    EXPECT_EQ(mine->GetInt(S("best")), 0);
    EXPECT_FALSE(AppManager::get_LoadPending());
    EXPECT_FALSE(fs::exists(m_Folder / "devA/devA.sav"));
    EXPECT_FALSE(fs::exists(m_Folder / "cloud/devA.sav"));
}

// The bytes of a store file: a store of the name with the coins and ints.
std::string FileBytes(const std::string& name, int32_t coins)
{
    SaveData* store = SaveData::New(S(name));
    store->Coins = coins;
    for (int i = 0; i < 12; ++i)
        store->SetInt(S("key" + std::to_string(i)), coins + i);
    SaveWriter writer;
    store->WriteBody(writer);
    std::vector<uint8_t> bytes = writer.Bytes();
    SaveData::Scramble(S(name), bytes.data(), bytes.size());
    return std::string(bytes.begin(), bytes.end());
}
void PutFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}
std::string GetFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
}

// A damaged copy of this device's own store is set aside with one error line
// and the next whole copy loads and is written whole at once; with none, the
// store starts empty. Either way the damaged bytes stay, and the first save
// writes a whole file.
TEST_F(AppManagerTest, ADamagedOwnCopyIsSetAsideAndTheNextWholeCopyLoads)
{
    enum Copy
    {
        None,
        Whole,
        Damaged,
        OtherStore,
    };
    struct Case
    {
        const char* what;
        Copy local, previous, cloud;
        int32_t coins;
    };
    const Case cases[] = {
        {"local copy damaged, previous version whole", Damaged, Whole, None, 20},
        {"local copy damaged, cloud copy whole", Damaged, None, Whole, 30},
        {"local copy written for another store", OtherStore, None, None, 0},
        {"every copy damaged", Damaged, Damaged, Damaged, 0},
    };
    DeviceHost host;
    ASSERT_TRUE(host.started);
    const std::string id = U(DeviceIdentity::GetDeviceId());
    ASSERT_EQ(U(DeviceIdentity::GetDeviceId()), id);
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string base = m_Folder / ("case" + std::to_string(n++));
        auto* store = NewComponent<CloudFolderFileStore>("Files");
        store->set_LocalPath(S(base + "/local"));
        store->set_CloudPath(S(base + "/cloud"));
        fs::create_directories(base + "/cloud");
        const std::string local = base + "/local/" + id + ".sav";
        const std::string whole[] = {FileBytes(id, 10), FileBytes(id, 20), FileBytes(id, 30)};
        std::vector<std::pair<std::string, std::string>> damaged; // path, bytes
        const std::pair<Copy, std::string> copies[] = {
            {c.local, local}, {c.previous, local + ".previous"}, {c.cloud, base + "/cloud/" + id + ".sav"}};
        for (int k = 0; k < 3; ++k)
        {
            const std::string& path = copies[k].second;
            if (copies[k].first == Whole)
                PutFile(path, whole[k]);
            else if (copies[k].first == Damaged)
                damaged.emplace_back(path, whole[k].substr(0, id.size() + 2)); // cut in its coins
            else if (copies[k].first == OtherStore)
                damaged.emplace_back(path, FileBytes("someone else", 40));
        }
        for (const auto& [path, bytes] : damaged)
            PutFile(path, bytes);
        AppManager::StaticConstructor();
        scenetest::ClearLog();

        AppManager::LoadAll();
        SaveData* main = AppManager::get_MainStore();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(U(main->Name), id);
        EXPECT_EQ(main->Coins, c.coins);
        EXPECT_EQ(main->GetInt(S("key3")), c.coins == 0 ? 0 : c.coins + 3);
        EXPECT_EQ(main->Changes, 1) << "the device generation only: nothing was merged a second time";
        if (c.coins != 0 && !damaged.empty())
        {
            // The copy that loaded after a damaged one was set aside is the
            // store's whole current file from the start, before any save.
            ASSERT_NE(GetFile(local), "<missing>");
            SaveData* written = SaveData::Load(S(id), true);
            ASSERT_NE(written, nullptr);
            EXPECT_EQ(written->Coins, c.coins);
        }
        std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), damaged.size()) << "one line per refused copy, and nothing else";
        for (size_t k = 0; k < damaged.size(); ++k)
        {
            const std::string& path = damaged[k].first;
            const std::string line = log[k].message;
            EXPECT_EQ(line.rfind(std::string(GameLiterals::kSaveCopyRefused) + path + ": ", 0), 0u) << line;
            EXPECT_NE(line.find(GameLiterals::kSaveCopyKeptAs + path + ".damaged"), std::string::npos) << line;
            const bool otherStore = copies[0].first == OtherStore && path == local;
            EXPECT_NE(line.find(otherStore ? GameLiterals::kSaveHeaderMismatch : GameLiterals::kSaveDamaged),
                      std::string::npos)
                << line;
            if (path != local || c.coins == 0)
            {
                EXPECT_FALSE(fs::exists(path)) << path << ": set aside, and no whole copy written in its place";
            }
            EXPECT_EQ(GetFile(path + ".damaged"), damaged[k].second) << path;
        }
        StoredFileList* listed = FileStore::CallListFiles(store, S(GameLiterals::kSaveFilePattern));
        for (int32_t k = 0; listed != nullptr && k < ListCount(listed); ++k)
            EXPECT_EQ(U(ListAt(listed, k)->Path).find(".damaged"), std::string::npos) << "never listed";

        AppManager::SaveAll();
        EXPECT_EQ(main->Changes, 0);
        SaveData* reread = SaveData::Load(S(id), true);
        ASSERT_NE(reread, nullptr) << "a whole file";
        EXPECT_EQ(reread->Coins, c.coins);
        EXPECT_NE(GetFile(local), "<missing>");
        for (const auto& [path, bytes] : damaged)
            EXPECT_EQ(GetFile(path + ".damaged"), bytes) << "the damaged bytes stay: " << path;
    }
}

// The save named after the device identifier in other letter cases (the
// identifier's file came back in another case) is this device's: read as
// its own, named, and saved again under its own name. A save of the exact
// name, or two in other cases, leave the identifier as it is. A save is
// there when either of its copies is: the older copy alone (the current one
// gone in a kill between the renames of a write) counts as the current one.
TEST_F(AppManagerTest, TheSaveNamedAfterTheIdentifierInOtherCasesIsThisDevicesOwn)
{
    DeviceHost host;
    ASSERT_TRUE(host.started);
    const std::string id = U(DeviceIdentity::GetDeviceId());
    std::string lower = id;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(std::tolower(c)); });
    std::string mixed = lower;
    for (char& c : mixed)
        if (c >= 'a' && c <= 'f')
        {
            c = char(std::toupper(c));
            break;
        }
    ASSERT_NE(lower, id);
    ASSERT_NE(mixed, lower);
    struct Copy
    {
        std::string name;
        int32_t coins;
        const char* suffix; // after the save's extension: "" or the older copy's
    };
    struct Case
    {
        const char* what;
        std::vector<Copy> saves;
        std::string own;
        int32_t coins;
    };
    const char* older = GameLiterals::kPreviousCopySuffix;
    const Case cases[] = {
        {"one save in other cases", {{lower, 40, ""}}, lower, 40},
        {"the exact name beside one in other cases", {{lower, 40, ""}, {id, 50, ""}}, id, 50},
        {"two in other cases", {{lower, 40, ""}, {mixed, 60, ""}}, id, 0},
        {"only the older copy, in other cases", {{lower, 40, older}}, lower, 40},
        {"the exact name's older copy beside a save in other cases", {{lower, 40, ""}, {id, 50, older}}, id, 50},
        {"two in other cases, one only as its older copy", {{lower, 40, ""}, {mixed, 60, older}}, id, 0},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string base = m_Folder / ("case" + std::to_string(n++));
        auto* store = NewComponent<LocalFileStore>("Files");
        store->set_LocalPath(S(base));
        fs::create_directories(base);
        for (const Copy& copy : c.saves)
            PutFile(base + "/" + copy.name + ".sav" + copy.suffix, FileBytes(copy.name, copy.coins));
        AppManager::StaticConstructor();
        ResetDataFaults();
        scenetest::ClearLog();

        AppManager::LoadAll();
        SaveData* main = AppManager::get_MainStore();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(U(main->Name), c.own);
        EXPECT_EQ(main->Coins, c.coins);
        const bool named = c.own != id;
        EXPECT_EQ(HasMessageStartingWith(Messages(), std::string(GameLiterals::kOwnSaveInOtherCase) + id), named);
        EXPECT_EQ(GetDataFaultCount(), named ? 1u : 0u);
        AppManager::SaveAll();
        EXPECT_EQ(fs::exists(base + "/" + id + ".sav"), !named) << "no save beside the device's own";
        if (named)
        {
            SaveData* written = SaveData::Load(S(c.own), true);
            ASSERT_NE(written, nullptr) << "saved under the name it was read from";
            EXPECT_EQ(written->Coins, c.coins);
        }
    }
    ResetDataFaults();
}

// A refused copy that cannot be set aside (something already stands at its
// set-aside name) stays where it is: the older copy loads, every save goes
// where it never replaces the older copy with the refused one, and so the
// next runs start from the older copy's progress again. With every copy
// refused in place, the store runs in memory and says so once.
TEST_F(AppManagerTest, ARefusedCopyThatCannotBeSetAsideLeavesTheOlderCopyToTheNextRuns)
{
    struct Case
    {
        const char* what;
        bool cloud;          // a cloud folder store, its cloud copy whole
        bool previousWhole;  // else damaged, and blocked as well
        int32_t coins;       // of the copy that loads first
    };
    const Case cases[] = {
        {"previous version whole", false, true, 20},
        {"cloud copy whole, no previous version", true, false, 30},
        {"previous version refused as well", false, false, 0},
    };
    DeviceHost host;
    ASSERT_TRUE(host.started);
    const std::string id = U(DeviceIdentity::GetDeviceId());
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string base = m_Folder / ("refused" + std::to_string(n++));
        const std::string local = base + "/local/" + id + ".sav";
        const std::string previous = local + ".previous";
        const std::string refused = FileBytes(id, 10).substr(0, 25);
        PutFile(local, refused);
        fs::create_directories(local + ".damaged");
        std::string previousBytes;
        if (c.cloud)
            PutFile(base + "/cloud/" + id + ".sav", FileBytes(id, c.coins));
        else if (c.previousWhole)
            PutFile(previous, previousBytes = FileBytes(id, c.coins));
        else
        {
            PutFile(previous, previousBytes = FileBytes(id, 20).substr(0, 30));
            fs::create_directories(previous + ".damaged");
        }
        int32_t expected = c.coins;
        for (int run = 0; run < 3; ++run)
        {
            SCOPED_TRACE("run " + std::to_string(run));
            // Each run stands for a launch: no store was active before its
            // own (within a launch, a store that wakes after another keeps
            // the other's refusals).
            FileStore::Statics().Instance = nullptr;
            FileStore* store = nullptr;
            if (c.cloud)
            {
                auto* cloud = NewComponent<CloudFolderFileStore>("Files");
                cloud->set_LocalPath(S(base + "/local"));
                cloud->set_CloudPath(S(base + "/cloud"));
                store = cloud;
            }
            else
            {
                auto* plain = NewComponent<LocalFileStore>("Files");
                plain->set_LocalPath(S(base + "/local"));
                store = plain;
            }
            ASSERT_EQ(FileStore::get_Instance(), store);
            AppManager::StaticConstructor();
            scenetest::ClearLog();

            AppManager::LoadAll();
            SaveData* main = AppManager::get_MainStore();
            ASSERT_NE(main, nullptr);
            EXPECT_EQ(main->Coins, expected) << "the older copy's progress";
            main->Coins += 5;
            main->Changes = 1;
            AppManager::SaveAll();

            EXPECT_EQ(GetFile(local), refused) << "the refused copy stays where it is";
            EXPECT_TRUE(fs::is_directory(local + ".damaged"));
            if (!c.cloud && !c.previousWhole)
            {
                EXPECT_EQ(GetFile(previous), previousBytes) << "the refused older copy stays too";
            }
            std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
            size_t refusedLines = 0, memoryLines = 0;
            for (const scenetest::LogEntry& entry : log)
            {
                if (entry.message.rfind(std::string(GameLiterals::kSaveCopyRefused) + local + ": ", 0) == 0)
                {
                    ++refusedLines;
                    EXPECT_NE(entry.message.find(GameLiterals::kSaveCopyNotSetAside), std::string::npos)
                        << entry.message;
                }
                if (entry.message.find(GameLiterals::kSaveKeptInMemory) != std::string::npos)
                    ++memoryLines;
            }
            EXPECT_EQ(refusedLines, 1u);
            if (c.coins == 0)
            {
                EXPECT_EQ(memoryLines, run == 0 ? 1u : 0u) << "said once a process (this one)";
                continue; // nothing is written: each run starts empty
            }
            EXPECT_EQ(memoryLines, 0u);
            expected += 5;
            SaveData* reread = SaveData::Load(S(id), true);
            ASSERT_NE(reread, nullptr) << "a whole copy, besides the refused one";
            EXPECT_EQ(reread->Coins, expected);
        }
    }
}

// Another device's file belongs to that device: refused and logged, never
// moved.
TEST_F(AppManagerTest, ADamagedFileOfAnotherDeviceIsRefusedAndLeftInPlace)
{
    Device("devA");
    const std::string other = m_Folder / "cloud/devB.sav";
    const std::string bytes = FileBytes("devB", 50).substr(0, 6); // cut in its coins
    PutFile(other, bytes);
    scenetest::ClearLog();
    AppManager::LoadAll();
    EXPECT_EQ(AppManager::get_LoadedStoreCount(), 0);
    EXPECT_TRUE(HasMessageStartingWith(Messages(), GameLiterals::kSaveDamaged));
    EXPECT_EQ(GetFile(other), bytes);
    EXPECT_FALSE(fs::exists(other + ".damaged"));
}

// A folder of many refused files is told in a few lines: the first few of
// each kind in full, then one line a kind with the count of the others.
TEST_F(AppManagerTest, ManyRefusedFilesAreToldInAFewLinesAKind)
{
    Device("devA");
    for (int i = 0; i < 20; ++i)
        PutFile(m_Folder / ("cloud/junk" + std::to_string(i) + ".sav"), "");
    for (int i = 0; i < 5; ++i)
        PutFile(m_Folder / ("cloud/cut" + std::to_string(i) + ".sav"),
                FileBytes("cut" + std::to_string(i), 50).substr(0, 6));
    scenetest::ClearLog();
    AppManager::LoadAll();
    EXPECT_EQ(AppManager::get_LoadedStoreCount(), 0);
    size_t mismatch = 0, damaged = 0;
    std::vector<std::string> counted;
    for (const std::string& line : Messages())
    {
        mismatch += line.rfind(GameLiterals::kSaveHeaderMismatch, 0) == 0;
        damaged += line.rfind(GameLiterals::kSaveDamaged, 0) == 0;
        if (line.find(GameLiterals::kSaveRefusalsCounted) != std::string::npos)
            counted.push_back(line);
    }
    EXPECT_EQ(mismatch, 3u);
    EXPECT_EQ(damaged, 3u);
    ASSERT_EQ(counted.size(), 2u);
    const std::string what[] = {"The save file does not belong to the store", "The save file is damaged"};
    const std::string counts[] = {"17", "2"};
    for (int k = 0; k < 2; ++k)
    {
        bool found = false;
        for (const std::string& line : counted)
            found = found || line == counts[k] + GameLiterals::kSaveRefusalsCounted + what[k];
        EXPECT_TRUE(found) << what[k];
    }
    // The tally ended with the load: a refusal afterwards is told in full.
    scenetest::ClearLog();
    EXPECT_EQ(SaveData::Parse(S("junk0"), mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), 0), 0, false), nullptr);
    EXPECT_EQ(Messages().size(), 1u);
}
} // namespace
} // namespace servicetest
