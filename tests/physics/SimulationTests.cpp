// The fixed step on bodies and test colliders: write-back, depth order,
// interpolation, deferred reports, the player-loop steps.
#include "tests/physics/SimulationSupport.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include <cmath>

using namespace physicstest;
using namespace physx;

namespace
{
using SimulationTest = PhysicsSceneTest;

TEST_F(SimulationTest, ABodyFallsUnderGravityAndItsTransformFollows)
{
    Quarn::GameObject* go = MakeObject("ball", Vector3f(0, 10, 0));
    Rigidbody* body = AddBody(go);
    TestCollider* collider = AddCollider(go, kSphereColliderClass, Vector3f(0.5f, 0, 0));
    // Attaching alone must give the actor and the shape; no step has run yet.
    ASSERT_NE(body->GetActor(), nullptr);
    ASSERT_EQ(body->GetActor()->getScene(), GetDynamicsScene());
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetAttachedRigidbody(), body);
    // Ten steps of 0.02 s are 0.2 s of free fall: about 0.2 m down and a speed near -2 m/s, so the
    // bounds of 9.9 and -1 leave a margin.
    Step(10);
    const Vector3f position = go->GetTransformPtr()->GetPosition();
    EXPECT_LT(position.y, 9.9f);
    // Exact equality is meant: the transform has to hold the converted actor pose itself, not a
    // value computed apart from it.
    EXPECT_EQ(position, FromPx(body->GetActor()->getGlobalPose().p));
    EXPECT_LT(body->GetVelocity().y, -1.0f);

    // Writing poses back does not reach the colliders; a script's move does.
    EXPECT_EQ(collider->moves, 0);
    EXPECT_TRUE(m_Manager->GetTransformNotification());
    go->GetTransformPtr()->SetPosition(Vector3f(0, 20, 0));
    EXPECT_EQ(collider->moves, 1);
    // No step runs between the move and this check, so the actor has to be moved by the change of
    // the transform itself.
    EXPECT_EQ(FromPx(body->GetActor()->getGlobalPose().p), Vector3f(0, 20, 0)) << "the body follows its transform";
}

TEST_F(SimulationTest, ASleepingBodyIsNeverWrittenBackSoAScriptMayMoveIt)
{
    Quarn::GameObject* go = MakeObject("sleeper", Vector3f(0, 5, 0));
    Rigidbody* body = AddBody(go);
    AddCollider(go, kBoxColliderClass, Vector3f(0.5f, 0.5f, 0.5f));
    body->GetActor()->putToSleep();
    // The transform is moved without a notification, so the actor does not learn of it. Were a
    // step to write the sleeping body back, the transform would jump to the actor's pose and lose
    // (3, 4, 5).
    go->GetTransformPtr()->SetPositionWithoutNotification(Vector3f(3, 4, 5));
    Step(3);
    EXPECT_EQ(go->GetTransformPtr()->GetPosition(), Vector3f(3, 4, 5));
    EXPECT_TRUE(body->IsSleeping());
}

