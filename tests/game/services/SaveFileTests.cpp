// The save file: its byte layout, the scramble, saving and loading through
// the file store, and files that end early, belong to another store or are
// damaged.
#include "SaveFileFuzzEntry.h"
#include "ServicesTestSupport.h"
#include "game/GameLiterals.h"
#include "platform/ios/FileManager.h"
#include "tests/support/FuzzSeeds.h"
#include "serialize/DataFaults.h"
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace servicetest
{
namespace
{
namespace fs = std::filesystem;

// A file's bytes (none when it cannot be read), and bytes written as a
// file's whole content.
std::vector<uint8_t> BytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void PutBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class SaveFileTest : public ServicesTest
{
protected:
    // The device's store loaded from its two local copies, the newer one
    // damaged, in a fresh local store of the folder.
    SaveData* LoadOwnOfTwoCopies(const std::string& local, const std::vector<uint8_t>& older,
                                 const std::vector<uint8_t>& damaged)
    {
        fs::create_directories(local);
        PutBytes(local + "/dev.sav.previous", older);
        PutBytes(local + "/dev.sav", damaged);
        ResetDataFaults();
        scenetest::ClearLog();
        FileStore::Statics().Instance = nullptr;
        NewLocalStore(local);
        return SaveData::LoadOwn(S("dev"));
    }
    static std::vector<uint8_t> Body(SaveData* store)
    {
        SaveWriter writer;
        store->WriteBody(writer);
        return writer.Bytes();
    }
    static std::vector<uint8_t> Stored(SaveData* store)
    {
        std::vector<uint8_t> bytes = Body(store);
        SaveData::Scramble(store->Name, bytes.data(), bytes.size());
        return bytes;
    }
    static SaveData* ParseStored(const std::string& name, const std::vector<uint8_t>& stored)
    {
        auto* bytes = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(stored.size()));
        if (!stored.empty())
            std::memcpy(bytes->Items(), stored.data(), stored.size());
        return SaveData::Parse(S(name), bytes, 77, true);
    }
    // A fresh local store holding the older copy and the newer one cut after
    // size bytes of its plain body (its stored bytes in cut), loaded.
    SaveData* LoadCutCopy(const std::string& local, const std::vector<uint8_t>& olderBytes,
                          const std::vector<uint8_t>& plain, size_t size, std::vector<uint8_t>* cut)
    {
        FileStore::Statics().Instance = nullptr;
        fs::remove_all(local);
        fs::create_directories(local);
        NewLocalStore(local);
        PutBytes(local + "/dev.sav.previous", olderBytes);
        cut->assign(plain.begin(), plain.begin() + std::ptrdiff_t(size));
        SaveData::Scramble(S("dev"), cut->data(), cut->size());
        PutBytes(local + "/dev.sav", *cut);
        ResetDataFaults();
        scenetest::ClearLog();
        return SaveData::LoadOwn(S("dev"));
    }
    // The one line and fault that name the cut copy, which is kept aside
    // with the older copy untouched; the line.
    static std::string ExpectCutNamedAndKept(const std::string& local, const std::vector<uint8_t>& cut,
                                             const std::vector<uint8_t>& olderBytes)
    {
        const std::vector<std::string> messages = Messages();
        EXPECT_EQ(messages.size(), 1u) << "one line names the cut";
        const std::string line = messages.empty() ? std::string() : messages[0];
        EXPECT_NE(line.find(local + "/dev.sav"), std::string::npos) << line;
        EXPECT_NE(line.find(GameLiterals::kSaveSectionsFrom), std::string::npos) << line;
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_EQ(BytesOf(local + "/dev.sav.damaged"), cut) << "the cut bytes are kept";
        EXPECT_EQ(BytesOf(local + "/dev.sav.previous"), olderBytes) << "the older copy is untouched";
        return line;
    }
    // A store with something in every section.
    static SaveData* FullStore(const std::string& name)
    {
        SaveData* s = SaveData::New(S(name));
        s->set_Coins(-20);
        s->SetInt(S("level"), 3);
        s->SetFloat(S("volume"), 0.75f);
        s->SetString(S("hero"), S("Åsa"));
        s->AddStat(S("jumps"), S("ski"), 7);
        s->AddStat(S("jumps"), S("board"), 2);
        s->AddHighScore(S("board"), S("first"), 4, 120.5f);
        s->AddHighScore(S("board"), nullptr, 2, 80.0f)->Submitted = true;
        s->AddDevice(S("phone-2"));
        s->CreationMark = 1;
        return s;
    }
};

TEST_F(SaveFileTest, LayoutOfAnEmptyStoreAndOfLongTexts)
{
    SaveData* s = SaveData::New(S("A"));
    const std::vector<uint8_t> body = Body(s);
    ASSERT_EQ(body.size(), 41u);
    EXPECT_EQ(body[0], 0x41);
    for (size_t i = 1; i < 29; ++i)
        EXPECT_EQ(body[i], 0) << i;
    int32_t mark = 0;
    int64_t created = 0;
    std::memcpy(&mark, &body[29], 4);
    std::memcpy(&created, &body[33], 8);
    EXPECT_EQ(mark, 1);
    EXPECT_EQ(created, g_Now - kFileTimeOffsetTicks);

    SaveWriter writer;
    writer.Text(S(std::string(200, 'x')));
    ASSERT_EQ(writer.Bytes().size(), 202u);
    EXPECT_EQ(writer.Bytes()[0], 0xC8);
    EXPECT_EQ(writer.Bytes()[1], 0x01);

    // The scramble changes the bytes and undoes itself.
    std::vector<uint8_t> bytes = Body(FullStore("device-7"));
    const std::vector<uint8_t> plain = bytes;
    SaveData::Scramble(S("device-7"), bytes.data(), bytes.size());
    EXPECT_NE(bytes, plain);
    SaveData::Scramble(S("device-7"), bytes.data(), bytes.size());
    EXPECT_EQ(bytes, plain);
}

TEST_F(SaveFileTest, SaveAndLoadRoundTripEveryField)
{
    TempFolder folder;
    NewLocalStore(folder.Path());
    SaveData* s = FullStore("dev");
    s->AddStat(S("jumps"), S("ski"), 1); // a run total that is not stored
    s->Save(false);
    EXPECT_EQ(s->Changes, 0);
    EXPECT_FALSE(s->ToCloud);
    EXPECT_TRUE(std::ifstream(folder / "dev.sav").good());

    SaveData* loaded = SaveData::Load(S("dev"), true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Changes, 0);
    EXPECT_EQ(loaded->Coins, -20);
    EXPECT_EQ(loaded->GetInt(S("level")), 3);
    EXPECT_EQ(loaded->GetFloat(S("volume")), 0.75f);
    EXPECT_EQ(U(loaded->GetString(S("hero"))), "Åsa");
    EXPECT_EQ(loaded->Strings->ValueAt(0).Time, s->Strings->ValueAt(0).Time);
    EXPECT_EQ(loaded->GetStatTotal(S("jumps"), S("ski")), 8);
    EXPECT_EQ(loaded->GetStatRunBest(S("jumps"), S("")), 10);
    EXPECT_EQ(loaded->GetStatMaxSingle(S("jumps"), S("board")), 2);
    EXPECT_EQ(loaded->FindStat(S("jumps"), S(""))->RunTotal, 0);
    HighScoreList* scores = loaded->GetHighScores(S("board"));
    ASSERT_EQ(ListCount(scores), 2);
    EXPECT_EQ(U(ListAt(scores, 0)->Name), "first");
    EXPECT_EQ(ListAt(scores, 0)->RankNumber, 4);
    EXPECT_FALSE(ListAt(scores, 0)->Submitted);
    EXPECT_EQ(U(ListAt(scores, 1)->Name), "") << "a missing name is stored empty";
    EXPECT_TRUE(ListAt(scores, 1)->Submitted);
    EXPECT_TRUE(loaded->HasDevice(S("phone-2")));
    EXPECT_EQ(loaded->CreationMark, 1);
    EXPECT_EQ(loaded->Created, s->Created);
    EXPECT_EQ(SaveData::Load(S("nobody"), true), nullptr);
}

// A stored high-score name of blanks alone (an older version saved one as
// typed) reads back as no name; a name with a letter is kept as stored.
TEST_F(SaveFileTest, AStoredNameOfBlanksAloneReadsBackAsNoName)
{
    SaveData* s = SaveData::New(S("dev"));
    s->AddHighScore(S("board"), S("     "), 1, 890.0f);
    s->AddHighScore(S("board"), S("\t "), 1, 800.0f);
    s->AddHighScore(S("board"), S(" Bo "), 1, 700.0f);
    SaveData* loaded = ParseStored("dev", Stored(s));
    ASSERT_NE(loaded, nullptr);
    HighScoreList* scores = loaded->GetHighScores(S("board"));
    ASSERT_EQ(ListCount(scores), 3);
    EXPECT_EQ(U(ListAt(scores, 0)->Name), "");
    EXPECT_EQ(U(ListAt(scores, 1)->Name), "");
    EXPECT_EQ(U(ListAt(scores, 2)->Name), " Bo ");
}

TEST_F(SaveFileTest, FilesEndingEarlyOrBelongingElsewhere)
{
    SaveData* s = SaveData::New(S("dev"));
    s->SetString(S("t"), S("x"));
    std::vector<uint8_t> body = Body(s);
    // Header 3, coins, ints, floats, texts count, one text entry (2 + 2 + 8).
    const size_t afterTexts = 3 + 16 + 12;
    body.resize(afterTexts);
    SaveData::Scramble(S("dev"), body.data(), body.size());
    SaveData* loaded = ParseStored("dev", body);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(U(loaded->GetString(S("t"))), "x");
    EXPECT_EQ(loaded->CreationMark, 0);
    EXPECT_EQ(loaded->Created, DateTicks(2012, 4, 26));
    EXPECT_EQ(loaded->FileTime, 77);
    EXPECT_TRUE(loaded->ToCloud);

    scenetest::ClearLog();
    EXPECT_EQ(ParseStored("other", Stored(s)), nullptr);
    EXPECT_TRUE(HasMessageStartingWith(Messages(), GameLiterals::kSaveHeaderMismatch));

    // A header that decodes to control characters shows them escaped, so
    // the whole line reaches the log.
    std::vector<uint8_t> garbled = {'d', 0, '\n', 'x', 'y'};
    SaveData::Scramble(S("dev"), garbled.data(), garbled.size());
    scenetest::ClearLog();
    EXPECT_EQ(ParseStored("dev", garbled), nullptr);
    EXPECT_TRUE(HasMessageStartingWith(
        Messages(), std::string(GameLiterals::kSaveHeaderMismatch) + "dev" + GameLiterals::kSeparator + "d\\x00\\x0A"));

    // Every byte of a header that is no text shows as \xNN, and a file
    // shorter than the header shows what it holds and says where it ends.
    struct HeaderCase
    {
        std::vector<uint8_t> bytes;  // unscrambled
        const char* shown;
    };
    const HeaderCase headers[] = {
        {{0xFF, 0xC3, 0x28, 'x'}, "\\xFF\\xC3("},
        {{0xED, 0xA0, 0x80}, "\\xED\\xA0\\x80"},
        {{'d', 0xE9}, "d\\xE9 (the file ends after 2 bytes)"},
        {{}, " (the file ends after 0 bytes)"},
    };
    for (const HeaderCase& h : headers)
    {
        std::vector<uint8_t> bytes = h.bytes;
        SaveData::Scramble(S("dev"), bytes.data(), bytes.size());
        scenetest::ClearLog();
        EXPECT_EQ(ParseStored("dev", bytes), nullptr);
        EXPECT_EQ(Messages(), std::vector<std::string>{std::string(GameLiterals::kSaveHeaderMismatch) + "dev" +
                                                       GameLiterals::kSeparator + h.shown});
    }

    // A file that ends inside its coins holds nothing whole; one that ends
    // inside its texts holds its coins and the entries before the cut.
    std::vector<uint8_t> cut = Body(s);
    cut.resize(3 + 3);
    SaveData::Scramble(S("dev"), cut.data(), cut.size());
    scenetest::ClearLog();
    EXPECT_EQ(ParseStored("dev", cut), nullptr) << "ends inside the coins";
    EXPECT_TRUE(HasMessageStartingWith(Messages(), std::string(GameLiterals::kSaveDamaged) + "dev" +
                                                       GameLiterals::kSeparator + GameLiterals::kSavePartCoins));
    cut = Body(s);
    cut.resize(afterTexts - 1);
    SaveData::Scramble(S("dev"), cut.data(), cut.size());
    scenetest::ClearLog();
    loaded = ParseStored("dev", cut);
    ASSERT_NE(loaded, nullptr) << "ends inside the texts";
    EXPECT_FALSE(loaded->Strings->ContainsKey(S("t"))) << "the entry is not whole";
    EXPECT_TRUE(HasMessageStartingWith(Messages(), GameLiterals::kSaveTextsUnreadable));
}

// A loaded value outside its field's range takes the field's default and is
// named once in one line; the rest of the store is kept, and the store
// counts as changed, so that its next save writes the default. This
// device's own coins may be negative (spending of other devices' coins) and
// load as they are, as does the most there can be.
TEST_F(SaveFileTest, LoadedValuesOutOfTheirRangeTakeTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::function<void(SaveData*)> damage;
        std::function<void(SaveData*)> check;  // on the loaded store
        const char* named;                     // the refused value as the line names it; none when kept
    };
    const std::vector<Case> cases = {
        {"a best distance that is no number", [&](SaveData* s) { s->SetFloat(S("best_distance"), nan); },
         [](SaveData* s) { EXPECT_EQ(s->GetFloat(S("best_distance")), 0.0f); }, "value 'best_distance' nan"},
        {"an infinite value", [&](SaveData* s) { s->SetFloat(S("Goal Height"), inf); },
         [](SaveData* s) { EXPECT_EQ(s->GetFloat(S("Goal Height")), 0.0f); }, "value 'Goal Height' inf"},
        {"a value of minus infinity", [&](SaveData* s) { s->SetFloat(S("volume"), -inf); },
         [](SaveData* s) { EXPECT_EQ(s->GetFloat(S("volume")), 0.0f); }, "value 'volume' -inf"},
        {"a negative statistic total", [](SaveData* s) { s->FindStat(S("jumps"), S(""))->Total = -3; },
         [](SaveData* s) {
             EXPECT_EQ(s->GetStatTotal(S("jumps"), S("")), 0);
             EXPECT_EQ(s->GetStatRunBest(S("jumps"), S("")), 11) << "the record's other counts stay";
         },
         "statistic 'jumps' total -3"},
        {"a negative best of a name", [](SaveData* s) { s->FindStat(S("jumps"), S("ski"))->MaxSingle = -1; },
         [](SaveData* s) {
             EXPECT_EQ(s->GetStatMaxSingle(S("jumps"), S("ski")), 0);
             EXPECT_EQ(s->GetStatTotal(S("jumps"), S("ski")), 7);
         },
         "statistic 'jumps/ski' most at once -1"},
        {"an infinite high score",
         [&](SaveData* s) { ListAt(s->GetHighScores(S("board")), 1)->Score = inf; },
         [](SaveData* s) {
             HighScoreList* scores = s->GetHighScores(S("board"));
             ASSERT_EQ(ListCount(scores), 2);
             EXPECT_EQ(ListAt(scores, 0)->Score, 120.5f) << "best first";
             EXPECT_EQ(ListAt(scores, 1)->Score, 0.0f);
         },
         "high score 'board' of '' inf"},
        // A score is a whole number a run counted: one beyond every int is
        // no run's, one within them is kept.
        {"a high score beyond every int",
         [](SaveData* s) { ListAt(s->GetHighScores(S("board")), 0)->Score = 3e38f; },
         [](SaveData* s) {
             HighScoreList* scores = s->GetHighScores(S("board"));
             ASSERT_EQ(ListCount(scores), 2);
             EXPECT_EQ(ListAt(scores, 1)->Score, 0.0f) << "the refused score sorts after the others";
         },
         "high score 'board' of 'first' 3e+38"},
        {"a high score below every int",
         [](SaveData* s) { ListAt(s->GetHighScores(S("board")), 1)->Score = -2147483648.0f; },
         [](SaveData* s) { EXPECT_EQ(ListAt(s->GetHighScores(S("board")), 1)->Score, 0.0f); },
         "high score 'board' of '' -2.14748e+09"},
        {"a high score near the most a run counts",
         [](SaveData* s) { ListAt(s->GetHighScores(S("board")), 0)->Score = 2147483520.0f; },
         [](SaveData* s) { EXPECT_EQ(ListAt(s->GetHighScores(S("board")), 0)->Score, 2147483520.0f); }, nullptr},
        // A rank number names a rank from 1 on: the high-score screen looks
        // its badge up by it.
        {"the least rank number there is",
         [](SaveData* s) { ListAt(s->GetHighScores(S("board")), 0)->RankNumber = INT32_MIN; },
         [](SaveData* s) {
             EXPECT_EQ(ListAt(s->GetHighScores(S("board")), 0)->RankNumber, 1);
             EXPECT_EQ(ListAt(s->GetHighScores(S("board")), 1)->RankNumber, 2) << "the others stay";
         },
         "high score 'board' of 'first' rank number -2147483648"},
        {"a rank number of 0", [](SaveData* s) { ListAt(s->GetHighScores(S("board")), 1)->RankNumber = 0; },
         [](SaveData* s) { EXPECT_EQ(ListAt(s->GetHighScores(S("board")), 1)->RankNumber, 1); },
         "high score 'board' of '' rank number 0"},
        {"the most rank number there is",
         [](SaveData* s) { ListAt(s->GetHighScores(S("board")), 0)->RankNumber = INT32_MAX; },
         [](SaveData* s) { EXPECT_EQ(ListAt(s->GetHighScores(S("board")), 0)->RankNumber, INT32_MAX); }, nullptr},
        // Once the game's ranks are known, a number past them names none:
        // it takes the last rank, and the table keeps its order.
        {"a rank number past the game's ranks",
         [](SaveData* s) {
             SaveData::SetRankCount(3);
             ListAt(s->GetHighScores(S("board")), 0)->RankNumber = INT32_MAX;
         },
         [](SaveData* s) {
             EXPECT_EQ(ListAt(s->GetHighScores(S("board")), 0)->RankNumber, 3);
             EXPECT_EQ(ListAt(s->GetHighScores(S("board")), 0)->Score, 120.5f) << "best first";
         },
         "high score 'board' of 'first' rank number 2147483647"},
        {"a rank number of 2^24 past the game's ranks",
         [](SaveData* s) {
             SaveData::SetRankCount(2);
             ListAt(s->GetHighScores(S("board")), 1)->RankNumber = 16777216;
             ListAt(s->GetHighScores(S("board")), 0)->RankNumber = 2;
         },
         [](SaveData* s) { EXPECT_EQ(ListAt(s->GetHighScores(S("board")), 1)->RankNumber, 2); },
         "high score 'board' of '' rank number 16777216"},
        {"the last rank's number",
         [](SaveData* s) { SaveData::SetRankCount(4); },
         [](SaveData* s) { EXPECT_EQ(ListAt(s->GetHighScores(S("board")), 0)->RankNumber, 4); }, nullptr},
        // Lists longer than the store keeps them: a table keeps its best
        // five, the device list its first names.
        {"a table of seven entries",
         [](SaveData* s) {
             HighScoreTable* table = HighScoreTable::New();
             for (int i = 0; i < 7; ++i)
                 ListAdd(table->Entries, HighScoreEntry::New(S("p" + std::to_string(i)), float(i), 1));
             s->HighScores->set_Item(S("long"), table);
         },
         [](SaveData* s) {
             HighScoreList* scores = s->GetHighScores(S("long"));
             ASSERT_EQ(ListCount(scores), HighScoreTable::kMaxEntries);
             EXPECT_EQ(ListAt(scores, 0)->Score, 6.0f);
             EXPECT_EQ(ListAt(scores, 4)->Score, 2.0f);
         },
         "high score 'long' 7 entries"},
        // Every float the game stores is a distance, height or time a run
        // reached: never below nothing, never past what it shows.
        {"a best distance past any run's", [](SaveData* s) { s->SetFloat(S("best_distance"), 3.4e38f); },
         [](SaveData* s) { EXPECT_EQ(s->GetFloat(S("best_distance")), 0.0f); }, "value 'best_distance' 3.4e+38"},
        {"a best distance below nothing", [](SaveData* s) { s->SetFloat(S("best_distance"), -1e8f); },
         [](SaveData* s) { EXPECT_EQ(s->GetFloat(S("best_distance")), 0.0f); }, "value 'best_distance' -1e+08"},
        {"a long best distance", [](SaveData* s) { s->SetFloat(S("best_distance"), 2.0e9f); },
         [](SaveData* s) { EXPECT_EQ(s->GetFloat(S("best_distance")), 2.0e9f); }, nullptr},
        // One bound for every stored list: statistics as devices and tables.
        {"statistics past their bound",
         [](SaveData* s) {
             for (int i = 0; i < 2000; ++i)
                 s->AddStat(S("kind-" + std::to_string(i)), S(""), 1);
         },
         [](SaveData* s) {
             EXPECT_EQ(s->Stats->count, 1000);
             EXPECT_EQ(s->GetStatTotal(S("jumps"), S("ski")), 7) << "the first records stay";
             EXPECT_EQ(s->GetStatTotal(S("kind-998"), S("")), 1);
             EXPECT_EQ(s->GetStatTotal(S("kind-999"), S("")), 0);
         },
         "statistics 2001 entries"},
        {"the names of a statistic past their bound",
         [](SaveData* s) {
             for (int i = 0; i < 1500; ++i)
                 s->AddStat(S("jumps"), S("name-" + std::to_string(i)), 1);
         },
         [](SaveData* s) { EXPECT_EQ(s->Stats->ValueAt(0)->ByName->count, 1000); },
         "statistic 'jumps' 1503 entries"},
        {"ints past their bound",
         [](SaveData* s) {
             for (int i = 0; i < 5000; ++i)
                 s->SetInt(S("i" + std::to_string(i)), 1);
         },
         [](SaveData* s) { EXPECT_EQ(s->Ints->count, 4096); }, "ints 5001 entries"},
        // The closing block's mark is 1, or 0 for a store from before it.
        {"a creation mark of 34", [](SaveData* s) { s->CreationMark = 34; },
         [](SaveData* s) { EXPECT_EQ(s->CreationMark, 1); }, "creation mark 34"},
        {"a creation mark of 0", [](SaveData* s) { s->CreationMark = 0; },
         [](SaveData* s) { EXPECT_EQ(s->CreationMark, 0); }, nullptr},
        {"a device list past its bound",
         [](SaveData* s) {
             for (int i = 0; i < SaveData::kMaxMergedDevices; ++i)
                 ListAdd(s->MergedDevices, S("device-" + std::to_string(i)));
         },
         [](SaveData* s) {
             ASSERT_EQ(ListCount(s->MergedDevices), SaveData::kMaxMergedDevices);
             EXPECT_EQ(U(ListAt(s->MergedDevices, SaveData::kMaxMergedDevices - 1)), "device-998");
         },
         "device list 1001 names"},
        // The rank reached and the rank last paid its bonus count from rank
        // 1: a paid mark below it would pay the reached rank's bonus again.
        // A refused mark is missing, so the rank held counts as paid.
        {"a paid rank below rank 1",
         [](SaveData* s) {
             s->SetInt(S(GameLiterals::kRankKey), 2);
             s->SetInt(S(GameLiterals::kPaidRankKey), INT32_MIN);
         },
         [](SaveData* s) {
             EXPECT_FALSE(s->HasKey(S(GameLiterals::kPaidRankKey)));
             EXPECT_EQ(s->GetInt(S(GameLiterals::kRankKey)), 2);
         },
         "value 'PlayerRankPaid' -2147483648"},
        {"a rank of 0",
         [](SaveData* s) {
             s->SetInt(S(GameLiterals::kRankKey), 0);
             s->SetInt(S(GameLiterals::kPaidRankKey), 2);
         },
         [](SaveData* s) {
             EXPECT_FALSE(s->HasKey(S(GameLiterals::kRankKey)));
             EXPECT_EQ(s->GetInt(S(GameLiterals::kPaidRankKey)), 2);
         },
         "value 'PlayerRank' 0"},
        {"the first ranks",
         [](SaveData* s) {
             s->SetInt(S(GameLiterals::kRankKey), 1);
             s->SetInt(S(GameLiterals::kPaidRankKey), 1);
         },
         [](SaveData* s) { EXPECT_EQ(s->GetInt(S(GameLiterals::kPaidRankKey)), 1); }, nullptr},
        // A key no build writes (a control character in it, or none at all):
        // the entry is dropped, and so not written again.
        {"an int key with a control character",
         [](SaveData* s) { s->SetInt(S("Mountai\x03_unlockSeen"), 1); },
         [](SaveData* s) { EXPECT_FALSE(s->HasKey(S("Mountai\x03_unlockSeen"))); },
         "ints key 'Mountai\\x03_unlockSeen'"},
        {"a statistic of no name", [](SaveData* s) { s->AddStat(S(""), S("ski"), 4); },
         [](SaveData* s) { EXPECT_EQ(s->Stats->count, 1); }, "statistics key ''"},
        // A stock of items is a count: never below 0, whatever its key.
        {"a stock below none",
         [](SaveData* s) {
             SaveData::KeepCountKey(S("Boost Stock"));
             s->SetInt(S("Boost Stock"), -1);
         },
         [](SaveData* s) { EXPECT_FALSE(s->HasKey(S("Boost Stock"))); }, "value 'Boost Stock' -1"},
        {"a stock of none",
         [](SaveData* s) {
             SaveData::KeepCountKey(S("Form Stock"));
             s->SetInt(S("Form Stock"), 0);
         },
         [](SaveData* s) { EXPECT_EQ(s->GetInt(S("Form Stock")), 0); }, nullptr},
        {"a negative int that holds no count", [](SaveData* s) { s->SetInt(S("offset"), -1); },
         [](SaveData* s) { EXPECT_EQ(s->GetInt(S("offset")), -1); }, nullptr},
        {"a negative coin amount of this device", [](SaveData* s) { s->Coins = -20; },
         [](SaveData* s) { EXPECT_EQ(s->Coins, -20); }, nullptr},
        {"the most coins there are", [](SaveData* s) { s->Coins = INT32_MAX; },
         [](SaveData* s) { EXPECT_EQ(s->Coins, INT32_MAX); }, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearLogOutputOnceSet();
        ResetDataFaults();
        SaveData::SetRankCount(0);
        SaveData* s = FullStore("dev");
        s->Coins = 12;
        s->AddStat(S("jumps"), S(""), 2);
        c.damage(s);
        const std::vector<uint8_t> stored = Stored(s);
        scenetest::ClearLog();
        SaveData* loaded = ParseStored("dev", stored);
        ASSERT_NE(loaded, nullptr);
        c.check(loaded);
        // The rest of the store is kept.
        EXPECT_EQ(loaded->GetInt(S("level")), 3);
        EXPECT_EQ(U(loaded->GetString(S("hero"))), "Åsa");
        EXPECT_TRUE(loaded->HasDevice(S("phone-2")));
        EXPECT_EQ(ListCount(loaded->GetHighScores(S("board"))), 2);
        // The same file read again (as it is when merged) says nothing more.
        EXPECT_NE(ParseStored("dev", stored), nullptr);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        if (c.named == nullptr)
        {
            EXPECT_EQ(log.size(), 0u);
            EXPECT_EQ(loaded->Changes, 0);
            EXPECT_EQ(GetDataFaultCount(), 0u);
            continue;
        }
        // Damage of the file: a headless run ends with the damaged data's
        // status.
        EXPECT_EQ(GetFirstDataFault(), std::string("the file 'dev.sav' holds values out of their range: ") + c.named);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].message, std::string(GameLiterals::kSaveValuesRefused) + "dev" + GameLiterals::kSeparator + c.named);
        EXPECT_EQ(loaded->Changes, 1) << "the next save writes the default";
        // Saved again, the store holds the default: nothing is refused.
        scenetest::ClearLog();
        ClearLogOutputOnceSet();
        ASSERT_NE(ParseStored("dev", Stored(loaded)), nullptr);
        EXPECT_EQ(scenetest::TakeLog().size(), 0u);
    }

    // Many refused values: the first few are named, the rest counted.
    ClearLogOutputOnceSet();
    SaveData* s = SaveData::New(S("dev"));
    for (int i = 0; i < 11; ++i)
        s->SetFloat(S("f" + std::to_string(i)), nan);
    scenetest::ClearLog();
    ASSERT_NE(ParseStored("dev", Stored(s)), nullptr);
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("value 'f7' nan, and 3 more"), std::string::npos) << messages[0];
}

