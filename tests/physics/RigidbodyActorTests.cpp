// The rigid body on its kit actor, and the collider base on kit shapes.
#include "tests/physics/SimulationSupport.h"
#include "physics/CollisionFiltering.h"
#include "physics/PhysicsModule.h"
#include "platform/physx/PxVehicle.h"
#include <cmath>
#include <tuple>

using namespace physicstest;
using namespace physx;

namespace
{
// Drives rigid bodies and colliders through engine calls and messages, then reads the PhysX actor
// or shape underneath to see what arrived. A test usually gets a body from MakeBoxBody, changes
// one setting, and compares either at once or after Step, which separates effects applied
// immediately from those the simulation has to carry out. The body owns the actor and may replace
// it, so an actor pointer fetched before a change of activation must be fetched again afterwards.
// Collider shapes hang on that same actor, and their filter words carry the layer, the contact
// flags and the way back to the collider.
class RigidbodyActorTest : public PhysicsSceneTest
{
protected:
    // A body with a unit box at the position.
    Rigidbody* MakeBoxBody(const std::string& name, const Vector3f& position)
    {
        // The body goes on before the collider, so the object already has one when the shape is
        // made. The half extents of 0.5 set the mass properties that later tests work out by hand.
        Quarn::GameObject* go = MakeObject(name, position);
        Rigidbody* body = AddBody(go);
        AddCollider(go, kBoxColliderClass, Vector3f(0.5f, 0.5f, 0.5f));
        return body;
    }
};

TEST_F(RigidbodyActorTest, MassIsClampedOnTheActor)
{
    Rigidbody* body = MakeBoxBody("box", Vector3f(0, 0, 0));
    // Zero is raised to the lower bound and 1e12 cut to the upper one, while 2 passes through. The
    // comparison can be exact because a clamped value is the bound itself, with no arithmetic done
    // on it.
    for (const auto& [set, kept] : std::vector<std::pair<float, float>>{{0.0f, 1e-7f}, {1e12f, 1e9f}, {2.0f, 2.0f}})
    {
        body->SetMass(set);
        EXPECT_EQ(body->GetActor()->getMass(), kept) << set;
    }
}

TEST_F(RigidbodyActorTest, FrozenRotationZeroesInertiaAndSpinAtOnceAndClearingWakesAndRecomputes)
{
    Rigidbody* body = MakeBoxBody("spinner", Vector3f(0, 0, 0));
    body->SetUseGravity(false);
    PxRigidDynamic& actor = *body->GetActor();
    const PxVec3 fromShapes = actor.getMassSpaceInertiaTensor();
    // A solid box has the inertia m(a² + b²)/12 about each axis, here 1 x (1 + 1)/12 = 1/6. This
    // value from the shapes is the baseline that the recomputation at the end has to reach again.
    ASSERT_NEAR(fromShapes.x, 1.0f / 6.0f, 1e-4f) << "a unit box of mass 1";
    // The spin is set before the freeze, and no step runs in between, so the zero read below can
    // only come from SetConstraints itself.
    body->SetAngularVelocity(Vector3f(1, 2, 3));
    body->SetConstraints(Rigidbody::kFreezeRotation);
    // PhysX takes a zero component of this tensor as infinite inertia, so no torque can turn the
    // body about that axis.
    EXPECT_EQ(FromPx(actor.getMassSpaceInertiaTensor()), Vector3f(0, 0, 0));
    EXPECT_EQ(FromPx(actor.getAngularVelocity()), Vector3f(0, 0, 0));

    // The actor is put to sleep by hand because an actor that was still awake would pass the next
    // check whether or not clearing the constraints wakes it.
    actor.putToSleep();
    body->SetConstraints(0);
    EXPECT_FALSE(actor.isSleeping());
    EXPECT_NEAR(actor.getMassSpaceInertiaTensor().y, fromShapes.y, 1e-6f);
}

TEST_F(RigidbodyActorTest, FrozenPositionKeepsTheHeightAndVelocitiesLoseFrozenComponents)
{
    Rigidbody* body = MakeBoxBody("held", Vector3f(1, 5, 0));
    body->SetConstraints(Rigidbody::kFreezePositionY);
    // Gravity is not switched off for this body, so the constraint is what has to hold the height
    // over the twenty steps.
    Step(20);
    EXPECT_NEAR(body->GetGameObject().GetTransformPtr()->GetPosition().y, 5.0f, 1e-5f);
    EXPECT_EQ(body->GetVelocity().y, 0.0f);

    // SetConstraints replaces the whole set instead of adding to it: Y is free again, which is why
    // the velocity (3, 4, 5) keeps its 4 and loses just the 3.
    body->SetConstraints(Rigidbody::kFreezePositionX);
    body->SetVelocity(Vector3f(3, 4, 5));
    EXPECT_EQ(FromPx(body->GetActor()->getLinearVelocity()), Vector3f(0, 4, 5));
}

TEST_F(RigidbodyActorTest, AKinematicBodyFollowsItsTransformThroughATargetUntilItTurnsDynamic)
{
    Rigidbody* body = MakeBoxBody("mover", Vector3f(0, 0, 0));
    body->SetIsKinematic(true);
    // Turning kinematic leaves no target pending; the bit appears once the transform moves.
    EXPECT_EQ(body->GetStateBits() & Rigidbody::kKinematicTargetPending, 0);
    body->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(2, 0, 0));
    PxTransform target;
    // getKinematicTarget returns false while no target is set, so the assertion also proves that
    // moving the transform reached the actor as a target.
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_EQ(FromPx(target.p), Vector3f(2, 0, 0));
    EXPECT_NE(body->GetStateBits() & Rigidbody::kKinematicTargetPending, 0);
    // A pending target is not written back by the step.
    body->GetGameObject().GetTransformPtr()->SetPositionWithoutNotification(Vector3f(9, 9, 9));
    // The transform was moved silently, so the target is still at (2, 0, 0). A write-back during
    // this step would replace the (9, 9, 9) and give itself away.
    Step();
    EXPECT_EQ(body->GetGameObject().GetTransformPtr()->GetPosition(), Vector3f(9, 9, 9));
    // A target exists just for a kinematic actor, so the pending bit has to go together with the
    // mode.
    body->SetIsKinematic(false);
    EXPECT_EQ(body->GetStateBits() & Rigidbody::kKinematicTargetPending, 0);
    EXPECT_FALSE(body->GetIsKinematic());
}