TEST_F(SimulationTest, ParentsAreWrittenBeforeChildrenAndTooDeepBodiesGoLast)
{
    // The child's body joins first: only the depth order puts the parent first.
    Quarn::GameObject* parent = MakeObject("parent", Vector3f(0, 10, 0));
    Quarn::GameObject* child = MakeObject("child", Vector3f(2, 10, 0), parent);
    AddRecorder(parent);
    AddRecorder(child);
    AddBody(child);
    AddBody(parent);
    // Events from building the scene are dropped, so the first and last moves below belong to the
    // one step.
    scenetest::Events().clear();
    Step();
    const std::vector<std::string> moves = EventsStartingWith("OnTransformChanged");
    ASSERT_FALSE(moves.empty());
    // Writing a parent's transform carries its children along, so a child written first would be
    // dragged off its simulated pose. The number of messages between the first and the last is
    // left open.
    EXPECT_EQ(moves.front(), "OnTransformChanged parent");
    EXPECT_EQ(moves.back(), "OnTransformChanged child");

    // 70 transforms deep: reported once per relink and kept in the last list.
    Quarn::GameObject* link = MakeObject("link0", Vector3f(5, 0, 0));
    for (int i = 1; i < 70; ++i)
        link = MakeObject("link" + std::to_string(i), Vector3f(5, 0, 0), link);
    // The count below has to start at zero just before the body is linked.
    scenetest::ClearLog();
    Rigidbody* deep = AddBody(link);
    const char* kTooDeep = "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange";
    EXPECT_EQ(scenetest::CountLog(kTooDeep), 1);
    // The object has 69 ancestors, but the depth stops at 63, the index of the last list.
    EXPECT_EQ(deep->GetManagerNode().depth, 63);
    // Switching the object off and on takes the body out and links it again, hence the second
    // report.
    link->SetActive(false);
    link->SetActive(true);
    EXPECT_EQ(scenetest::CountLog(kTooDeep), 2);
    EXPECT_EQ(deep->GetManagerNode().depth, 63);
    // Relinking into the same list keeps the node where it is.
    m_Manager->SetRigidbodyDepth(1, child->QueryComponent<Rigidbody>()->GetManagerNode());
    m_Manager->SetRigidbodyDepth(1, child->QueryComponent<Rigidbody>()->GetManagerNode());
    EXPECT_EQ(child->QueryComponent<Rigidbody>()->GetManagerNode().depth, 1);
}

TEST_F(SimulationTest, InterpolationBlendsThePreviousPoseAndExtrapolationMovesByVelocity)
{
    Quarn::GameObject* smooth = MakeObject("smooth", Vector3f(0, 10, 0));
    Rigidbody* interpolated = AddBody(smooth);
    AddCollider(smooth, kSphereColliderClass, Vector3f(0.5f, 0, 0));
    // Mode 1 blends the poses before and after the last step; mode 2, used for the other body,
    // runs ahead of the last pose by its velocity.
    interpolated->SetInterpolation(1);
    interpolated->SetVelocity(Vector3f(0, -5, 0));

    Quarn::GameObject* ahead = MakeObject("ahead", Vector3f(10, 0, 0));
    Rigidbody* extrapolated = AddBody(ahead);
    AddCollider(ahead, kSphereColliderClass, Vector3f(0.5f, 0, 0));
    extrapolated->SetUseGravity(false);
    extrapolated->SetInterpolation(2);
    extrapolated->SetVelocity(Vector3f(2, 0, 0));
    // The spin is about y alone, so the expected turn further down can be written by hand as a
    // quaternion about that axis.
    extrapolated->SetAngularVelocity(Vector3f(0, 3, 0));
    extrapolated->SetAngularDrag(0.0f);

    // The clock at 0.02 s, and the fixed step that reached it.
    AdvanceTo(0.02);
    // AdvanceTo moved the clocks without simulating, so this is still the starting pose. Step then
    // simulates without a clock update, which leaves the current time equal to the fixed time.
    const Vector3f before = FromPx(interpolated->GetActor()->getGlobalPose().p);
    Step();
    const Vector3f after = FromPx(interpolated->GetActor()->getGlobalPose().p);
    ASSERT_LT(after.y, before.y);
    EXPECT_EQ(smooth->GetTransformPtr()->GetPosition(), after) << "the step writes the simulated pose";

    // Current time equals the fixed-step time: t = 0, the previous pose.
    m_Manager->Interpolate();
    EXPECT_EQ(smooth->GetTransformPtr()->GetPosition(), before);
    // No time has passed since the fixed step, so the extrapolation adds nothing yet.
    EXPECT_EQ(ahead->GetTransformPtr()->GetPosition(), FromPx(extrapolated->GetActor()->getGlobalPose().p));

    // Half a step later: halfway, and the extrapolated body ahead by 0.01 s.
    AdvanceTo(0.03);
    // The next fixed step is due at 0.04 s, so fixed time stays at 0.02 s and the blend is 0.01 /
    // 0.02 = 0.5.
    m_Manager->Interpolate();
    const Vector3f halfway = (before + after) * 0.5f;
    EXPECT_NEAR(smooth->GetTransformPtr()->GetPosition().y, halfway.y, 1e-4f);
    const PxTransform pose = extrapolated->GetActor()->getGlobalPose();
    const PxVec3 velocity = extrapolated->GetActor()->getLinearVelocity();
    // At about 2 m/s the step brings the body to x = 10.04 or so, and the extrapolation adds some
    // 0.02 more.
    EXPECT_NEAR(ahead->GetTransformPtr()->GetPosition().x, pose.p.x + 0.01f * velocity.x, 1e-4f);
    // A spin of about 3 rad/s over 0.01 s turns the body by 0.03 rad; the quaternion takes the
    // half angle, 0.015.
    const float angle = 0.01f * extrapolated->GetActor()->getAngularVelocity().magnitude();
    const Quaternionf turn(0, std::sin(angle * 0.5f), 0, std::cos(angle * 0.5f));
    const Quaternionf expected = turn * FromPx(pose.q);
    const Quaternionf rotation = ahead->GetTransformPtr()->GetRotation();
    // q and -q are the same rotation, so the sign of the dot product is dropped; 1 means the
    // rotations agree.
    EXPECT_NEAR(std::fabs(Dot(rotation, expected)), 1.0f, 1e-5f);
    EXPECT_GT(std::fabs(rotation.y - pose.q.y), 1e-4f) << "the extrapolation turns the body";

    // A body teleported after the last fixed step keeps its pose until the
    // next one, through the pose restore too.
    smooth->GetTransformPtr()->SetPosition(Vector3f(7, 7, 7));
    // Either call could put back a pose saved before the move, so both run before the position is
    // checked.
    m_Manager->RestorePoses();
    m_Manager->Interpolate();
    EXPECT_EQ(smooth->GetTransformPtr()->GetPosition(), Vector3f(7, 7, 7));
    Step();
    EXPECT_LT(smooth->GetTransformPtr()->GetPosition().y, 7.0f);
}

