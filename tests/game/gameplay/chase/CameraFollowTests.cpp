// The camera follower: its offsets by state, by the distance to the front
// and by the terrain ahead, the world's offset, shakes, the shift of a form
// jump, snapping and settling.
#include "ChaseTestSupport.h"

namespace
{
using namespace chasetest;

// These tests put one camera follower on the main camera and check where it places the camera for
// a given game state, player, front and terrain. Snap applies the chosen offset and follow point
// at once, so tests of the choice use it; tests of easing, shakes and shifts run frames of 0.02 s
// and compare with the step worked out by hand. The base fixture has to be set up first, because
// the follower is added to the camera it provides.
class CameraFollowTest : public ChaseTest
{
protected:
    void SetUp() override
    {
        ChaseTest::SetUp();
        m_Follower = AddFollower(QE::Camera::get_main());
    }
    // A resting main player at the point.
    Player* AddMainPlayer(Vector3 at)
    {
        // Without gravity the body stays at the given point, so the expected positions do not
        // depend on the ground or on the number of frames. Slot 0 of the registry makes it the
        // main player.
        Player* player = AddPlayer(at, [](Player*, MotionBody* body) { body->gravity = 0.0f; });
        PlayerRegistry::Register(player, 0);
        return player;
    }
    Vector3 CameraAt() { return m_Follower->get_transform()->get_position(); }