// Counts are bounded by the bytes that remain: a negative or huge count
// never allocates or loops. In a file that reads whole with the count the
// entries after it make, it is named and read as that; in one that does not
// (here a file of the older form, without the closing block), it fails the
// load, naming the part.
TEST_F(SaveFileTest, ImpossibleCountsAreMendedOrCostTheirSection)
{
    struct Case
    {
        const char* what;
        size_t offset; // of the count in the plain body of an empty store "dev"
        int32_t count;
        const char* part;       // the part the line names
        const char* unreadable; // the line of the section, once it cannot be mended
    };
    const Case cases[] = {
        {"negative ints", 7, -1, GameLiterals::kSavePartInts, GameLiterals::kSaveIntsUnreadable},
        {"huge ints", 7, 0x7FFFFFFF, GameLiterals::kSavePartInts, GameLiterals::kSaveIntsUnreadable},
        {"huge texts", 15, 1000000, GameLiterals::kSavePartTexts, GameLiterals::kSaveTextsUnreadable},
        {"huge statistics", 19, 5000000, GameLiterals::kSavePartStats, GameLiterals::kSaveStatsUnreadable},
        {"negative devices", 27, -5, GameLiterals::kSavePartDevices, GameLiterals::kSaveDevicesUnreadable},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> body = Body(SaveData::New(S("dev")));
        std::memcpy(&body[c.offset], &c.count, 4);
        std::vector<uint8_t> older = body;
        older.resize(body.size() - 12);
        SaveData::Scramble(S("dev"), body.data(), body.size());
        scenetest::ClearLog();
        ResetDataFaults();
        SaveData* mended = ParseStored("dev", body);
        ASSERT_NE(mended, nullptr) << c.what;
        EXPECT_EQ(mended->CreationMark, 1) << c.what;
        EXPECT_EQ(mended->Changes, 1) << c.what << ": the next save writes the count";
        EXPECT_EQ(Messages(), std::vector<std::string>{std::string(GameLiterals::kSaveCountWrong) + c.part +
                                                       GameLiterals::kSaveCountReads + std::to_string(c.count) +
                                                       GameLiterals::kSaveCountHolds + "0 (in dev.sav)" +
                                                       GameLiterals::kSaveCountEntriesRead})
            << c.what;
        EXPECT_EQ(GetDataFaultCount(), 1u) << c.what;

        // Without its closing block no count reads the file whole: the
        // section of the count is damaged, and costs what was read from
        // there on.
        SaveData::Scramble(S("dev"), older.data(), older.size());
        scenetest::ClearLog();
        EXPECT_NE(ParseStored("dev", older), nullptr) << c.what;
        EXPECT_TRUE(HasMessageStartingWith(Messages(), c.unreadable)) << c.what;
    }

    // A count the file cannot hold tells nothing of the number: in a store
    // of many entries, a late one is found as soon as an early one.
    {
        SaveData* many = FullStore("dev");
        for (int i = 0; i < 3000; ++i)
            many->SetInt(S("value " + std::to_string(i)), i);
        std::vector<uint8_t> body = Body(many);
        const int32_t devices = 1, wrong = std::numeric_limits<int32_t>::min();
        // The tail: device count, "phone-2" (8 bytes), mark, created (12 bytes).
        const size_t at = body.size() - 12 - 8 - 4;
        ASSERT_EQ(std::memcmp(&body[at], &devices, 4), 0);
        std::memcpy(&body[at], &wrong, 4);
        SaveData::Scramble(S("dev"), body.data(), body.size());
        scenetest::ClearLog();
        SaveData* mended = ParseStored("dev", body);
        ASSERT_NE(mended, nullptr);
        EXPECT_EQ(mended->Ints->count, 3001);
        EXPECT_TRUE(mended->HasDevice(S("phone-2")));
        EXPECT_TRUE(HasMessageStartingWith(Messages(), std::string(GameLiterals::kSaveCountWrong) +
                                                           GameLiterals::kSavePartDevices + GameLiterals::kSaveCountReads +
                                                           std::to_string(wrong) + GameLiterals::kSaveCountHolds + "1"));
    }

    // A plausible count whose entries run out: logged, and the store loads
    // with what was read.
    std::vector<uint8_t> body = Body(FullStore("dev"));
    // The tail: device count, "phone-2" (8 bytes), mark, created (12 bytes);
    // cut inside the device name.
    body.resize(body.size() - 14);
    SaveData::Scramble(S("dev"), body.data(), body.size());
    scenetest::ClearLog();
    SaveData* loaded = ParseStored("dev", body);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInt(S("level")), 3);
    EXPECT_EQ(ListCount(loaded->MergedDevices), 0);
    EXPECT_EQ(loaded->CreationMark, 0);
    EXPECT_TRUE(HasMessageStartingWith(Messages(), GameLiterals::kSaveDevicesUnreadable));
}

