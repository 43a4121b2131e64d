// The proximity base, coins and the magnet: one announcement per visit and
// only for the first player within reach; coins collected directly or
// handed once to the magnet, which collects them on arrival.
#include "WorldTestSupport.h"
#include <cmath>

namespace worldtest
{
namespace
{
// A proximity trigger that counts who entered it.
struct CountingTrigger : PlayerProximityTrigger
{
    // Shared by all instances, so a test can read the visits without holding the trigger. Both
    // lists get one entry per announcement, which keeps entered[i] and reaches[i] paired, and
    // SetUp must empty them or visits from an earlier test would be counted.
    static inline std::vector<Player*> entered;
    static inline std::vector<float> reaches;
    void Constructor() { PlayerProximityTrigger::Constructor(); }
    void OnPlayerEnter(Player* player, float reach)
    {
        entered.push_back(player);
        reaches.push_back(reach);
    }
};
} // namespace

MRT_CLASS(CountingTrigger, PlayerProximityTrigger, "GameTests.dll", "WorldTests", "CountingTrigger")
{
    c.Method<&CountingTrigger::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    // Registered as virtual under the base's method name, so that the announcement made by the
    // base's own check arrives in the counting version. No test calls it directly.
    c.Method<&CountingTrigger::OnPlayerEnter>("OnPlayerEnter", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}

namespace
{
class CoinTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        CountingTrigger::entered.clear();
        CountingTrigger::reaches.clear();
        m_Combo = Add<ComboMeter>("Combo", nullptr, false);
        ComboMeter::Statics().Instance = m_Combo;
        // The probe records each collected coin as text such as "coin Runner Near". TakeCalls
        // hands the records over and empties them, so each check sees only what happened since the
        // last one.
        Coin::Statics().Collected = Probe<CoinCollectedHandler>("OnCoin", 2);
    }
    Coin* AddCoin(const char* name, Vector3 at, const std::function<void(Coin*)>& configure = {})
    {
        return AddAt<Coin>(name, at, [&](Coin* coin) {
            // Set before configure runs, so a test can still override it. The tests go on reading
            // a coin's active state after it has been collected.
            coin->ReturnToPool = false;
            if (configure)
                configure(coin);
        });
    }
    ComboMeter* m_Combo = nullptr;
};

TEST_F(CoinTest, AProximityTriggerAnnouncesOncePerVisit)
{
    PlayerSkier* player = AddRunner("Runner", 0.0f);
    Land(player);
    CountingTrigger* trigger = AddAt<CountingTrigger>("Trigger", V(0.0f, 1.0f));
    // The first frame may announce; the others run with the player still inside and must add
    // nothing.
    for (int i = 0; i < 5; ++i)
        Frame();
    ASSERT_EQ(CountingTrigger::entered.size(), 1u) << "standing inside announces once";
    EXPECT_EQ(CountingTrigger::entered[0], player);
    // The reach handed over is the trigger's radius plus the body's radius, the same sum that
    // decides whether a coin is touched in the tests below.
    EXPECT_FLOAT_EQ(CountingTrigger::reaches[0], trigger->Radius + player->body->get_Radius());

    Place(trigger, V(10.0f, 1.0f));
    // The frame between the two moves is needed: the trigger has to see the player outside once
    // and clear IsInside, otherwise the return would look like one unbroken visit.
    Frame();
    EXPECT_FALSE(trigger->IsInside);
    Place(trigger, V(0.0f, 1.0f));
    Frame();
    Frame();
    EXPECT_EQ(CountingTrigger::entered.size(), 2u) << "leaving and coming back announces again";
}

TEST_F(CoinTest, OnlyTheFirstMainPlayerInsideIsAnnounced)
{
    PlayerSkier* first = AddRunner("First", 0.0f);
    // Both runners stand 0.25 to the side of the trigger, and the one added last becomes the
    // current player. The two possible choices therefore differ, and the test can tell which one
    // the trigger made.
    PlayerSkier* second = AddRunner("Second", 0.5f);
    Land(first);
    AddAt<CountingTrigger>("Trigger", V(0.25f, 0.5f));
    Frame();
    Frame();
    ASSERT_EQ(CountingTrigger::entered.size(), 1u);
    EXPECT_EQ(CountingTrigger::entered[0], first) << "registry order, not the current player";
    EXPECT_EQ(Player::get_Current(), second);
}

TEST_F(CoinTest, ACoinWithinReachIsCollectedForTheCurrentPlayer)
{
    PlayerSkier* player = AddRunner("Runner", 0.0f);
    Land(player);
    // The coins are placed at the player's own height, so their distance is purely horizontal: 1.4
    // lies inside the reach of 1.5 and 1.6 lies outside it.
    const float y = At(player).y;
    Coin* near = AddCoin("Near", V(1.4f, y), [](Coin* c) { c->Value = 3; });
    Coin* far = AddCoin("Far", V(1.6f, y));
    Frame();
    EXPECT_FALSE(Active(near)) << "1.4 < 1.0 + body radius 0.5";
    EXPECT_TRUE(Active(far));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"coin Runner Near"}));
    EXPECT_FLOAT_EQ(RunTotal(), 30.0f) << "three coins of 10 points at multiplier 1";
    EXPECT_EQ(AppManager::get_Coins(), 3);
}

