// The pursuer warning: hysteresis between the near and far distances, the
// danger zone's edge, the slide cooldowns, freezing at time scale 0, the last
// tracked place when the player is gone, and the slide out after the run.
#include "HudTestSupport.h"
#include "game/frontend/menus/PursuerWarning.h"

namespace menutest
{
namespace
{
// The interface camera is centred on the origin with half height 5: the
// hidden point is (0, 10, 0) and the shown point (0, 0, 0).
class PursuerWarningTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        PlayerAt(V(0, 0, 0));
        PursuerAt(V(-200, 0, 0));
        QE::GameObject* object = NewObject("Warning");
        m_Warning = Script<PursuerWarning>(*static_cast<Quarn::GameObject*>(object->m_CachedPtr));
        m_Warning->hiddenPoint = V(0.5f, 1.5f, 10.0f);
        m_Warning->shownPoint = V(0.5f, 0.5f, 10.0f);
        m_WarningObject = NewTintedLabel("Warning Sign")->get_gameObject();
        m_Warning->warningObject = m_WarningObject;
        m_Warning->trembleTarget = NewObject("Tremble")->get_transform();
        // The distance follows the pursuer within one frame.
        m_Warning->distanceSmoothing = 100.0f;
        // The Init frame.
        RunFrame(0.125);
    }
    void TearDown() override
    {
        PursuerWarning::Statics() = PursuerWarningStatics{};
        HudTest::TearDown();
    }
    // Runs out the start cooldown (5 s of frame time from the Init frame on).
    void PassStartCooldown() { RunFor(4.875); }
    QE::Vector3 Position() { return m_Warning->get_transform()->get_position(); }
    float Scale() { return m_Warning->get_transform()->get_localScale().x; }

    PursuerWarning* m_Warning = nullptr;
    QE::GameObject* m_WarningObject = nullptr;
};

TEST_F(PursuerWarningTest, InitParksTheWidgetAndTheFirstSlideWaitsForTheStartCooldown)
{
    EXPECT_EQ(PursuerWarning::get_Instance(), m_Warning);
    tweentest::ExpectNear(Position(), V(0, 10, 0));
    EXPECT_FLOAT_EQ(Scale(), 1.5f);
    EXPECT_FALSE(Active(m_WarningObject));
    EXPECT_FLOAT_EQ(m_Warning->cooldown, 4.875f) << "the Init frame counts";

    PursuerAt(V(-70, 0, 0));
    RunFor(4.75);
    EXPECT_FALSE(m_Warning->shown);
    RunFrame(0.125);
    EXPECT_TRUE(m_Warning->shown) << "5 s of frames after Init";
    EXPECT_FLOAT_EQ(m_Warning->cooldown, 1.0f);
    RunFor(0.5);
    tweentest::ExpectNear(Position(), V(0, 0, 0), 1e-3f);

    // Switched off and on again (the next run): hidden, with the start
    // cooldown again.
    m_Warning->get_gameObject()->SetActive(false);
    m_Warning->get_gameObject()->SetActive(true);
    RunFrame(0.125);
    EXPECT_FALSE(m_Warning->shown);
    EXPECT_FLOAT_EQ(m_Warning->cooldown, 4.875f);
    tweentest::ExpectNear(Position(), V(0, 10, 0));
}

TEST_F(PursuerWarningTest, BetweenTheNearAndFarDistancesNothingSlidesAndEverySlideStartsACooldown)
{
    PursuerAt(V(-80, 0, 0));
    PassStartCooldown();
    RunFor(2.0);
    EXPECT_FALSE(m_Warning->shown) << "80 is beyond the near distance";

    PursuerAt(V(-75, 0, 0));
    RunFrame(0.125);
    EXPECT_TRUE(m_Warning->shown) << "at the near distance";
    // Straight back out beyond the far distance: the slide waits for the
    // cooldown of the slide in.
    PursuerAt(V(-101, 0, 0));
    RunFor(0.875);
    EXPECT_TRUE(m_Warning->shown);
    RunFrame(0.125);
    EXPECT_FALSE(m_Warning->shown) << "1 s after the slide in";
    RunFor(0.5);
    tweentest::ExpectNear(Position(), V(0, 10, 0), 1e-3f);

    // Shown again, then hovering at 80 keeps it shown.
    PursuerAt(V(-70, 0, 0));
    RunFor(1.0);
    EXPECT_TRUE(m_Warning->shown);
    PursuerAt(V(-80, 0, 0));
    RunFor(3.0);
    EXPECT_TRUE(m_Warning->shown);
    PursuerAt(V(-100, 0, 0));
    RunFor(1.0);
    EXPECT_TRUE(m_Warning->shown) << "slides out only beyond the far distance";
}

