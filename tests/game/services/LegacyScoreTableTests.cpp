// Older high-score lists: loading a table's comma-separated file from the
// persistent data folder best score first, a table without a name, a missing
// file, rows cut short or with scores that are no finite number, and the
// entries' order.
#include "LegacyScoreFuzzEntry.h"
#include "ServicesTestSupport.h"
#include "tests/support/FuzzSeeds.h"
#include "tests/support/ScopedFileSystem.h"
#include "tests/support/TestHost.h"
#include "game/services/LegacyScoreTable.h"
#include "scriptapi/app/Application.h"
#include <filesystem>
#include <fstream>
#include <memory>

using namespace servicetest;
namespace QE = QuarnEngine;

namespace
{
// The tables' files live in the persistent data folder of a host of the
// test's own, which needs the engine's file system.
class LegacyScoreTableTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        std::string error;
        ASSERT_NE(ios::Host::Start(VirtualTimeHostOptions(m_Home), &error), nullptr) << error;
        m_FileSystem = std::make_unique<ScopedFileSystem>();
        ASSERT_NE(PathOf(""), std::string("/") + GameLiterals::kLegacyScoreSuffix) << "the host's persistent data folder";
    }
    void TearDown() override
    {
        for (const std::string& path : m_Written)
        {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        }
        m_FileSystem.reset();
        ios::Host::Shutdown();
        ServicesTest::TearDown();
    }
    TempFolder m_Home;
    std::unique_ptr<ScopedFileSystem> m_FileSystem;
    std::string PathOf(const std::string& table)
    {
        return U(QE::Application::get_persistentDataPath()) + "/" + table + GameLiterals::kLegacyScoreSuffix;
    }
    void WriteTable(const std::string& table, const std::string& text)
    {
        const std::string path = PathOf(table);
        std::ofstream(path, std::ios::binary) << text;
        m_Written.push_back(path);
    }
    static std::vector<std::string> Rows(LegacyScoreTable* table)
    {
        std::vector<std::string> rows;
        for (int32_t i = 0; i < ListCount(table->Entries); ++i)
        {
            LegacyScoreEntry* e = ListAt(table->Entries, i);
            rows.push_back(U(e->Name) + "," + std::to_string(int(e->Score)) + "," + std::to_string(e->Number) + "," +
                           (e->Flag ? "on" : "off"));
        }
        return rows;
    }

    std::vector<std::string> m_Written;
};

TEST_F(LegacyScoreTableTest, RowsLoadBestFirstWithTheirFields)
{
    WriteTable("legacy_test", "name,score,rank,reported\nann,3,1,0\n \"bob\" ,10,4,1\ncid,7,2,5\n");
    LegacyScoreTable* table = LegacyScoreTable::New();
    EXPECT_EQ(table->Capacity, 5);
    table->Load(S("legacy_test"));
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"bob,10,4,on", "cid,7,2,on", "ann,3,1,off"}));
    EXPECT_EQ(U(table->TableName), "legacy_test");
    EXPECT_EQ(U(table->FilePath), PathOf("legacy_test"));
    EXPECT_TRUE(Messages().empty()) << "the reader is quiet";

    // Loading again starts from an empty list.
    table->Load(S("legacy_test"));
    EXPECT_EQ(ListCount(table->Entries), 3);
}

TEST_F(LegacyScoreTableTest, ShortRowsTakeDefaultsAndScoresThatAreNoNumberAreDropped)
{
    WriteTable("legacy_bad", "h\nshort\nnan,nan,1,1\nbig,1e40,2,0\nneg,-1e40,2,0\nok,2.5,3,0\nword,abc,4,0\n");
    LegacyScoreTable* table = LegacyScoreTable::New();
    table->Load(S("legacy_bad"));
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"ok,2,3,off", "short,0,0,off", "word,0,4,off"}));
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              std::string(GameLiterals::kLegacyScoreNotFinite) + "legacy_bad: row 2",
                              std::string(GameLiterals::kLegacyScoreNotFinite) + "legacy_bad: row 3",
                              std::string(GameLiterals::kLegacyScoreNotFinite) + "legacy_bad: row 4",
                          }));
}

TEST_F(LegacyScoreTableTest, NoNameWarnsAndAMissingFileLoadsNothingQuietly)
{
    WriteTable("legacy_some", "h\na,1,1,1\n");
    for (mrt::String* name : {static_cast<mrt::String*>(nullptr), S("")})
    {
        LegacyScoreTable* table = LegacyScoreTable::New();
        table->Load(S("legacy_some"));
        ASSERT_EQ(ListCount(table->Entries), 1);
        table->Load(name);
        EXPECT_EQ(ListCount(table->Entries), 0);
        EXPECT_EQ(Messages(), (std::vector<std::string>{GameLiterals::kLegacyScoreNoName}));
    }

    LegacyScoreTable* table = LegacyScoreTable::New();
    table->Load(S("legacy_nowhere"));
    EXPECT_EQ(ListCount(table->Entries), 0);
    EXPECT_EQ(U(table->FilePath), PathOf("legacy_nowhere"));
    EXPECT_TRUE(Messages().empty());

    // Without a persistent data folder (a file stands where it would be
    // made) there is no file to read: nothing is looked for beside the file
    // system's root. The file system stays: another test of the process may
    // have made it for good.
    std::string documents = U(QE::Application::get_persistentDataPath());
    while (!documents.empty() && documents.back() == '/')
        documents.pop_back();
    ASSERT_FALSE(documents.empty());
    std::filesystem::remove_all(documents);
    std::ofstream(documents, std::ios::binary) << "not a folder";
    ASSERT_TRUE(U(QE::Application::get_persistentDataPath()).empty());
    LegacyScoreTable* nowhere = LegacyScoreTable::New();
    nowhere->Load(S("legacy_some"));
    EXPECT_EQ(ListCount(nowhere->Entries), 0);
    EXPECT_TRUE(U(nowhere->FilePath).empty());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(LegacyScoreTableTest, CompareToOrdersByScoreAndAnswersOneForNoEntry)
{
    LegacyScoreEntry* five = LegacyScoreEntry::New(S("a"), 5.0f, 0, false);
    struct Case
    {
        mrt::Object* other;
        int32_t expected;
    };
    const Case cases[] = {
        {nullptr, 1},
        {S("not an entry"), 1},
        {HighScoreEntry::New(S("a"), 1.0f, 0), 1},
        {LegacyScoreEntry::New(S("b"), 9.0f, 0, false), 1},
        {LegacyScoreEntry::New(S("c"), 1.0f, 0, false), -1},
        {LegacyScoreEntry::New(S("z"), 5.0f, 7, true), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(five->CompareTo(c.other), c.expected);
}
} // namespace

// The older score file fuzz entry over fixed inputs (also the fuzzer's seeds).
TEST(LegacyScoreFuzzRegression, FixedInputsRunClean)
{
    LegacyScoreFuzzInitialize();
    std::vector<std::string> inputs;
    AppendWithDamagedCopies(inputs, "name,score,rank,sent\r\nann,3,1,0\n \"bob\" ,10,4,1\rcid,7.5,2,5\n", 0, 3, 0, 0x20);
    inputs.push_back("h\nnan,nan,1,1\nbig,1e40,2,0\n-inf,-Infinity,3,0\nshort\n,,,\nx,-0,0,0\ny,0,0,0");
    inputs.push_back(std::string("h\na,\0,b\n", 8));
    inputs.push_back("");
    WriteFuzzSeeds("legacy_score", inputs);
    for (const std::string& input : inputs)
        LegacyScoreFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}