TEST_F(CoinTest, TheMagnetTakesAnAttractableCoinOnceAndCollectsItOnArrival)
{
    PlayerSkier* player = AddRunner("Runner", 0.0f);
    Land(player);
    const float y = At(player).y;
    Magnet* magnet = Add<Magnet>("Magnet");
    Coin* pulled = AddCoin("Pulled", V(10.0f, y));
    // At 10 across and 20 up this coin is about 22.4 away, far outside its reach, so it stays
    // untouched until the test moves it.
    Coin* plain = AddCoin("Plain", V(10.0f, y + 20.0f), [](Coin* c) { c->Attractable = false; });
    // Attractable decides the active radius, and both values are in place before the first frame:
    // 15 for a coin the magnet may pull, 1 for one that has to be touched.
    EXPECT_FLOAT_EQ(pulled->ActiveRadius, 15.0f);
    EXPECT_FLOAT_EQ(plain->ActiveRadius, 1.0f);

    // The coin is 10 away, inside 15 plus the body radius but well outside touching distance.
    // Entering the large radius must therefore hand it to the magnet and not collect it.
    Frame();
    EXPECT_TRUE(pulled->IsFlying);
    EXPECT_EQ(ListCount(magnet->InFlight), 1);
    EXPECT_TRUE(Active(pulled)) << "not collected on the hand-over";
    EXPECT_TRUE(TakeCalls().empty());

    // 9 units at 20 per second: about 0.45 s.
    int frames = 0;
    // The limit of 100 frames makes a coin that never arrives fail the checks below instead of
    // looping forever.
    while (Active(pulled) && frames < 100)
    {
        Frame();
        ++frames;
        if (Active(pulled))
        {
            EXPECT_EQ(ListCount(magnet->InFlight), 1) << "handed over once";
        }
    }
    EXPECT_FALSE(Active(pulled));
    // With frames of about 0.02 s, 0.45 s comes to 22 or 23 frames; the tolerance of two absorbs
    // where exactly the last step lands.
    EXPECT_NEAR(frames, 22, 2);
    EXPECT_EQ(ListCount(magnet->InFlight), 0);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"coin Runner Pulled"}));

    // The other coin is never pulled; touched, it is collected at once.
    EXPECT_FALSE(plain->IsFlying);
    Place(plain, V(0.5f, y));
    Frame();
    EXPECT_FALSE(Active(plain));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"coin Runner Plain"}));
}