TEST_F(PursuerWarningTest, TheDangerZoneStartsAtItsDistanceAndPulsesTheScaleAndTheWarning)
{
    m_Warning->scaleSmoothing = 1000.0f;
    PassStartCooldown();
    // Slid in first, so that no slide moves it any more.
    PursuerAt(V(-50, 0, 0));
    RunFor(1.0);
    ASSERT_TRUE(m_Warning->shown);
    PursuerAt(V(-25.01f, 0, 0));
    RunFrame(0.125);
    EXPECT_FALSE(m_Warning->inDanger);
    EXPECT_LT(Scale(), 3.0f);
    EXPECT_NEAR(Scale(), 3.0f - 1.5f * 0.01f / 50.0f, 1e-4f);
    EXPECT_FALSE(Active(m_WarningObject));

    PursuerAt(V(-25, 0, 0));
    RunFrame(0.125);
    EXPECT_TRUE(m_Warning->inDanger) << "exactly at the danger distance";
    EXPECT_TRUE(Active(m_WarningObject));
    EXPECT_EQ(m_Warning->pulseTime, 0.0f);
    EXPECT_FLOAT_EQ(Scale(), 3.75f) << "sin 0: the middle of the pulse";
    QE::Material* material = MaterialOf(m_WarningObject->GetComponent<QE::Renderer>());
    const QE::Color tint = material->GetColor(Str("_TintColor"));
    EXPECT_FLOAT_EQ(tint.a, 0.5f);
    const QE::Vector3 p = Position();
    EXPECT_LE(std::abs(p.x), 0.1f + 1e-5f);
    EXPECT_LE(std::abs(p.y), 0.1f + 1e-5f);

    RunFrame(0.125);
    EXPECT_FLOAT_EQ(m_Warning->pulseTime, 0.125f);
    const float m = std::sin(0.125f) * 0.5f + 0.5f;
    EXPECT_NEAR(Scale(), 3.5f + 0.5f * m, 1e-4f);
    EXPECT_NEAR(material->GetColor(Str("_TintColor")).a, m, 1e-5f);

    // Leaving the zone switches the warning off and straightens the target.
    PursuerAt(V(-50, 0, 0));
    RunFrame(0.125);
    EXPECT_FALSE(m_Warning->inDanger);
    EXPECT_FALSE(Active(m_WarningObject));
    EXPECT_NEAR(Scale(), 2.25f, 1e-4f);
    tweentest::ExpectNear(m_Warning->trembleTarget->get_localEulerAngles(), V(0, 0, 0));
}

TEST_F(PursuerWarningTest, AtTimeScaleZeroNothingMoves)
{
    PassStartCooldown();
    PursuerAt(V(-10, 0, 0));
    RunFor(1.0);
    ASSERT_TRUE(m_Warning->inDanger);
    const QE::Vector3 position = Position();
    const float scale = Scale();
    const QE::Vector3 tremble = m_Warning->trembleTarget->get_localEulerAngles();
    const float pulse = m_Warning->pulseTime;
    const float smoothed = m_Warning->smoothedDistance;
    QE::Time::set_timeScale(0.0f);
    PursuerAt(V(-90, 0, 0));
    RunFor(1.0);
    tweentest::ExpectNear(Position(), position, 0.0f);
    EXPECT_EQ(Scale(), scale);
    tweentest::ExpectNear(m_Warning->trembleTarget->get_localEulerAngles(), tremble, 0.0f);
    EXPECT_EQ(m_Warning->pulseTime, pulse);
    EXPECT_EQ(m_Warning->smoothedDistance, smoothed);
}

TEST_F(PursuerWarningTest, WithThePlayerGoneTheLastPlaceCountsAndAfterTheRunItSlidesOut)
{
    PlayerAt(V(40, 0, 0));
    PursuerAt(V(-30, 0, 0));
    PassStartCooldown();
    RunFrame(0.125);
    EXPECT_TRUE(m_Warning->shown);
    tweentest::ExpectNear(m_Warning->lastTracked, V(40, 0, 0));

    // Mid-run the player object is gone: the pursuer is compared with the
    // last place the player had.
    Player::Statics().Current = nullptr;
    PursuerAt(V(20, 0, 0));
    RunFrame(0.125);
    EXPECT_FLOAT_EQ(m_Warning->smoothedDistance, 20.0f);
    EXPECT_TRUE(m_Warning->inDanger);
    tweentest::ExpectNear(m_Warning->lastTracked, V(40, 0, 0));

    // Once the run is over it slides out at once, cooldown or not.
    m_Controller->State = GameController::kStateRunOver;
    RunFrame(0.125);
    EXPECT_FALSE(m_Warning->shown);
    RunFor(0.5);
    tweentest::ExpectNear(Position(), V(0, 10, 0), 1e-3f);
}

TEST_F(PursuerWarningTest, BeforeTheRunTheStartPositionCounts)
{
    Player::Statics().Current = nullptr;
    m_Controller->State = GameController::kStateRunStart;
    m_Controller->startPosition = V(100, 0, 0);
    PursuerAt(V(50, 0, 0));
    RunFrame(0.125);
    EXPECT_FLOAT_EQ(m_Warning->smoothedDistance, 50.0f);
    tweentest::ExpectNear(m_Warning->lastTracked, V(100, 0, 0));
}
} // namespace
} // namespace menutest