// A copy whose statistics section is cut short (a key's length past the
// file's end) keeps what it read, is set aside whole and named as damage;
// the sections from the cut on come from the older copy, which no save
// writes over: after the next saves both copies hold the older high scores.
// Without an older copy, what was read loads and the loss is named.
TEST_F(SaveFileTest, ACopyCutShortInASectionTakesTheRestFromTheOlderCopy)
{
    TempFolder folder;
    const std::string local = folder / "local";
    NewLocalStore(local);
    // The newer copy: more coins and a value the older one lacks, its
    // statistics key "jumps" given a length past the file's end.
    auto newerCut = []() {
        SaveData* newer = FullStore("dev");
        newer->set_Coins(45);
        newer->SetInt(S("later"), 9);
        std::vector<uint8_t> body = Body(newer);
        const uint8_t key[] = {5, 'j', 'u', 'm', 'p', 's'};
        auto at = std::search(body.begin(), body.end(), std::begin(key), std::end(key));
        EXPECT_NE(at, body.end());
        EXPECT_LT(body.end() - at, 0x7F) << "the length must reach past the end";
        *at = 0x7F;
        SaveData::Scramble(S("dev"), body.data(), body.size());
        return body;
    };
    for (bool older : {true, false})
    {
        SCOPED_TRACE(older ? "with an older copy" : "alone");
        fs::remove_all(local);
        fs::create_directories(local);
        const std::vector<uint8_t> olderBytes = Stored(FullStore("dev"));
        if (older)
            PutBytes(local + "/dev.sav.previous", olderBytes);
        const std::vector<uint8_t> cut = newerCut();
        PutBytes(local + "/dev.sav", cut);
        ResetDataFaults();
        scenetest::ClearLog();

        SaveData* loaded = SaveData::LoadOwn(S("dev"));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->Coins, 45) << "the sections before the cut are the newer copy's";
        EXPECT_EQ(loaded->GetInt(S("later")), 9);
        HighScoreList* rows = loaded->GetHighScores(S("board"));
        EXPECT_EQ(rows != nullptr ? ListCount(rows) : 0, older ? 2 : 0);
        EXPECT_EQ(loaded->GetStatTotal(S("jumps"), S("")), older ? 9 : 0);
        EXPECT_EQ(ListCount(loaded->MergedDevices), older ? 1 : 0);
        EXPECT_EQ(loaded->CreationMark, older ? 1 : 0);

        const std::vector<std::string> messages = Messages();
        ASSERT_EQ(messages.size(), 1u) << "one line names the damage";
        EXPECT_EQ(messages[0].rfind(GameLiterals::kSaveStatsUnreadable, 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find(local + "/dev.sav"), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(older ? GameLiterals::kSaveSectionsFrom : GameLiterals::kSaveSectionsLost),
                  std::string::npos)
            << messages[0];
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_NE(GetFirstDataFault().find("dev.sav"), std::string::npos) << GetFirstDataFault();

        EXPECT_EQ(BytesOf(local + "/dev.sav.damaged"), cut) << "the damaged bytes are kept";
        if (older)
        {
            EXPECT_EQ(BytesOf(local + "/dev.sav.previous"), olderBytes) << "the older copy is untouched";
            // The next saves rotate the whole store over both names.
            loaded->AddStat(S("jumps"), S("ski"), 1);
            loaded->Save(false);
            loaded->AddStat(S("jumps"), S("ski"), 1);
            loaded->Save(false);
            for (const char* copy : {"/dev.sav", "/dev.sav.previous"})
            {
                const std::vector<uint8_t> held = BytesOf(local + copy);
                auto* raw = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(held.size()));
                std::memcpy(raw->Items(), held.data(), held.size());
                SaveData* reread = SaveData::Parse(S("dev"), raw, 0, false);
                ASSERT_NE(reread, nullptr) << copy;
                EXPECT_EQ(ListCount(reread->GetHighScores(S("board"))), 2) << copy;
                EXPECT_EQ(reread->Coins, 45) << copy;
            }
        }
    }
}