TEST_F(RigidbodyActorTest, RefusedInertiaAndRotationsAreReportedAndLeaveTheActor)
{
    Rigidbody* body = MakeBoxBody("box", Vector3f(0, 0, 0));
    const PxVec3 inertia = body->GetActor()->getMassSpaceInertiaTensor();
    // The automatic mode must be on beforehand, otherwise the false read after the refused call
    // would show nothing.
    ASSERT_TRUE(body->GetAutomaticMassDistribution());
    // A single zero component is enough for refusal. The call still leaves automatic mode, so the
    // body ends up in explicit mode with the tensor its shapes gave it.
    body->SetInertiaTensor(Vector3f(1, 0, 1));
    EXPECT_EQ(scenetest::CountLog("Inertia tensor must be larger then zero in all coordinates."), 1);
    EXPECT_FALSE(body->GetAutomaticMassDistribution()) << "switched off all the same";
    EXPECT_EQ(FromPx(body->GetActor()->getMassSpaceInertiaTensor()), FromPx(inertia));

    const Quaternionf before = FromPx(body->GetActor()->getGlobalPose().q);
    // One value has length 2 and the other holds a NaN, which makes its length NaN too. A check
    // written as "reject if the difference is too large" would let the NaN through, as comparisons
    // with NaN are false.
    for (const Quaternionf& bad : {Quaternionf(0, 0, 0, 2), Quaternionf(0, std::nanf(""), 0, 1)})
    {
        body->SetRotation(bad);
        body->MoveRotation(bad);
    }
    // Two bad values through two setters give four reports, so SetRotation and MoveRotation each
    // have to check for themselves.
    EXPECT_EQ(scenetest::CountLog("Rotation quaternions must be unit length."), 4);
    EXPECT_EQ(FromPx(body->GetActor()->getGlobalPose().q), before);
    // The test for unit length has a tolerance: a length of 1.005 still counts, so small rounding
    // drift in a rotation is not refused.
    EXPECT_TRUE(IsValidRotation(Quaternionf(0, 0, 0, 1.005f)));
}