TEST_F(CoinTest, ACoinExactlyAtItsTouchRadiusAfterAPullStepIsCollected)
{
    PlayerSkier* player = AddRunner("Runner", 0.0f);
    Land(player);
    Magnet* magnet = Add<Magnet>("Magnet");
    Frame();
    const Vector3 p = At(player);
    // The length of one pull for a player at rest. Update is called below without another frame,
    // so it works with the same delta time.
    const float step = magnet->PullSpeed * QE::Time::get_deltaTime();
    ASSERT_GT(step, 0.0f);
    // The pull is the magnet's own step; the coins are handed over by hand.
    Coin* exact = AddCoin("Exact", p + V(2.5f, 0.0f), [&](Coin* c) { c->TouchRadius = 2.5f - step; });
    // The touch radius is the next smaller float, so after the same step this coin is outside by
    // the least possible amount. Together the two coins pin the comparison as "at or within", not
    // "within".
    Coin* beyond = AddCoin("Beyond", p - V(2.5f, 0.0f),
                           [&](Coin* c) { c->TouchRadius = std::nextafter(2.5f - step, 0.0f); });
    for (Coin* coin : {exact, beyond})
    {
        // The flag is set by hand because Add is called directly here, without the coin's own
        // hand-over that would otherwise set it.
        coin->IsFlying = true;
        magnet->Add(coin);
    }
    magnet->Add(exact);
    ASSERT_EQ(ListCount(magnet->InFlight), 2) << "listed once";
    // The player's speed away from a coin lengthens the pull, so any leftover velocity would spoil
    // the exact step computed above.
    player->body->velocity = V(0, 0);
    // Called directly instead of through Frame, so exactly one pull happens and neither the player
    // nor the coins' own proximity checks run in between.
    magnet->Update();
    EXPECT_FALSE(Active(exact));
    EXPECT_TRUE(Active(beyond));
    EXPECT_EQ(ListCount(magnet->InFlight), 1);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"coin Runner Exact"}));
}

TEST_F(CoinTest, ThePullAddsThePlayersSpeedAwayFromTheCoin)
{
    PlayerSkier* player = AddRunner("Runner", 0.0f);
    Land(player);
    Magnet* magnet = Add<Magnet>("Magnet");
    Frame();
    const Vector3 p = At(player);
    Coin* behind = AddCoin("Behind", p - V(8.0f, 0.0f));
    Coin* ahead = AddCoin("Ahead", p + V(8.0f, 0.0f));
    for (Coin* coin : {behind, ahead})
    {
        coin->IsFlying = true;
        magnet->Add(coin);
    }
    // Moving right at 30 takes the player away from the coin behind and towards the one ahead. In
    // a step of 0.02 s the first moves (30 + 20) * 0.02 = 1.0 and the second only 20 * 0.02 = 0.4.
    player->body->velocity = V(30.0f, 0.0f);
    const float dt = QE::Time::get_deltaTime();
    magnet->Update();
    EXPECT_NEAR(At(behind).x, p.x - 8.0f + (30.0f + 20.0f) * dt, 1e-4f) << "moving away: the speed is added";
    EXPECT_NEAR(At(ahead).x, p.x + 8.0f - 20.0f * dt, 1e-4f) << "moving towards it: the pull speed only";
}

TEST_F(CoinTest, WithoutAPlayerTheMagnetDropsItsCoinsAndAReusedCoinLeavesTheList)
{
    PlayerSkier* player = AddRunner("Runner", 0.0f);
    Land(player);
    Magnet* magnet = Add<Magnet>("Magnet");
    Coin* coin = AddCoin("Coin", At(player) + V(10.0f, 0.0f));
    Frame();
    ASSERT_TRUE(coin->IsFlying);
    // Back to the pool and out again elsewhere: a new coin, no longer pulled.
    coin->get_gameObject()->SetActive(false);
    coin->get_gameObject()->SetActive(true);
    EXPECT_FALSE(coin->IsFlying);
    // 40 units up is beyond the attraction radius of 15. Nearer, the next frame would hand the
    // coin to the magnet again and the list would not become empty.
    Place(coin, At(player) + V(0.0f, 40.0f));
    Frame();
    EXPECT_EQ(ListCount(magnet->InFlight), 0);
    EXPECT_TRUE(Active(coin));

    Coin* other = AddCoin("Other", At(player) + V(10.0f, 0.0f));
    Frame();
    ASSERT_EQ(ListCount(magnet->InFlight), 1);
    // Removes the only player. The magnet must then let go of the coin where it is: the position
    // is taken after this call and has to be unchanged a frame later, with nothing collected.
    PlayerRegistry::Unregister(0);
    const Vector3 before = At(other);
    Frame();
    EXPECT_EQ(ListCount(magnet->InFlight), 0);
    ExpectNear(At(other), before);
    EXPECT_TRUE(TakeCalls().empty());
}
} // namespace
} // namespace worldtest
