// Contextual hints: offered by rank and rest counter, instantiated under the
// manager, shown once and then resting for 2 to 10 closed runs; nothing while
// the view spawner is active; the follower, sound-off and trigger kinds.
#include "GoalTestSupport.h"
#include "core/math/Random.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/NoticeQueue.h"
#include "game/frontend/menus/ShadowText.h"
#include "game/services/Hint.h"
#include "game/services/HintManager.h"
#include "platform/ios/DamagedHomeFiles.h"
#include "platform/ios/UserDefaults.h"
#include <limits>

namespace worldtest
{
namespace
{
// Each test starts with empty preferences, fresh manager statics, a fixed random seed, rank 1 and
// the view spawner switched off. Template parks a configured hint under an inactive holder,
// AddManager hands such templates to a HintManager, and the test then raises game events by hand
// and reads the live copies from ActiveHints. A hint's rest counter is kept in the preferences
// under its object name, so the name passed to Template is also the key for Store and Stored.
class HintTest : public GoalTest
{
protected:
    void SetUp() override
    {
        GoalTest::SetUp();
        // A counter above zero left by another test would make a hint of the same name rest from
        // the start.
        QE::PlayerPrefs::DeleteAll();
        // Rest lengths and the trigger hint's draws are random; the fixed seed makes the range and
        // frequency checks repeatable.
        GetGlobalRandom()->Seed(9101);
        HintManager::Statics() = HintManagerStatics{};
        // An active spawner keeps a met condition from completing a hint, so it is off here and
        // the one test about that turns it on itself.
        ViewSpawner::get_Instance()->set_IsActive(false);
        m_Ranks = Add<RankManager>("Ranks", nullptr, false);
        // Registered by hand, so the rank a test writes into m_Ranks is the one IsAvailable
        // compares with.
        RankManager::Statics().Instance = m_Ranks;
        m_Ranks->Rank = 1;
        // Templates sit under an inactive holder, as prefabs out of the scene.
        m_Prefabs = Wrap<QE::GameObject>(&Track(NewGameObject("Prefabs")));
        // Inactive before anything is parented to it: a template moved here leaves the active
        // hierarchy at once, and only the manager's copies can be active.
        m_Prefabs->SetActive(false);
    }
    void TearDown() override
    {
        // The preferences and the statics outlive the test's world, so both are put back before
        // the base class takes the world down.
        QE::PlayerPrefs::DeleteAll();
        HintManager::Statics() = HintManagerStatics{};
        GoalTest::TearDown();
    }

    template<class T>
    T* Template(const char* name, const std::function<void(T*)>& configure = {})
    {
        T* hint = Add<T>(name, configure);
        hint->get_transform()->set_parent(m_Prefabs->get_transform());
        return hint;
    }
    // The templates are set in the configure callback, before the manager wakes. On return the
    // test can read ActiveHints: it holds a copy of a template that may be offered, while one that
    // is resting is absent.
    HintManager* AddManager(std::initializer_list<Hint*> templates)
    {
        m_Manager = Add<HintManager>("Hints", [&](HintManager* m) {
            m->HintPrefabs = mrt::ArrayNewOf<Hint*>(mrt::GetClass<Hint>(), int64_t(templates.size()));
            int64_t i = 0;
            for (Hint* hint : templates)
                m->HintPrefabs->Items()[i++] = hint;
        });
        // This frame lets the manager start; the callers look at its active hints straight after
        // the call.
        Frame();
        return m_Manager;
    }
    // Names come in list order. They equal the template names without a suffix, which is what lets
    // a copy share the counter key of its template.
    std::vector<std::string> ActiveNames()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < ListCount(m_Manager->ActiveHints); ++i)
            names.push_back(ToUtf8(ListAt(m_Manager->ActiveHints, i)->get_name()));
        return names;
    }
    // The cast is unchecked: the caller must know the hint's real type, and the index must be
    // below the list's count.
    template<class T>
    T* ActiveHint(int32_t index)
    {
        return static_cast<T*>(ListAt(m_Manager->ActiveHints, index));
    }
    // A missing key reads as 0, so a hint that was never shown and one whose counter has run down
    // look the same here.
    static int32_t Stored(const char* name) { return QE::PlayerPrefs::GetInt(mrt::StringNew(name), 0); }
    static void Store(const char* name, int32_t value) { QE::PlayerPrefs::SetInt(mrt::StringNew(name), value); }
    // Raised as the combo meter raises it: only while someone listens.
    static void Combo(int32_t size)
    {
        // The delegate is null once its last listener has gone, for example after the only combo
        // hint was shown, and must not be invoked then.
        if (ComboScoredHandler* handlers = ComboMeter::Statics().ComboScored)
            handlers->Invoke(Player::get_Current(), size);
    }

