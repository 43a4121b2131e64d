/*
 * Gives reward tests a world with a working combo meter and no reward state left over from an
 * earlier test. SetUp brings up the world, resets the static state of the reward types, then adds
 * a rank manager with one rank before the combo meter, whose largest multiplier comes from that
 * rank's reward. AddRule passes the same meter to each rule component it creates, and Entries and
 * Record build the managed arrays and records that tests assign to components. The recording skier
 * keeps its boost requests in a static list, so SetUp has to empty it as well.
 */
#pragma once
// The reward rules and the statistics listener on the world harness: a rank
// whose reward tier caps the combo, the combo meter awake under it, and a
// skier form that records the boost levels it is asked for.
#include "game/frontend/menus/ShadowText.h"
#include "game/gameplay/combo/ComboIndicator.h"
#include "game/gameplay/rewards/RewardRules.h"
#include "game/gameplay/rewards/RunStatsListener.h"
#include "game/gameplay/rewards/TrickRewards.h"
#include "game/gameplay/world/Pickups.h"
#include "game/gameplay/world/SwingBarrier.h"
#include "tests/game/gameplay/world/WorldTestSupport.h"

namespace rewardtest
{
using namespace worldtest;

// A skier form whose boost requests are kept (and always granted).
struct RecordingSkier : PlayerSkier
{
    // Shared by all instances, so requests from two skiers in one test end up in one list in call
    // order.
    static inline std::vector<int32_t> boosts;
    void Constructor() { PlayerSkier::Constructor(); }
    bool BoostUp(int32_t tier)
    {
        boosts.push_back(tier);
        return true;
    }
};

class RewardTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        RecordingSkier::boosts.clear();
        FlipReward::Statics() = FlipRewardStatics{};
        BoostCharge::Statics() = BoostChargeStatics{};
        CoinStreak::Statics() = CoinStreakStatics{};
        BounceRewardWithEvent::Statics() = BounceRewardWithEventStatics{};
        NearMissReward::Statics() = NearMissRewardStatics{};
        SwingBarrier::Statics() = SwingBarrierStatics{};
        BonusPickup::Statics() = BonusPickupStatics{};
        FinishZone::Statics().Instance = nullptr;
        // Ranks and Rewards each get one entry, and the reward's Value of 5 is the cap that SetUp
        // asserts on the meter at its end.
        m_Ranks = Add<RankManager>("Ranks", [](RankManager* r) {
            r->Ranks = mrt::ArrayNewOf<Game::Rank*>(mrt::GetClass<Game::Rank>(), 1);
            r->Ranks->Items()[0] = static_cast<Game::Rank*>(mrt::ObjectNew(mrt::GetClass<Game::Rank>()));
            r->Ranks->Items()[0]->Constructor();
            r->Rewards = mrt::ArrayNewOf<RankReward*>(mrt::GetClass<RankReward>(), 1);
            r->Rewards->Items()[0] = static_cast<RankReward*>(mrt::ObjectNew(mrt::GetClass<RankReward>()));
            r->Rewards->Items()[0]->Value = 5;
        });
        m_Ranks->UpdateRank();
        m_Combo = Add<ComboMeter>("Combo");
        Frame();
        ASSERT_EQ(ComboMeter::get_Instance(), m_Combo);
        ASSERT_EQ(m_Combo->get_MaxMultiplier(), 5);
    }
    void TearDown() override
    {
        // Dropped before the world goes, so the static cannot carry this test's finish zone into
        // the next one.
        FinishZone::Statics().Instance = nullptr;
        WorldTest::TearDown();
    }
    // A rule component with its combo meter set, enabled.
    template<class T>
    T* AddRule(const std::function<void(T*)>& configure = {})
    {
        // Combo is set before configure runs, so a test can still replace or clear the meter in
        // its own callback.
        return Add<T>("Rule", [&](T* rule) {
            rule->Combo = m_Combo;
            if (configure)
                configure(rule);
        });
    }
    std::string Label() { return ToUtf8(m_Banner->labelText->get_text()); }

    RankManager* m_Ranks = nullptr;
    ComboMeter* m_Combo = nullptr;
};

// Keeps the order of the list. An empty list gives an array of length zero, not null.
template<class T>
mrt::ArrayOf<T*>* Entries(std::initializer_list<T*> entries)
{
    auto* array = mrt::ArrayNewOf<T*>(mrt::GetClass<T>(), int64_t(entries.size()));
    int64_t i = 0;
    for (T* entry : entries)
        array->Items()[i++] = entry;
    return array;
}
template<class T>
T* Record(const std::function<void(T*)>& configure = {})
{
    // The constructor is called by hand after the allocation and before configure, so configure's
    // values win over the defaults.
    auto* record = static_cast<T*>(mrt::ObjectNew(mrt::GetClass<T>()));
    record->Constructor();
    if (configure)
        configure(record);
    return record;
}
} // namespace rewardtest