// A newer copy with a damaged length inside any section (its first key's
// length set past the key, so the read runs on out of line): every section
// read whole before the damage is the newer copy's, the damaged one and
// those after it the older copy's; one line names the damaged section and
// the file, the copy is kept aside and the older one untouched. With the
// older copy damaged the same way, what each holds whole before the damage
// is kept, the newer copy's first.
TEST_F(SaveFileTest, ADamagedSectionCostsOnlyWhatWasReadFromThereOn)
{
    TempFolder folder;
    const std::string local = folder / "local";
    struct Section
    {
        const char* key; // the first key of the section, as stored
        const char* unreadable;
        // Whether the store holds the section's entry of the marker name.
        bool (*holds)(SaveData* store, mrt::String* marker);
    };
    const Section sections[] = {
        {"level", GameLiterals::kSaveIntsUnreadable, [](SaveData* s, mrt::String* m) { return s->Ints->ContainsKey(m); }},
        {"volume", GameLiterals::kSaveFloatsUnreadable,
         [](SaveData* s, mrt::String* m) { return s->Floats->ContainsKey(m); }},
        {"hero", GameLiterals::kSaveTextsUnreadable,
         [](SaveData* s, mrt::String* m) { return s->Strings->ContainsKey(m); }},
        {"jumps", GameLiterals::kSaveStatsUnreadable,
         [](SaveData* s, mrt::String* m) { return s->Stats->ContainsKey(m); }},
        {"hiscores", GameLiterals::kSaveHighScoresUnreadable,
         [](SaveData* s, mrt::String* m) { return s->HighScores->ContainsKey(m); }},
        {"phone-2", GameLiterals::kSaveDevicesUnreadable, [](SaveData* s, mrt::String* m) { return s->HasDevice(m); }},
    };
    // A store with the sections' first keys and an entry of the marker name
    // in every section; devices after them, so that every damaged length
    // reads within the file.
    auto store = [](int32_t coins, const std::string& marker) {
        SaveData* s = SaveData::New(S("dev"));
        s->set_Coins(coins);
        s->SetInt(S("level"), 3);
        s->SetInt(S(marker), 1);
        s->SetFloat(S("volume"), 0.75f);
        s->SetFloat(S(marker), 1.0f);
        s->SetString(S("hero"), S("Åsa"));
        s->SetString(S(marker), S("x"));
        s->AddStat(S("jumps"), S("ski"), 7);
        s->AddStat(S(marker), S("ski"), 1);
        s->AddHighScore(S("hiscores"), S("first"), 1, 120.5f);
        s->AddHighScore(S(marker), S("first"), 1, 80.0f);
        s->AddDevice(S("phone-2"));
        s->AddDevice(S(marker));
        for (int i = 0; i < 20; ++i)
            s->AddDevice(S("device-" + std::to_string(i)));
        s->CreationMark = 1;
        return s;
    };
    auto damaged = [](SaveData* s, const char* key) {
        std::vector<uint8_t> body = Body(s);
        std::vector<uint8_t> stored = {uint8_t(std::strlen(key))};
        stored.insert(stored.end(), key, key + std::strlen(key));
        auto at = std::search(body.begin(), body.end(), stored.begin(), stored.end());
        EXPECT_NE(at, body.end()) << key;
        EXPECT_GT(body.end() - at, 0x7F + 4) << "the length must read within the file";
        *at = 0x7F;
        SaveData::Scramble(S("dev"), body.data(), body.size());
        return body;
    };
    for (size_t d = 0; d < std::size(sections); ++d)
        for (bool bothDamaged : {false, true})
        {
            SCOPED_TRACE(std::string(sections[d].key) + (bothDamaged ? ", both copies damaged" : ""));
            FileStore::Statics().Instance = nullptr;
            fs::remove_all(local);
            fs::create_directories(local);
            NewLocalStore(local);
            const std::vector<uint8_t> olderBytes =
                bothDamaged ? damaged(store(10, "older"), sections[d].key) : Stored(store(10, "older"));
            const std::vector<uint8_t> newerBytes = damaged(store(45, "newer"), sections[d].key);
            PutBytes(local + "/dev.sav.previous", olderBytes);
            PutBytes(local + "/dev.sav", newerBytes);
            ResetDataFaults();
            scenetest::ClearLog();

            SaveData* loaded = SaveData::LoadOwn(S("dev"));
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->Coins, 45) << "the coins come before every section";
            for (size_t s = 0; s < std::size(sections); ++s)
            {
                EXPECT_EQ(sections[s].holds(loaded, S("newer")), s < d) << sections[s].key;
                EXPECT_EQ(sections[s].holds(loaded, S("older")), s >= d && !bothDamaged) << sections[s].key;
            }
            EXPECT_EQ(loaded->CreationMark, bothDamaged ? 0 : 1);

            const std::vector<std::string> messages = Messages();
            ASSERT_EQ(messages.size(), bothDamaged ? 2u : 1u) << "one line names each copy's damage";
            for (const std::string& message : messages)
                EXPECT_EQ(message.rfind(sections[d].unreadable, 0), 0u) << message;
            EXPECT_NE(messages.back().find(local + "/dev.sav"), std::string::npos) << messages.back();
            EXPECT_NE(messages.back().find(GameLiterals::kSaveSectionsFrom), std::string::npos) << messages.back();
            EXPECT_EQ(GetDataFaultCount(), bothDamaged ? 2u : 1u);
            EXPECT_EQ(BytesOf(local + "/dev.sav.damaged"), newerBytes) << "the damaged bytes are kept";
            if (!bothDamaged)
                EXPECT_EQ(BytesOf(local + "/dev.sav.previous"), olderBytes) << "the older copy is untouched";
        }
}

