// The skier controller: jump requests on a rise of the input, the speed of a
// jump, the landing sounds against off-screen contacts, the spin while the
// input is held, the push to the cruise speed and the lean into the ground,
// and the list of enabled skiers.
#include "SkierTestSupport.h"
#include "audio/AudioSource.h"

namespace
{
using namespace skiertest;

TEST_F(SkierTest, APressInTheAirIsDroppedUnlessAnAirJumpIsAllowed)
{
    for (const float delay : {-1.0f, 0.05f})
    {
        SCOPED_TRACE(delay);
        SkierProbe::jumpers.clear();
        PlayerSkier* player = AddSkier(V(4.0f, 2.0f), [delay](PlayerSkier*, Skier* s, MotionBody*) { s->airJumpDelay = delay; });
        Skier* skier = player->skier;
        Frame();
        Frame();
        Frame();
        ASSERT_FALSE(skier->get_Body()->get_IsGrounded());
        skier->set_JumpInput(1.0f);
        Frame();
        skier->set_JumpInput(1.0f);
        LandLong(player);
        for (int i = 0; i < 5; ++i)
        {
            skier->set_JumpInput(1.0f);
            Frame();
        }
        EXPECT_EQ(SkierProbe::jumpers.size(), delay > 0.0f ? 1u : 0u);
        skier->get_gameObject()->SetActive(false);
    }
}

TEST_F(SkierTest, HoldingTheInputAcrossStepsRaisesOneRequest)
{
    PlayerSkier* player = AddSkier(V(4.0f, 0.5f));
    Land(player);
    for (int i = 0; i < 60; ++i)
    {
        player->skier->set_JumpInput(1.0f);
        Frame();
    }
    EXPECT_EQ(SkierProbe::jumpers.size(), 1u);
    // Released and pressed again: a second jump once grounded.
    Land(player);
    player->skier->set_JumpInput(0.0f);
    Frame();
    player->skier->set_JumpInput(1.0f);
    Frame();
    EXPECT_EQ(SkierProbe::jumpers.size(), 2u);
}

TEST_F(SkierTest, TheJumpSpeedGrowsWithTheForwardSpeed)
{
    PlayerSkier* resting = AddSkier(V(4.0f, 0.5f));
    Land(resting);
    resting->skier->get_Body()->velocity = V(0.0f, 0.0f);
    resting->skier->set_JumpInput(1.0f);
    Frame();
    ASSERT_EQ(SkierProbe::jumpSpeeds.size(), 1u);
    EXPECT_NEAR(SkierProbe::jumpSpeeds[0], 10.0f, 0.5f);
    resting->get_gameObject()->SetActive(false);

    PlayerSkier* fast = AddSkier(V(4.0f, 0.5f), [](PlayerSkier*, Skier*, MotionBody* b) { b->maxSpeed = 20.0f; });
    Land(fast);
    fast->get_transform()->set_rotation(QE::Quaternion::get_identity());
    fast->skier->get_Body()->velocity = V(20.0f, 0.0f);
    fast->skier->set_JumpInput(1.0f);
    Frame();
    ASSERT_EQ(SkierProbe::jumpSpeeds.size(), 2u);
    EXPECT_NEAR(SkierProbe::jumpSpeeds[1], 20.0f, 0.5f);
    // Without subscribers a jump still happens.
    Skier::Statics().AnyJumped = nullptr;
    LandLong(fast);
    fast->skier->set_JumpInput(0.0f);
    Frame();
    fast->skier->set_JumpInput(1.0f);
    Frame();
    EXPECT_FALSE(fast->skier->get_Body()->get_IsGrounded());
}

TEST_F(SkierTest, ALandingOnAnOffScreenContactMakesNoSound)
{
    AddAudio();
    SoundAssetArray* clips = mrt::ArrayNewOf<SoundAsset*>(mrt::GetClass<SoundAsset>(), 1);
    clips->Items()[0] = NewSound(NewClip(44100, "land"));
    for (const bool onScreen : {true, false})
    {
        SCOPED_TRACE(onScreen);
        if (!onScreen)
            QE::Camera::get_main()->get_transform()->set_position(V(900.0f, 900.0f, -10.0f));
        PlayerSkier* player = AddSkier(V(4.0f, 3.0f), [clips](PlayerSkier*, Skier* s, MotionBody*) { s->landSounds = clips; });
        Land(player);
        EXPECT_EQ(player->skier->get_Body()->get_GroundContact().IsGroundFallback, !onScreen);
        EXPECT_EQ(player->sounds->Source->get_isPlaying(), onScreen);
        player->get_gameObject()->SetActive(false);
    }
}

TEST_F(SkierTest, WithTheDefaultLimitTheSpinNeverStopsWhileHeld)
{
    PlayerSkier* player = AddSkier(V(4.0f, 200.0f), [](PlayerSkier*, Skier*, MotionBody* b) { b->gravity = 0.0f; });
    Skier* skier = player->skier;
    skier->set_JumpInput(1.0f);
    float turned = 0.0f;
    float last = Roll(skier);
    for (int i = 0; i < 150; ++i)
    {
        Frame();
        ASSERT_FALSE(skier->get_Body()->get_IsGrounded());
        float step = Roll(skier) - last;
        if (step < 0.0f)
            step += 360.0f;
        EXPECT_GT(step, 0.5f) << "frame " << i;
        turned += step;
        last = Roll(skier);
    }
    EXPECT_GT(turned, 400.0f);
    EXPECT_TRUE(skier->get_IsSpinCharged());
    // Released: it levels back, nose down for a skier facing right.
    skier->set_JumpInput(0.0f);
    player->get_transform()->set_rotation(QE::Quaternion::AngleAxis(30.0f, QE::Vector3(0.0f, 0.0f, 1.0f)));
    Frame();
    EXPECT_LT(Roll(skier), 30.0f);
    EXPECT_FLOAT_EQ(skier->holdTime, 0.0f);
}

TEST_F(SkierTest, OnTheGroundTheSkierPushesToItsCruiseSpeedAndLeansIntoTheSlope)
{
    // The fixture slope: the flat ground goes on down at one in two.
    std::vector<float> heights;
    for (int i = 0; i <= 80; ++i)
        heights.push_back(-0.5f * float(i));
    AddChunk(40, heights);
    PlayerSkier* flat = AddSkier(V(-10.0f, 0.5f), [](PlayerSkier*, Skier* s, MotionBody*) {
        s->slopeAcceleration = 20.0f;
        s->cruiseSpeed = 8.0f;
    });
    Land(flat);
    MotionBody* body = flat->skier->get_Body();
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_GE(body->velocity.x, 8.0f);
    EXPECT_LE(body->velocity.x, 8.0f + 20.0f * 0.02f + 1e-3f);
    // Leaning into the flat ground: the tilt only.
    EXPECT_NEAR(Roll(flat), 5.0f, 0.5f);
    flat->get_gameObject()->SetActive(false);

    PlayerSkier* sliding = AddSkier(V(50.0f, -4.5f), [](PlayerSkier*, Skier* s, MotionBody*) {
        s->slopeAcceleration = 20.0f;
        s->groundAlignRate = 20.0f;
    });
    Land(sliding);
    for (int i = 0; i < 25; ++i)
        Frame();
    ASSERT_TRUE(sliding->skier->get_Body()->get_IsGrounded());
    const Vector3 n = sliding->skier->get_Body()->get_GroundContact().Normal;
    const float slopeRoll = std::atan2(-n.x, n.y) * 57.29578f + 360.0f;
    EXPECT_NEAR(Roll(sliding), slopeRoll + 5.0f, 1.0f);
    EXPECT_GT(QE::Vector3::Dot(sliding->skier->get_Body()->velocity, V(n.y, -n.x)), 5.0f);
}

TEST_F(SkierTest, TheEnabledSkiersAreListedInTheOrderTheyWereEnabled)
{
    PlayerSkier* a = AddSkier(V(2.0f, 1.0f));
    PlayerSkier* b = AddSkier(V(6.0f, 1.0f));
    SkierList* all = Skier::get_All();
    ASSERT_EQ(ListCount(all), 2);
    EXPECT_EQ(ListAt(all, 0), a->skier);
    EXPECT_EQ(ListAt(all, 1), b->skier);
    a->get_gameObject()->SetActive(false);
    ASSERT_EQ(ListCount(all), 1);
    EXPECT_EQ(ListAt(all, 0), b->skier);
    a->get_gameObject()->SetActive(true);
    EXPECT_EQ(ListAt(all, 1), a->skier);
}
} // namespace
