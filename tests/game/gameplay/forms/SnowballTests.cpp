// The snowball and its roller: bursts by time and by speed once protection
// ends, unrolling only with an unroll form, growth up to the largest size,
// jumps only from the ground, and the spin of rolling without slipping.
#include "FormsTestSupport.h"

namespace
{
using namespace formstest;

// Adds a ball with its roller and a burst form, runs whole frames, then checks which player is the
// main one, what the event probe recorded and the body's numbers. AddSnowball sets shared defaults
// and passes the parts on to the test's own callback, so a test states only the values it is
// about. A frame is 0.02 seconds, which turns the timers into frame counts. The Unrolled event is
// static and outlives a ball, so it is emptied when a ball is added and again at teardown.
class SnowballTest : public FormTest
{
protected:
    using Configure = std::function<void(PlayerSnowball*, MotionBody*, SnowballRoller*)>;
    // The callback runs after the defaults and can override them: one test clears burstForm,
    // another sets radiusOffset back to 0.
    PlayerSnowball* AddSnowball(Vector3 at, const Configure& configure = {})
    {
        PlayerSkier* burst = ExitForm();
        PlayerSnowball* ball = AddBodyForm<PlayerSnowball, SnowballRoller>(
            at, [&](PlayerSnowball* p, MotionBody* b, SnowballRoller* r) {
                p->burstForm = burst;
                // The body's radius is the roller's size plus this offset, so the starting size of
                // 1 gives a radius of 0.5.
                r->radiusOffset = -0.5f;
                if (configure)
                    configure(p, b, r);
            });
        PlayerRegistry::Register(ball, 0);
        // Some tests add a ball per loop pass; a handler left from the pass before could record
        // one unroll twice.
        PlayerSnowball::Statics().Unrolled = nullptr;
        Subscribe(PlayerSnowball::Statics().Unrolled, Bind<PlayerSnowballHandler>("OnPair", 2));
        Reset();
        return ball;
    }
    void TearDown() override
    {
        PlayerSnowball::Statics().Unrolled = nullptr;
        FormTest::TearDown();
    }
};

TEST_F(SnowballTest, ItBurstsAfterTheRollTimeOrWhenSlowOnceUnprotected)
{
    struct Case
    {
        const char* name;
        float protection;
        float maxRollTime;
        int frames;
    };
    // From rest the roller gains 10 per second on the flat: still below the
    // minimum speed when the protection ends.
    for (const Case& c : {Case{"slow after protection", 0.5f, 10.0f, 25}, Case{"roll time though protected", 10.0f, 0.3f, 15}})
    {
        SCOPED_TRACE(c.name);
        PlayerSnowball* ball = AddSnowball(V(-10.0f, 0.5f), [c](PlayerSnowball* p, MotionBody*, SnowballRoller*) {
            p->spawnProtection = c.protection;
            p->maxRollTime = c.maxRollTime;
        });
        // At 0.02 seconds a frame, 0.5 seconds of protection end at frame 25 and 0.3 seconds of
        // rolling at frame 15. The limit of 100 frames is 2 seconds, so the other timer, set to
        // 10, can't cause the switch.
        const int frames = RunUntilReplaced(ball, 100);
        EXPECT_NEAR(frames, c.frames, 1);
        EXPECT_NE(Main(), ball);
        EXPECT_TRUE(EventProbe::calls.empty()) << "a burst is no unroll";
    }
}

TEST_F(SnowballTest, WithoutABurstFormItKeepsRollingInsteadOfVanishing)
{
    PlayerSnowball* ball = AddSnowball(V(-10.0f, 0.5f), [](PlayerSnowball* p, MotionBody*, SnowballRoller*) {
        p->burstForm = nullptr;
        p->maxRollTime = 0.1f;
    });
    // Ten frames are 0.2 seconds, twice the roll time, so the burst falls due and finds no form to
    // switch to.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(Main(), ball);
    EXPECT_TRUE(ball->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(ball->Burst(), nullptr);
}

TEST_F(SnowballTest, ItUnrollsOnlyWithAnUnrollForm)
{
    for (const bool withForm : {false, true})
    {
        SCOPED_TRACE(withForm);
        PlayerSkier* unrolled = ExitForm();
        PlayerSnowball* ball = AddSnowball(V(-10.0f, 0.5f), [&](PlayerSnowball* p, MotionBody* b, SnowballRoller*) {
            p->minSpeed = 1.0f;
            p->unrollSize = 100.0f;
            p->unrollForm = withForm ? unrolled : nullptr;
            b->velocity = V(20.0f, 0.0f);
        });
        for (int i = 0; i < 5; ++i)
            Frame();
        if (withForm)
        {
            ASSERT_NE(Main(), ball);
            EXPECT_EQ(EventProbe::calls, (std::vector<std::string>{"pair"}));
            EXPECT_EQ(EventProbe::players, (std::vector<Player*>{ball, Main()}));
            EXPECT_GT(Main()->body->velocity.x, 15.0f) << "the velocity carries over";
        }
        else
        {
            EXPECT_EQ(Main(), ball);
            // The ball that kept rolling would still be active where the next pass puts its own.
            ball->get_gameObject()->SetActive(false);
        }
    }
}

TEST_F(SnowballTest, TheRollerGrowsAndRisesUpToTheLargestSize)
{
    for (const float maxSize : {1.0f, 3.0f})
    {
        SCOPED_TRACE(maxSize);
        PlayerSnowball* ball = AddSnowball(V(-10.0f, 0.5f), [maxSize](PlayerSnowball* p, MotionBody*, SnowballRoller* r) {
            p->spawnProtection = 10.0f;
            r->maxSize = maxSize;
            r->slopeAcceleration = 0.0f;
        });
        Land(ball);
        Frame();
        const float y0 = At(ball).y;
        for (int i = 0; i < 50; ++i)
            Frame();
        SnowballRoller* roller = ball->roller;
        const float grown = roller->get_Size() - 1.0f;
        // Fifty frames are 1 second, so the size goes from 1 to about 1.5, or stays when maxSize
        // is already 1. Growth is counted from 1 and not from y0; the tolerances absorb the frame
        // in between.
        EXPECT_NEAR(grown, maxSize > 1.0f ? 0.5f : 0.0f, 0.03f) << "0.5 per second on the ground";
        EXPECT_FLOAT_EQ(ball->body->get_Radius(), roller->get_Size() - 0.5f);
        EXPECT_NEAR(At(ball).y - y0, grown, 0.05f) << "rests on the ground as it grows";
        ball->get_gameObject()->SetActive(false);
    }
}

TEST_F(SnowballTest, AJumpIsRequestedOnlyFromTheGround)
{
    PlayerSnowball* ball = AddSnowball(V(-10.0f, 10.0f), [](PlayerSnowball* p, MotionBody* b, SnowballRoller*) {
        p->spawnProtection = 10.0f;
        b->gravity = 0.0f;
    });
    Frame();
    Player::CallSetInput(ball, 1);
    EXPECT_FLOAT_EQ(ball->roller->jumpRequest, 0.0f) << "in the air";
    EXPECT_EQ(Player::CallGetInput(ball), 1);
    // Released before landing, so that the request below comes from a new press and not from the
    // one made in the air.
    Player::CallSetInput(ball, 0);
    ball->body->gravity = -10.0f;
    Land(ball);
    Player::CallSetInput(ball, 1);
    EXPECT_FLOAT_EQ(ball->roller->jumpRequest, 1.0f);
    Frame();
    EXPECT_GT(ball->body->velocity.y, 5.0f) << "jumped";
}

TEST_F(SnowballTest, OnTheGroundTheSpinFollowsSpeedOverRadiusCapped)
{
    for (const float spinMax : {10000.0f, 300.0f})
    {
        SCOPED_TRACE(spinMax);
        PlayerSnowball* ball = AddSnowball(V(-15.0f, 0.5f), [spinMax](PlayerSnowball* p, MotionBody*, SnowballRoller* r) {
            p->spawnProtection = 10.0f;
            r->spinMax = spinMax;
            r->slopeAcceleration = 0.0f;
            r->growthRate = 0.0f;
            r->radiusOffset = 0.0f;
        });
        Land(ball);
        ball->body->velocity = V(10.0f, 0.0f);
        for (int i = 0; i < 60; ++i)
            Frame();
        // Speed 10 over radius 1 is 10 radians or about 573 degrees per second, which the first
        // cap leaves alone and the second cuts to 300. Growth and slope acceleration are off to
        // hold radius and speed still.
        const float expected = std::min(spinMax, 10.0f / 1.0f * 57.29578f);
        EXPECT_NEAR(ball->roller->get_Spin(), expected, expected * 0.01f);
        ball->get_gameObject()->SetActive(false);
    }
}
} // namespace