    RankManager* m_Ranks = nullptr;
    QE::GameObject* m_Prefabs = nullptr;
    HintManager* m_Manager = nullptr;
};

// A limit of -1 means no limit, and any other limit is inclusive: with 15, rank 15 passes and rank
// 16 does not. Only a counter above zero rests the hint, so 1 refuses it even at a fitting rank,
// while -4 lets it through.
TEST_F(HintTest, AHintIsOfferedByItsRankLimitAndOnlyWhenItIsNotResting)
{
    struct Case
    {
        int32_t maxRank;
        int32_t rank;
        int32_t stored;
        bool offered;
    };
    const Case cases[] = {
        {-1, 1, 0, true}, {-1, 1000, 0, true}, {15, 15, 0, true}, {15, 16, 0, false},
        {15, 1, 1, false}, {-1, 1, 1, false},  {15, 1, -4, true},
    };
    // No manager is needed: the template answers for itself, reading the limit, the rank and the
    // counter afresh on each call.
    ComboHint* hint = Template<ComboHint>("Combo");
    for (const Case& c : cases)
    {
        hint->MaxRank = c.maxRank;
        m_Ranks->Rank = c.rank;
        Store("Combo", c.stored);
        EXPECT_EQ(hint->IsAvailable(), c.offered) << c.maxRank << " at rank " << c.rank << " resting " << c.stored;
    }
}

TEST_F(HintTest, AShownHintRestsForItsRunsAndReturnsWhenItsCounterReachesZero)
{
    ComboHint* combo = Template<ComboHint>("Combo", [](ComboHint* h) {
        h->MinCombo = 2;
        // Equal bounds make the random rest exactly 2, so the counter can be followed as 2, 1, 0
        // and -1.
        h->CooldownMin = h->CooldownMax = 2;
    });
    AddManager({combo});
    ASSERT_EQ(ActiveNames(), std::vector<std::string>{"Combo"});
    ComboHint* live = ActiveHint<ComboHint>(0);
    EXPECT_NE(live, combo);
    EXPECT_EQ(live->get_transform()->get_parent(), m_Manager->get_transform());

    Combo(1);
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Combo"}) << "below the combo it waits for";
    // Reaching MinCombo is enough. The hint leaves the active list and its rest is stored within
    // this same call, before any frame runs.
    Combo(2);
    EXPECT_TRUE(ActiveNames().empty());
    EXPECT_EQ(Stored("Combo"), 2);
    // Destruction takes effect at the end of a frame, so the instance can be checked for only
    // after one has passed.
    Frame();
    EXPECT_FALSE(Alive(live)) << "the shown instance is destroyed";

    // Refresh offers again what may be offered but closes no run, so the counter stays at 2.
    m_Manager->Refresh();
    EXPECT_TRUE(ActiveNames().empty()) << "resting";
    // NextRun lowers the counter and then offers in the same call: at 1 the hint still rests, and
    // the call that reaches 0 brings it back.
    m_Manager->NextRun();
    EXPECT_EQ(Stored("Combo"), 1);
    EXPECT_TRUE(ActiveNames().empty());
    m_Manager->NextRun();
    EXPECT_EQ(Stored("Combo"), 0);
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Combo"}) << "back after two closed runs";
    // The hint is already on offer here. Its counter still falls, yet no second copy is made.
    m_Manager->NextRun();
    EXPECT_EQ(Stored("Combo"), -1) << "counters keep dropping";
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Combo"}) << "one instance per name";
}

