// The save store: change counting, statistics, high-score tables and the
// merge rules.
#include "ServicesTestSupport.h"

namespace servicetest
{
namespace
{
// Checks the save store directly, on stores each test builds itself. The tests read the change
// counter after most steps, since it shows which calls the store treats as real changes. Text
// stamps and creation times come from the shared test clock, which some tests move by a day to
// make a value newer or older. Merging and copying are checked both for the values they carry over
// and for the objects that two stores then share.
class SaveDataTest : public ServicesTest
{
};

// Plain copy of the four statistic numbers, so an expected result can be written as a short list
// in this order.
struct Stat
{
    int32_t total, runBest, maxSingle, runTotal;
};
// Fills the fields by position, so the order here must follow the declaration of the struct.
Stat Read(StatValues* v) { return {v->Total, v->RunBest, v->MaxSingle, v->RunTotal}; }
// The null check ends just this helper, not the calling test, so the label is what tells which
// step failed.
void ExpectStat(StatValues* v, Stat e, const char* what)
{
    ASSERT_NE(v, nullptr) << what;
    const Stat a = Read(v);
    EXPECT_EQ(a.total, e.total) << what;
    EXPECT_EQ(a.runBest, e.runBest) << what;
    EXPECT_EQ(a.maxSingle, e.maxSingle) << what;
    EXPECT_EQ(a.runTotal, e.runTotal) << what;
}

TEST_F(SaveDataTest, ValuesCountOnlyRealChanges)
{
    SaveData* s = SaveData::New(S("dev"));
    // A new store starts with mark 1 and takes its creation time from the test clock. The merge
    // test relies on both.
    EXPECT_EQ(s->CreationMark, 1);
    EXPECT_EQ(s->Created, g_Now);
    s->SetInt(S("a"), 3);
    s->SetInt(S("a"), 3);
    EXPECT_EQ(s->Changes, 1) << "setting the held value changes nothing";
    s->SetInt(S("a"), 4);
    EXPECT_EQ(s->Changes, 2);
    EXPECT_EQ(s->GetInt(S("a")), 4);
    EXPECT_EQ(s->GetInt(S("missing")), 0);
    EXPECT_EQ(s->GetIntOrDefault(S("missing"), 9), 9);

    // The key already holds a number. Texts live in their own name space, so the number is left
    // alone.
    s->SetString(S("a"), S("text"));
    const int64_t stamp = s->Strings->ValueAt(0).Time;
    EXPECT_EQ(stamp, g_Now - kFileTimeOffsetTicks) << "stamped as a file time";
    // With the clock a day further on, a stamp renewed by mistake would differ from the first.
    g_Now += kTicksPerDay;
    s->SetString(S("a"), S("text"));
    EXPECT_EQ(s->Strings->ValueAt(0).Time, stamp) << "an equal text keeps its stamp";
    EXPECT_EQ(s->Changes, 3);
    s->SetString(S("a"), S("other"));
    EXPECT_EQ(s->Strings->ValueAt(0).Time, g_Now - kFileTimeOffsetTicks);
    EXPECT_EQ(U(s->GetString(S("missing"))), "");

    // One key in two name spaces: deleting it counts one change per place.
    EXPECT_TRUE(s->HasKey(S("a")));
    const int32_t before = s->Changes;
    s->DeleteKey(S("a"));
    EXPECT_EQ(s->Changes, before + 2);
    EXPECT_FALSE(s->HasKey(S("a")));
    // Deleting a key that is already gone is not a change.
    s->DeleteKey(S("a"));
    EXPECT_EQ(s->Changes, before + 2);

    s->set_Coins(0);
    EXPECT_EQ(s->Changes, before + 3) << "setting coins always counts";
}

// Every added amount goes to the overall values, kept under the empty name, and to those of the
// given name, yet counts as one change.
TEST_F(SaveDataTest, StatisticsAddResetAndSaturate)
{
    SaveData* s = SaveData::New(S("dev"));
    s->AddStat(S("jumps"), S("ski"), 7);
    ExpectStat(s->FindStat(S("jumps"), S("")), {7, 7, 7, 7}, "overall after 7");
    ExpectStat(s->FindStat(S("jumps"), S("ski")), {7, 7, 7, 7}, "by name after 7");
    s->AddStat(S("jumps"), S("ski"), 3);
    ExpectStat(s->FindStat(S("jumps"), S("")), {10, 10, 7, 10}, "overall after 3");
    ExpectStat(s->FindStat(S("jumps"), S("ski")), {10, 10, 7, 10}, "by name after 3");
    // The reset clears the run total and keeps the rest. After 7 and 3 the run total was 10;
    // adding 4 now gives a total of 14 and a run total of 4, while the run best stays 10 and the
    // largest single amount 7.
    s->ResetRunStats();
    s->AddStat(S("jumps"), S("ski"), 4);
    ExpectStat(s->FindStat(S("jumps"), S("")), {14, 10, 7, 4}, "overall after reset and 4");
    ExpectStat(s->FindStat(S("jumps"), S("ski")), {14, 10, 7, 4}, "by name after reset and 4");
    EXPECT_EQ(s->Changes, 3);
    EXPECT_EQ(s->GetStatRunBest(S("jumps"), S("")), 10);
    // A name or statistic that was not recorded reads as 0.
    EXPECT_EQ(s->GetStatMaxSingle(S("jumps"), S("board")), 0);
    EXPECT_EQ(s->GetStatTotal(S("falls"), S("")), 0);

    // Only 7 more fit below the 32-bit limit, so adding 100 has to stop at 2147483647 instead of
    // wrapping to a negative number.
    StatValues* v = StatValues::New(2147483640);
    SaveData::AddToStat(v, 100);
    EXPECT_EQ(v->Total, 2147483647);
    EXPECT_EQ(v->RunTotal, 2147483647) << "the run total saturates like the total";
    EXPECT_EQ(v->RunBest, 2147483647);

    s->ClearStats();
    EXPECT_EQ(s->GetStatTotal(S("jumps"), S("")), 0);
}

TEST_F(SaveDataTest, HighScoreTablesKeepTheBestFive)
{
    SaveData* s = SaveData::New(S("dev"));
    EXPECT_TRUE(s->IsHighScore(S("board"), 0.0f)) << "no table";
    // Adds 10, 20, 30 and 40, which leaves one of the five places free.
    for (int i = 0; i < 4; ++i)
        s->AddHighScore(S("board"), S("p" + std::to_string(i)), i, float(10 * (i + 1)));
    EXPECT_TRUE(s->IsHighScore(S("board"), 1.0f)) << "fewer than five";
    // The table is now full with 10 as its lowest score, and a new score must beat that, not equal
    // it.
    s->AddHighScore(S("board"), S("p4"), 4, 50.0f);
    EXPECT_FALSE(s->IsHighScore(S("board"), 10.0f)) << "equal to the lowest";
    EXPECT_TRUE(s->IsHighScore(S("board"), 11.0f));

    // 5 is below the lowest kept score, so the entry is trimmed at once, but the caller still gets
    // the object.
    HighScoreEntry* dropped = s->AddHighScore(S("board"), S("low"), 0, 5.0f);
    ASSERT_NE(dropped, nullptr) << "the entry comes back even when trimmed";
    HighScoreList* list = s->GetHighScores(S("board"));
    ASSERT_EQ(ListCount(list), 5);
    EXPECT_EQ(ListAt(list, 0)->Score, 50.0f);
    EXPECT_EQ(ListAt(list, 4)->Score, 10.0f);

    // Equal scores: the greater name first, then the higher rank; an exact
    // duplicate is removed.
    SaveData* t = SaveData::New(S("dev"));
    t->AddHighScore(S("k"), S("amy"), 1, 7.0f);
    t->AddHighScore(S("k"), S("bob"), 1, 7.0f);
    t->AddHighScore(S("k"), S("bob"), 3, 7.0f);
    t->AddHighScore(S("k"), S("bob"), 3, 7.0f);
    list = t->GetHighScores(S("k"));
    ASSERT_EQ(ListCount(list), 3);
    EXPECT_EQ(U(ListAt(list, 0)->Name), "bob");
    EXPECT_EQ(ListAt(list, 0)->RankNumber, 3);
    EXPECT_EQ(ListAt(list, 1)->RankNumber, 1);
    EXPECT_EQ(U(ListAt(list, 2)->Name), "amy");
    EXPECT_EQ(t->GetHighScores(S("none")), nullptr);
}

TEST_F(SaveDataTest, MergeTakesLargerNewerAndUnitedValues)
{
    SaveData* mine = SaveData::New(S("me"));
    mine->SetInt(S("a"), 7);
    mine->SetString(S("t"), S("mine"));
    mine->AddStat(S("k"), S("n"), 5);
    mine->set_Coins(40);
    // Cleared so that the counts below come from the merges alone.
    mine->Changes = 0;

    SaveData* lower = SaveData::New(S("other"));
    lower->SetInt(S("a"), 5);
    mine->Merge(lower);
    EXPECT_EQ(mine->GetInt(S("a")), 7);
    EXPECT_EQ(mine->Changes, 0) << "nothing was set";

    g_Now -= kTicksPerDay; // older text on the other device
    SaveData* other = SaveData::New(S("other"));
    other->SetInt(S("a"), 9);
    other->SetInt(S("b"), 1);
    other->SetFloat(S("f"), 2.5f);
    other->SetString(S("t"), S("older"));
    other->AddStat(S("k"), S("n"), 100);
    other->AddHighScore(S("h"), S("x"), 0, 3.0f);
    // This is the receiving store's own name, which the merge must leave out of its list.
    other->AddDevice(S("me"));
    other->AddDevice(S("third"));
    other->set_Coins(1000);
    // Lower than the mark of 1 that the receiving store holds, so the merge takes it over, as it
    // does the earlier creation time.
    other->CreationMark = 0;
    mine->Merge(other);
    EXPECT_EQ(mine->GetInt(S("a")), 9);
    EXPECT_EQ(mine->GetInt(S("b")), 1);
    EXPECT_EQ(mine->GetFloat(S("f")), 2.5f);
    EXPECT_EQ(U(mine->GetString(S("t"))), "mine") << "an older stamp keeps the held text";
    EXPECT_EQ(mine->GetStatTotal(S("k"), S("n")), 5) << "totals stay each device's own";
    EXPECT_EQ(mine->GetStatRunBest(S("k"), S("n")), 100);
    EXPECT_EQ(mine->Coins, 40) << "coins are never merged";
    EXPECT_EQ(ListCount(mine->MergedDevices), 1) << "its own name is not listed";
    EXPECT_TRUE(mine->HasDevice(S("third")));
    EXPECT_EQ(mine->Created, other->Created);
    EXPECT_EQ(mine->CreationMark, 0);
    // a 9, b, f, overall and by-name run best and max single, the third
    // device, created, mark.
    EXPECT_EQ(mine->Changes, 10);
    EXPECT_EQ(ListAt(mine->GetHighScores(S("h")), 0), ListAt(other->GetHighScores(S("h")), 0))
        << "merged tables share the entry objects";
}

// Long saved lists merge in time near their length: the device names are
// looked up in a set, and a table's equal neighbours go in one pass. Each
// list stays within the length the store keeps.
TEST_F(SaveDataTest, MergesOfLongListsKeepEachNameOnceAndStayWithinTheirBounds)
{
    SaveData* mine = SaveData::New(S("me"));
    // Held before the merge, so it keeps the first place and is not counted as a change.
    mine->AddDevice(S("d1"));
    mine->Changes = 0;
    SaveData* other = SaveData::New(S("other"));
    // Gives 2500 different names, each present twice, added straight to the list to get past its
    // length limit.
    for (int i = 0; i < 5000; ++i)
        ListAdd(other->MergedDevices, S("d" + std::to_string(i % 2500)));
    ListAdd(other->MergedDevices, S("me"));
    mine->Merge(other);
    ASSERT_EQ(ListCount(mine->MergedDevices), SaveData::kMaxMergedDevices);
    EXPECT_EQ(U(ListAt(mine->MergedDevices, 0)), "d1");
    EXPECT_EQ(U(ListAt(mine->MergedDevices, 1)), "d0") << "in the other's order, each name once";
    EXPECT_EQ(U(ListAt(mine->MergedDevices, 2)), "d2");
    // "d1" was moved to the front and "d0" follows it, so from index 2 on the place and the number
    // in the name agree.
    EXPECT_EQ(U(ListAt(mine->MergedDevices, 999)), "d999");
    EXPECT_EQ(mine->Changes, SaveData::kMaxMergedDevices - 1);
    mine->AddDevice(S("new"));
    EXPECT_FALSE(mine->HasDevice(S("new"))) << "a full list takes no more names";
    EXPECT_EQ(ListCount(mine->MergedDevices), SaveData::kMaxMergedDevices);

    // A table of a hundred thousand equal entries (as a damaged file could
    // hold) keeps one, the last of them, and the best five of the others.
    SaveData* scores = SaveData::New(S("me"));
    // Filled by hand, because adding through the store would remove the duplicates and trim the
    // table at once.
    HighScoreTable* table = HighScoreTable::New();
    for (int i = 0; i < 100000; ++i)
        ListAdd(table->Entries, HighScoreEntry::New(S("same"), 5.0f, 1));
    HighScoreEntry* last = ListAt(table->Entries, 99999);
    for (int i = 0; i < 10; ++i)
        ListAdd(table->Entries, HighScoreEntry::New(S("p" + std::to_string(i)), float(i), 1));
    scores->HighScores->set_Item(S("k"), table);
    SaveData* into = SaveData::New(S("me"));
    into->Merge(scores);
    HighScoreList* merged = into->GetHighScores(S("k"));
    ASSERT_EQ(ListCount(merged), HighScoreTable::kMaxEntries);
    EXPECT_EQ(ListAt(merged, 0)->Score, 9.0f);
    // The scores 9, 8, 7 and 6 come first. "same" and "p5" both have 5, and the greater name goes
    // first, so "same" takes the fifth place and "p5" is cut.
    EXPECT_EQ(ListAt(merged, 4), last) << "of equal entries the last stays";
}

TEST_F(SaveDataTest, ACopySharesEntriesAndStartsClean)
{
    SaveData* s = SaveData::New(S("dev"));
    s->set_Coins(12);
    s->AddStat(S("k"), S(""), 3);
    HighScoreEntry* e = s->AddHighScore(S("h"), S("x"), 1, 2.0f);
    // Given values other than the defaults, so that the checks below can tell a fresh field from a
    // copied one.
    s->ToCloud = true;
    s->FileTime = 99;
    SaveData* copy = SaveData::Copy(s);
    EXPECT_EQ(copy->Changes, 0);
    EXPECT_EQ(copy->Coins, 0);
    EXPECT_FALSE(copy->ToCloud);
    EXPECT_EQ(copy->FileTime, 0);
    EXPECT_EQ(ListAt(copy->GetHighScores(S("h")), 0), e);
    // Separate objects mean that later additions in one store do not show up in the other, unlike
    // the shared score entries.
    EXPECT_NE(copy->FindStat(S("k"), S("")), s->FindStat(S("k"), S(""))) << "statistics are deep copies";
    EXPECT_EQ(copy->GetStatTotal(S("k"), S("")), 3);

    s->Clear();
    EXPECT_EQ(s->Coins, 0);
    EXPECT_EQ(s->GetStatTotal(S("k"), S("")), 0);
    EXPECT_NE(s->GetHighScores(S("h")), nullptr) << "clearing keeps the high scores";
}
} // namespace
} // namespace servicetest
