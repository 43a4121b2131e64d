// Pickups, barriers, breakables, creatures and shake props: a bonus pickup
// announces itself with the current player the frame after anyone entered
// it; a barrier swinging again restarts without a second effect; skier rigs
// reach barriers and creatures by the radius plus their body radius; a shake
// must exceed the threshold; a breakable outside the extended view is never
// broken.
#include "WorldTestSupport.h"
#include "game/gameplay/chase/FinishZone.h"
#include "game/gameplay/world/BonusPickup.h"
#include "game/gameplay/world/ShakeEmitter.h"
#include "game/gameplay/world/SkierReactor.h"
#include "game/gameplay/world/SwingBarrier.h"
#include "scriptapi/engine/MeshBindings.h"
#include "input/TouchInput.h"

namespace worldtest
{
namespace
{
// The static state of pickups, barriers and the finish zone is reset before each test, so no
// listener or instance carries over. The props share one effect prefab, m_Effect, and tests count
// its spawned copies to see how often something went off. Time moves by Frame, in steps of 0.02 s.
class ObstacleTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        BonusPickup::Statics() = BonusPickupStatics{};
        BoostPickup::Statics() = BoostPickupStatics{};
        SwingBarrier::Statics() = SwingBarrierStatics{};
        FinishZone::Statics().Instance = nullptr;
        m_Effect = Wrap<QE::GameObject>(&Track(NewGameObject("Effect")));
    }
    void TearDown() override
    {
        // The acceleration is device input and not part of the world, so a shake left on would
        // reach the next test.
        SetAcceleration(0.0f, 0.0f, 0.0f, 0.0);
        FinishZone::Statics().Instance = nullptr;
        WorldTest::TearDown();
    }
    // Counts copies over all props of the test, since they share the prefab.
    int32_t Effects() { return ObjectPool::get_Instance()->CountSpawned(m_Effect); }
    // The gate, the sound settings and the effect are in place before the caller's configure runs,
    // so a test can override them.
    SwingBarrier* AddBarrier(Vector3 at, const std::function<void(SwingBarrier*)>& configure = {})
    {
        return AddAt<SwingBarrier>("Barrier", at, [&](SwingBarrier* b) {
            b->SwingPart = Wrap<QE::GameObject>(&Track(NewGameObject("Gate")))->get_transform();
            b->SourceSettings = QE::ScriptableObject::CreateInstance<AudioSourceSettings>();
            b->Effect = m_Effect;
            if (configure)
                configure(b);
        });
    }
    // Euler angles are read as 0 to 360. Values above 180 are moved to the negative side, so 315
    // becomes -45 and a swing from -45 up to 0 can be compared without a jump.
    static float SwingAngle(SwingBarrier* barrier)
    {
        float angle = barrier->SwingPart->get_localEulerAngles().y;
        return angle > 180.0f ? angle - 360.0f : angle;
    }
    QE::GameObject* m_Effect = nullptr;
};

TEST_F(ObstacleTest, ABonusPickupIsAnnouncedWithTheCurrentPlayerTheFrameAfterAnyMainPlayerEnteredIt)
{
    Player* first = AddRunner<Player>("First", 0.0f);
    // Added last, this runner is the current player, while the first one stands on the pickup.
    // That tells "who entered" apart from "who is announced".
    Player* current = AddRunner<Player>("Current", 20.0f);
    Land(first);
    BonusPickup::Statics().Taken = Probe<BonusTakenHandler>("OnPlayerObject", 2);
    BonusPickup* pickup = AddAt<BonusPickup>("Bonus", At(first), [&](BonusPickup* b) { b->Effect = m_Effect; });
    // The first frame only marks the pickup as triggered. The announcement, the effect and the
    // deactivation follow in the next one.
    Frame();
    EXPECT_TRUE(pickup->IsTriggered);
    EXPECT_TRUE(Active(pickup));
    EXPECT_TRUE(TakeCalls().empty());
    Frame();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"pair Current Bonus"}));
    EXPECT_FALSE(Active(pickup));
    EXPECT_EQ(Effects(), 1);
    static_cast<void>(current);
}

