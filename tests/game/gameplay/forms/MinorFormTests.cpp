// The pile-driver, the timed and cue skiers, and the analog rider with its
// controller.
#include "FormsTestSupport.h"

namespace
{
using namespace formstest;

// Runs the remaining small forms through their timers, taps, hits and physics steps, one frame
// being 0.02 s. The pile-driver and the timed skier are registered in player slot 0 with a parked
// exit skier, so a switch shows as a change of Main() and as an entry in EventProbe. The cue skier
// and the analog rider are never registered; their tests read the animator or the body directly.
// The events are static delegates, which TearDown resets so that no handler reaches the next test.
class MinorFormTest : public FormTest
{
protected:
    void TearDown() override
    {
        PlayerPiledrive::Statics().PoppedOut = nullptr;
        PlayerSkierTimed::Statics().TimedEnded = nullptr;
        FormTest::TearDown();
    }
    PlayerPiledrive* AddPiledriver(Vector3 at, float roll = 0.0f)
    {
        PlayerSkier* exit = ExitForm();
        // No controller type is given, so C is void and the third argument is null. The roll is
        // applied before the form is enabled.
        PlayerPiledrive* driver = AddBodyForm<PlayerPiledrive>(at, [&](PlayerPiledrive* p, MotionBody*, void*) {
            p->exitForm = exit;
            Roll(p, roll);
        });
        PlayerRegistry::Register(driver, 0);
        Subscribe(PlayerPiledrive::Statics().PoppedOut, Bind<PlayerPiledriveHandler>("OnPair", 2));
        Reset();
        return driver;
    }
    PlayerSkierTimed* AddTimed(Vector3 at)
    {
        PlayerSkier* exit = ExitForm();
        PlayerSkierTimed* timed = AddSkierForm<PlayerSkierTimed>(at, [&](PlayerSkierTimed* p, MotionBody* b) {
            p->exitForm = exit;
            // Without gravity the form stays in the air, so no landing interferes with its timer
            // or its exit velocity.
            b->gravity = 0.0f;
        });
        PlayerRegistry::Register(timed, 0);
        // The delegate is emptied first because a test may add several timed forms, and each
        // should start with a single subscription.
        PlayerSkierTimed::Statics().TimedEnded = nullptr;
        Subscribe(PlayerSkierTimed::Statics().TimedEnded, Bind<PlayerHandler>("OnPlayer", 1));
        Reset();
        return timed;
    }
    // Returns the controller rather than the player, which is handed out through the optional
    // pointer. The given gravity and the lower top speed replace the harness values of -10 and
    // 300.
    AnalogSkier* AddAnalog(Vector3 at, float gravity, PlayerAnalog** player = nullptr)
    {
        PlayerAnalog* analog = AddBodyForm<PlayerAnalog, AnalogSkier>(at, [gravity](PlayerAnalog*, MotionBody* b, AnalogSkier*) {
            b->gravity = gravity;
            b->maxSpeed = 50.0f;
        });
        if (player != nullptr)
            *player = analog;
        return analog->GetComponent<AnalogSkier>();
    }
};

TEST_F(MinorFormTest, APileDriverPopsOutAfterThreeSecondsOrSoonerByCountedTaps)
{
    PlayerPiledrive* driver = AddPiledriver(V(4.0f, 0.5f));
    EXPECT_TRUE(Player::CallGetIsProtected(driver));
    const int frames = RunUntilReplaced(driver, 200);
    // 3 s at 0.02 s a frame are 150 frames; the limit of 200 only keeps a form that never leaves
    // from looping forever.
    EXPECT_NEAR(frames, 150, 1);
    EXPECT_EQ(EventProbe::calls, (std::vector<std::string>{"pair"}));
    EXPECT_EQ(EventProbe::players, (std::vector<Player*>{driver, Main()}));

    PlayerPiledrive* tapped = AddPiledriver(V(10.0f, 0.5f));
    Tap(tapped);
    EXPECT_FLOAT_EQ(tapped->remaining, 3.0f) << "the first tap counts only after 0.2 s";
    // Eleven frames are 0.22 s, just past the initial 0.2 s in which taps are ignored.
    for (int i = 0; i < 11; ++i)
        Frame();
    const float before = tapped->remaining;
    Tap(tapped);
    EXPECT_NEAR(before - tapped->remaining, 0.1f, 1e-5f);
    const float counted = tapped->remaining;
    Tap(tapped);
    EXPECT_FLOAT_EQ(tapped->remaining, counted) << "right after a counted tap";
    for (int i = 0; i < 5; ++i)
        Frame();
    // The countdown also runs with the frames, so it is read again right before each tap to leave
    // only the tap's own share in the difference. The two waits add up to 0.1 s and then 0.22 s
    // since the counted tap, and the ignored taps between them must not restart that span.
    const float mid = tapped->remaining;
    Tap(tapped);
    EXPECT_FLOAT_EQ(tapped->remaining, mid) << "less than 0.2 s of countdown since the last counted tap";
    for (int i = 0; i < 6; ++i)
        Frame();
    const float late = tapped->remaining;
    Tap(tapped);
    EXPECT_NEAR(late - tapped->remaining, 0.1f, 1e-5f);
}

TEST_F(MinorFormTest, ThePileDriverExitVelocityIsTheKickAlone)
{
    PlayerPiledrive* driver = AddPiledriver(V(4.0f, 5.0f), 30.0f);
    // A large velocity of its own would show at once in the result if it were carried over. The
    // expected kick is 20 along right and 10 along up, turned by the roll of 30 degrees: x = 17.32
    // - 5 = 12.32 and y = 10 + 8.66 = 18.66.
    driver->body->velocity = V(50.0f, -3.0f);
    Player* next = driver->PopOut();
    ASSERT_NE(next, nullptr);
    const float c = std::cos(30.0f / 57.29578f), s = std::sin(30.0f / 57.29578f);
    const Vector3 kick = V(20.0f * c - 10.0f * s, 20.0f * s + 10.0f * c);
    EXPECT_NEAR(next->body->velocity.x, kick.x, 1e-3f);
    EXPECT_NEAR(next->body->velocity.y, kick.y, 1e-3f);
    // The offset is along the world's vertical: along the rolled up axis the height would be only
    // about 5.87.
    EXPECT_NEAR(At(next).y, 6.0f, 1e-3f) << "one unit above";
    EXPECT_EQ(driver->PopOut(), nullptr) << "a form that has left does not switch again";
}

TEST_F(MinorFormTest, ATimedFormEndsAfterTenSecondsWithTierOneAndTheKick)
{
    PlayerSkierTimed* timed = AddTimed(V(4.0f, 20.0f));
    const int frames = RunUntilReplaced(timed, 600);
    EXPECT_NEAR(frames, 500, 1);
    EXPECT_EQ(EventProbe::calls, (std::vector<std::string>{"player"}));
    EXPECT_EQ(EventProbe::players, (std::vector<Player*>{Main()}));
    EXPECT_EQ(Player::CallGetBoostTier(Main()), 1);

    // The kick on top of the velocity (without the tier, whose boost would
    // speed the exit form up).
    PlayerSkierTimed* other = AddTimed(V(10.0f, 20.0f));
    other->exitTier = 0;
    other->skier->get_Body()->velocity = V(3.0f, 0.0f);
    other->End();
    Player* next = Main();
    ASSERT_NE(next, other);
    // 3 of its own plus 20 from the kick; the vertical 10 is the kick alone.
    EXPECT_NEAR(next->body->velocity.x, 23.0f, 1e-3f);
    EXPECT_NEAR(next->body->velocity.y, 10.0f, 1e-3f);
    EXPECT_EQ(Player::CallGetInput(next), 1);
}

TEST_F(MinorFormTest, AnyHitOrBoostEndsTheTimedFormAtOnce)
{
    for (const bool hit : {true, false})
    {
        SCOPED_TRACE(hit);
        PlayerSkierTimed* timed = AddTimed(V(4.0f, 20.0f));
        timed->boostPrefab = nullptr;
        // A hit without flags or force is enough, and the boost is accepted even though the form
        // has no boost prefab.
        if (hit)
            Player::CallHit(timed, 0, 0.0f);
        else
            EXPECT_TRUE(Player::CallBoostUp(timed, 1));
        EXPECT_NE(Main(), timed);
        EXPECT_FALSE(Player::CallCanInteract(Main() == timed ? timed : timed, nullptr, true));
    }
}

TEST_F(MinorFormTest, TheCuePlaysOncePerEnable)
{
    PlayerSkierCue* cue = AddSkierForm<PlayerSkierCue>(V(4.0f, 20.0f), [this](PlayerSkierCue* p, MotionBody* b) {
        b->gravity = 0.0f;
        p->cueAnimator = SpriteWith(p->get_transform(), {GameLiterals::kAnimCue, "other"});
    });
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // A known looping animation is put on first, so a change of name can only come from the
        // cue. 99 frames are 1.98 s and two more make 2.02 s, which brackets a delay of about 2 s.
        cue->cueAnimator->Play(mrt::StringNew("other"), true);
        for (int i = 0; i < 99; ++i)
            Frame();
        EXPECT_EQ(NameOf(cue->cueAnimator), "other") << "before the delay";
        Frame();
        Frame();
        EXPECT_EQ(NameOf(cue->cueAnimator), GameLiterals::kAnimCue);
        // Playing the other animation again makes a second cue visible during the next 3 s.
        // Switching the object off and on then arms the cue for the second round.
        cue->cueAnimator->Play(mrt::StringNew("other"), true);
        for (int i = 0; i < 150; ++i)
            Frame();
        EXPECT_EQ(NameOf(cue->cueAnimator), "other") << "once";
        cue->get_gameObject()->SetActive(false);
        cue->get_gameObject()->SetActive(true);
    }
}