TEST_F(HintTest, ACompletedHintShowsItsMessagesInOrderOnTheBannerAndTheManagerHidesIt)
{
    ComboHint* combo = Template<ComboHint>("Combo", [](ComboHint* h) {
        h->Messages = mrt::ArrayNewOf<Notice*>(mrt::GetClass<Notice>(), 2);
        h->Messages->Items()[0] = Notice::New(mrt::StringNew("first"), -1);
        h->Messages->Items()[1] = Notice::New(mrt::StringNew("second"), -1);
    });
    // The banner's panel slides over the main camera's view.
    m_Controller->interfaceCamera = QE::Camera::get_main();
    NoticeQueue* bannerPrefab = Add<NoticeQueue>("Banner", [&](NoticeQueue* q) {
        q->panel = Add<MenuPanel>("Banner Panel");
        QE::TextMesh* text = AddText("Banner Text");
        q->label = text->get_gameObject()->AddComponent<ShadowText>();
        q->labelObject = text->get_gameObject();
        q->iconRenderers = mrt::ArrayNewOf<QE::Renderer*>(mrt::GetClass<QE::Renderer>(), 0);
        q->iconSounds = mrt::ArrayNewOf<SoundAsset*>(mrt::GetClass<SoundAsset>(), 0);
    });
    bannerPrefab->get_transform()->set_parent(m_Prefabs->get_transform());
    // Built without AddManager because the banner prefab too must be set before the manager wakes.
    m_Manager = Add<HintManager>("Hints", [&](HintManager* m) {
        m->HintPrefabs = mrt::ArrayNewOf<Hint*>(mrt::GetClass<Hint>(), 1);
        m->HintPrefabs->Items()[0] = combo;
        m->BannerPrefab = bannerPrefab;
    });
    Frame();
    NoticeQueue* banner = m_Manager->Banner;
    ASSERT_NE(banner, nullptr);
    // The manager works with its own copy of the banner, so the checks below read that copy and
    // not the prefab.
    EXPECT_NE(banner, bannerPrefab);
    EXPECT_EQ(banner->get_transform()->get_parent(), m_Manager->get_transform());

    // No frame runs between the two combos, so the completed instance is not yet destroyed when
    // the second arrives. Completing twice would queue both messages again and leave three pending
    // instead of one.
    Combo(1);
    Combo(1);
    ASSERT_NE(banner->current, nullptr);
    EXPECT_EQ(ToUtf8(banner->current->text), "first");
    ASSERT_EQ(ListCount(banner->pending), 1) << "a second combo before the instance is gone shows nothing more";
    EXPECT_EQ(ToUtf8(ListAt(banner->pending, 0)->text), "second");
    // Hiding drops the waiting message along with the one on show; otherwise "second" would still
    // be waiting in the queue.
    m_Manager->HideBanner();
    EXPECT_EQ(banner->current, nullptr);
    EXPECT_EQ(ListCount(banner->pending), 0);
}

TEST_F(HintTest, TheRestIsDrawnFromTwoToTenRunsBothIncluded)
{
    ComboHint* hint = Template<ComboHint>("Combo");
    // Both start outside the range on the far side, so the first draw replaces them.
    int32_t lowest = 100, highest = -100;
    // With nine equally likely lengths, 300 draws miss a given end of the range with a chance of
    // (8/9)^300, which is practically nil.
    for (int i = 0; i < 300; ++i)
    {
        hint->StartCooldown();
        lowest = std::min(lowest, Stored("Combo"));
        highest = std::max(highest, Stored("Combo"));
    }
    EXPECT_EQ(lowest, 2);
    EXPECT_EQ(highest, 10);
}

TEST_F(HintTest, ACompletionOverwritesACounterThatWentBelowZero)
{
    Store("Combo", -5);
    // A counter of -5 does not rest the hint, so it is on offer and the combo completes it. The
    // rest of 3 replaces the counter; adding it would give -2 and offer the hint again at once.
    ComboHint* combo = Template<ComboHint>("Combo", [](ComboHint* h) { h->CooldownMin = h->CooldownMax = 3; });
    AddManager({combo});
    Combo(1);
    EXPECT_EQ(Stored("Combo"), 3);
}