TEST_F(SimulationTest, DeferredReportsCarryTheHierarchyPathAndThePlayerLoopHasTheFiveSteps)
{
    Quarn::GameObject* root = MakeObject("Root", Vector3f(0, 0, 0));
    Quarn::GameObject* leaf = MakeObject("Leaf", Vector3f(0, 0, 0), root);
    TestCollider* collider = AddCollider(leaf, kBoxColliderClass, Vector3f(1, 1, 1));
    // The collider is passed as the context: the step that logs the message takes the hierarchy
    // path from its game object and the instance ID from the collider itself.
    m_Manager->QueueDeferredError("The collider cannot be cooked.", collider);
    Step();
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "The collider cannot be cooked. Scene hierarchy path \"Root/Leaf\"");
    EXPECT_EQ(log[0].instanceID, collider->GetInstanceID());
    Step();
    EXPECT_TRUE(scenetest::TakeLog().empty()) << "reported once";

    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    EXPECT_EQ(loop.slots[8], &PhysicsTimeStopped);
    EXPECT_EQ(loop.slots[10], &PhysicsRestorePoses);
    EXPECT_EQ(loop.slots[6], &PhysicsFixedStep);
    EXPECT_EQ(loop.slots[7], &PhysicsInterpolate);
    EXPECT_EQ(loop.slots[9], &PhysicsClothStep);
    // The fixed step simulates by the fixed delta.
    Quarn::GameObject* go = MakeObject("ball", Vector3f(0, 10, 0));
    Rigidbody* body = AddBody(go);
    // The slot is called as the player loop would call it. One step from rest changes the velocity
    // by 9.81 * 0.02, about 0.196 m/s, with the fixed delta that SetUp chose.
    loop.slots[6]();
    EXPECT_NEAR(body->GetVelocity().y, -9.81f * 0.02f, 1e-3f);
    // The cloth step keeps the averaged frame step: first the frame delta.
    loop.slots[9]();
    EXPECT_EQ(m_Manager->GetAveragedStep(), m_Time->GetDeltaTime());
}
} // namespace
