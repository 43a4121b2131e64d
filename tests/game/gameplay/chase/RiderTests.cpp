// World objects riding the slope on their own bodies: swallowed by the
// pursuing front only during a run, the landing transformer's change into its
// prefab, the catch-up rider's speed limit and the pilot's spin rules.
#include "ChaseTestSupport.h"
#include "game/gameplay/rig/AnalogSkier.h"
#include "game/gameplay/world/SlopeRiders.h"

namespace chasetest
{
namespace
{
class RiderTest : public ChaseTest
{
protected:
    void SetUp() override
    {
        ChaseTest::SetUp();
        AddPool();
    }

    // A rider of the kind on a body that neither falls nor slows, configured
    // before it wakes.
    template<class T>
    T* AddRider(const char* name, Vector3 at, const std::function<void(T*, MotionBody*)>& configure = {})
    {
        Quarn::GameObject& object = Track(NewGameObject(name));
        QE::GameObject* wrapper = Wrap<QE::GameObject>(&object);
        wrapper->SetActive(false);
        wrapper->get_transform()->set_position(at);
        MotionBody* body = Script<MotionBody>(object);
        body->gravity = 0.0f;
        body->drag = 0.0f;
        body->maxSpeed = 20.0f;
        T* rider = Script<T>(object);
        if (configure)
            configure(rider, body);
        wrapper->SetActive(true);
        return rider;
    }
    static bool Present(QE::Component* component)
    {
        return QE::Object::op_Implicit(component) && component->get_gameObject()->get_activeInHierarchy();
    }
    // A point inside the front's strip, after the front has laid it.
    Vector3 InsideFront()
    {
        FinishZone* front = AddFront(V(0.0f, 0.0f), [](FinishZone* f) { f->minSpeed = f->maxSpeed = 30.0f; });
        for (int i = 0; i < 50; ++i)
            Frame();
        front->set_enabled(false);
        const Vector3 inside = ListAt(front->points, 40)->position + V(0.0f, 0.5f * front->height);
        EXPECT_TRUE(front->Contains(inside));
        return inside;
    }
};

TEST_F(RiderTest, EveryRiderInsideTheFrontIsSwallowedOnlyOnceTheRunHasStarted)
{
    const Vector3 inside = InsideFront();
    m_Controller->State = GameController::kStateRunStart;
    std::vector<QE::Component*> riders = {
        AddRider<GroundAirRider>("Ground", inside),
        AddRider<CatchUpRider>("CatchUp", inside),
        AddRider<SkierPilot>("Pilot", inside),
        AddRider<LandingTransformer>("Lander", inside + V(0.0f, 0.0f, 0.0f), [](LandingTransformer* l, MotionBody*) {
            l->maxAirTime = 100.0f;
        }),
    };
    // At the title and while the run starts, nothing goes.
    for (int32_t state : {GameController::kStateTitle, GameController::kStateRunStart})
    {
        m_Controller->State = state;
        for (int i = 0; i < 3; ++i)
            Frame();
        for (QE::Component* rider : riders)
            EXPECT_TRUE(Present(rider)) << ToUtf8(rider->get_name()) << " in state " << state;
    }
    m_Controller->State = GameController::kStatePlaying;
    Frame();
    for (QE::Component* rider : riders)
        EXPECT_FALSE(Present(rider)) << ToUtf8(rider->get_name());
}

TEST_F(RiderTest, ARiderOutsideTheFrontStaysDuringTheRun)
{
    InsideFront();
    GroundAirRider* rider = AddRider<GroundAirRider>("Far", V(900.0f, 2.0f));
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_TRUE(Present(rider));
}

TEST_F(RiderTest, ALanderThatNeverLandsBecomesItsPrefabAfterItsAirTime)
{
    Quarn::GameObject& prefabObject = Track(NewGameObject("Landed"));
    QE::GameObject* prefab = Wrap<QE::GameObject>(&prefabObject);
    prefab->SetActive(false);
    MotionBody* prefabBody = Script<MotionBody>(prefabObject);
    prefabBody->gravity = 0.0f;
    ObjectPool::get_Instance()->Preload(prefab, 1);

    LandingTransformer* lander = AddRider<LandingTransformer>("Lander", V(10.0f, 100.0f), [&](LandingTransformer* l, MotionBody* b) {
        l->maxAirTime = 0.5f;
        l->landPrefab = prefab;
        b->velocity = V(3.0f, 0.0f);
    });
    ASSERT_EQ(ObjectPool::get_Instance()->CountSpawned(prefab), 0);
    // Well inside its air time it is still falling.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_TRUE(Present(lander));
    EXPECT_EQ(ObjectPool::get_Instance()->CountSpawned(prefab), 0);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_FALSE(Present(lander));
    ASSERT_EQ(ObjectPool::get_Instance()->CountSpawned(prefab), 1);
    PrefabPool* pool = ObjectPool::GetPool(prefab);
    ASSERT_NE(pool, nullptr);
    QE::GameObject* landed = ListAt(pool->spawned, 0);
    EXPECT_GT(landed->get_transform()->get_position().y, 90.0f) << "at the lander's place";
    ExpectNear(landed->GetComponent<MotionBody>()->velocity, V(3.0f, 0.0f), 1e-3f);
}

TEST_F(RiderTest, TheCatchUpLimitGrowsWithThePlayersLeadUpToTheFactor)
{
    PlayerSkier* player = AddSkier(V(0.0f, 0.5f));
    PlayerRegistry::Register(player, 0);
    ASSERT_EQ(Player::get_Current(), player);
    struct Case
    {
        float factor;
        float playerX;
        float expected;
    };
    // Rider at x = 0, offset 2, distance 10, base limit 20.
    const Case cases[] = {
        {1.0f, 50.0f, 20.0f}, // factor 1 never changes the limit
        {2.0f, 8.0f, 40.0f},  // lead 8 + offset 2 = the distance: doubled
        {2.0f, 50.0f, 40.0f}, // a longer lead is capped at the factor
        {2.0f, 3.0f, 30.0f},  // halfway
        {2.0f, -5.0f, 20.0f}, // the rider leads: the base limit
    };
    for (const Case& c : cases)
    {
        CatchUpRider* rider = AddRider<CatchUpRider>("CatchUp", V(0.0f, 30.0f), [&](CatchUpRider* r, MotionBody*) {
            r->catchUpFactor = c.factor;
            r->catchUpOffset = 2.0f;
            r->catchUpDistance = 10.0f;
        });
        player->get_Body()->Teleport(c.playerX, 0.5f, 0.0f);
        player->get_transform()->set_position(V(c.playerX, 0.5f));
        rider->get_transform()->set_position(V(0.0f, 30.0f));
        Frame(0.0f);
        EXPECT_NEAR(rider->body->maxSpeed, c.expected, 1e-3f) << c.factor << " at " << c.playerX;
        rider->get_gameObject()->SetActive(false);
    }
}

TEST_F(RiderTest, RidersShowTheGroundStateOnTheGroundAndTheAirStateAbove)
{
    FlipbookAnimator* sprite = nullptr;
    GroundAirRider* rider = AddRider<GroundAirRider>("Ground", V(5.0f, 20.0f), [&](GroundAirRider* r, MotionBody* b) {
        sprite = AddSprite(r->get_transform());
        r->animationTarget = sprite;
        b->gravity = -10.0f;
        b->groundGraceTime = 0.1f;
    });
    Frame();
    EXPECT_EQ(ToUtf8(sprite->get_CurrentName()), GameLiterals::kRiderAirState);
    for (int i = 0; i < 200 && !rider->body->get_IsGrounded(); ++i)
        Frame();
    Frame();
    EXPECT_EQ(ToUtf8(sprite->get_CurrentName()), GameLiterals::kRiderGroundState);
}

TEST_F(RiderTest, ThePilotSpinsNearTheSurfaceWhileItsRightAxisTurnsAwayFromTheNormal)
{
    struct Case
    {
        float roll;
        float height;
        float expected;
    };
    // The slope is flat at y = 0: its normal points up.
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f},    // right axis across the normal: 90 degrees, not above
        {-100.0f, 1.0f, 1.0f}, // 170 degrees off the normal
        {-135.0f, 9.5f, 1.0f}, // still below the spin height
        {-135.0f, 10.5f, 0.0f}, // above it: no spin
        {135.0f, 1.0f, 0.0f},  // 45 degrees
    };
    for (const Case& c : cases)
    {
        SkierPilot* pilot = AddRider<SkierPilot>("Pilot", V(5.0f, c.height), [&](SkierPilot*, MotionBody* body) {
            // The rig itself stays put: only the pilot's input is under test.
            Script<AnalogSkier>(*static_cast<Quarn::GameObject*>(body->get_gameObject()->m_CachedPtr))->set_enabled(false);
        });
        ASSERT_NE(pilot->skier, nullptr);
        pilot->get_transform()->set_rotation(QE::Quaternion::Euler(0.0f, 0.0f, c.roll));
        pilot->skier->set_SpinInput(0.5f);
        Frame();
        EXPECT_EQ(pilot->skier->get_SpinInput(), c.expected) << c.roll << " at " << c.height;
        pilot->get_gameObject()->SetActive(false);
    }
}