TEST_F(RigidbodyActorTest, ForceModesConvertToTheKitsImpulsesAndForces)
{
    // (engine mode, velocity right after, velocity after one step)
    const std::vector<std::tuple<int, float, float>> cases = {
        {2, 3.0f, 3.0f},        // velocity change: an impulse of mass x vector
        {1, 1.5f, 1.5f},        // impulse
        {5, 0.0f, 3.0f * 0.02f}, // acceleration: a force of mass x vector
        {0, 0.0f, 1.5f * 0.02f}, // force
    };
    // The mass of 2 tells the modes apart. For the vector 3, mode 2 gives an impulse of 6 and a
    // speed of 6 / 2 = 3, while mode 1 gives 3 / 2 = 1.5, both at once. Modes 5 and 0 change
    // nothing until the step, which then adds 3 x 0.02 = 0.06 and 1.5 x 0.02 = 0.03.
    for (const auto& [mode, now, later] : cases)
    {
        // Bodies from earlier rounds stay in the scene, so each mode gets its own place, 3 units
        // per mode number, and the unit boxes do not touch.
        Rigidbody* body = MakeBoxBody("pushed" + std::to_string(mode), Vector3f(float(mode) * 3, 0, 0));
        body->SetUseGravity(false);
        body->SetMass(2.0f);
        body->AddForce(Vector3f(3, 0, 0), mode);
        EXPECT_NEAR(body->GetVelocity().x, now, 1e-5f) << mode;
        Step();
        EXPECT_NEAR(body->GetVelocity().x, later, 1e-4f) << mode;
    }
    // Kinematic bodies and zero forces take nothing.
    Rigidbody* kinematic = MakeBoxBody("kinematic", Vector3f(0, 9, 0));
    kinematic->SetIsKinematic(true);
    kinematic->AddForce(Vector3f(3, 0, 0), 1);
    EXPECT_EQ(kinematic->GetVelocity(), Vector3f(0, 0, 0));
}

TEST_F(RigidbodyActorTest, ReCreationKeepsVelocitiesIterationsAndAnExplicitMassDistribution)
{
    Rigidbody* body = MakeBoxBody("kept", Vector3f(0, 3, 0));
    Quarn::GameObject& go = body->GetGameObject();
    body->SetCenterOfMass(Vector3f(0, 0.25f, 0));
    // Explicit values that the box would not yield by itself: a recomputation from the shape after
    // re-creation would overwrite them and show up below.
    body->SetInertiaTensor(Vector3f(2, 3, 4));
    body->SetVelocity(Vector3f(1, 2, 3));
    // The counts are set on the actor and not through the body, so they survive just if
    // re-creation reads them from the outgoing actor.
    body->GetActor()->setSolverIterationCounts(9, 1);
    // Kept for comparing addresses; it must not be dereferenced once the object is deactivated.
    PxRigidDynamic* first = body->GetActor();

    // Deactivation takes the actor out of the scene; activation puts it back.
    go.SetActive(false);
    ASSERT_NE(body->GetActor(), nullptr);
    EXPECT_NE(body->GetActor(), first) << "a new actor";
    EXPECT_EQ(body->GetActor()->getScene(), nullptr);
    EXPECT_FALSE(body->IsInScene());
    go.SetActive(true);
    // Fetched again after activation, because the actor seen while inactive need not be the one
    // now in use.
    PxRigidDynamic& actor = *body->GetActor();
    EXPECT_EQ(actor.getScene(), GetDynamicsScene());
    EXPECT_EQ(FromPx(actor.getLinearVelocity()), Vector3f(1, 2, 3));
    EXPECT_EQ(FromPx(actor.getCMassLocalPose().p), Vector3f(0, 0.25f, 0));
    EXPECT_EQ(FromPx(actor.getMassSpaceInertiaTensor()), Vector3f(2, 3, 4));
    PxU32 positionIterations = 0, velocityIterations = 0;
    actor.getSolverIterationCounts(positionIterations, velocityIterations);
    EXPECT_EQ(positionIterations, 9u);
    EXPECT_EQ(velocityIterations, 1u);
    // The collider is back on the new actor.
    TestCollider* collider = static_cast<TestCollider*>(go.QueryComponentByClass(kBoxColliderClass));
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetShape()->getActor(), &actor);
}

