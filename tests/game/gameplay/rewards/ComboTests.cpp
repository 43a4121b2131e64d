// The combo meter and the trick rewards: the cap and its one announcement,
// no awards once the run is over, the combo lost on a form switch, flips
// counted into the award and the boost, the two bounce rules on a slow
// bounce, coin streaks and their gap, and the near miss's minimum time.
#include "RewardTestSupport.h"

namespace rewardtest
{
namespace
{
// Each test here starts with multiplier changes already being recorded as "combo N", so those
// entries show up in the expected call lists next to the rules' own events, in the order in which
// they were raised.
class ComboTest : public RewardTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the next line reaches through m_Combo, which
        // this class inherits.
        RewardTest::SetUp();
        m_Combo->ComboChanged = Probe<ComboChangedHandler>("OnCombo", 1);
    }
};

TEST_F(ComboTest, AnAwardRaisesTheMultiplierToTheCapAndAnnouncesItOnce)
{
    m_Combo->MaxMultiplier = 3;
    m_Combo->Multiplier = 2;
    // The multiplier is raised and capped before the points are counted: 2 + 5 is cut to 3, and 10
    // points times 3 gives 30. With the old multiplier the total would be 20.
    m_Combo->Award(mrt::StringNew("Trick"), 5, 10.0f);
    EXPECT_EQ(m_Combo->get_Multiplier(), 3);
    EXPECT_FLOAT_EQ(RunTotal(), 30.0f);
    EXPECT_EQ(Label(), "Trick");
    m_Combo->Award(mrt::StringNew("Trick"), 1, 10.0f);
    EXPECT_EQ(m_Combo->get_Multiplier(), 3);
    EXPECT_FLOAT_EQ(RunTotal(), 60.0f) << "at the cap the points still count three times";
    // Two awards leave one entry, because the second one did not change the multiplier. TakeCalls
    // also empties the record, so the check after the run is over starts from nothing.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"combo 3"}));

    m_Controller->State = GameController::kStateRunOver;
    m_Combo->Award(mrt::StringNew("Late"), 1, 10.0f);
    EXPECT_FLOAT_EQ(RunTotal(), 60.0f) << "no award once the run is over";
    EXPECT_EQ(m_Combo->get_Multiplier(), 3);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(ComboTest, AFormSwitchLosesTheComboAndTheRankRefreshesTheIndicators)
{
    PlayerSkier* player = AddRunner("Runner", 0.0f);
    m_Combo->Award(mrt::StringNew("Trick"), 2, 10.0f);
    ASSERT_EQ(m_Combo->get_Multiplier(), 2);
    Player::Statics().FormChanged->Invoke(player, player);
    EXPECT_EQ(m_Combo->get_Multiplier(), 0);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"combo 2", "combo 0"}));
    // The multiplier is already 0 here, so a second switch is no change and raises no event.
    Player::Statics().FormChanged->Invoke(player, player);
    EXPECT_TRUE(TakeCalls().empty()) << "nothing to lose";

    // A meter with an indicator: the indicator hangs under it and shows the
    // multiplier when the rank refreshes the meter.
    ComboIndicator* prefab = Add<ComboIndicator>("Indicator", [](ComboIndicator* i) {
        i->Label = i->get_gameObject()->AddComponent<ShadowText>();
    }, false);
    // The prefab is listed inside the callback because the meter has already built its indicators
    // when Add returns, as the count on the next line shows.
    ComboMeter* meter = Add<ComboMeter>("Meter", [&](ComboMeter* m) { ListAdd(m->IndicatorPrefabs, prefab); });
    ASSERT_EQ(ListCount(meter->Indicators), 1);
    ComboIndicator* shown = ListAt(meter->Indicators, 0);
    // The meter made this copy itself, not the test through Add, so its native object has to be
    // passed to Track by hand.
    Track(*static_cast<Quarn::GameObject*>(shown->get_gameObject()->m_CachedPtr));
    EXPECT_NE(shown, prefab);
    EXPECT_EQ(shown->get_transform()->get_parent(), meter->get_transform());
    EXPECT_EQ(shown->Owner, meter);
    meter->Multiplier = 4;
    meter->RefreshFromRank();
    // The expected text is x0 and not x4: the 4 written to the field just before the refresh does
    // not reach the label.
    EXPECT_EQ(ToUtf8(shown->Label->get_Text()), "x0");
    EXPECT_EQ(meter->get_MaxMultiplier(), 5);

    // A new rank brings its cap.
    m_Ranks->Rewards->Items()[0]->Value = 7;
    // Both meters take the new cap from this one call, the one added above as well as the
    // fixture's own.
    m_Ranks->UpdateRank();
    EXPECT_EQ(meter->get_MaxMultiplier(), 7);
    EXPECT_EQ(m_Combo->get_MaxMultiplier(), 7);
}