// A copy cut at its end, at any byte of its optional sections and closing
// block, keeps every section and every entry (high score row, statistic
// name, device) that it holds whole; what the cut removed comes from the
// older copy, without a row twice. The cut is named with the file, and the
// cut bytes are kept aside, so the older copy stays. A copy that ends where
// a section or the closing block would start is cut there when its older
// copy holds that section; beside an older copy that ends there too (both
// an older build's), or none, it is read as it is.
TEST_F(SaveFileTest, ACopyCutAtItsEndKeepsEveryEntryItHoldsWhole)
{
    TempFolder folder;
    const std::string local = folder / "local";
    const std::vector<uint8_t> olderBytes = Stored(FullStore("dev"));
    SaveData* newer = FullStore("dev");
    newer->set_Coins(45);
    newer->AddStat(S("jumps"), S("mono"), 1);
    newer->AddHighScore(S("board"), S("Bob"), 1, 700.0f);
    newer->AddHighScore(S("board"), S("Cy"), 1, 500.0f);
    const std::vector<uint8_t> plain = Body(newer);
    const std::string nameless = U(ListAt(newer->GetHighScores(S("board")), 3)->Name);
    // The tail, from its end: the closing block (12 bytes), the devices
    // (count, "phone-2"), the high scores (count, "board", rows count, rows
    // Bob 13, Cy 12, first 15 and the nameless one 10 bytes), the statistics
    // (count, "jumps", its totals, names count, ski, board and mono).
    const size_t closing = plain.size() - 12, devices = closing - 12, highScores = devices - 64,
                 stats = highScores - 4 - 6 - 12 - 4 - 16 - 18 - 17;
    const int32_t one = 1, four = 4;
    ASSERT_EQ(std::memcmp(&plain[devices], &one, 4), 0);
    ASSERT_EQ(std::memcmp(&plain[highScores + 10], &four, 4), 0);
    ASSERT_EQ(std::memcmp(&plain[stats], &one, 4), 0);
    // Where each newer row ends, best first.
    const std::pair<const char*, size_t> rows[] = {
        {"Bob", highScores + 14 + 13}, {"Cy", highScores + 27 + 12}, {"first", highScores + 39 + 15}};
    for (size_t size = stats; size < plain.size(); ++size)
    {
        SCOPED_TRACE("the copy ends after " + std::to_string(size) + " of " + std::to_string(plain.size()) +
                     " bytes");
        std::vector<uint8_t> cut;
        SaveData* loaded = LoadCutCopy(local, olderBytes, plain, size, &cut);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->Coins, 45);
        // The statistics: "mono" is the newer copy's alone.
        EXPECT_EQ(loaded->GetStatTotal(S("jumps"), S("ski")), 7);
        EXPECT_EQ(loaded->GetStatTotal(S("jumps"), S("board")), 2);
        EXPECT_EQ(loaded->FindStat(S("jumps"), S("mono")) != nullptr, size >= highScores);
        // The rows: each newer one the copy holds whole, and the older ones.
        HighScoreList* table = loaded->GetHighScores(S("board"));
        ASSERT_NE(table, nullptr);
        std::vector<std::string> names;
        for (int32_t i = 0; i < ListCount(table); ++i)
            names.push_back(U(ListAt(table, i)->Name));
        std::vector<std::string> want;
        for (const auto& [name, end] : rows)
            if (size >= end || std::string(name) == "first")
                want.push_back(name);
        want.push_back(nameless);
        EXPECT_EQ(names, want);
        EXPECT_EQ(ListCount(table), int32_t(want.size())) << "no row twice";
        EXPECT_TRUE(loaded->HasDevice(S("phone-2")));
        EXPECT_EQ(loaded->CreationMark, 1);

        ExpectCutNamedAndKept(local, cut, olderBytes);
    }
    for (const size_t end : {stats, highScores, devices, closing})
        for (const bool olderEndsThere : {true, false})
        {
            SCOPED_TRACE("a copy that ends after " + std::to_string(end) + " bytes, " +
                         (olderEndsThere ? "its older copy too" : "without an older copy"));
            std::vector<uint8_t> older(plain.begin(), plain.begin() + std::ptrdiff_t(end));
            SaveData::Scramble(S("dev"), older.data(), older.size());
            std::vector<uint8_t> cut;
            SaveData* loaded = LoadCutCopy(local, older, plain, end, &cut);
            if (!olderEndsThere)
            {
                fs::remove(local + "/dev.sav.previous");
                FileStore::Statics().Instance = nullptr;
                NewLocalStore(local);
                loaded = SaveData::LoadOwn(S("dev"));
            }
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->Coins, 45);
            EXPECT_EQ(Messages(), std::vector<std::string>{}) << "an older build's file";
            EXPECT_EQ(GetDataFaultCount(), 0u);
            EXPECT_FALSE(fs::exists(local + "/dev.sav.damaged"));
        }
    FileStore::Statics().Instance = nullptr;
}

// A copy cut in its ints, floats or texts (at any byte from the end of its
// coins to its statistics) keeps its coins and every value it holds whole;
// the values it lacks and every section after the cut are the older copy's.
TEST_F(SaveFileTest, ACopyCutInItsValuesKeepsEveryValueItHoldsWhole)
{
    TempFolder folder;
    const std::string local = folder / "local";
    const std::vector<uint8_t> olderBytes = Stored(FullStore("dev"));
    SaveData* newer = FullStore("dev");
    newer->set_Coins(45);
    newer->SetInt(S("later"), 9);
    newer->SetFloat(S("volume"), 0.5f);
    newer->SetString(S("hero"), S("Bo"));
    const std::vector<uint8_t> plain = Body(newer);
    // Header "dev", coins, then the ints (count, level 10 bytes, later 10),
    // the floats (count, volume 11) and the texts (count, hero 16).
    const size_t ints = 7, later = ints + 4 + 10 + 10, floats = later, volume = floats + 4 + 11, texts = volume,
                 hero = texts + 4 + 16;
    const int32_t two = 2, one = 1;
    ASSERT_EQ(std::memcmp(&plain[ints], &two, 4), 0);
    ASSERT_EQ(std::memcmp(&plain[floats], &one, 4), 0);
    ASSERT_EQ(std::memcmp(&plain[texts], &one, 4), 0);
    ASSERT_EQ(plain[hero + 4], 5) << "the statistics' first key, \"jumps\"";
    for (size_t size = ints; size < hero; ++size)
    {
        SCOPED_TRACE("the copy ends after " + std::to_string(size) + " of " + std::to_string(plain.size()) +
                     " bytes");
        std::vector<uint8_t> cut;
        SaveData* loaded = LoadCutCopy(local, olderBytes, plain, size, &cut);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->Coins, 45);
        EXPECT_EQ(loaded->GetInt(S("level")), 3);
        EXPECT_EQ(loaded->GetInt(S("later")), size >= later ? 9 : 0);
        EXPECT_EQ(loaded->GetFloat(S("volume")), size >= volume ? 0.5f : 0.75f);
        EXPECT_EQ(U(loaded->GetString(S("hero"))), "Åsa") << "the entry the cut falls in is the older copy's";
        EXPECT_EQ(loaded->GetStatTotal(S("jumps"), S("ski")), 7);
        EXPECT_EQ(ListCount(loaded->GetHighScores(S("board"))), 2);
        EXPECT_TRUE(loaded->HasDevice(S("phone-2")));
        EXPECT_EQ(loaded->CreationMark, 1);

        const char* section = size < floats    ? GameLiterals::kSaveIntsUnreadable
                              : size < texts ? GameLiterals::kSaveFloatsUnreadable
                                             : GameLiterals::kSaveTextsUnreadable;
        const std::string line = ExpectCutNamedAndKept(local, cut, olderBytes);
        EXPECT_EQ(line.rfind(section, 0), 0u) << line;
    }
    FileStore::Statics().Instance = nullptr;
}

// The two local copies of a store, the current one damaged, with the log and
// the faults cleared.
// A float key damaged in the newer copy (a byte no build writes): which
// value it held is not known, so the floats it lacks are the older copy's;
// the ones it read whole stay its own.
TEST_F(SaveFileTest, AFloatKeyDamagedInTheNewerCopyTakesTheOlderCopysFloats)
{
    TempFolder folder;
    const std::string local = folder / "local";
    SaveData* older = FullStore("dev");
    older->SetFloat(S("Goal Ride"), 456.94f);
    older->SetFloat(S("best"), 278.0f);
    const std::vector<uint8_t> olderBytes = Stored(older);
    SaveData* newer = FullStore("dev");
    newer->SetFloat(S("\x1D" "oal Ride"), 456.94f);
    newer->SetFloat(S("best"), 300.0f);
    const std::vector<uint8_t> damaged = Stored(newer);
    SaveData* loaded = LoadOwnOfTwoCopies(local, olderBytes, damaged);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetFloat(S("Goal Ride")), 456.94f) << "the older copy's";
    EXPECT_EQ(loaded->GetFloat(S("best")), 300.0f) << "read whole: the newer copy's";
    EXPECT_EQ(GetFirstDataFault(), "the file 'dev.sav' holds values out of their range: floats key '\\x1Doal Ride'")
        << "the section is named";
    EXPECT_EQ(BytesOf(local + "/dev.sav.damaged"), damaged) << "the damaged bytes are kept";
    loaded->Save(false);
    for (const char* copy : {"/dev.sav", "/dev.sav.previous"})
    {
        SaveData* reread = ParseStored("dev", BytesOf(local + copy));
        ASSERT_NE(reread, nullptr) << copy;
        EXPECT_EQ(reread->GetFloat(S("Goal Ride")), 456.94f) << copy;
    }
    FileStore::Statics().Instance = nullptr;
}

// A copy read with values out of their range is damaged: its bytes are kept
// aside, so no save rotates it over the older copy, and a value refused is
// the older copy's where that holds it in its range (else its default).
TEST_F(SaveFileTest, ACopyReadWithValuesOutOfRangeKeepsTheOlderCopysValues)
{
    TempFolder folder;
    const std::string local = folder / "local";
    SaveData* older = FullStore("dev");
    older->SetFloat(S("best"), 278.0f);
    older->SetFloat(S("height"), -5.0f);
    const std::vector<uint8_t> olderBytes = Stored(older);
    SaveData* newer = FullStore("dev");
    newer->set_Coins(45);
    newer->SetFloat(S("best"), -1e8f);
    newer->SetFloat(S("height"), -5.0f);
    newer->SetFloat(S("width"), -5.0f);
    const std::vector<uint8_t> damaged = Stored(newer);
    SaveData* loaded = LoadOwnOfTwoCopies(local, olderBytes, damaged);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Coins, 45);
    EXPECT_EQ(loaded->GetFloat(S("best")), 278.0f) << "the older copy's";
    EXPECT_EQ(loaded->GetFloat(S("height")), 0.0f) << "the older copy refused it in its turn";
    EXPECT_EQ(loaded->GetFloat(S("width")), 0.0f) << "the older copy lacks it";
    const std::vector<std::string> messages = Messages();
    for (const std::string& message : messages)
        if (message.rfind(GameLiterals::kSaveValuesFromOlder, 0) == 0)
            EXPECT_EQ(message.find("value 'height'"), std::string::npos) << "not the older copy's: " << message;
    EXPECT_TRUE(HasMessageStartingWith(messages, GameLiterals::kSaveValuesRefused));
    EXPECT_TRUE(HasMessageStartingWith(messages, std::string(GameLiterals::kSaveValuesFromOlder) + "dev" +
                                                     GameLiterals::kSeparator + "value 'best' 278"))
        << testing::PrintToString(messages);
    EXPECT_EQ(BytesOf(local + "/dev.sav.damaged"), damaged) << "the damaged bytes are kept";
    EXPECT_EQ(BytesOf(local + "/dev.sav.previous"), olderBytes) << "the older copy is untouched";
    // The next save rotates the whole store: both copies hold the value.
    loaded->Save(false);
    for (const char* copy : {"/dev.sav", "/dev.sav.previous"})
    {
        SaveData* reread = ParseStored("dev", BytesOf(local + copy));
        ASSERT_NE(reread, nullptr) << copy;
        EXPECT_EQ(reread->GetFloat(S("best")), 278.0f) << copy;
        EXPECT_EQ(reread->Coins, 45) << copy;
    }
    FileStore::Statics().Instance = nullptr;
}