TEST_F(RiderTest, ThePilotSteersTowardsATargetOnItsUpSideAndStopsAtIt)
{
    SkierPilot* pilot = AddRider<SkierPilot>("Pilot", V(5.0f, 30.0f), [&](SkierPilot*, MotionBody* body) {
        Script<AnalogSkier>(*static_cast<Quarn::GameObject*>(body->get_gameObject()->m_CachedPtr))->set_enabled(false);
    });
    pilot->SteerTo(V(5.0f, 40.0f));
    EXPECT_EQ(pilot->skier->get_SpinInput(), 1.0f);
    EXPECT_EQ(pilot->skier->get_Throttle(), 1.0f);
    pilot->SteerTo(V(5.0f, 20.0f));
    EXPECT_EQ(pilot->skier->get_SpinInput(), 0.0f);
    EXPECT_EQ(pilot->skier->get_Throttle(), 1.0f);
    pilot->skier->set_SpinInput(1.0f);
    pilot->SteerTo(V(5.0f, 30.0f));
    EXPECT_EQ(pilot->skier->get_Throttle(), 0.0f);
    EXPECT_EQ(pilot->skier->get_SpinInput(), 1.0f) << "unchanged at the target";
    ExpectNear(pilot->steerTarget, V(5.0f, 30.0f), 0.0f);
}
} // namespace
} // namespace chasetest