// The runner is never used directly, but it has to exist: the score event names the current
// player, and "Runner" is expected in it.
TEST_F(ComboTest, ALostComboIsScoredForTheCurrentPlayerWithTheMultiplierItHeld)
{
    PlayerSkier* player = AddRunner("Runner", 0.0f);
    ComboMeter::Statics().ComboScored = Probe<ComboScoredHandler>("OnValue", 2);
    m_Combo->Award(mrt::StringNew("Trick"), 3, 10.0f);
    // Drops the "combo 3" entry of the award, so that the next check sees only what the reset
    // raises.
    TakeCalls();
    m_Combo->ResetCombo();
    // The change to 0 is announced before the score, yet the score still carries 3. The reset must
    // therefore keep the old multiplier before it clears the field.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"combo 0", "value Runner 3"}));
    m_Combo->ResetCombo();
    EXPECT_TRUE(TakeCalls().empty()) << "no combo, no score";
    (void)player;
    // The handler is held in static storage and is not tied to this test's meter, so it is taken
    // off by hand.
    ComboMeter::Statics().ComboScored = nullptr;
}

TEST_F(ComboTest, FlipsAreAwardedOnLandingWithTheirTextIncrementPointsAndBoost)
{
    RecordingSkier* player = AddRunner<RecordingSkier>("Runner", 0.0f);
    FlipReward* rule = AddRule<FlipReward>([](FlipReward* r) {
        // Just two texts, so that the four flips below run past the end of the array and need the
        // formatted label.
        r->DefaultEntry->Texts = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 2);
        r->DefaultEntry->Texts->Items()[0] = mrt::StringNew("Flip");
        r->DefaultEntry->Texts->Items()[1] = mrt::StringNew("Double Flip");
    });
    FlipReward::Statics().FlipsRewarded = Probe<FlipsRewardedHandler>("OnValue", 2);
    FlipReward::Statics().FlipsLost = Probe<FlipsLostHandler>("OnPlayer", 1);
    PlayerStatics& events = Player::Statics();

    events.Landed->Invoke(player);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"player Runner"})) << "a landing without flips loses them";
    EXPECT_FLOAT_EQ(RunTotal(), 0.0f);

    for (int i = 0; i < 4; ++i)
        events.FlipDone->Invoke(player);
    EXPECT_EQ(rule->FlipCount, 4);
    // The landing pays for all four flips in one award: the multiplier goes from 0 to 4, and 4
    // flips at 50 points make 200, counted four times.
    events.Landed->Invoke(player);
    EXPECT_EQ(Label(), "4 Flips") << "more flips than texts: the formatted text";
    EXPECT_EQ(m_Combo->get_Multiplier(), 4);
    EXPECT_FLOAT_EQ(RunTotal(), 4.0f * 200.0f);
    // The boost is not simply the flip count: four flips ask for 3, while the two flips further
    // down ask for 2.
    EXPECT_EQ(RecordingSkier::boosts, (std::vector<int32_t>{3}));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"combo 4", "value Runner 4"}));
    EXPECT_EQ(rule->FlipCount, 0);

    events.FlipDone->Invoke(player);
    events.FlipDone->Invoke(player);
    // Replacing the form pays out the waiting flips just as a landing does, whereas FormChanged at
    // the end of the test throws them away.
    events.FormReplaced->Invoke(player, player);
    EXPECT_FLOAT_EQ(RunTotal(), 800.0f + 5.0f * 100.0f) << "two flips: to the cap of 5, 2 x 50 points";
    EXPECT_EQ(RecordingSkier::boosts, (std::vector<int32_t>{3, 2}));

    // The launch form's flips do not count; a switch loses the count.
    PlayerSkierTimed* launch = AddRunner<PlayerSkierTimed>("Launch", 5.0f, 3);
    events.FlipDone->Invoke(launch);
    EXPECT_EQ(rule->FlipCount, 0);
    events.FlipDone->Invoke(player);
    TakeCalls();
    events.FormChanged->Invoke(player, launch);
    EXPECT_EQ(rule->FlipCount, 0);
    // The multiplier of 5 is lost along with the one waiting flip. The loss is reported for the
    // form switched to, not for the one that flipped.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"combo 0", "player Launch"}));
}