// Damage of the older copy, read after the newer one was cut, is named with
// the older copy's own path, and its bytes are kept aside too.
TEST_F(SaveFileTest, DamageOfTheOlderCopyIsNamedWithItsOwnFile)
{
    namespace L = GameLiterals;
    TempFolder folder;
    const std::string local = folder / "local";
    auto put = [](const std::string& path, std::vector<uint8_t> plain) {
        SaveData::Scramble(S("dev"), plain.data(), plain.size());
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(plain.data()), std::streamsize(plain.size()));
    };
    SaveData* newer = FullStore("dev");
    newer->set_Coins(45);
    std::vector<uint8_t> cutNewer = Body(newer);
    cutNewer.resize(cutNewer.size() - 20);
    const std::vector<uint8_t> olderPlain = Body(FullStore("dev"));
    // The older copy's high score rows counted one short, or cut as the newer.
    std::vector<uint8_t> olderCounted = olderPlain;
    const uint8_t rows[] = {5, 'b', 'o', 'a', 'r', 'd', 2, 0, 0, 0};
    auto at = std::find_end(olderCounted.begin(), olderCounted.end(), std::begin(rows), std::end(rows));
    ASSERT_NE(at, olderCounted.end());
    at[6] = 1;
    std::vector<uint8_t> olderCut = olderPlain;
    olderCut.resize(olderCut.size() - 20);
    const struct
    {
        const char* what;
        std::vector<uint8_t> older;
        const char* line; // the start of the older copy's line
    } cases[] = {
        {"a count mended", olderCounted, L::kSaveCountWrong},
        {"cut", olderCut, L::kSaveDevicesUnreadable},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FileStore::Statics().Instance = nullptr;
        fs::remove_all(local);
        fs::create_directories(local);
        NewLocalStore(local);
        put(local + "/dev.sav", cutNewer);
        put(local + "/dev.sav.previous", c.older);
        scenetest::ClearLog();
        SaveData* loaded = SaveData::LoadOwn(S("dev"));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->Coins, 45);
        const std::vector<std::string> messages = Messages();
        ASSERT_EQ(messages.size(), 2u) << testing::PrintToString(messages);
        EXPECT_EQ(messages[0].rfind(c.line, 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find(local + "/dev.sav.previous" + L::kSaveSectionInEnd), std::string::npos)
            << messages[0];
        EXPECT_NE(messages[0].find(local + "/dev.sav.previous.damaged"), std::string::npos) << messages[0];
        EXPECT_NE(messages[1].find(local + "/dev.sav" + L::kSaveSectionInEnd), std::string::npos) << messages[1];
    }
    FileStore::Statics().Instance = nullptr;
}

// A copy that ends where a section would start, beside an older copy that
// holds the section with a count that does not match its entries (read as
// the load reads it, the count mended), was cut there: the sections from
// there on are the older copy's, both copies are named and kept aside, and
// the older copy is not rotated away by the next save.
TEST_F(SaveFileTest, ACopyEndingBeforeASectionOfAnOlderCopyWithACountMendedIsCutThere)
{
    namespace L = GameLiterals;
    TempFolder folder;
    const std::string local = folder / "local";
    SaveData* newer = FullStore("dev");
    newer->set_Coins(45);
    const std::vector<uint8_t> plain = Body(newer);
    // The tail, from its end: the closing block, the devices (count,
    // "phone-2"), the high scores (count, "board", rows count, rows first and
    // the nameless one), the statistics (count, "jumps", its totals, names
    // count, ski and board).
    const size_t closing = plain.size() - 12, devices = closing - 12, highScores = devices - 39,
                 stats = highScores - 60;
    const int32_t one = 1;
    ASSERT_EQ(std::memcmp(&plain[devices], &one, 4), 0);
    ASSERT_EQ(std::memcmp(&plain[highScores], &one, 4), 0);
    ASSERT_EQ(std::memcmp(&plain[stats], &one, 4), 0);
    SaveData* older = FullStore("dev");
    older->AddStat(S("jumps"), S("mono"), 3);
    older->AddDevice(S("pad-1"));
    // The older copy's high score rows counted one short.
    std::vector<uint8_t> olderBytes = Body(older);
    const uint8_t rows[] = {5, 'b', 'o', 'a', 'r', 'd', 2, 0, 0, 0};
    auto at = std::find_end(olderBytes.begin(), olderBytes.end(), std::begin(rows), std::end(rows));
    ASSERT_NE(at, olderBytes.end());
    at[6] = 1;
    SaveData::Scramble(S("dev"), olderBytes.data(), olderBytes.size());
    for (const size_t end : {stats, highScores, devices, closing})
    {
        SCOPED_TRACE("the copy ends after " + std::to_string(end) + " of " + std::to_string(plain.size()) +
                     " bytes");
        std::vector<uint8_t> cut;
        SaveData* loaded = LoadCutCopy(local, olderBytes, plain, end, &cut);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->Coins, 45);
        EXPECT_EQ(loaded->FindStat(S("jumps"), S("mono")) != nullptr, end == stats) << "the older copy's";
        HighScoreList* table = loaded->GetHighScores(S("board"));
        EXPECT_EQ(table != nullptr ? ListCount(table) : 0, 2) << "every row";
        EXPECT_EQ(loaded->HasDevice(S("pad-1")), end <= devices) << "the older copy's";
        const std::vector<std::string> messages = Messages();
        ASSERT_EQ(messages.size(), 2u) << testing::PrintToString(messages);
        EXPECT_EQ(messages[0].rfind(L::kSaveCountWrong, 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find(local + "/dev.sav.previous" + L::kSaveSectionInEnd), std::string::npos)
            << messages[0];
        EXPECT_EQ(messages[1].rfind(L::kSaveEndsBefore, 0), 0u) << messages[1];
        EXPECT_NE(messages[1].find(local + "/dev.sav" + L::kSaveSectionInEnd), std::string::npos) << messages[1];
        EXPECT_EQ(GetDataFaultCount(), 2u);
        EXPECT_EQ(BytesOf(local + "/dev.sav.damaged"), cut) << "the cut bytes are kept";
        EXPECT_EQ(BytesOf(local + "/dev.sav.previous.damaged"), olderBytes) << "the older bytes are kept";
        EXPECT_EQ(BytesOf(local + "/dev.sav.previous"), olderBytes) << "the older copy is not rotated away";
    }
    FileStore::Statics().Instance = nullptr;
}

// Every stored field of two stores, one by one: what a player keeps.
void ExpectSameRows(SaveData* got, SaveData* want)
{
    EXPECT_EQ(got->Coins, want->Coins) << "Coins";
    ASSERT_EQ(got->Ints->count, want->Ints->count) << "Ints";
    for (int32_t i = 0; i < want->Ints->count; ++i)
        EXPECT_EQ(got->GetInt(want->Ints->KeyAt(i)), want->Ints->ValueAt(i)) << "Ints[" << U(want->Ints->KeyAt(i)) << "]";
    ASSERT_EQ(got->Floats->count, want->Floats->count) << "Floats";
    for (int32_t i = 0; i < want->Floats->count; ++i)
        EXPECT_EQ(got->GetFloat(want->Floats->KeyAt(i)), want->Floats->ValueAt(i))
            << "Floats[" << U(want->Floats->KeyAt(i)) << "]";
    ASSERT_EQ(got->Strings->count, want->Strings->count) << "Strings";
    for (int32_t i = 0; i < want->Strings->count; ++i)
    {
        SaveString held{};
        ASSERT_TRUE(got->Strings->TryGetValue(want->Strings->KeyAt(i), held)) << U(want->Strings->KeyAt(i));
        EXPECT_EQ(U(held.Text), U(want->Strings->ValueAt(i).Text)) << "Strings[" << U(want->Strings->KeyAt(i)) << "]";
        EXPECT_EQ(held.Time, want->Strings->ValueAt(i).Time) << "Strings[" << U(want->Strings->KeyAt(i)) << "].Time";
    }
    ASSERT_EQ(got->Stats->count, want->Stats->count) << "Stats";
    for (int32_t i = 0; i < want->Stats->count; ++i)
    {
        const std::string key = U(want->Stats->KeyAt(i));
        StatRecord* record = nullptr;
        ASSERT_TRUE(got->Stats->TryGetValue(want->Stats->KeyAt(i), record)) << "Stats[" << key << "]";
        StatRecord* wanted = want->Stats->ValueAt(i);
        EXPECT_EQ(record->Overall->Total, wanted->Overall->Total) << "Stats[" << key << "].Total";
        EXPECT_EQ(record->Overall->RunBest, wanted->Overall->RunBest) << "Stats[" << key << "].RunBest";
        EXPECT_EQ(record->Overall->MaxSingle, wanted->Overall->MaxSingle) << "Stats[" << key << "].MaxSingle";
        ASSERT_EQ(record->ByName->count, wanted->ByName->count) << "Stats[" << key << "].ByName";
        for (int32_t k = 0; k < wanted->ByName->count; ++k)
        {
            StatValues* values = nullptr;
            const std::string by = "Stats[" + key + "].ByName[" + U(wanted->ByName->KeyAt(k)) + "]";
            ASSERT_TRUE(record->ByName->TryGetValue(wanted->ByName->KeyAt(k), values)) << by;
            EXPECT_EQ(values->Total, wanted->ByName->ValueAt(k)->Total) << by << ".Total";
            EXPECT_EQ(values->RunBest, wanted->ByName->ValueAt(k)->RunBest) << by << ".RunBest";
            EXPECT_EQ(values->MaxSingle, wanted->ByName->ValueAt(k)->MaxSingle) << by << ".MaxSingle";
        }
    }
    ASSERT_EQ(got->HighScores->count, want->HighScores->count) << "HighScores";
    for (int32_t i = 0; i < want->HighScores->count; ++i)
    {
        const std::string key = U(want->HighScores->KeyAt(i));
        HighScoreList* rows = got->GetHighScores(want->HighScores->KeyAt(i));
        HighScoreList* wanted = want->HighScores->ValueAt(i)->Entries;
        ASSERT_EQ(rows != nullptr ? ListCount(rows) : -1, ListCount(wanted)) << "HighScores[" << key << "].Entries";
        for (int32_t k = 0; k < ListCount(wanted); ++k)
        {
            const std::string row = "HighScores[" + key + "].Entries[" + std::to_string(k) + "]";
            EXPECT_EQ(U(ListAt(rows, k)->Name), U(ListAt(wanted, k)->Name)) << row << ".Name";
            EXPECT_EQ(ListAt(rows, k)->Score, ListAt(wanted, k)->Score) << row << ".Score";
            EXPECT_EQ(ListAt(rows, k)->RankNumber, ListAt(wanted, k)->RankNumber) << row << ".RankNumber";
            EXPECT_EQ(ListAt(rows, k)->Submitted, ListAt(wanted, k)->Submitted) << row << ".Submitted";
        }
    }
    ASSERT_EQ(ListCount(got->MergedDevices), ListCount(want->MergedDevices)) << "MergedDevices";
    for (int32_t i = 0; i < ListCount(want->MergedDevices); ++i)
        EXPECT_EQ(U(ListAt(got->MergedDevices, i)), U(ListAt(want->MergedDevices, i))) << "MergedDevices[" << i << "]";
    EXPECT_EQ(got->CreationMark, want->CreationMark) << "CreationMark";
    EXPECT_EQ(got->Created, want->Created) << "Created";
}