TEST_F(RigidbodyActorTest, RootMotionMovesKinematicAndDynamicBodies)
{
    AdvanceTo(0.02); // frame delta 0.02 s: inverse delta 50
    Rigidbody* kinematic = MakeBoxBody("kinematic", Vector3f(1, 0, 0));
    kinematic->SetIsKinematic(true);
    // A quarter turn about y: the sine and cosine of the half angle, 45 degrees, are both the
    // square root of 0.5.
    const Quaternionf quarter(0, std::sqrt(0.5f), 0, std::sqrt(0.5f));
    Rigidbody::RootMotion motion{Vector3f(0.5f, 0, 0), quarter, 0.0f, false};
    MessageData data;
    data.type = kMessageDataAnimatorMove;
    // The message carries a bare pointer to the local record. The handler reports back by setting
    // consumed in it, so the record has to outlive the delivery.
    data.pointerValue = &motion;
    kinematic->GetGameObject().DeliverMessage(kAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.consumed);
    // The pose is read with no step in between, so a kinematic body is moved directly: 1 + 0.5 =
    // 1.5.
    EXPECT_EQ(FromPx(kinematic->GetActor()->getGlobalPose().p), Vector3f(1.5f, 0, 0));
    EXPECT_NEAR(kinematic->GetActor()->getGlobalPose().q.y, quarter.y, 1e-6f);
    // A consumed record moves nothing.
    kinematic->GetGameObject().DeliverMessage(kAnimatorMoveBuiltin, data);
    EXPECT_EQ(FromPx(kinematic->GetActor()->getGlobalPose().p), Vector3f(1.5f, 0, 0));

    // Dynamic, gravity weight 0.5: the wanted velocity across, half of the
    // current vertical speed kept.
    Rigidbody* dynamic = MakeBoxBody("dynamic", Vector3f(5, 0, 0));
    dynamic->SetVelocity(Vector3f(0, -4, 0));
    Rigidbody::RootMotion step{Vector3f(0.1f, 0.02f, 0), Quaternionf(0, 0, 0, 1), 0.5f, false};
    data.pointerValue = &step;
    dynamic->GetGameObject().DeliverMessage(kAnimatorMoveBuiltin, data);
    const float inverseDelta = m_Time->GetActiveTime().m_InvDeltaTime;
    // With an inverse delta of zero the expected velocities would lose their root motion part and
    // the checks would prove little.
    ASSERT_GT(inverseDelta, 0.0f);
    const Vector3f velocity = dynamic->GetVelocity();
    EXPECT_NEAR(velocity.x, 0.1f * inverseDelta, 1e-4f);
    // At an inverse delta of 50 the motion asks for 0.1 x 50 = 5 across and 0.02 x 50 = 1 up. The
    // weight blends the vertical part: 0.5 x -4 + 0.5 x 1 = -1.5.
    EXPECT_NEAR(velocity.y, 0.5f * -4.0f + 0.5f * 0.02f * inverseDelta, 1e-4f);
    EXPECT_TRUE(step.consumed);
}

