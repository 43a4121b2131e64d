// Goals (state, availability, completion) and the application manager's
// run records: floats over one or two stores, high scores copied into the
// second store and sent to the game service, and the re-sending of unsent
// scores after a sign-in.
#include "ItemTestSupport.h"
#include "game/gameplay/player/Gear.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "game/gameplay/player/Player.h"
#include "tests/support/LogCapture.h"
#include <cctype>
#include <cmath>
#include <limits>

namespace servicetest
{
namespace
{
using GoalTest = ItemTest;

// One goal is walked through its states in a fixed order, because what a call does depends on the
// state it finds. A claim can be cleared only after it was set, and marking seen moves a new goal
// on but leaves a claimed one alone.
TEST_F(GoalTest, StateMovesBetweenNewSeenAndClaimed)
{
    auto* goal = New<CountingGoal>("Jump3");
    EXPECT_EQ(U(goal->GetSaveKey()), std::string("Jump3") + GameLiterals::kSeenKeySuffix);
    EXPECT_TRUE(goal->IsNew());
    goal->SetClaimed(false);
    EXPECT_TRUE(goal->IsNew()) << "clearing the claim of a new goal changes nothing";
    goal->MarkSeen(false);
    EXPECT_FALSE(goal->IsNew());
    goal->SetClaimed(false);
    EXPECT_FALSE(goal->IsClaimed());
    goal->SetClaimed(true);
    goal->MarkSeen(false);
    EXPECT_TRUE(goal->IsClaimed()) << "marking a claimed goal seen keeps it claimed";
    goal->SetClaimed(false);
    // The state is stored as an integer under the save key. Dropping the claim leaves 1, which is
    // seen, so the goal does not fall back to new.
    EXPECT_EQ(AppManager::GetInt(goal->GetSaveKey()), 1);
    // Passing true turns a seen goal back into a new one, where false above moved it forward.
    goal->MarkSeen(true);
    EXPECT_TRUE(goal->IsNew());

    // An item's seen marker shares the suffix.
    Item* item = NewItem("Jump3");
    EXPECT_EQ(U(item->GetSeenKey()), U(goal->GetSaveKey()));

    // Each goal's key is its own name's, whatever key was asked for before
    // (a longer name, or one beyond ASCII).
    auto* longer = New<CountingGoal>("DistanceGoal5000");
    // The accented letter takes two bytes in UTF-8, so a key built with a wrong byte or character
    // count would differ here.
    auto* accented = New<CountingGoal>("Sk\xC3\xAE");
    EXPECT_EQ(U(longer->GetSaveKey()), std::string("DistanceGoal5000") + GameLiterals::kSeenKeySuffix);
    EXPECT_EQ(U(accented->GetSaveKey()), std::string("Sk\xC3\xAE") + GameLiterals::kSeenKeySuffix);
    // The first goal is asked again last, so a key left over from the two names in between would
    // show up.
    EXPECT_EQ(U(goal->GetSaveKey()), std::string("Jump3") + GameLiterals::kSeenKeySuffix);
}

// Each kind of condition is tried by itself: rank and flags go back to zero before the next kind
// starts, so a refusal has one possible cause.
TEST_F(GoalTest, AvailabilityNeedsRankFlagsAndSelectedItems)
{
    // The goal is not given this object, yet its answers below follow the flags set on it.
    auto* missions = New<MissionManager>("Missions");
    Item* board = NewItem("Board");
    Item* hat = NewItem("Hat");
    ItemGroup* group = NewGroup("Boards", {board, hat});
    NewManager({group});
    // From here the board, first in its group, is the selected item and the hat is not. The item
    // checks below rest on that.
    group->LoadSelection();
    auto* goal = New<CountingGoal>("Goal");

    m_Rank->Rank = 3;
    goal->MinRank = 3;
    EXPECT_TRUE(goal->IsAvailable()) << "the minimum rank itself is enough";
    goal->MinRank = 4;
    EXPECT_FALSE(goal->IsAvailable());
    goal->MinRank = 0;

    // Flags are compared bit by bit: 4 is binary 100 and 5 is 101, so the lowest bit is missing.
    // With 7, binary 111, both required bits are present even though an extra one is set.
    missions->GoalFlags = 4;
    goal->RequiredFlags = 5;
    EXPECT_FALSE(goal->IsAvailable()) << "every required bit";
    missions->GoalFlags = 7;
    EXPECT_TRUE(goal->IsAvailable());
    goal->RequiredFlags = 0;
    missions->GoalFlags = 0;
    EXPECT_TRUE(goal->IsAvailable());

    goal->RequiredItem = board;
    EXPECT_TRUE(goal->IsAvailable());
    // The single required item is still the selected board, so the refusal comes from the hat in
    // the list. One selected item out of two is not enough.
    goal->RequiredItems = Items({board, hat});
    EXPECT_FALSE(goal->IsAvailable());
    goal->RequiredItem = hat;
    EXPECT_FALSE(goal->IsAvailable());
    // A null required item sets no condition, which leaves the list with just the board to decide.
    goal->RequiredItem = nullptr;
    goal->RequiredItems = Items({board});
    EXPECT_TRUE(goal->IsAvailable());
}

// Completing runs the progress hooks in the order fill, then save, and switches the goal's object
// off. That leaves the goal inactive for the second half of the test.
TEST_F(GoalTest, CompletionFillsMarksSavesAndStopsListening)
{
    auto* goal = New<CountingGoal>("Distance");
    goal->Complete();
    EXPECT_EQ(CountingGoal::calls, (std::vector<std::string>{"fill", "save"}));
    EXPECT_FALSE(goal->IsNew());
    EXPECT_TRUE(goal->IsCompleted());
    EXPECT_FALSE(goal->get_gameObject()->get_activeInHierarchy());

    // An inactive goal with an owner: filled, marked and saved, the owner not
    // told (only a goal finished while live is announced).
    CountingGoal::calls.clear();
    goal->set_Owner(New<MissionManager>("Missions"));
    goal->Complete();
    EXPECT_EQ(CountingGoal::calls, (std::vector<std::string>{"fill", "save"}));
    goal->CommitProgress();
    goal->Reload();
    // Looks at the last recorded call alone, so whatever the commit recorded before it does not
    // matter here.
    EXPECT_EQ(CountingGoal::calls.back(), "load");
    // Deleting progress also takes back the completed state, not just the stored values.
    goal->DeleteProgress();
    EXPECT_FALSE(goal->IsCompleted());
}

// Two filters are compared on the same inputs. The name filter wants the exact name, while the
// wider one also accepts the id of a passenger the player carries.
TEST_F(GoalTest, FiltersMatchThePlayersNameOrGear)
{
    // A form that never wakes, carrying one passenger with the id "hat".
    Player* player = NewObject("Player", false)->AddComponent<Player>();
    Passenger* passenger = NewObject("Rider", false)->AddComponent<Passenger>();
    passenger->id = S("hat");
    ListAdd(player->get_Passengers(), passenger);
    const std::string name = U(player->get_Name());
    // The test stops here on an empty name, since the first letter is read and changed below.
    ASSERT_FALSE(name.empty());
    // The same name with its first letter in the other case.
    std::string otherCase = name;
    otherCase[0] = char(std::isupper(static_cast<unsigned char>(name[0])) ? std::tolower(name[0]) : std::toupper(name[0]));
    struct Case
    {
        mrt::String* filter;
        bool byName;
        bool byGear;
    };
    // Null and empty filters accept any player. A changed letter case or a trailing space fails
    // both checks, so names are neither folded nor trimmed. The id "hat" is found through the
    // passenger list and so passes only the wider check.
    for (const Case& c : {Case{nullptr, true, true}, Case{S(""), true, true}, Case{S(name), true, false},
                          Case{S(otherCase), false, false}, Case{S(name + " "), false, false}, Case{S("hat"), false, true}})
    {
        const std::string filter = c.filter != nullptr ? U(c.filter) : "<null>";
        EXPECT_EQ(Goal::MatchesPlayerName(player, c.filter), c.byName) << filter;
        EXPECT_EQ(Goal::MatchesPlayer(player, c.filter), c.byGear) << filter;
    }
}

// Code 0 accepts both forms and code 1 the snowball alone. Other codes tried here match nothing
// and leave a report in the log.
TEST_F(GoalTest, TheFormFilterKnowsAnyPlayerAndTheSnowball)
{
    Player* skier = NewObject("Skier", false)->AddComponent<Player>();
    Player* snowball = NewObject("Snowball", false)->AddComponent<PlayerSnowball>();
    EXPECT_TRUE(Goal::MatchesForm(skier, 0));
    EXPECT_TRUE(Goal::MatchesForm(snowball, 0));
    EXPECT_FALSE(Goal::MatchesForm(skier, 1));
    EXPECT_TRUE(Goal::MatchesForm(snowball, 1));
    // 2 and -1 lie just outside the known codes 0 and 1, one on either side.
    for (const int32_t code : {2, -1})
    {
        // A new capture for each code keeps the expected count at one report.
        LogCapture log;
        EXPECT_FALSE(Goal::MatchesForm(snowball, code));
        ASSERT_EQ(log.reports.size(), 1u);
        EXPECT_EQ(log.reports[0].message, GameLiterals::kGoalUnknownForm + std::to_string(code));
    }
}

// Adds to the item fixture what the score tests vary: a game service that is signed in or out, and
// a second store next to the main one.
class RunRecordTest : public ItemTest
{
protected:
    // The returned service can be switched later through SignedIn, which lets a test gather unsent
    // scores first and sign in afterwards.
    KeptSocialService* Service(bool signedIn)
    {
        auto* service = New<KeptSocialService>("Social");
        service->SignedIn = signedIn;
        return service;
    }
    // A second store beside the main one.
    SaveData* SecondStore()
    {
        // A copy starts with the main store's values. Once it is installed as the merged store,
        // float reads come from it, while floats and high scores set through the manager go to
        // both.
        SaveData* second = SaveData::Copy(m_Store);
        AppManager::Statics().MergedStore = second;
        return second;
    }
};

TEST_F(RunRecordTest, FloatsAreWrittenOncePerStore)
{
    const int32_t before = m_Store->Changes;
    AppManager::SetFloat(S("best"), 12.5f);
    EXPECT_EQ(m_Store->Changes, before + 1) << "one store: one write";
    EXPECT_EQ(AppManager::GetFloat(S("best")), 12.5f);
    SaveData* second = SecondStore();
    AppManager::SetFloat(S("best"), 20.0f);
    EXPECT_EQ(m_Store->GetFloat(S("best")), 20.0f);
    EXPECT_EQ(second->GetFloat(S("best")), 20.0f);
    // Written past the manager, so the main store lacks this key and the read below shows which
    // store answers.
    second->SetFloat(S("only"), 3.0f);
    EXPECT_EQ(AppManager::GetFloat(S("only")), 3.0f) << "reads come from the second store";
    EXPECT_TRUE(AppManager::get_IsReady());
    // A pending load is enough to make the manager report not ready, even with both stores in
    // place.
    AppManager::Statics().LoadPending = true;
    EXPECT_FALSE(AppManager::get_IsReady());
}

TEST_F(RunRecordTest, HighScoresGoToBothStoresAndToTheServiceWhenSignedIn)
{
    SaveData* second = SecondStore();
    Service(false);
    HighScoreEntry* offline = AppManager::AddHighScore(S("run"), S("Ann"), 2, 99.9f);
    EXPECT_TRUE(KeptSocialService::sent.empty());
    ASSERT_NE(second->GetHighScores(S("run")), nullptr);
    // The table holds the very entry that was returned, so a later change of its Submitted flag is
    // seen through the store as well.
    EXPECT_EQ(ListAt(second->GetHighScores(S("run")), 0), offline);
    EXPECT_TRUE(AppManager::IsHighScore(S("run"), 1.0f));

    // The signed-out service must give up its place as the instance before a signed-in one is
    // made, or the next score could still reach the old one.
    SocialService::get_Instance()->get_gameObject()->SetActive(false);
    SocialService::Statics().Instance = nullptr;
    KeptSocialService* service = Service(true);
    HighScoreEntry* online = AppManager::AddHighScore(S("run"), S("Bo"), 2, 150.7f);
    EXPECT_EQ(KeptSocialService::sent, (std::vector<std::string>{"run=150"}));
    EXPECT_FALSE(online->Submitted) << "not before the answer";
    // The test plays the service's answer by hand. Until it comes, a score that was sent still
    // counts as unsent.
    service->OnScoreReported();
    EXPECT_TRUE(online->Submitted) << "the service's answer marks the entry";
    EXPECT_FALSE(offline->Submitted);
}

// A scene without a game service counts as signed out: the entry is made in
// both stores, nothing is queued and no flag changes.
TEST_F(RunRecordTest, WithoutAGameServiceScoresAreKeptAndNothingIsQueued)
{
    // The rest of the test means nothing if a service is present, so this is checked first.
    ASSERT_EQ(SocialService::get_Instance(), nullptr);
    SaveData* second = SecondStore();
    HighScoreEntry* entry = AppManager::AddHighScore(S("run"), S("Ann"), 1, 42.0f);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(m_Store->GetHighScores(S("run")), nullptr);
    EXPECT_EQ(ListAt(m_Store->GetHighScores(S("run")), 0), entry);
    ASSERT_NE(second->GetHighScores(S("run")), nullptr);
    EXPECT_EQ(ListAt(second->GetHighScores(S("run")), 0), entry);
    // A second entry in the table gives the re-send more than one candidate to pass over.
    AppManager::AddHighScore(S("run"), S("Ann"), 1, 41.0f);
    AppManager::ResendHighScores();
    EXPECT_TRUE(KeptSocialService::sent.empty());
    for (int32_t i = 0; i < ListCount(m_Store->GetHighScores(S("run"))); ++i)
        EXPECT_FALSE(ListAt(m_Store->GetHighScores(S("run")), i)->Submitted);
}

// The service gets the score rounded down and held in the 32-bit range.
TEST_F(RunRecordTest, QueuedScoresAreRoundedDownAndHeldInRange)
{
    Service(true);
    struct Case
    {
        float score;
        const char* sent;
    };
    // Rounding goes down rather than towards zero, so -2.5 becomes -3. Not-a-number becomes 0, and
    // values beyond the 32-bit range stop at its ends: 3e9 and infinity both give 2147483647.
    const Case cases[] = {
        {150.7f, "run=150"},
        {-2.5f, "run=-3"},
        {std::nanf(""), "run=0"},
        {3e9f, "run=2147483647"},
        {-3e9f, "run=-2147483648"},
        {std::numeric_limits<float>::infinity(), "run=2147483647"},
    };
    for (const Case& c : cases)
    {
        KeptSocialService::sent.clear();
        AppManager::AddHighScore(S("run"), S("Ann"), 1, c.score);
        EXPECT_EQ(KeptSocialService::sent, std::vector<std::string>{c.sent}) << c.score;
        // The service sends one score at a time, so each must be answered before the next case or
        // that one would wait in the queue.
        SocialService::get_Instance()->OnScoreReported();
    }
}

TEST_F(RunRecordTest, ResendingSendsTheFirstUnsentScoreOfEachTableAndFlagsTheRest)
{
    KeptSocialService* service = Service(false);
    // All scores are made while signed out, so adding them sends nothing and the re-send below has
    // a known set to work on.
    HighScoreEntry* a1 = AppManager::AddHighScore(S("alps"), S("A"), 1, 300.0f);
    HighScoreEntry* a2 = AppManager::AddHighScore(S("alps"), S("A"), 1, 200.0f);
    HighScoreEntry* a3 = AppManager::AddHighScore(S("alps"), S("A"), 1, 100.0f);
    HighScoreEntry* b1 = AppManager::AddHighScore(S("bay"), S("B"), 1, 50.0f);
    HighScoreEntry* b2 = AppManager::AddHighScore(S("bay"), S("B"), 1, 40.0f);
    // Marked by hand to get a table with nothing left to send.
    b1->Submitted = true;
    b2->Submitted = true;
    HighScoreEntry* c1 = AppManager::AddHighScore(S("cove"), S("C"), 1, 70.9f);

    AppManager::ResendHighScores();
    EXPECT_TRUE(KeptSocialService::sent.empty()) << "signed out";
    EXPECT_FALSE(a1->Submitted || a2->Submitted || a3->Submitted || c1->Submitted) << "no flag changes";

    service->SignedIn = true;
    // With 300 marked as sent, the first unsent entry of "alps" is 200. That one goes out, and 100
    // behind it is only flagged.
    a1->Submitted = true;
    AppManager::ResendHighScores();
    EXPECT_EQ(KeptSocialService::sent, (std::vector<std::string>{"alps=200"})) << "the service sends one at a time";
    EXPECT_FALSE(a2->Submitted) << "not before the service's answer";
    EXPECT_TRUE(a3->Submitted) << "a later unsent entry is flagged without being sent";
    // This answer marks the 200 and lets the waiting "cove" score go out, with 70.9 rounded down
    // to 70.
    service->OnScoreReported();
    EXPECT_TRUE(a2->Submitted);
    EXPECT_EQ(KeptSocialService::sent, (std::vector<std::string>{"alps=200", "cove=70"}))
        << "one score per table; a table all sent sends nothing";
    service->OnScoreReported();
    EXPECT_TRUE(c1->Submitted);
    KeptSocialService::sent.clear();
    AppManager::ResendHighScores();
    EXPECT_TRUE(KeptSocialService::sent.empty()) << "nothing is left to send";
}

// A failure must leave the entry unsent and also free the service, since the second call sends the
// same score at once.
TEST_F(RunRecordTest, AFailedResendIsSentAgainOnTheNextCall)
{
    KeptSocialService* service = Service(false);
    HighScoreEntry* first = AppManager::AddHighScore(S("alps"), S("A"), 1, 300.0f);
    HighScoreEntry* second = AppManager::AddHighScore(S("alps"), S("A"), 1, 200.0f);
    service->SignedIn = true;
    AppManager::ResendHighScores();
    EXPECT_EQ(KeptSocialService::sent, (std::vector<std::string>{"alps=300"}));
    EXPECT_TRUE(second->Submitted);
    service->OnScoreReportFailed(S("offline"));
    EXPECT_FALSE(first->Submitted);
    AppManager::ResendHighScores();
    // The list was not cleared, so the two equal items are the first try and the repeat. The 200
    // is absent because it was flagged during the first call.
    EXPECT_EQ(KeptSocialService::sent, (std::vector<std::string>{"alps=300", "alps=300"}));
    service->OnScoreReported();
    EXPECT_TRUE(first->Submitted);
}
} // namespace
} // namespace servicetest