TEST_F(MinorFormTest, AnAnalogRiderAtRestInTheAirLevelsBackByItsRightAxis)
{
    struct Case
    {
        float roll;
        float turn;
    };
    // The turn in one frame is -1.8 degrees times the cosine of the roll, the horizontal part of
    // the right axis: full at 0, about -1.27 at 45, and none at 90 or 270, where that axis is
    // vertical.
    for (const Case& c : {Case{0.0f, -1.8f}, Case{45.0f, -1.8f * 0.70710678f}, Case{90.0f, 0.0f}, Case{270.0f, 0.0f}})
    {
        SCOPED_TRACE(c.roll);
        PlayerAnalog* player = nullptr;
        AnalogSkier* analog = AddAnalog(V(4.0f, 20.0f), 0.0f, &player);
        Roll(analog, c.roll);
        Frame();
        // Euler angles come back as 0 to 360, so a turn of -1.8 from 0 reads as 358.2 and has to
        // be wrapped.
        float turned = analog->get_transform()->get_eulerAngles().z - c.roll;
        if (turned > 180.0f)
            turned -= 360.0f;
        if (turned < -180.0f)
            turned += 360.0f;
        EXPECT_NEAR(turned, c.turn, 0.02f);
        // Taps reach the spin input.
        Player::CallSetInput(player, 1);
        EXPECT_FLOAT_EQ(analog->get_SpinInput(), 1.0f);
        EXPECT_EQ(Player::CallGetBody(player), analog->get_Body());
        player->get_gameObject()->SetActive(false);
    }
}