TEST_F(RigidbodyActorTest, ModuleStateAndVelocitySlotsActOnTheActor)
{
    Rigidbody* body = MakeBoxBody("net", Vector3f(0, 0, 0));
    body->SetConstraints(Rigidbody::kFreezePositionY);
    PhysicsModule module;
    RigidbodyState state{Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(4, 5, 6), Vector3f(0, 1, 0)};
    module.SetRigidbodyState(*body, state);
    RigidbodyState read{};
    module.GetRigidbodyState(*body, read);
    // The freeze on Y does not hold back the pose: y = 2 is written, while the velocity's 5 is
    // dropped.
    EXPECT_EQ(read.position, Vector3f(1, 2, 3));
    EXPECT_EQ(read.velocity, Vector3f(4, 0, 6)) << "frozen axes honoured";
    EXPECT_EQ(read.angularVelocity, Vector3f(0, 1, 0));
    EXPECT_EQ(module.GetVelocity(*body), Vector3f(4, 0, 6));
}

TEST_F(RigidbodyActorTest, ContactReportFlagsFollowTheHandledMessages)
{
    Rigidbody* body = MakeBoxBody("reporter", Vector3f(0, 0, 0));
    Quarn::GameObject& go = body->GetGameObject();
    // The layer lands in the low byte of word 0, which is the 3 at the end of every expected
    // value.
    go.SetLayer(3);
    TestCollider* collider = static_cast<TestCollider*>(go.QueryComponentByClass(kBoxColliderClass));
    // (mask, word 0)
    for (const auto& [mask, word0] : std::vector<std::pair<uint32_t, uint32_t>>{
             {0x1, 0x21C03}, {0x2, 0x21403}, {0x3, 0x21C03}, {0x0, 0x3}, {0x200, 0x3}})
    {
        // The same collider goes through all masks in turn, so each call has to replace the flags
        // of the one before: after 0x3, mask 0 must bring the word back to the bare layer. Masks
        // 0x1 and 0x2 differ in the result by 0x800, and 0x3 gives the same as 0x1.
        body->UpdateContactReportFlags(mask);
        EXPECT_EQ(collider->GetShape()->getSimulationFilterData().word0, word0) << mask;
    }
}

TEST_F(RigidbodyActorTest, LayerChangesKeepThePairFlagsAndWriteTheColliderAddress)
{
    Rigidbody* body = MakeBoxBody("layered", Vector3f(0, 0, 0));
    Quarn::GameObject& go = body->GetGameObject();
    go.SetLayer(3);
    body->UpdateContactReportFlags(0x1);
    TestCollider* collider = static_cast<TestCollider*>(go.QueryComponentByClass(kBoxColliderClass));
    PxShape& shape = *collider->GetShape();
    PxFilterData simulation = shape.getSimulationFilterData();
    // Setting filter data replaces all its words, so the current data is read first and just word
    // 2 is changed. The value is a marker that the layer change must carry over, as is the one for
    // the query data.
    simulation.word2 = 0x15;
    shape.setSimulationFilterData(simulation);
    PxFilterData query = shape.getQueryFilterData();
    query.word2 = 0x30000;
    shape.setQueryFilterData(query);
    go.SetLayer(9);
    simulation = shape.getSimulationFilterData();
    query = shape.getQueryFilterData();
    // Only the low byte changes, from layer 3 to layer 9: 0x21C03 becomes 0x21C09.
    EXPECT_EQ(simulation.word0, 0x21C09u);
    EXPECT_EQ(simulation.word0 & 0xFFFF00u, 0x21C00u) << "bits 8-23 kept";
    EXPECT_EQ(query.word0 & 0xFFu, 9u);
    EXPECT_EQ(simulation.word2, 0x15u);
    EXPECT_EQ(query.word2, 0x30000u);
    for (const PxFilterData& data : {simulation, query})
        EXPECT_EQ(ColliderFromFilterData(data), collider);
}

