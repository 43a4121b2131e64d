// Moving older progress into a save store: single preferences, texts both
// ways, unlock flags, item selections and flags, goals and item groups, and
// older high-score files folded into the tables with their file moved aside.
#include "ItemTestSupport.h"
#include "game/services/EventGoals.h"
#include "game/services/LegacyScoreTable.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "tests/support/ScopedFileSystem.h"
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace servicetest
{
namespace
{
namespace L = GameLiterals;
namespace fs = std::filesystem;
using Prefs = QE::PlayerPrefs;

// Fixture for moving data from Prefs and score files into m_Store. Preferences and the persistent
// data folder live outside the store and outlast a test, so both are cleaned around each one; a
// test that adds another score file base must add it to the list in TearDown.
class SaveMigrationTest : public ItemTest
{
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        m_FileSystem = std::make_unique<ScopedFileSystem>();
        // With an empty data path PathOf("", "") is just "/", and the score files would be written
        // at the root of the disk. A failed assertion here leaves SetUp early and the test body
        // does not run.
        ASSERT_FALSE(PathOf("", "") == "/") << "the host's persistent data folder";
        Prefs::DeleteAll();
        // Tests compare Changes with absolute numbers, so counting has to start from zero.
        m_Store->Changes = 0;
    }
    void TearDown() override
    {
        Prefs::DeleteAll();
        // Both names are removed for each base, since a fold may leave the file, its backup or
        // neither. Removing a missing file is harmless, but a directory with content makes
        // fs::remove throw, so a test that creates one has to clear it itself.
        for (const char* base : {"mig_scores", L::kLegacyLocalScoresBase, L::kLegacyHighScoresBase,
                                 L::kLegacyDailyScoresBase})
            for (const char* suffix : {L::kLegacyScoreSuffix, L::kLegacyScoreBackupSuffix})
                fs::remove(PathOf(base, suffix));
        m_FileSystem.reset();
        ItemTest::TearDown();
    }
    std::unique_ptr<ScopedFileSystem> m_FileSystem;
    static std::string PathOf(const std::string& base, const char* suffix)
    {
        return U(QE::Application::get_persistentDataPath()) + "/" + base + suffix;
    }
    // Binary mode keeps line ends as given, so a file can later be compared byte for byte. The
    // temporary stream closes at the end of the statement, which puts the text on disk before a
    // migration reads it.
    static void WriteFile(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Turns each entry into "name,score,rank,sent" or "...,new" for easy comparison. Scores are
    // cut to whole numbers, so 5.5 shows as 5 and 0.5 as 0. A missing table and an empty one both
    // give no rows; where the difference matters, check GetHighScores for null.
    static std::vector<std::string> Table(SaveData* store, const char* key)
    {
        std::vector<std::string> rows;
        HighScoreList* list = store->GetHighScores(S(key));
        for (int32_t i = 0; list != nullptr && i < ListCount(list); ++i)
        {
            HighScoreEntry* e = ListAt(list, i);
            rows.push_back(U(e->Name) + "," + std::to_string(int(e->Score)) + "," + std::to_string(e->RankNumber) +
                           (e->Submitted ? ",sent" : ",new"));
        }
        return rows;
    }
};

TEST_F(SaveMigrationTest, APreferenceMovesOnceAndCountsAChangeOnlyWhenItDiffers)
{
    Prefs::SetInt(S("coins_best"), 12);
    m_Store->MigrateInt(S("coins_best"));
    EXPECT_EQ(m_Store->GetInt(S("coins_best")), 12);
    EXPECT_EQ(m_Store->Changes, 1);
    EXPECT_FALSE(Prefs::HasKey(S("coins_best")));
    // An unrelated preference, checked at the end of the test: moving one key must leave the
    // others alone.
    Prefs::SetInt(S("other"), 1);
    m_Store->MigrateInt(S("coins_best"));
    EXPECT_EQ(m_Store->Changes, 1) << "nothing left to move";

    // The same value as the store's: deleted, but no change.
    m_Store->SetInt(S("same"), 4);
    // Drops whatever SetInt counted, so that only the migration below can raise the number.
    m_Store->Changes = 0;
    Prefs::SetInt(S("same"), 4);
    m_Store->MigrateInt(S("same"));
    EXPECT_EQ(m_Store->Changes, 0);
    EXPECT_FALSE(Prefs::HasKey(S("same")));

    Prefs::SetFloat(S("distance"), 2.5f);
    m_Store->MigrateFloat(S("distance"));
    EXPECT_EQ(m_Store->GetFloat(S("distance")), 2.5f);
    EXPECT_FALSE(Prefs::HasKey(S("distance")));
    EXPECT_TRUE(Prefs::HasKey(S("other")));
}

TEST_F(SaveMigrationTest, TextsMoveInAndExportBack)
{
    Prefs::SetString(S("player"), S("Ann"));
    m_Store->MigrateString(S("player"));
    EXPECT_EQ(U(m_Store->GetString(S("player"))), "Ann");
    EXPECT_FALSE(Prefs::HasKey(S("player")));

    // The move deleted the preference, so "Ann" can only come back from the store. Exporting a key
    // the store lacks must not create an empty preference.
    m_Store->ExportString(S("player"));
    EXPECT_EQ(U(Prefs::GetString(S("player"))), "Ann");
    m_Store->ExportString(S("absent"));
    EXPECT_FALSE(Prefs::HasKey(S("absent")));
}

TEST_F(SaveMigrationTest, UnlockSetsBothDerivedFlagsForAPositiveLegacyValue)
{
    struct Case
    {
        int preference; // -1: none
        int stored;     // -1: none
        bool flagged;
    };
    // A stored 0 is not an unlock, while a positive value already in the store counts even without
    // a preference. In the last case the preference 0 wins over the stored 5, so no flag is set.
    const Case cases[] = {{0, -1, false}, {3, -1, true}, {-1, 2, true}, {-1, -1, false}, {0, 5, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.preference) + " " + std::to_string(c.stored));
        // Flags set by one case would still be there in the next, so each case gets its own store
        // and empty preferences.
        SaveData* store = SaveData::New(S("unlocks"));
        Prefs::DeleteAll();
        if (c.preference >= 0)
            Prefs::SetInt(S("Glider"), c.preference);
        if (c.stored >= 0)
            store->SetInt(S("Glider"), c.stored);
        store->MigrateUnlock(S("Glider"), S("Wing"));
        EXPECT_EQ(store->HasKey(S("Wing_seen")), c.flagged);
        EXPECT_EQ(store->HasKey(S("Wing_unlockSeen")), c.flagged);
        EXPECT_EQ(store->GetInt(S("Wing_unlockSeen")), c.flagged ? 1 : 0);
    }
    // Without a second argument the flags are named after the key itself.
    Prefs::SetInt(S("Glider"), 1);
    m_Store->MigrateUnlock(S("Glider"));
    EXPECT_EQ(m_Store->GetInt(S("Glider_seen")), 1);
    EXPECT_EQ(m_Store->GetInt(S("Glider_unlockSeen")), 1);
}

TEST_F(SaveMigrationTest, ItemsTakeTheOlderSelectionsClampedAndTheFixedFlags)
{
    ItemGroup* worlds = NewGroup(L::kWorldsGroupName, {NewItem("Hill"), NewItem("Peak"), NewItem("Ridge")});
    ItemGroup* riders = NewGroup(L::kCharactersGroupName, {NewItem("Ada"), NewItem("Bo")});
    ItemManager* manager = NewManager({worlds, riders});
    // Older selections are indexes, newer ones item names. Index 9 in a group of three is clamped
    // to 2, which is "Ridge".
    Prefs::SetInt(S(L::kLegacyWorldSelectionKey), 9);
    Prefs::SetInt(S(L::kLegacyUnlockKeys[0]), 1);
    // This unlock changes its name on the way: its flags must appear under the new name and not
    // under the old key.
    Prefs::SetInt(S(L::kLegacyRenamedUnlockKey), 2);

    m_Store->MigrateItems(manager);
    EXPECT_EQ(U(Prefs::GetString(worlds->GetSelectionKey())), "Ridge") << "beyond the items: the last one";
    EXPECT_EQ(U(Prefs::GetString(riders->GetSelectionKey())), "Ada") << "no older selection: the first";
    EXPECT_FALSE(Prefs::HasKey(S(L::kLegacyWorldSelectionKey)));
    for (const char* key : L::kMigratedFlagKeys)
        EXPECT_EQ(m_Store->GetInt(S(key)), 1) << key;
    EXPECT_EQ(m_Store->GetInt(S(std::string(L::kLegacyUnlockKeys[0]) + L::kUnlockSeenKeySuffix)), 1);
    EXPECT_FALSE(m_Store->HasKey(S(std::string(L::kLegacyUnlockKeys[1]) + L::kSeenKeySuffix)));
    EXPECT_EQ(m_Store->GetInt(S(std::string(L::kLegacyRenamedUnlockName) + L::kSeenKeySuffix)), 1);
    EXPECT_FALSE(m_Store->HasKey(S(std::string(L::kLegacyRenamedUnlockKey) + L::kSeenKeySuffix)));
}

TEST_F(SaveMigrationTest, AMissingOrEmptyGroupKeepsItsOlderSelection)
{
    ItemGroup* empty = NewGroup(L::kCharactersGroupName, {});
    ItemManager* manager = NewManager({empty});
    Prefs::SetInt(S(L::kLegacyWorldSelectionKey), 1);
    Prefs::SetInt(S(L::kLegacyCharacterSelectionKey), 1);
    // The messages are compared as a whole list below, so anything logged during setup has to go
    // first.
    scenetest::ClearLog();

    m_Store->MigrateItems(manager);
    // A selection that could not be turned into an item name stays in the preferences instead of
    // being lost. The worlds group is absent and the characters group has no items; each case logs
    // its own message, worlds first.
    EXPECT_TRUE(Prefs::HasKey(S(L::kLegacyWorldSelectionKey)));
    EXPECT_TRUE(Prefs::HasKey(S(L::kLegacyCharacterSelectionKey)));
    EXPECT_FALSE(Prefs::HasKey(empty->GetSelectionKey()));
    EXPECT_EQ(Messages(), (std::vector<std::string>{std::string(L::kItemGroupNotFound) + L::kWorldsGroupName,
                                                    std::string(L::kLegacySelectionNoItems) + L::kCharactersGroupName}));
    EXPECT_EQ(m_Store->GetInt(S(L::kMigratedFlagKeys[0])), 1) << "the flags are set all the same";
}

TEST_F(SaveMigrationTest, GoalsAndItemGroupsMoveTheirStateAndProgress)
{
    CountedGoal* counted = New<TriggerUseGoal>("jumps");
    DistanceGoal* far = New<DistanceGoal>("far");
    // An older goal state of 1 arrives in the store as 2, so goal states are translated, unlike
    // the item's seen value of 3 further down, which is copied unchanged.
    Prefs::SetInt(counted->GetSaveKey(), 1);
    Prefs::SetInt(S("jumps"), 4);
    m_Store->MigrateGoal(counted);
    EXPECT_EQ(m_Store->GetInt(S("jumps_seen")), 2) << "claimed";
    EXPECT_EQ(m_Store->GetInt(S("jumps")), 4);
    EXPECT_FALSE(Prefs::HasKey(S("jumps_seen")));
    EXPECT_FALSE(Prefs::HasKey(S("jumps")));

    // No older state: only the progress moves.
    Prefs::SetFloat(S("far"), 120.5f);
    m_Store->MigrateGoal(far);
    EXPECT_FALSE(m_Store->HasKey(S("far_seen")));
    EXPECT_EQ(m_Store->GetFloat(S("far")), 120.5f);

    Item* board = NewItem("Board");
    board->Goals = GoalSlots(2);
    DistanceGoal* boardGoal = New<DistanceGoal>("board_far");
    // Only the second slot is filled, so the walk over an item's goals must go past the first; the
    // null item in the group below must be passed over in the same way.
    board->Goals->Items()[1] = boardGoal;
    Prefs::SetInt(board->GetSeenKey(), 3);
    Prefs::SetInt(S("Board"), 1);
    Prefs::SetFloat(S("board_far"), 9.0f);
    m_Store->MigrateGroup(NewGroup("Boards", {board, nullptr}));
    EXPECT_EQ(m_Store->GetInt(S("Board_seen")), 3);
    EXPECT_EQ(m_Store->GetInt(S("Board")), 1);
    EXPECT_EQ(m_Store->GetFloat(S("board_far")), 9.0f);
    EXPECT_FALSE(Prefs::HasKey(S("board_far")));
}

TEST_F(SaveMigrationTest, AnOlderFileFoldsIntoTheTableAndMovesToItsBackup)
{
    const std::string file = PathOf("mig_scores", L::kLegacyScoreSuffix);
    const std::string backup = PathOf("mig_scores", L::kLegacyScoreBackupSuffix);
    // A header and seven rows in no score order. The table keeps the five best, 7, 6, 5, 4 and 3,
    // so "e" and "a" drop out. Ranks stay as in the file and are not renumbered, and entries
    // arrive as sent although the last column is 0.
    const std::string rows = "name,score,rank,sent\na,1,1,0\nb,7,2,0\nc,3,3,0\nd,6,4,0\ne,2,5,0\nf,5,6,0\ng,4,7,0\n";
    WriteFile(file, rows);
    WriteFile(backup, "an older backup");

    m_Store->MigrateHighScoreFile(S("mig_scores"), S("table"));
    EXPECT_EQ(Table(m_Store, "table"),
              (std::vector<std::string>{"b,7,2,sent", "d,6,4,sent", "f,5,6,sent", "g,4,7,sent", "c,3,3,sent"}));
    // The whole fold counts as one change, not one per row.
    EXPECT_EQ(m_Store->Changes, 1);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(ReadFile(backup), rows) << "the older backup is replaced";
    EXPECT_TRUE(Messages().empty());

    // Moved aside: a second fold finds nothing.
    m_Store->MigrateHighScoreFile(S("mig_scores"), S("table"));
    EXPECT_EQ(m_Store->Changes, 1);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SaveMigrationTest, ABackupThatCannotBeReplacedIsLoggedAndTheFileStays)
{
    const std::string file = PathOf("mig_scores", L::kLegacyScoreSuffix);
    const std::string backup = PathOf("mig_scores", L::kLegacyScoreBackupSuffix);
    WriteFile(file, "h\na,1,1,0\n");
    // A directory with a file inside cannot be replaced by the score file, which makes the move to
    // the backup fail.
    fs::create_directory(backup);
    WriteFile(backup + "/inside", "x");

    m_Store->MigrateHighScoreFile(S("mig_scores"), S("table"));
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    // Only the start is compared, because the rest of the message depends on the error reported.
    EXPECT_TRUE(HasMessageStartingWith(messages, std::string(L::kLegacyScoreFoldFailed) + "mig_scores: "));
    EXPECT_TRUE(fs::exists(file));
    // Clears the way for the second fold, and for TearDown, which cannot remove a filled
    // directory.
    fs::remove_all(backup);

    // The next fold moves the file and adds no second copy of its entry.
    m_Store->MigrateHighScoreFile(S("mig_scores"), S("table"));
    EXPECT_EQ(Table(m_Store, "table"), (std::vector<std::string>{"a,1,1,sent"}));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(SaveMigrationTest, AFoldIntoAFullTableKeepsTheBestOfBoth)
{
    m_Store->AddHighScore(S("table"), S("mine"), 1, 5.5f);
    WriteFile(PathOf("mig_scores", L::kLegacyScoreSuffix), "h\nold,9,3,0\nlow,0.5,1,0\n");
    m_Store->MigrateHighScoreFile(S("mig_scores"), S("table"));
    // Old and new rows are sorted together by score: 9, 5.5, 0.5. The entry that was already there
    // stays "new"; only the folded ones are marked as sent.
    EXPECT_EQ(Table(m_Store, "table"), (std::vector<std::string>{"old,9,3,sent", "mine,5,1,new", "low,0,1,sent"}));
}

TEST_F(SaveMigrationTest, TheThreeOlderFilesFoldIntoTheirTablesAndTheStoreIsSaved)
{
    TempFolder files;
    NewLocalStore(files.Path());
    WriteFile(PathOf(L::kLegacyLocalScoresBase, L::kLegacyScoreSuffix), "h\nlocal,8,1,0\n");
    WriteFile(PathOf(L::kLegacyHighScoresBase, L::kLegacyScoreSuffix), "h\nmain,9,2,0\n");
    WriteFile(PathOf(L::kLegacyDailyScoresBase, L::kLegacyScoreSuffix), "h\nday,3,3,0\n");

    m_Store->MigrateHighScoreFiles();
    // The local and the main file share one table, sorted by score across both, while the daily
    // file goes to a table named after its own base. No table may appear under the local file's
    // base.
    EXPECT_EQ(Table(m_Store, L::kHighScoreTableKey), (std::vector<std::string>{"main,9,2,sent", "local,8,1,sent"}));
    EXPECT_EQ(Table(m_Store, L::kLegacyDailyScoresBase), (std::vector<std::string>{"day,3,3,sent"}));
    EXPECT_EQ(m_Store->GetHighScores(S(L::kLegacyLocalScoresBase)), nullptr);
    EXPECT_FALSE(m_Store->get_IsDirty()) << "saved";
    EXPECT_TRUE(fs::exists(files / (std::string("device") + L::kSaveExtension)));
    for (const char* base : {L::kLegacyLocalScoresBase, L::kLegacyHighScoresBase, L::kLegacyDailyScoresBase})
        EXPECT_TRUE(fs::exists(PathOf(base, L::kLegacyScoreBackupSuffix))) << base;
}
} // namespace
} // namespace servicetest