// A count that does not match the entries after it (one more, one less or
// far off) is named once, with the file and the count, and every entry the
// file holds is read, whichever copy holds it: the damaged copy is set
// aside whole and the store written at once, and an older copy is left as
// it is. So neither copy's rows are lost.
TEST_F(SaveFileTest, ACountThatDoesNotMatchItsEntriesIsNamedAndEveryEntryIsRead)
{
    namespace L = GameLiterals;
    TempFolder folder;
    const std::string local = folder / "local";
    NewLocalStore(local);
    auto parse = [](const std::vector<uint8_t>& stored) {
        auto* raw = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), int64_t(stored.size()));
        std::memcpy(raw->Items(), stored.data(), stored.size());
        return SaveData::Parse(S("dev"), raw, 0, false);
    };
    // Two entries in every list (a count can read one less), in every
    // table and statistic that a count inside an entry counts.
    SaveData* newer = FullStore("dev");
    newer->set_Coins(45);
    newer->SetInt(S("later"), 9);
    newer->SetFloat(S("pitch"), 1.5f);
    newer->SetString(S("mood"), S("calm"));
    newer->AddStat(S("flips"), S("ski"), 4);
    newer->AddStat(S("flips"), S("board"), 1);
    newer->AddHighScore(S("race"), S("Bo"), 1, 300.0f);
    newer->AddHighScore(S("race"), S("Cy"), 3, 200.0f);
    newer->AddDevice(S("tablet-1"));
    const std::vector<uint8_t> plain = Body(newer);
    const std::vector<uint8_t> olderBytes = Stored(FullStore("dev"));
    SaveData* want = parse(Stored(newer));
    ASSERT_NE(want, nullptr);
    ASSERT_EQ(scenetest::TakeLog().size(), 0u);

    // Where each count is, as the reader meets them.
    std::vector<SaveCountRead> counts;
    {
        SaveReader reader(plain.data() + 3, plain.size() - 3);
        reader.RecordCounts(&counts);
        SaveData* read = SaveData::New(S("dev"));
        ASSERT_TRUE(SaveData::ReadBody(read, reader));
        ASSERT_EQ(reader.Remaining(), 0u);
    }
    auto countOf = [&](const char* field, const char* key) -> const SaveCountRead* {
        for (const SaveCountRead& c : counts)
            if (std::strcmp(c.Field, field) == 0 && c.Key == key)
                return &c;
        return nullptr;
    };
    struct Field
    {
        const char* field;
        const char* key;
        const char* named; // how the line names the count
    };
    const Field fields[] = {
        {L::kSavePartInts, "", "its ints"},
        {L::kSavePartFloats, "", "its floats"},
        {L::kSavePartTexts, "", "its texts"},
        {L::kSavePartStats, "", "its statistics"},
        {L::kSaveCountOfStatNames, "jumps", "the names of its statistic 'jumps'"},
        {L::kSavePartHighScores, "", "its high scores"},
        {L::kSaveCountOfTableRows, "board", "the rows of its high score table 'board'"},
        {L::kSavePartDevices, "", "its device list"},
    };
    // The body scrambled into the copy's place (beside the older copy, if
    // asked), then the store loaded as a launch loads it; damaged is left
    // scrambled, as stored.
    auto load = [&](std::vector<uint8_t>& damaged, const char* copyName, bool withOlder) {
        SaveData::Scramble(S("dev"), damaged.data(), damaged.size());
        fs::remove_all(local);
        fs::create_directories(local);
        PutBytes(local + copyName, damaged);
        if (withOlder)
            PutBytes(local + "/dev.sav.previous", olderBytes);
        ResetDataFaults();
        scenetest::ClearLog();
        return SaveData::LoadOwn(S("dev"));
    };
    enum class Copies
    {
        NewerAlone,         // dev.sav
        NewerGone,          // dev.sav.previous alone
        NewerAndOlder,      // dev.sav, and an older dev.sav.previous
    };
    for (const Field& f : fields)
    {
        const SaveCountRead* count = countOf(f.field, f.key);
        ASSERT_NE(count, nullptr) << f.named;
        ASSERT_EQ(count->Stored, 2) << f.named;
        for (const int32_t value : {3, 1, 1000000, std::numeric_limits<int32_t>::min()})
            for (const Copies copies : {Copies::NewerAlone, Copies::NewerGone, Copies::NewerAndOlder})
            {
                const char* copyName = copies == Copies::NewerGone ? "/dev.sav.previous" : "/dev.sav";
                SCOPED_TRACE(std::string(f.named) + " reads " + std::to_string(value) + " in " + copyName +
                             (copies == Copies::NewerAndOlder ? " beside an older copy" : ""));
                std::vector<uint8_t> damaged = plain;
                std::memcpy(&damaged[3 + count->At], &value, 4);
                SaveData* loaded = load(damaged, copyName, copies == Copies::NewerAndOlder);
                if (loaded == nullptr)
                {
                    ADD_FAILURE() << "no store loaded: " << testing::PrintToString(Messages());
                    continue;
                }
                ExpectSameRows(loaded, want);

                const std::vector<std::string> messages = Messages();
                EXPECT_EQ(messages.size(), 1u) << "one line names the damage";
                EXPECT_EQ(messages.empty() ? std::string() : messages[0], std::string(L::kSaveCountWrong) + f.named + L::kSaveCountReads +
                                           std::to_string(value) + L::kSaveCountHolds + "2" + L::kSaveSectionIn +
                                           local + copyName + L::kSaveSectionInEnd + L::kSaveCountEntriesRead +
                                           L::kSaveCopyKeptAs + local + copyName + L::kSetAsideSuffix);
                EXPECT_EQ(GetDataFaultCount(), 1u);
                EXPECT_NE(GetFirstDataFault().find(copyName + 1), std::string::npos) << GetFirstDataFault();

                EXPECT_EQ(BytesOf(local + copyName + L::kSetAsideSuffix), damaged) << "the damaged bytes are kept";
                if (copies == Copies::NewerAndOlder)
                {
                    EXPECT_EQ(BytesOf(local + "/dev.sav.previous"), olderBytes) << "the older copy is untouched";
                }
                // The store is written whole at once, and reads back without
                // a line.
                SaveData* reread = parse(BytesOf(local + "/dev.sav"));
                EXPECT_NE(reread, nullptr);
                if (reread != nullptr)
                    ExpectSameRows(reread, want);
                EXPECT_EQ(scenetest::TakeLog().size(), 0u);
            }
    }

    // Two counts off at once, each by one: both are named in the one line,
    // and every entry is read.
    for (size_t i = 0; i < std::size(fields); ++i)
        for (size_t j = i + 1; j < std::size(fields); ++j)
            for (const auto& [first, second] : {std::pair{3, 1}, std::pair{1, 3}})
            {
                const SaveCountRead* a = countOf(fields[i].field, fields[i].key);
                const SaveCountRead* b = countOf(fields[j].field, fields[j].key);
                ASSERT_TRUE(a != nullptr && b != nullptr);
                const SaveCountRead* earlier = a->At < b->At ? a : b;
                const Field& earlierField = a->At < b->At ? fields[i] : fields[j];
                const Field& laterField = a->At < b->At ? fields[j] : fields[i];
                SCOPED_TRACE(std::string(earlierField.named) + " reads " + std::to_string(first) + ", " +
                             laterField.named + " reads " + std::to_string(second));
                std::vector<uint8_t> damaged = plain;
                std::memcpy(&damaged[3 + earlier->At], &first, 4);
                std::memcpy(&damaged[3 + (earlier == a ? b : a)->At], &second, 4);
                SaveData* loaded = load(damaged, "/dev.sav", false);
                if (loaded == nullptr)
                {
                    ADD_FAILURE() << "no store loaded: " << testing::PrintToString(Messages());
                    continue;
                }
                ExpectSameRows(loaded, want);
                const std::vector<std::string> messages = Messages();
                ASSERT_EQ(messages.size(), 1u);
                EXPECT_EQ(messages[0].rfind(std::string(L::kSaveCountWrong) + earlierField.named + L::kSaveCountReads +
                                                std::to_string(first) + L::kSaveCountHolds + "2" + L::kSaveCountAnd +
                                                laterField.named + L::kSaveCountReads + std::to_string(second) +
                                                L::kSaveCountHolds + "2" + L::kSaveSectionIn,
                                            0),
                          0u)
                    << messages[0];
                EXPECT_EQ(GetDataFaultCount(), 1u);
                scenetest::TakeLog();
            }
}

// The writes of the store's own copies while a kill test runs: each fails
// as a kill before its rename would leave it; a kill after the copy's sync
// also leaves the synced copy under a gone writer's name (this process's,
// unnumbered), as a killed process would.
bool g_KillAfterSync = false;
bool KilledStoreWrite(const std::string& temporary, std::string* error)
{
    const std::string name = fs::path(temporary).filename().string();
    if (name.rfind("dev.sav.tmp", 0) != 0)
        return false;
    if (g_KillAfterSync)
    {
        std::error_code ec;
        fs::copy_file(temporary, temporary.substr(0, temporary.rfind('.')), fs::copy_options::overwrite_existing, ec);
    }
    *error = "killed";
    return true;
}