TEST_F(ObstacleTest, ABarrierActivatedWhileSwingingRestartsWithoutASecondEffect)
{
    SwingBarrier* barrier = AddBarrier(V(30.0f, 30.0f));
    // A reading a hair above 180 maps to about -180, the value expected here.
    EXPECT_FLOAT_EQ(SwingAngle(barrier), 180.0f - 360.0f);
    barrier->Activate();
    EXPECT_EQ(barrier->State, kSwingSwinging);
    for (int i = 0; i < 10; ++i)
        Frame();
    // Ten frames are 0.2 s. The swing runs from -45 to 0 in 0.5 s, so an even swing is at -45 *
    // 0.6 = -27, past the bound of -35.
    EXPECT_GT(SwingAngle(barrier), -45.0f + 10.0f) << "0.2 of 0.5 s into the swing";
    barrier->Activate();
    Frame();
    // One frame after the restart the angle is -45 * (1 - 0.02 / 0.5) = -43.2; carrying on from
    // the old angle would be far beyond that.
    EXPECT_NEAR(SwingAngle(barrier), -45.0f * (1.0f - QE::Time::get_deltaTime() / 0.5f), 1e-3f) << "from the start";
    EXPECT_EQ(Effects(), 1);
    // Thirty frames are 0.6 s, more than the 0.5 s of a whole swing.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(barrier->State, kSwingDone);
    EXPECT_NEAR(SwingAngle(barrier), 0.0f, 1e-4f);
    barrier->Activate();
    EXPECT_EQ(barrier->State, kSwingSwinging);
    EXPECT_EQ(Effects(), 1) << "the effect comes with the first swing only";
}

TEST_F(ObstacleTest, ASkierRigReachesABarrierAndACreatureByTheRadiusPlusItsBodyRadius)
{
    // A rig that is no main player: only the rig test can activate.
    PlayerSkier* rider = AddRunner("Rider", 0.0f, 5);
    Land(rider);
    const Vector3 p = At(rider);
    // Reach 1 + 0.5: inside at 1.4 (beyond the square root of 1 + 0.5).
    SwingBarrier* inside = AddBarrier(p + V(1.4f, 0.0f));
    // The reach of 1.5 is missed by 0.01 here. The two barriers stand on opposite sides of the
    // rig.
    SwingBarrier* outside = AddBarrier(p + V(-1.51f, 0.0f));
    QE::ParticleEmitter* emitter = AddEmitter("Sparkle");
    emitter->set_emit(true);
    // The distances 2.45 here and 2.51 below lie on either side of a reach of 2.5, which is a
    // radius of 2 plus the body radius of 0.5.
    SkierReactor* creature = AddAt<SkierReactor>("Creature", p + V(0.0f, 2.45f), [&](SkierReactor* r) {
        r->Emitter = emitter;
        r->Flipbook = AddSprite(r->get_transform());
    });
    Frame();
    EXPECT_EQ(inside->State, kSwingSwinging);
    EXPECT_EQ(outside->State, kSwingIdle);
    // The creature reacts 0.2 s after the rig was last in reach, and
    // recovers 1.3 s later.
    Place(creature, V(-30.0f, 30.0f));
    // Twelve frames are 0.24 s, just past the delay of 0.2 s; the 70 frames after them are 1.4 s,
    // past the recovery time of 1.3 s.
    for (int i = 0; i < 12; ++i)
        Frame();
    EXPECT_FALSE(Emitting(emitter));
    for (int i = 0; i < 70; ++i)
        Frame();
    EXPECT_TRUE(Emitting(emitter));

    // Just beyond the creature's reach nothing is scheduled.
    emitter->set_emit(true);
    Place(creature, p + V(0.0f, 2.51f));
    // Twenty frames are 0.4 s, twice the delay, so a reaction would have shown by now.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_TRUE(Emitting(emitter));
}