    CameraFollow* m_Follower = nullptr;
};

TEST_F(CameraFollowTest, FollowerSettingsInOrder)
{
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // The lists are compared whole, so a field that is moved, renamed, given another type or no
    // longer serialized fails here. A bool is listed as UInt8, as snapNext shows.
    const Fields expected = {
        {"lookAhead", "float"},        {"heightLow", "float"},       {"heightHigh", "float"},
        {"nearLowOffset", "Vector3f"}, {"farLowOffset", "Vector3f"}, {"nearHighOffset", "Vector3f"},
        {"farHighOffset", "Vector3f"}, {"idleOffset", "Vector3f"},   {"titleOffset", "Vector3f"},
        {"menuOffset", "Vector3f"},    {"frontNear", "float"},       {"frontFar", "float"},
        {"offsetRate", "float"},       {"followRates", "Vector3f"},  {"pointer", "PPtr<$Transform>"},
        {"pointerOffset", "Vector3f"}, {"snapNext", "UInt8"}};
    EXPECT_EQ(ScriptFields(*static_cast<MonoBehaviour*>(m_Follower->m_CachedPtr)), expected);
    EXPECT_EQ(CameraFollow::get_Instance(), m_Follower);
    ExpectNear(m_Follower->nearHighOffset, V(40.0f, -30.0f, -100.0f), 0.0f);
    ExpectNear(m_Follower->menuOffset, V(0.0f, 10.0f, -10.0f), 0.0f);
    EXPECT_TRUE(m_Follower->snapNext);
}

TEST_F(CameraFollowTest, TitleMenuAndIdleOffsetsByState)
{
    // The title and idle offsets differ in every component, so a state that picks the wrong one
    // cannot pass by chance.
    m_Follower->titleOffset = V(1.0f, 2.0f, -3.0f);
    m_Follower->idleOffset = V(4.0f, 5.0f, -6.0f);
    m_Controller->startPosition = V(7.0f, 8.0f);
    struct Row
    {
        const char* name;
        int32_t state;
        Vector3 offset;
        Vector3 point;
    };
    // Before the run the follow point is the start point, except in the
    // menu, where it stays where it was.
    for (const Row& row : {Row{"boot", 0, V(1.0f, 2.0f, -3.0f), V(7.0f, 8.0f)},
                           Row{"title", 2, V(1.0f, 2.0f, -3.0f), V(7.0f, 8.0f)},
                           Row{"menu", 3, V(0.0f, 10.0f, -10.0f), V(7.0f, 8.0f)},
                           Row{"starting", 4, V(4.0f, 5.0f, -6.0f), V(7.0f, 8.0f)},
                           Row{"playing without a player", 5, V(4.0f, 5.0f, -6.0f), V(7.0f, 8.0f)}})
    {
        SCOPED_TRACE(row.name);
        m_Controller->State = row.state;
        m_Follower->Snap();
        ExpectNear(m_Follower->currentOffset, row.offset);
        ExpectNear(m_Follower->followPoint, row.point);
        // The camera is the follow point plus the offset: for the title, (7, 8, 0) + (1, 2, -3) =
        // (8, 10, -3). The pointer follows the point alone and does not move with the state's
        // offset.
        ExpectNear(CameraAt(), row.point + row.offset);
        ExpectNear(m_Follower->pointer->get_position(), row.point + V(0.0f, 0.0f, -10.0f));
        EXPECT_TRUE(m_Follower->get_IsSettled());
    }
    // The world's offset adds to whatever is chosen.
    m_Follower->set_WorldOffset(V(0.0f, 1.0f, 0.0f));
    m_Controller->State = 2;
    m_Follower->Snap();
    // (1, 2, -3) + (0, 1, 0): the world's offset is included in currentOffset itself, not added
    // later to the camera's position.
    ExpectNear(m_Follower->currentOffset, V(1.0f, 3.0f, -3.0f));
}

TEST_F(CameraFollowTest, TheRunOffsetBlendsByTheFrontsDistanceAndTheHeightAhead)
{
    // After the run, without a player, the run's offsets still apply to the
    // last point.
    m_Controller->State = GameController::kStateRunOver;
    // A plateau at height 25 from x = 200 and one at 50 from x = 400.
    ListClear(m_Slope->Chunks);
    // The three chunks replace the harness's slope and end near x = 600, so the row at x = 990
    // finds no ground and falls back to the low offsets, however high its target is.
    AddFlatChunk(-400, 0.0f, 600);
    AddFlatChunk(201, 25.0f, 198);
    AddFlatChunk(400, 50.0f, 200);
    FinishZone* front = AddFront(V(0.0f, 0.0f));
    // Disabled so that it stays at x = 0, which makes each row's x the distance to the front.
    front->set_enabled(false);
    struct Row
    {
        const char* name;
        Vector3 target;
        Vector3 offset;
    };
    for (const Row& row : {Row{"low, far", V(150.0f, 0.0f), V(10.0f, 0.0f, -10.0f)},
                           Row{"low, at the near distance", V(20.0f, 0.0f), V(10.0f, 0.0f, -20.0f)},
                           Row{"low, nearer", V(5.0f, 0.0f), V(10.0f, 0.0f, -20.0f)},
                           Row{"low, between", V(60.0f, 0.0f), V(10.0f, 0.0f, -15.0f)},
                           Row{"half way up ahead, far", V(250.0f, 30.0f), V(25.0f, -15.0f, -45.0f)},
                           Row{"high ahead, far", V(450.0f, 60.0f), V(40.0f, -30.0f, -80.0f)},
                           Row{"no ground ahead", V(990.0f, 60.0f), V(10.0f, 0.0f, -10.0f)}})
    {
        SCOPED_TRACE(row.name);
        // Mixed rows are means of two offsets. At x = 60 the z of -15 lies between -20 near and
        // -10 far; with the ground ahead at 25, half of 50, (10, 0, -10) and (40, -30, -80) give
        // (25, -15, -45).
        ExpectNear(m_Follower->ChooseOffset(row.target, false), row.offset, 1e-3f);
    }
    // Without a front the far offsets apply.
    QE::Object::Destroy(front->get_gameObject());
    // Destroy takes effect at the end of a frame, so the front is gone only after this one. The
    // same target at x = 5 had the near offset while the front stood.
    Frame();
    ExpectNear(m_Follower->ChooseOffset(V(5.0f, 0.0f), false), V(10.0f, 0.0f, -10.0f), 1e-3f);
}

TEST_F(CameraFollowTest, DuringTheRunTheOffsetApproachesTheFarOffsetAndAnOverrideWins)
{
    Player* player = AddMainPlayer(V(10.0f, 0.5f));
    FinishZone* front = AddFront(V(-300.0f, 0.0f));
    front->set_enabled(false);
    m_Follower->currentOffset = V(0.0f, 0.0f, 0.0f);
    // Left set, the flag would make the first frame jump to the target and there would be no
    // approach to measure.
    m_Follower->snapNext = false;
    Frame();
    const Vector3 first = m_Follower->currentOffset;
    // One frame covers rate times time of the gap, 4 * 0.02 = 0.08, so from zero the offset
    // reaches (0.8, 0, -0.8). After 200 frames 0.92 to the power of 200 is left, far below the
    // tolerance.
    ExpectNear(first, V(10.0f, 0.0f, -10.0f) * (4.0f * 0.02f), 1e-4f);
    for (int i = 0; i < 200; ++i)
        Frame();
    ExpectNear(m_Follower->currentOffset, V(10.0f, 0.0f, -10.0f), 1e-3f);
    // Close to the front the near offset.
    front->get_transform()->set_position(V(0.0f, 0.5f));
    for (int i = 0; i < 200; ++i)
        Frame();
    ExpectNear(m_Follower->currentOffset, V(10.0f, 0.0f, -20.0f), 1e-3f);
    player->overrideCameraOffset = true;
    player->cameraOffset = V(0.0f, 3.0f, -7.0f);
    m_Follower->Snap();
    ExpectNear(m_Follower->currentOffset, V(0.0f, 3.0f, -7.0f));
    ExpectNear(CameraAt(), player->get_transform()->get_position() + V(0.0f, 3.0f, -7.0f), 1e-3f);
}

TEST_F(CameraFollowTest, AWeakerShakeDuringAStrongerOneIsIgnored)
{
    m_Controller->State = 2;
    m_Follower->Snap();
    m_Follower->AddShake(1.0f, 2.0f);
    m_Follower->AddShake(1.0f, 1.0f);
    // The second shake is weaker than the 2 still in force, so it changes nothing.
    EXPECT_EQ(m_Follower->shakeAmplitude, 2.0f);
    // Half way through, the strength is 1: a shake of 1.5 takes over.
    m_Follower->shakeTime = 0.5f;
    // The strength in force is the amplitude times the share of time left, 2 * 0.5 / 1 = 1. The
    // new shake is compared with that, not with the original 2, and replaces amplitude, time and
    // duration together.
    m_Follower->AddShake(2.0f, 1.5f);
    EXPECT_EQ(m_Follower->shakeAmplitude, 1.5f);
    EXPECT_EQ(m_Follower->shakeTime, 2.0f);
    EXPECT_EQ(m_Follower->shakeDuration, 2.0f);
    // The shake jitters the offset within its bound and runs down.
    const Vector3 calm = m_Follower->titleOffset;
    Frame();
    // Frame time times amplitude times 60, here 1.8. The jitter is random, so only its bound can
    // be checked.
    const float bound = 0.02f * 1.5f * 60.0f;
    EXPECT_LE(std::fabs(m_Follower->currentOffset.x - calm.x), bound + 1e-4f);
    EXPECT_LE(std::fabs(m_Follower->currentOffset.y - calm.y), bound + 1e-4f);
    EXPECT_NEAR(m_Follower->shakeTime, 2.0f - 0.02f, 1e-5f);
}

TEST_F(CameraFollowTest, AfterAShiftTheCameraStaysAndTheShiftDecaysAtTheXRate)
{
    Player* player = AddMainPlayer(V(10.0f, 0.5f));
    m_Follower->Snap();
    const Vector3 before = CameraAt();
    // A form jump moves the player 6 ahead.
    player->body->Teleport(16.0f, 0.5f, 0.0f);
    // Has to go with the teleport: the shift is kept as -6, and 16 - 6 = 10 is the point followed
    // before the jump.
    m_Follower->Shift(V(6.0f, 0.0f));
    // With time stopped the frame still places the camera, but the shift does not decay, so the
    // jump can be checked alone.
    QE::Time::set_timeScale(0.0f);
    Frame();
    EXPECT_NEAR(CameraAt().x, before.x, 1e-4f) << "the camera keeps its place";
    QE::Time::set_timeScale(1.0f);
    const float step = 0.02f;
    Frame();
    // The x rate is 15, so one frame takes 15 * 0.02 = 0.3 of the shift: -6 becomes -4.2 and the
    // follow point is 11.8.
    const float shift = -6.0f * (1.0f - 15.0f * step);
    EXPECT_NEAR(m_Follower->shift.x, shift, 1e-4f);
    EXPECT_NEAR(m_Follower->followPoint.x, 16.0f + shift, 1e-3f);
    for (int i = 0; i < 100; ++i)
        Frame();
    EXPECT_NEAR(m_Follower->shift.x, 0.0f, 1e-4f);
    EXPECT_NEAR(m_Follower->followPoint.x, 16.0f, 1e-3f);
}

TEST_F(CameraFollowTest, SnapJumpsToTheTargetsAndSettledMeansWithinATenth)
{
    Player* player = AddMainPlayer(V(10.0f, 0.5f));
    m_Follower->Snap();
    player->body->Teleport(30.0f, 0.5f, 0.0f);
    // The frame brings the teleported body's position to the player before Snap reads it.
    Frame();
    m_Follower->Snap();
    ExpectNear(m_Follower->followPoint, V(30.0f, 0.5f), 1e-4f);
    EXPECT_TRUE(m_Follower->get_IsSettled());
    const Vector3 placed = CameraAt();
    struct Row
    {
        float dx;
        bool settled;
    };
    // The tenth is a limit on the squared distance: 0.31 squared is 0.0961 and settled, 0.32
    // squared is 0.1024 and not. In plain distance the limit is about 0.316.
    for (const Row& row : {Row{0.3f, true}, Row{0.32f, false}, Row{-0.31f, true}, Row{1.0f, false}})
    {
        SCOPED_TRACE(row.dx);
        // Each row starts again from the placed position, and no frame runs, so the follower
        // cannot correct the displacement before it is judged.
        m_Follower->get_transform()->set_position(placed + V(row.dx, 0.0f));
        EXPECT_EQ(m_Follower->get_IsSettled(), row.settled);
    }
}

TEST_F(CameraFollowTest, AFollowerWithoutItsPointerRaisesBeforeMovingTheCamera)
{
    m_Follower->pointer = nullptr;
    const Vector3 before = CameraAt();
    EXPECT_THROW(m_Follower->Snap(), mrt::ManagedException);
    // Compared with no tolerance: the pointer has to be used before the camera's position is
    // written, so that a failed Snap leaves the camera exactly where it was.
    ExpectNear(CameraAt(), before, 0.0f);
}
} // namespace