// A stored counter may be any int (the defaults are an outside file): the
// count down stops at the least one instead of overflowing into the
// greatest, which would rest the hint for good.
TEST_F(HintTest, ACounterAtTheLeastIntStaysThereAndTheHintIsOffered)
{
    Store("Combo", std::numeric_limits<int32_t>::min());
    ComboHint* combo = Template<ComboHint>("Combo", [](ComboHint* h) { h->MinCombo = 2; });
    AddManager({combo});
    m_Manager->NextRun();
    EXPECT_EQ(Stored("Combo"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Combo"});
}

// A counter holds at most the longest rest of its hint (CooldownMax) and has
// no lower bound. Anything else under the key (a greater number, one past the
// 32-bit integers the game writes, a number of another kind, a text) is
// damage of the user defaults file: named once with the key and the value,
// and read as 0, the counter of a hint that may be offered.
TEST_F(HintTest, AStoredCounterPastTheLongestRestIsDamageAndReadsAsZero)
{
    struct Case
    {
        const char* name;
        ios::Value stored;  // null: no key
        bool offered;
        std::string damage; // what the note says of the file (empty: none)
    };
    // The tails of the expected notes; a case puts the key and the number as stored in front.
    const std::string past = ", which is above 10, the most the game stores there: it reads as 0";
    const std::string wide = ", which is past the 32-bit integers the game stores: it reads as 0";
    // 4294967305 is 2^32 + 9: cut to 32 bits it would read as 9, a valid rest, and hide the hint.
    // -4294967297 would be cut to -1, which also offers the hint, so there only the note tells the
    // damage from a good counter.
    const Case cases[] = {
        {"no key", ios::Value(), true, ""},
        {"the longest rest", ios::Value::Integer(10), false, ""},
        {"the least int", ios::Value::Integer(std::numeric_limits<int32_t>::min()), true, ""},
        {"one more than the longest rest", ios::Value::Integer(11), true, "holds the key 'Combo' as 11" + past},
        {"the greatest int", ios::Value::Integer(std::numeric_limits<int32_t>::max()), true,
         "holds the key 'Combo' as 2147483647" + past},
        {"past 32 bits, 9 in its low ones", ios::Value::Integer(4294967305LL), true,
         "holds the key 'Combo' as 4294967305" + wide},
        {"below 32 bits", ios::Value::Integer(-4294967297LL), true,
         "holds the key 'Combo' as -4294967297" + wide},
        {"a real", ios::Value::Real(5.0), true,
         "holds the key 'Combo' as the real 5.000000, which is no integer: it reads as 0"},
        {"a text", ios::Value::String("5"), true, "holds the key 'Combo' as '5', which is no integer: it reads as 0"},
    };
    // The bounds are left at their defaults, so the longest rest is the 10 named in the notes.
    ComboHint* hint = Template<ComboHint>("Combo");
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    ASSERT_NE(defaults, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a note found below belongs to this case's value.
        ios::ResetDamagedHomeFiles();
        defaults->SetObject("Combo", c.stored);
        // Asked twice on purpose: the damaged value is read both times but may be noted only once.
        EXPECT_EQ(hint->IsAvailable(), c.offered);
        EXPECT_EQ(hint->IsAvailable(), c.offered);
        const std::vector<ios::DamagedHomeFile> noted = ios::GetDamagedHomeFiles();
        // Fatal, because the checks below index the first note.
        ASSERT_EQ(noted.size(), c.damage.empty() ? 0u : 1u);
        if (!c.damage.empty())
        {
            EXPECT_EQ(noted[0].path, defaults->Path());
            EXPECT_EQ(noted[0].what, c.damage);
        }
    }
    ios::ResetDamagedHomeFiles();
}

TEST_F(HintTest, WhileTheViewSpawnerIsActiveAMetConditionShowsNothingAndChangesNoCounter)
{
    ComboHint* combo = Template<ComboHint>("Combo");
    AddManager({combo});
    auto* banner = Add<NoticeQueue>("Banner", nullptr, false);
    m_Manager->Banner = banner;
    // Switched on only after the manager has offered its hint, so there is a live listener whose
    // completion is held back.
    ViewSpawner::get_Instance()->set_IsActive(true);
    for (int i = 0; i < 3; ++i)
        Combo(4);
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Combo"});
    EXPECT_EQ(Stored("Combo"), 0);
    EXPECT_EQ(banner->current, nullptr);
    EXPECT_EQ(ListCount(banner->pending), 0);
}

TEST_F(HintTest, TheFollowerHintTakesTheNamedFormWithNoneOrOneFollowerButNotTwo)
{
    PlayerSkier* skier = AddStill<PlayerSkier>("Skier", V(0.0f, 5.0f));
    FollowerCountHint* hint = Template<FollowerCountHint>("Followers");
    AddManager({hint});
    // Two followers come first and must leave the hint on offer; none and one must each complete
    // it. Since a completion starts a rest, each pass clears the counter and refreshes to get the
    // hint back.
    for (int32_t followers : {2, 0, 1})
    {
        Store("Followers", 0);
        m_Manager->Refresh();
        ASSERT_EQ(ActiveNames(), std::vector<std::string>{"Followers"});
        ListClear(skier->get_Passengers());
        for (int32_t i = 0; i < followers; ++i)
            ListAdd(skier->get_Passengers(), Add<Passenger>("Rider", nullptr, false));
        Player::Statics().Mounted->Invoke(skier);
        EXPECT_EQ(ActiveNames().empty(), followers <= 1) << followers << " followers";
    }
    ListClear(skier->get_Passengers());
}

TEST_F(HintTest, TheSoundOffHintCompletesItsDelayAfterARunStartUnlessTheRunIsClosedFirst)
{
    SoundOffHint* hint = Template<SoundOffHint>("Sound", [](SoundOffHint* h) { h->Delay = 2.0f; });
    AddManager({hint});
    m_Controller->StateChanged->Invoke(GameController::kStateRunStart);
    // Nineteen steps of 0.1 s make 1.9 s, just short of the delay of 2 s. The step of 0.2 s that
    // follows ends at 2.1 s, clear of rounding in the sum.
    for (int i = 0; i < 19; ++i)
        Frame(0.1);
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Sound"});
    Frame(0.2);
    EXPECT_TRUE(ActiveNames().empty());

    // The completion above started a rest; without clearing it the refresh would offer nothing for
    // the second half.
    Store("Sound", 0);
    m_Manager->Refresh();
    ASSERT_EQ(ActiveNames(), std::vector<std::string>{"Sound"});
    m_Controller->StateChanged->Invoke(GameController::kStateRunStart);
    Frame(1.0);
    // The run closes 1 s into the delay. The five seconds after it go well past the point where
    // the hint would have completed.
    m_Controller->StateChanged->Invoke(GameController::kStateLeave);
    for (int i = 0; i < 5; ++i)
        Frame(1.0);
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Sound"}) << "the closed run cancelled it";
    EXPECT_EQ(Stored("Sound"), 0);
}

TEST_F(HintTest, TheTriggerHintSkipsTheFirstContactAndCompletesThreeTimesInFourLater)
{
    PlayerSkier* skier = AddStill<PlayerSkier>("Skier", V(0.0f, 5.0f));
    auto* gift = Add<ContactObject>("Gift", [](ContactObject* o) { o->Name = mrt::StringNew(GameLiterals::kHintTriggerName); });
    auto* other = Add<ContactObject>("Other", [](ContactObject* o) { o->Name = mrt::StringNew("other"); });
    auto touch = [&](ContactObject* object) { Player::Statics().ObjectTouched->Invoke(skier, skier, object); };

    int32_t completions = 0;
    // At 3 in 4, 200 trials give 150 completions on average, so the bounds below leave 20 either
    // way.
    const int32_t trials = 200;
    for (int32_t i = 0; i < trials; ++i)
    {
        // A fresh hint for each trial, because the contact count and the completed flag stay with
        // the instance.
        TriggerHint* hint = Add<TriggerHint>("Trigger");
        touch(other);
        EXPECT_EQ(hint->Contacts, 0) << "another object is not counted";
        touch(gift);
        ASSERT_FALSE(hint->Completed) << "never on the first contact";
        touch(gift);
        completions += hint->Completed ? 1 : 0;
        // Deactivated so that it no longer takes part in the touches of the later trials.
        hint->get_gameObject()->SetActive(false);
    }
    // Seeded: 3 in 4 of the second contacts, give or take a few standard
    // deviations (about 6 here).
    EXPECT_GT(completions, 130);
    EXPECT_LT(completions, 170);
}

TEST_F(HintTest, TheTriggerHintIgnoresTheSpecialFormsWhenAsked)
{
    auto* slider = AddStill<PlayerSkierBellyslide>("Slider", V(0.0f, 5.0f));
    auto* gift = Add<ContactObject>("Gift", [](ContactObject* o) { o->Name = mrt::StringNew(GameLiterals::kHintTriggerName); });
    // With Chance at 0 the second counted contact is expected to complete, so 0 does not stand for
    // never; it takes the luck out of this test.
    TriggerHint* hint = Add<TriggerHint>("Trigger", [](TriggerHint* h) { h->Chance = 0.0f; });
    for (int i = 0; i < 3; ++i)
        Player::Statics().ObjectTouched->Invoke(slider, slider, gift);
    EXPECT_EQ(hint->Contacts, 0);
    // The flag is read at each contact, so clearing it on the live hint works at once. Two touches
    // are needed, as the first one counted never completes.
    hint->IgnoreSpecialForms = false;
    Player::Statics().ObjectTouched->Invoke(slider, slider, gift);
    Player::Statics().ObjectTouched->Invoke(slider, slider, gift);
    EXPECT_TRUE(hint->Completed);
}
} // namespace
} // namespace worldtest