TEST_F(ObstacleTest, AShakeMustExceedTheThresholdAndEmitsForItsDuration)
{
    Quarn::GameObject& object =
        Track(CreateGameObjectWithComponents("Shaker", "Transform", "EllipsoidParticleEmitter", nullptr));
    QE::ParticleEmitter* emitter = Wrap<QE::ParticleEmitter>(&object.GetComponentAtIndex(1));
    emitter->set_emit(false);
    ShakeEmitter* shaker = Script<ShakeEmitter>(object);
    // The script found the emitter on its own object; the test never assigns it.
    ASSERT_EQ(shaker->Emitter, emitter);
    SetAcceleration(0.0f, 2.0f, 0.0f, 0.0);
    Frame();
    EXPECT_FALSE(Emitting(emitter)) << "exactly the threshold";
    SetAcceleration(0.0f, 2.01f, 0.0f, 0.0);
    Frame();
    EXPECT_TRUE(Emitting(emitter));
    // The shaking has to stop here, so that the duration is measured from a single shake.
    SetAcceleration(0.0f, 0.0f, 0.0f, 0.0);
    // 95 frames are 1.9 s, just under the duration of two seconds; ten more make 2.1 s.
    for (int i = 0; i < 95; ++i)
        Frame();
    EXPECT_TRUE(Emitting(emitter));
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_FALSE(Emitting(emitter)) << "two seconds after the shake";
}

TEST_F(ObstacleTest, ABreakableOutsideTheExtendedViewIsNeverBrokenEvenInsideTheFront)
{
    // A front by hand: one point whose reach covers x 20 .. 100 (the
    // player at 0 stays out of it).
    FinishZone* front = Add<FinishZone>("Front", nullptr, false);
    // Two opposite corners are enough to give the mesh bounds around all the points used below; it
    // needs no triangles.
    auto* mesh = static_cast<QE::Mesh*>(mrt::ObjectNew(mrt::GetClass<QE::Mesh>()));
    mesh->Constructor();
    mesh->set_vertices(Points({V(-200.0f, -200.0f, -10.0f), V(200.0f, 200.0f, 10.0f)}));
    mesh->RecalculateBounds();
    front->mesh = mesh;
    front->height = 40.0f;
    front->depth = 100.0f;
    front->points = NewList<FinishZonePoint>();
    ListAdd(front->points, FinishZonePoint::New(V(60.0f, 0.0f), V(0.0f, 1.0f), 1.0f));
    FinishZone::Statics().Instance = front;
    Breakable::Statics().Broken = Probe<BreakableBrokenHandler>("OnBroken", 2);
    AddRunner<Player>("Runner", 0.0f);

    Breakable* away = AddAt<Breakable>("Away", V(60.0f, 0.0f), [&](Breakable* b) { b->Debris = m_Effect; });
    // The offset moves the tested point from x 30 to x 35, which is still below the view's limit
    // of 40.
    Breakable* near = AddAt<Breakable>("Near", V(30.0f, 0.0f), [&](Breakable* b) {
        b->Debris = m_Effect;
        b->PointOffset = V(5.0f, 0.0f);
    });
    // Checked first, because a breakable that is not inside the front would survive for the wrong
    // reason.
    ASSERT_TRUE(front->Contains(V(60.0f, 0.0f)));
    ASSERT_TRUE(front->Contains(V(35.0f, 0.0f)));
    ASSERT_FALSE(front->Contains(V(0.0f, 0.5f)));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_TRUE(Alive(away)) << "outside the extended view (x beyond 40)";
    EXPECT_FALSE(Alive(near)) << "its point (35, 0) is in view and inside the front";
    EXPECT_EQ(Effects(), 1);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"broken Runner Near"}));
}

TEST_F(ObstacleTest, ABoostPickupBoostsEveryVisitAndAnnouncesTheCurrentPlayer)
{
    Player* player = AddRunner<Player>("Runner", 0.0f);
    Land(player);
    BoostPickup::Statics().Taken = Probe<BoostTakenHandler>("OnPlayer", 1);
    BoostPickup* pickup = AddAt<BoostPickup>("Boost", At(player));
    // Two frames on the same spot are one visit and give one announcement. The frame spent away
    // ends that visit, so coming back counts as the second.
    Frame();
    Frame();
    Place(pickup, V(30.0f, 30.0f));
    Frame();
    Place(pickup, At(player));
    Frame();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"player Runner", "player Runner"}));
    EXPECT_TRUE(Active(pickup)) << "a boost pickup stays";
}
} // namespace
} // namespace worldtest