TEST_F(RigidbodyActorTest, ADisabledColliderIgnoresRecreationUntilEnabledAndIgnoreListsAreSearched)
{
    Quarn::GameObject* go = MakeObject("switch", Vector3f(0, 0, 0));
    Rigidbody* body = AddBody(go);
    TestCollider* collider = AddCollider(go, kBoxColliderClass, Vector3f(0.5f, 0.5f, 0.5f));
    collider->SetEnabled(false);
    EXPECT_EQ(collider->GetShape(), nullptr);
    EXPECT_EQ(body->GetActor()->getNbShapes(), 0u);
    // Counted after the disabling, so the comparison covers just the recreate message. A null
    // shape alone would not reveal one that was made and dropped again.
    const int made = collider->shapesMade;
    go->DeliverMessage(kForceRecreateCollider);
    EXPECT_EQ(collider->shapesMade, made);
    collider->SetEnabled(true);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetAttachedRigidbody(), body);

    // The ignore list stays sorted whatever the insertion order.
    std::vector<TestCollider*> others;
    for (int i = 0; i < 6; ++i)
        others.push_back(AddCollider(MakeObject("o" + std::to_string(i), Vector3f(10, 0, 0)), kSphereColliderClass,
                                     Vector3f(0.1f, 0, 0)));
    // Added out of order, with 2 and 3 left out so that the search also has to come back empty for
    // absent colliders.
    for (int i : {4, 1, 5, 0})
        collider->SetIgnoring(others[size_t(i)], true);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(collider->IsIgnoring(others[size_t(i)]), i != 2 && i != 3) << i;
}
TEST_F(RigidbodyActorTest, VehicleWheelsShareTheMassAsTheBalanceAllows)
{
    Rigidbody* body = MakeBoxBody("car", Vector3f(0, 0, 0));
    VehicleRecord vehicle;
    auto wheel = [](float x, float z) {
        VehicleWheelRecord w;
        w.center = Vector3f(x, 0, z);
        return w;
    };
    // Front axle 1 ahead of the centre of mass, rear axle 2 behind, and a
    // disabled wheel that takes no share.
    for (const VehicleWheelRecord& w : {wheel(-1, 1), wheel(1, 1), wheel(-1, -2), wheel(1, -2)})
        vehicle.wheels.push_back(w);
    // A share for this wheel, far out at z = 5, would shift the whole balance. The -1 is a marker
    // that must still be there afterwards.
    VehicleWheelRecord spare = wheel(0, 5);
    spare.enabled = false;
    spare.sprungMass = -1.0f;
    vehicle.wheels.push_back(spare);
    body->SetVehicle(&vehicle);
    // Setting the mass is what shares it out here; no explicit update is called.
    body->SetMass(12.0f);
    // The front pair F and rear pair R must satisfy F + R = 12 and F x 1 = R x 2, so F = 8 and R =
    // 4, split evenly over two wheels each.
    const float expected[] = {4.0f, 4.0f, 2.0f, 2.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(vehicle.wheels[size_t(i)].sprungMass, expected[i], 1e-4f) << i;
    EXPECT_EQ(vehicle.wheels[4].sprungMass, -1.0f);

    // Every wheel on one side: no balance without a negative mass, so the
    // mass is shared evenly.
    VehicleRecord lopsided;
    lopsided.wheels.push_back(wheel(0, 1));
    // Balancing 10 over arms of 1 and 2 on the same side would need 20 and -10, hence the fallback
    // to 10 / 2 = 5 each.
    lopsided.wheels.push_back(wheel(0, 2));
    body->SetVehicle(&lopsided);
    body->UpdateVehicleSprungMasses(10.0f);
    EXPECT_EQ(lopsided.wheels[0].sprungMass, 5.0f);
    EXPECT_EQ(lopsided.wheels[1].sprungMass, 5.0f);
    // The body keeps the pointer it was given and outlives this function's local records, so it
    // has to be detached before they go.
    body->SetVehicle(nullptr);

    // The kit's vehicle calls refuse a vehicle they cannot simulate.
    scenetest::ClearLog();
    PxVehicleWheels* none[1] = {nullptr};
    // The array holds one null vehicle, so the call has to refuse before it touches an entry.
    PxVehicleUpdates(0.02f, PxVec3(0, -9.81f, 0), nullptr, 1, none, nullptr);
    EXPECT_EQ(scenetest::CountLog("PxVehicleUpdates: this layer simulates no vehicles"), 1);
}
} // namespace
