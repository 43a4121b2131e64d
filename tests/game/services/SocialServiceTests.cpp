// The social service's base behaviour over its simulated and inert variants:
// the one-at-a-time score queue, sign-in results, leaderboard loads and the
// achievement components made from their definitions.
#include "ServicesTestSupport.h"
#include "game/services/AppManager.h"
#include "game/services/SocialService.h"
#include "scriptapi/core/CoreClasses.h"

namespace servicetest
{
namespace QE = QuarnEngine;

namespace
{
// Handlers append their outcome here in call order, so one comparison checks which callbacks ran,
// with what result and in what order. The fixture clears it, as these globals outlive a single
// test.
std::vector<std::string> g_Results;
std::vector<std::string> g_Sent;
int g_Evaluated = 0;
int g_Unlocked = 0;

// A simulated service whose score answers wait for the test.
struct HeldSocialService : SimulatedSocialService
{
    // Registered below as ".ctor", so it has to run the base constructor itself; nothing else is
    // added to the object.
    void Constructor() { SimulatedSocialService::Constructor(); }
    // Records "id=value" and gives no answer, so the service stays busy with this score until the
    // test calls OnScoreReported or OnScoreReportFailed.
    void DoReportScore(mrt::String* id, int32_t value) { g_Sent.push_back(U(id) + "=" + std::to_string(value)); }
};

// The counters are globals, not fields, so calls on separate copies of one prefab add up: three
// copies evaluated once each give 3.
struct CountingAchievement : AchievementInfo
{
    void Evaluate() { ++g_Evaluated; }
    void OnUnlocked() { ++g_Unlocked; }
};

struct Callbacks : mrt::Object
{
    static void First(bool ok) { g_Results.push_back(std::string("first:") + (ok ? "ok" : "failed")); }
    static void Second(bool ok) { g_Results.push_back(std::string("second:") + (ok ? "ok" : "failed")); }
    static void Third(bool ok) { g_Results.push_back(std::string("third:") + (ok ? "ok" : "failed")); }
    static void Signed(bool ok) { g_Results.push_back(std::string("signed:") + (ok ? "ok" : "failed")); }
    // With a list, the record count and the first value are added, as in "A:ok:1:10000000";
    // without one, "null". A list that is passed must hold at least one record, because item 0 is
    // read.
    static void ScoresA(bool ok, ScoreRecordList* scores)
    {
        g_Results.push_back(std::string("A:") + (ok ? "ok" : "failed") + ":" +
                            (scores != nullptr ? std::to_string(scores->size) + ":" +
                                                     std::to_string(ListAt(scores, 0)->Value)
                                               : "null"));
    }
    static void ScoresB(bool ok, ScoreRecordList*) { g_Results.push_back(std::string("B:") + (ok ? "ok" : "failed")); }
};
} // namespace

// DoReportScore is registered as virtual under the base method's name, so that the queue's sends
// reach the recording version.
MRT_CLASS(HeldSocialService, SimulatedSocialService, "Game.dll", "", "HeldSocialService")
{
    c.Method<&HeldSocialService::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&HeldSocialService::DoReportScore>("DoReportScore",
                                                mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}
MRT_CLASS(CountingAchievement, AchievementInfo, "Game.dll", "", "CountingAchievement")
{
    c.Method<&CountingAchievement::Evaluate>("Evaluate", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    c.Method<&CountingAchievement::OnUnlocked>("OnUnlocked",
                                               mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}
// Callback finds handlers by these strings, so a new handler needs an entry here as well as its
// static function.
MRT_CLASS(Callbacks, mrt::Object, "Game.dll", "", "SocialCallbacks")
{
    c.Method<&Callbacks::First>("First");
    c.Method<&Callbacks::Second>("Second");
    c.Method<&Callbacks::Third>("Third");
    c.Method<&Callbacks::Signed>("Signed");
    c.Method<&Callbacks::ScoresA>("ScoresA");
    c.Method<&Callbacks::ScoresB>("ScoresB");
}

namespace
{
// Makes a delegate of type D without a target object, since the handlers are static. The method is
// looked up by name and parameter count, so the count must match the handler: 1 for results, 2 for
// loaded scores.
template<class D>
D* Callback(const char* name, int parameters)
{
    return static_cast<D*>(mrt::DelegateNew(mrt::GetClass<D>(), nullptr,
                                            mrt::ClassFindMethod(mrt::GetClass<Callbacks>(), name, parameters, 0)));
}
// Each call makes a new delegate. Tests that remove a handler or pass the same one again therefore
// rely on delegates being equal by method, not by identity.
SocialResultHandler* Result(const char* name) { return Callback<SocialResultHandler>(name, 1); }
ScoresLoadedHandler* Scores(const char* name) { return Callback<ScoresLoadedHandler>(name, 2); }

class SocialServiceTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // Cleared so that the service made by the test can become the instance, not one left by an
        // earlier test.
        SocialService::Statics().Instance = nullptr;
        g_Results.clear();
        g_Sent.clear();
        g_Evaluated = g_Unlocked = 0;
        // Run by hand to set the static state up afresh; one of the tests stores its own save data
        // there.
        AppManager::StaticConstructor();
    }
    void TearDown() override
    {
        // The statics are dropped before the base fixture tears down, so they do not keep pointing
        // at this test's objects.
        SocialService::Statics().Instance = nullptr;
        AppManager::StaticConstructor();
        ServicesTest::TearDown();
    }
    // Frames of 0.1 s: the game clock follows them (a frame advances it by
    // at most a third of a second).
    void Run(double seconds)
    {
        // The small margin stops rounding from adding a frame. Nine additions of 0.1 give slightly
        // less than 0.9, so without it Run(0.9) would take ten frames instead of nine.
        for (double t = 0.0; t < seconds - 1e-9; t += 0.1)
            RunFrame(0.1);
    }
};

TEST_F(SocialServiceTest, QueuedScoresLeaveOneAtATimeInOrder)
{
    auto* service = NewComponent<HeldSocialService>("Social");
    EXPECT_EQ(SocialService::get_Instance(), service);
    // Nothing is in flight yet, so 10 leaves inside this call, while 20 and 30 have to wait in the
    // queue.
    service->QueueScore(S("board"), 10, Result("First"));
    service->QueueScore(S("board"), 20, Result("Second"));
    service->ReportScore(30);
    EXPECT_EQ(g_Sent, (std::vector<std::string>{"board=10"}));
    // Waiting for an answer: flushing sends nothing.
    service->FlushPending();
    EXPECT_EQ(g_Sent.size(), 1u);

    // An answer settles the score in flight: its callback is told and the next record is sent
    // within the same call.
    service->OnScoreReported();
    EXPECT_EQ(g_Sent, (std::vector<std::string>{"board=10", "board=20"}));
    // A failure moves the queue on just as a success does. The score 20 is not sent again; 30
    // follows it.
    service->OnScoreReportFailed(S("offline"));
    EXPECT_TRUE(HasMessageStartingWith(Messages(), GameLiterals::kScoreReportFailed));
    // The default leaderboard is the best score's key; no callback there.
    EXPECT_EQ(g_Sent.back(), std::string(GameLiterals::kBestScoreKey) + "=30");
    service->OnScoreReported();
    EXPECT_EQ(g_Results, (std::vector<std::string>{"first:ok", "second:failed"}));
    // Null here means that no score is in flight.
    EXPECT_EQ(service->CurrentScore, nullptr);

    // An empty queue flushes nothing; a record left waiting is sent by a flush.
    service->FlushPending();
    EXPECT_EQ(g_Sent.size(), 3u);
    // Added straight to the list, because QueueScore on an idle service would send it at once and
    // leave nothing for the flush to do.
    ListAdd(service->PendingScores, PendingScore::New(S("board"), 40, nullptr));
    service->FlushPending();
    EXPECT_EQ(g_Sent.back(), "board=40");
}

TEST_F(SocialServiceTest, SimulatedServiceAnswersScoresAtOnceAndSignsInLater)
{
    auto* service = NewComponent<SimulatedSocialService>("Social");
    service->add_AuthenticationFinished(Result("Signed"));
    // Each answer arrives before QueueScore returns, so the next call finds the service idle again
    // and the results keep the queueing order.
    service->QueueScore(S("board"), 1, Result("First"));
    service->QueueScore(S("board"), 2, Result("Second"));
    service->QueueScore(S("board"), 3, Result("Third"));
    EXPECT_EQ(g_Results, (std::vector<std::string>{"first:ok", "second:ok", "third:ok"}));
    g_Results.clear();

    // An unforced sign-in is ignored; a forced one succeeds after 2.0 s.
    service->Authenticate(false);
    // Three seconds is longer than the sign-in delay, so still being signed out means that no
    // sign-in was begun, not that one is pending.
    Run(3.0);
    EXPECT_FALSE(service->IsAuthenticated());
    service->Authenticate(true);
    // 1.9 s and then 0.2 s more put the two checks on either side of the 2.0 s delay.
    Run(1.9);
    EXPECT_TRUE(g_Results.empty());
    Run(0.2);
    EXPECT_TRUE(service->IsAuthenticated());
    EXPECT_EQ(g_Results, (std::vector<std::string>{"signed:ok"}));

    // Already signed in, an unforced sign-in succeeds at once, and the name
    // goes into the main store when there is one.
    SaveData* store = SaveData::New(S("main"));
    // One object serves as both main and merged store, so a name written through one can be read
    // back through the other.
    AppManager::set_MainStore(store);
    AppManager::Statics().MergedStore = store;
    service->Authenticate(false);
    EXPECT_EQ(g_Results, (std::vector<std::string>{"signed:ok", "signed:ok"}));
    EXPECT_EQ(U(AppManager::GetString(S(GameLiterals::kPlayerNameKey))), GameLiterals::kSimulatedUserName);

    // Signing out raises the same event as signing in, with false.
    service->SignOut();
    EXPECT_FALSE(service->IsAuthenticated());
    EXPECT_EQ(g_Results.back(), "signed:failed");
    // The handler is taken off with a newly made, equal delegate. The count then stays at 3: two
    // sign-ins and the first sign-out.
    service->remove_AuthenticationFinished(Result("Signed"));
    service->SignOut();
    EXPECT_EQ(g_Results.size(), 3u);
}

TEST_F(SocialServiceTest, LeaderboardLoadsAnswerLaterAndReplacedCallersAreTold)
{
    auto* service = NewComponent<SimulatedSocialService>("Social");
    service->LoadScores(S("board"), false, Scores("ScoresA"));
    Run(0.9);
    EXPECT_TRUE(g_Results.empty());
    // The same callback again is not told anything.
    service->LoadScores(S("board"), false, Scores("ScoresA"));
    EXPECT_TRUE(g_Results.empty());
    Run(1.1);
    // Two requests with equal callbacks give a single answer, holding one record.
    ASSERT_EQ(g_Results, (std::vector<std::string>{"A:ok:1:10000000"}));

    g_Results.clear();
    // The service still holds the earlier callback although it was already answered, so a
    // different one replaces it and the old caller hears a failure with no list.
    service->LoadScores(S("board"), true, Scores("ScoresB"));
    EXPECT_EQ(g_Results, (std::vector<std::string>{"A:failed:null"}));
    // Called directly in place of running frames until the answer is due.
    service->FinishLoadScores();
    EXPECT_EQ(g_Results.back(), "B:ok");

}

TEST_F(SocialServiceTest, InertServiceFailsEveryRequestAtOnce)
{
    auto* service = NewComponent<InertSocialService>("Social");
    service->add_AuthenticationFinished(Result("Signed"));
    service->QueueScore(S("board"), 5, Result("First"));
    const std::vector<std::string> messages = Messages();
    // rfind with position 0 matches only at the start of the text, so this counts messages that
    // begin with the prefix.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.rfind(GameLiterals::kScoreReportFailed, 0) == 0; }),
              1);
    service->Authenticate(true);
    service->LoadScores(S("board"), false, Scores("ScoresA"));
    // No frame has run, so each of the three answers came inside its own request, even for the
    // forced sign-in.
    EXPECT_EQ(g_Results, (std::vector<std::string>{"first:failed", "signed:failed", "A:failed:null"}));
    EXPECT_FALSE(service->IsAvailable());
    EXPECT_EQ(U(service->UserName()), "");
}

TEST_F(SocialServiceTest, AchievementsAreMadeFromTheirDefinitions)
{
    QE::GameObject* prefabObject = QE::GameObject::New(S("Climber"));
    auto* prefab = prefabObject->AddComponent<CountingAchievement>();
    QE::GameObject* object = QE::GameObject::New(S("Social"));
    // Kept inactive until the definitions are set, because the service makes its achievements from
    // them when the object becomes active.
    object->SetActive(false);
    auto* service = object->AddComponent<SimulatedSocialService>();
    auto* definitions = mrt::ArrayNewOf<AchievementDefinition*>(mrt::GetClass<AchievementDefinition>(), 3);
    const char* ids[] = {"a1", "a2", "a3"};
    for (int i = 0; i < 3; ++i)
    {
        auto* d = static_cast<AchievementDefinition*>(mrt::ObjectNew(mrt::GetClass<AchievementDefinition>()));
        d->Id = S(ids[i]);
        // The three definitions share one prefab, so only the ids tell the resulting achievements
        // apart.
        d->Prefab = prefab;
        definitions->Items()[i] = d;
    }
    service->Definitions = definitions;
    object->SetActive(true);

    ASSERT_EQ(ListCount(service->Achievements), 3);
    for (int i = 0; i < 3; ++i)
    {
        AchievementInfo* a = ListAt(service->Achievements, i);
        EXPECT_EQ(U(a->get_Id()), ids[i]);
        EXPECT_EQ(U(a->get_gameObject()->get_name()), "Climber");
        EXPECT_EQ(a->get_transform()->get_parent(), service->get_transform());
    }
    service->RefreshAchievements();
    // One evaluation for each copy; the prefab itself is not evaluated, or the count would be 4.
    EXPECT_EQ(g_Evaluated, 3);
    EXPECT_EQ(service->FindAchievement(S("a2")), ListAt(service->Achievements, 1));
    service->UnlockAchievement(ListAt(service->Achievements, 1));
    EXPECT_EQ(g_Unlocked, 1);
    // Emptied so that the message found below can only come from the failed lookup.
    scenetest::ClearLog();
    EXPECT_EQ(service->FindAchievement(S("missing")), nullptr);
    EXPECT_TRUE(HasMessageStartingWith(Messages(), std::string(GameLiterals::kAchievementNotFound) + "missing"));

    // The wrappers' cached pointers lead to the engine objects, which the test destroys itself.
    // The achievements are children of the service's object and go with it.
    for (QE::GameObject* o : {prefabObject, object})
        DestroyNow(*static_cast<Quarn::GameObject*>(o->m_CachedPtr));
}
} // namespace
} // namespace servicetest