TEST_F(MinorFormTest, APushLastsOneStepAndThrottleZeroLeavesOnlyGravityAndTheSlope)
{
    AnalogSkier* analog = AddAnalog(V(4.0f, 20.0f), 0.0f);
    analog->levelRateSlow = 0.0f;
    Frame();
    analog->AddPush(30.0f);
    // The second, weaker push must neither replace the first nor add to it, which would give 40.
    analog->AddPush(10.0f);
    EXPECT_FLOAT_EQ(analog->push.y, 30.0f) << "the stronger push";
    Frame();
    EXPECT_FLOAT_EQ(analog->push.y, 0.0f);
    // Damped toward the push's vertical speed: up by liftMin x dt, then back.
    const float up = analog->get_Body()->velocity.get_magnitude();
    EXPECT_NEAR(up, 0.1f, 1e-3f);
    Frame();
    EXPECT_NEAR(analog->get_Body()->velocity.get_magnitude(), 0.0f, 1e-3f);
    analog->get_gameObject()->SetActive(false);

    struct Case
    {
        bool grounded;
        float throttle;
        float gain;
    };
    // An acceleration of 10 over one 0.02 s frame gains 0.2 at full throttle, on the ground as in
    // the air. Levelling and ground tilt are set to zero so that they do not disturb the gain
    // along x.
    for (const Case& c : {Case{true, 1.0f, 0.2f}, Case{true, 0.0f, 0.0f}, Case{false, 1.0f, 0.2f}, Case{false, 0.0f, 0.0f}})
    {
        SCOPED_TRACE(testing::Message() << c.grounded << " " << c.throttle);
        AnalogSkier* rider = AddAnalog(V(4.0f, c.grounded ? 0.5f : 20.0f), c.grounded ? -10.0f : 0.0f);
        rider->groundAcceleration = 10.0f;
        rider->airPush = 10.0f;
        rider->levelRateSlow = 0.0f;
        rider->groundTiltAngle = 0.0f;
        Frame();
        if (c.grounded)
        {
            // The wait is capped at 100 frames, so the assertion after it tells a landing from a
            // timeout. One more frame keeps the landing itself out of the measured step.
            for (int i = 0; i < 100 && !rider->get_Body()->get_IsGrounded(); ++i)
                Frame();
            ASSERT_TRUE(rider->get_Body()->get_IsGrounded());
            Frame();
        }
        else
            Frame();
        rider->set_Throttle(c.throttle);
        const float before = rider->get_Body()->velocity.x;
        Frame();
        EXPECT_NEAR(rider->get_Body()->velocity.x - before, c.gain, 1e-3f);
        rider->get_gameObject()->SetActive(false);
    }
}
} // namespace