TEST_F(ComboTest, TheBounceTwinsDifferOnASlowBounce)
{
    PlayerSkier* player = AddRunner("Runner", 0.0f);
    SlopeCollider* rock = AddCollider({V(-1.0f, 5.0f), V(1.0f, 5.0f)}, [](SlopeCollider* c) {
        c->colliderId = mrt::StringNew("rock");
    });
    // One initializer fills the entries of both rules, so they listen for the same collider and
    // differ only in how they treat the bounce.
    auto entry = [](BounceEntry* e) { e->Key = mrt::StringNew("rock"); };
    BounceReward* plain = AddRule<BounceReward>([&](BounceReward* r) { r->Entries = Entries({Record<BounceEntry>(entry)}); });
    BounceRewardWithEvent* announcing = AddRule<BounceRewardWithEvent>([&](BounceRewardWithEvent* r) {
        r->Entries = Entries({Record<BounceEventEntry>(entry)});
    });
    BounceRewardWithEvent::Statics().BounceRewarded = Probe<BounceRewardedHandler>("OnPlayerObject", 2);
    PlayerStatics& events = Player::Statics();
    ContactInfo contact = Fresh();
    contact.Collider = rock;
    contact.Normal = V(0.0f, 1.0f);

    player->body->velocity = V(5.0f, 0.0f);
    // Contact only notes the collider as pending. Speed is judged at the take-off, so the velocity
    // set before each TookOff decides the outcome.
    events.ContactMade->Invoke(player, contact);
    EXPECT_EQ(plain->Pending, rock);
    EXPECT_EQ(announcing->Pending, rock);
    events.TookOff->Invoke(player);
    EXPECT_EQ(plain->Pending, rock) << "too slow: kept for later";
    EXPECT_EQ(announcing->Pending, nullptr) << "too slow: dropped";
    EXPECT_FLOAT_EQ(RunTotal(), 0.0f);

    player->body->velocity = V(30.0f, 0.0f);
    // There is no new contact before this take-off, so only the rule that kept the rock can pay:
    // one award of 50 at multiplier 1.
    events.TookOff->Invoke(player);
    EXPECT_EQ(plain->Pending, nullptr);
    EXPECT_FLOAT_EQ(RunTotal(), 50.0f);
    EXPECT_EQ(Label(), GameLiterals::kBounceRewardText);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"combo 1"}));

    // Fast enough, both award on the take-off; the announcing rule says so.
    events.ContactMade->Invoke(player, contact);
    events.TookOff->Invoke(player);
    // Each rule raises the multiplier by one, from 1 to 3, and the event follows the award that it
    // announces.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"combo 2", "combo 3", "pair Runner Collider"}));
}

TEST_F(ComboTest, SixCoinsUnderTheGapCompleteAStreakAndAGapOfExactlyTwoRestarts)
{
    RecordingSkier* player = AddRunner<RecordingSkier>("Runner", 0.0f);
    CoinStreak* rule = AddRule<CoinStreak>([](CoinStreak* r) { r->Rewards = Entries({Record<StreakRewardEntry>()}); });
    CoinStreak::Statics().StreakCompleted = Probe<StreakCompletedHandler>("OnCoin", 2);
    Coin* coin = Add<Coin>("Coin", nullptr, false);
    // One coin is moved and collected again and again while the player stands still, so the gaps
    // can only come from the coin's position.
    auto collect = [&](float x) {
        Place(coin, V(x, 0.0f));
        Coin::Statics().Collected->Invoke(player, coin);
    };
    for (float x : {10.0f, 11.0f, 12.0f, 13.5f, 15.0f})
        collect(x);
    EXPECT_EQ(rule->Count, 5);
    EXPECT_TRUE(TakeCalls().empty());
    // The gap from 15.0 is 1.9, just under the limit, so this is the sixth coin. Completing the
    // streak sets the count back to 0, and the next coin starts a new one at 1.
    collect(16.9f);
    EXPECT_EQ(rule->Count, 0);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"combo 1", "coin Runner Coin"}));
    EXPECT_EQ(RecordingSkier::boosts, (std::vector<int32_t>{1}));
    EXPECT_EQ(Label(), GameLiterals::kStreakRewardText);

    collect(17.5f);
    EXPECT_EQ(rule->Count, 1);
    collect(19.5f);
    EXPECT_EQ(rule->Count, 1) << "a gap of exactly 2.0 starts again";
    collect(21.0f);
    EXPECT_EQ(rule->Count, 2);

    // An unstreakable coin leaves the count alone.
    coin->Streakable = false;
    collect(22.0f);
    EXPECT_EQ(rule->Count, 2);
}

TEST_F(ComboTest, ANearMissNeedsHalfASecondNearTheFront)
{
    PlayerSkier* player = AddRunner("Runner", 0.0f);
    Land(player);
    NearMissReward* rule = AddRule<NearMissReward>();
    NearMissReward::Statics().NearMiss = Probe<NearMissHandler>("OnPlayer", 1);
    FinishZone* front = Add<FinishZone>("Front", nullptr, false);
    FinishZone::Statics().Instance = front;
    const Vector3 p = At(player);
    // At 0.07 s a frame, seven frames make 0.49 s and eight make 0.56 s, one on each side of the
    // half second.
    for (int frames : {7, 8})
    {
        Place(front, p - V(5.0f, 0.0f));
        for (int i = 0; i < frames; ++i)
            Frame(0.07);
        Place(front, p - V(30.0f, 0.0f));
        Frame(0.07);
        // The time must go back to zero even after the visit that was too short. Otherwise 0.49 s
        // would carry over into the second visit, and the single award checked below would not
        // reveal it.
        EXPECT_EQ(rule->TimeNear, 0.0f);
    }
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"combo 1", "player Runner"})) << "only the 0.56 s visit";
    EXPECT_FLOAT_EQ(RunTotal(), 400.0f);
}
} // namespace
} // namespace rewardtest