// A damaged copy that was read (a count mended, or a section cut short) is
// kept aside and stays readable where it is until the store is written
// whole: a kill before the write, or during it, leaves the next launch
// every entry the copy gave, and the older copy (the previous version, or
// the backup folder's) as it was.
TEST_F(SaveFileTest, AKillBeforeADamagedCopyIsWrittenWholeLosesNothing)
{
    namespace L = GameLiterals;
    TempFolder folder;
    const std::string local = folder / "local";
    const std::string backup = folder / "backup";
    SaveData* newer = FullStore("dev");
    newer->set_Coins(45);
    newer->SetInt(S("later"), 9);
    newer->AddHighScore(S("race"), S("Bo"), 1, 300.0f);
    const std::vector<uint8_t> plain = Body(newer);
    const std::vector<uint8_t> olderBytes = Stored(FullStore("dev"));
    // The ints' count reads one more (mended), or the statistics key
    // "jumps" a length past the file's end (cut).
    auto damage = [&](bool cut) {
        std::vector<uint8_t> body = plain;
        if (cut)
        {
            const uint8_t key[] = {5, 'j', 'u', 'm', 'p', 's'};
            auto at = std::search(body.begin(), body.end(), std::begin(key), std::end(key));
            EXPECT_NE(at, body.end());
            *at = 0x7F;
        }
        else
        {
            int32_t ints = 0;
            std::memcpy(&ints, &body[3 + 4], 4);
            EXPECT_EQ(ints, 2) << "coins, then the ints' count";
            ints = 3;
            std::memcpy(&body[3 + 4], &ints, 4);
        }
        SaveData::Scramble(S("dev"), body.data(), body.size());
        return body;
    };
    // A launch: a store of its own, with nothing carried from a store before.
    auto launch = [&](bool withBackup) {
        FileStore::Statics().Instance = nullptr;
        NewLocalStore(local, withBackup ? backup : std::string());
        ResetDataFaults();
        scenetest::ClearLog();
        return SaveData::LoadOwn(S("dev"));
    };
    for (const bool cut : {false, true})
        for (const bool withBackup : {false, true})
            for (const bool afterSync : {false, true})
            {
                // A failed assertion ends its row only.
                [&] {
                    SCOPED_TRACE(std::string(cut ? "a section cut" : "a count mended") +
                                 (withBackup ? ", the older copy in the backup folder" : ", the older copy beside it") +
                                 (afterSync ? ", killed after the new copy's sync" : ", killed before the write"));
                    fs::remove_all(local);
                    fs::remove_all(backup);
                    fs::create_directories(local);
                    const std::string olderPath = withBackup ? backup + "/dev.sav" : local + "/dev.sav.previous";
                    if (withBackup)
                        fs::create_directories(backup);
                    PutBytes(olderPath, olderBytes);
                    const std::vector<uint8_t> damaged = damage(cut);
                    PutBytes(local + "/dev.sav", damaged);
                    // Written before the launch: a copy a killed write left is
                    // newer.
                    fs::last_write_time(local + "/dev.sav", fs::file_time_type::clock::now() - std::chrono::seconds(60));

                    // The first launch reads the damaged copy and is killed
                    // before its store is written whole.
                    g_KillAfterSync = afterSync;
                    ios::SetAtomicWriteFaultForTests(&KilledStoreWrite);
                    SaveData* first = launch(withBackup);
                    ios::SetAtomicWriteFaultForTests(nullptr);
                    ASSERT_NE(first, nullptr);
                    EXPECT_EQ(first->Coins, 45);
                    EXPECT_EQ(first->GetInt(S("later")), 9);
                    EXPECT_EQ(BytesOf(local + "/dev.sav.damaged"), damaged) << "the damaged bytes are kept";
                    EXPECT_EQ(BytesOf(olderPath), olderBytes) << "the older copy is untouched";

                    // The next launch still has every entry the first one read,
                    // and the older copy stays as it was.
                    SaveData* next = launch(withBackup);
                    ASSERT_NE(next, nullptr) << testing::PrintToString(Messages());
                    ExpectSameRows(next, first);
                    if (withBackup && BytesOf(olderPath) != olderBytes)
                    {
                        // The backup folder's copy is written with the store,
                        // whole.
                        SaveData* copy = ParseStored("dev", BytesOf(olderPath));
                        ASSERT_NE(copy, nullptr);
                        ExpectSameRows(copy, first);
                    }
                    else
                    {
                        EXPECT_EQ(BytesOf(olderPath), olderBytes) << "the older copy is untouched";
                    }
                    EXPECT_EQ(BytesOf(local + "/dev.sav.damaged"), damaged) << "the damaged bytes are kept";
                    // Its store is whole where the next launch reads first.
                    SaveData* reread = ParseStored("dev", BytesOf(local + "/dev.sav"));
                    ASSERT_NE(reread, nullptr);
                    ExpectSameRows(reread, first);
                    scenetest::ClearLog();
                }();
            }
    FileStore::Statics().Instance = nullptr;
}

// The counts are mended only in a file that reads whole with them, closing
// block and all: in a file without the closing block (from before it was
// written) where its sections end cannot be told from the bytes, so a count
// that does not match is damage of the file as before (here the texts read
// one less and the rest reads as a count that cannot fit); a file that reads
// with its stored counts is read as it is.
TEST_F(SaveFileTest, CountsAreMendedOnlyInAFileThatReadsWholeWithThem)
{
    SaveData* s = SaveData::New(S("dev"));
    s->SetString(S("t"), S("x"));
    s->SetString(S("u"), S("y"));
    std::vector<uint8_t> body = Body(s);
    // Header 3, coins, ints, floats, texts count, two text entries (2 + 2 + 8).
    body.resize(3 + 16 + 2 * 12);
    const int32_t one = 1;
    std::memcpy(&body[3 + 12], &one, 4);
    SaveData::Scramble(S("dev"), body.data(), body.size());
    scenetest::ClearLog();
    SaveData* first = ParseStored("dev", body);
    ASSERT_NE(first, nullptr) << "the sections before the damage are read";
    EXPECT_EQ(first->Strings->count, 1);
    EXPECT_TRUE(HasMessageStartingWith(Messages(), GameLiterals::kSaveStatsUnreadable))
        << "the entry past the count reads as the statistics";

    // A key's length cut to 0 throws the read off line: the key's letters
    // read as the statistic's numbers and its count of names, and with 4
    // names told instead the read falls back in line by chance. The record
    // it makes has an empty key, which no list of the game holds: the
    // count is no mend of it, and the statistics are damaged as before.
    {
        SaveData* played = SaveData::New(S("dev"));
        played->SetInt(S("level"), 3);
        played->CreationMark = 1;
        const struct
        {
            const char* name;
            int32_t amount;
        } runs[] = {{"skier", 156}, {"timed", 121}, {"bellyslide", 40}};
        for (const auto& run : runs)
            played->AddStat(S("form_distance"), S(run.name), run.amount);
        StatRecord* record = nullptr;
        ASSERT_TRUE(played->Stats->TryGetValue(S("form_distance"), record));
        record->Overall->RunBest = 317;
        record->Overall->MaxSingle = 121;
        for (int32_t i = 0; i < record->ByName->count; ++i)
        {
            record->ByName->ValueAt(i)->RunBest = record->ByName->ValueAt(i)->Total;
            record->ByName->ValueAt(i)->MaxSingle = record->ByName->ValueAt(i)->Total;
        }
        played->AddStat(S("air_distance"), S("skier"), 158);
        std::vector<uint8_t> bytes = Body(played);
        const uint8_t key[] = {13, 'f', 'o', 'r', 'm', '_', 'd'};
        auto at = std::search(bytes.begin(), bytes.end(), std::begin(key), std::end(key));
        ASSERT_NE(at, bytes.end());
        *at = 0;
        SaveData::Scramble(S("dev"), bytes.data(), bytes.size());
        scenetest::ClearLog();
        SaveData* read = ParseStored("dev", bytes);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetInt(S("level")), 3) << "the sections before the statistics are kept";
        EXPECT_EQ(read->Stats->count, 0);
        EXPECT_TRUE(HasMessageStartingWith(Messages(), GameLiterals::kSaveStatsUnreadable));
    }

    // A high score row's name cut to one letter: the rest of the name and
    // the row read as the sections after it, and with the device count
    // told as 2 the read falls back in line by chance, with two devices of
    // no name (and a row of a made-up score). No device has no name: the
    // count is no mend, and the file is damaged as before.
    {
        SaveData* played = SaveData::New(S("dev"));
        played->AddHighScore(S("high_scores"), S("Ada"), 1, 890.0f);
        std::vector<uint8_t> bytes = Body(played);
        const uint8_t name[] = {3, 'A', 'd', 'a'};
        auto at = std::search(bytes.begin(), bytes.end(), std::begin(name), std::end(name));
        ASSERT_NE(at, bytes.end());
        *at = 1;
        SaveData::Scramble(S("dev"), bytes.data(), bytes.size());
        scenetest::ClearLog();
        SaveData* read = ParseStored("dev", bytes);
        for (const std::string& message : Messages())
            EXPECT_NE(message.rfind(GameLiterals::kSaveCountWrong, 0), 0u) << message;
        for (int32_t i = 0; read != nullptr && i < ListCount(read->MergedDevices); ++i)
            EXPECT_GT(ListAt(read->MergedDevices, i)->length, 0) << "a device of no name";
    }

    // A file that reads whole is read with its counts, whatever one more
    // try would make of them.
    scenetest::ClearLog();
    SaveData* whole = ParseStored("dev", Stored(FullStore("dev")));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->Changes, 0);
    EXPECT_EQ(scenetest::TakeLog().size(), 0u);
}

// The fuzz entry over saved stores and damaged and cut copies of them; the
// inputs are the fuzzer's seeds.
TEST(SaveFileFuzzRegression, FixedInputsRunClean)
{
    SaveFileFuzzInitialize();
    std::vector<std::string> seeds;
    for (SaveData* s : {SaveData::New(S(kSaveFuzzStoreName)), [] {
             SaveData* full = SaveData::New(S(kSaveFuzzStoreName));
             full->SetInt(S("a"), 1);
             full->SetFloat(S("b"), 2.0f);
             full->SetString(S("c"), S("three"));
             full->AddStat(S("d"), S("e"), 4);
             full->AddHighScore(S("f"), S("g"), 5, 6.0f);
             full->AddDevice(S("h"));
             return full;
         }()})
    {
        SaveWriter writer;
        s->WriteBody(writer);
        std::vector<uint8_t> bytes = writer.Bytes();
        SaveData::Scramble(s->Name, bytes.data(), bytes.size());
        seeds.emplace_back(bytes.begin(), bytes.end());
    }
    std::vector<std::string> inputs = {""};
    for (const std::string& seed : seeds)
        AppendWithDamagedCopies(inputs, seed, 0, 1, 16, static_cast<char>(0xA5));
    for (const std::string& input : inputs)
        EXPECT_EQ(SaveFileFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    WriteFuzzSeeds("savefile", seeds);
}

TEST_F(SaveFileTest, ACountKeyIsKeptOnceWhateverItsLetters)
{
    // Plain keys are compared without a copy, others through their UTF-8.
    const char* keys[] = {"Kept Once Stock", "Kept Once St\xc3\xb6" "ck", "Kept Once Stoc"};
    for (const char* key : keys)
    {
        SCOPED_TRACE(key);
        EXPECT_TRUE(SaveData::KeepCountKey(S(key)));
        EXPECT_FALSE(SaveData::KeepCountKey(S(key)));
        EXPECT_EQ(std::count(SaveData::CountKeys().begin(), SaveData::CountKeys().end(), std::string(key)), 1);
    }
    EXPECT_FALSE(SaveData::KeepCountKey(S("")));
    EXPECT_FALSE(SaveData::KeepCountKey(nullptr));
}
} // namespace
} // namespace servicetest

namespace servicetest
{
namespace
{
// Keys that differ past ASCII, only in case, by an embedded NUL, by a DEL,
// and plain keys whose bytes prefix a kept UTF-8 key: each kept once.
TEST_F(SaveFileTest, CountKeysKeptOnceAcrossTheirLetters)
{
    mrt::String* const units[] = {
        S("Key \xc3\xa9"), S("Key \xc3\xa8"), S("Key e"), S("Key E"), S(std::string("Key\0x", 5)),
        S(std::string("Key\0y", 5)), S("Key\x7f"), S("Key \xf0\x9f\x98\x80"), S("Key \xef\xbf\xbd"),
        // A lone surrogate is kept under the text it converts to.
        mrt::StringNewUtf16(u"Key \xD800", 5),
    };
    for (mrt::String* key : units)
    {
        const std::string text = U(key);
        SCOPED_TRACE(text);
        const size_t before = std::count(SaveData::CountKeys().begin(), SaveData::CountKeys().end(), text);
        EXPECT_EQ(SaveData::KeepCountKey(key), before == 0);
        EXPECT_FALSE(SaveData::KeepCountKey(key));
        EXPECT_EQ(std::count(SaveData::CountKeys().begin(), SaveData::CountKeys().end(), text), 1);
    }
}
} // namespace
} // namespace servicetest
