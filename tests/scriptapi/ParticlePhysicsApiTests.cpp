// The legacy particle and physics members of the scripting API over engine
// emitters, animators, bodies and colliders.
#include "CoreApiTestSupport.h"
#include "core/math/Random.h"
#include "particles/EllipsoidParticleEmitter.h"
#include "particles/ParticleAnimator.h"
#include "physics/Collider.h"
#include "physics/PhysicsManager.h"
#include "physics/Rigidbody.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include "scriptapi/particles/ParticleBindings.h"
#include "scriptapi/physics/PhysicsBindings.h"
#include <tuple>
#include <vector>

namespace QE = QuarnEngine;
using sat::Raised;

namespace particleapi
{
// A collider with a fixed box, for the bounds accessor.
class BoxCollider : public Collider
{
public:
    BoxCollider() : Collider(kMemBaseObject, kCreateObjectDefault) {}
    // The box is given as centre and half sizes, so the accessor must return these two vectors
    // unchanged.
    AABB GetBounds() const override { return AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2)); }
    void CreateShape(Rigidbody*) override {}
    void TransformChanged(int) override {}
};
// A box shape of the physics kit on a static actor at the game object's
// pose; its bounds are the shape's world box.
class KitBoxCollider : public Collider
{
public:
    KitBoxCollider() : Collider(kMemBaseObject, kCreateObjectDefault) {}
    AABB GetBounds() const override
    {
        // Needs the shape from CreateShape: the pose is read through the shape's actor, so asking
        // for bounds before that has nothing to work on.
        const physx::PxShape* shape = GetShape();
        // The half sizes repeat those in CreateShape and must change together with them. The last
        // argument scales the result, and 1.0 leaves the box at its exact size.
        const physx::PxBounds3 box =
            physx::PxGeometryQuery::getWorldBounds(physx::PxBoxGeometry(0.5f, 1, 2), shape->getActor()->getGlobalPose(), 1.0f);
        const Vector3f minimum(box.minimum.x, box.minimum.y, box.minimum.z);
        const Vector3f maximum(box.maximum.x, box.maximum.y, box.maximum.z);
        // Turns corners into centre and half sizes. For the turned box in the test, corners (-1,
        // 1, 2.5) and (3, 3, 3.5) give centre (1, 2, 3) and half sizes (2, 1, 0.5).
        return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
    }
    void CreateShape(Rigidbody*) override
    {
        // The pose is read once, here. TransformChanged does nothing, so a later move of the
        // object would not reach the actor; the transform must be set before this call.
        const Transform& transform = *GetGameObject().GetTransformPtr();
        const Vector3f p = transform.GetPosition();
        const Quaternionf q = transform.GetRotation();
        physx::PxRigidStatic* actor =
            GetDynamicsSDK()->createRigidStatic(physx::PxTransform(physx::PxVec3(p.x, p.y, p.z), physx::PxQuat(q.x, q.y, q.z, q.w)));
        // Handing the shape to the base class is what lets GetShape find it later. The actor is
        // not added to a scene here, as the bounds query needs only its pose.
        AdoptShape(actor->createShape(physx::PxBoxGeometry(0.5f, 1, 2), *GetKitDefaultMaterial()), nullptr);
    }
    void TransformChanged(int) override {}
};
// Its managed face: the abstract Collider has no instances of its own.
struct ScriptBoxCollider : QE::Collider {};
// Gives the tests a concrete managed class to create. They tie an instance to an engine collider
// by hand, through its instance id and cached pointer.
MRT_CLASS(ScriptBoxCollider, QE::Collider, "Tests.dll", "ParticleApiTests", "BoxCollider") {}
} // namespace particleapi

using namespace particleapi;

namespace
{
class ParticleApiTest : public sat::CoreApiTest
{
protected:
    void SetUp() override
    {
        CoreApiTest::SetUp();
        Quarn::GameObject& go = CreateGameObjectWithComponents("fx", "Transform", "EllipsoidParticleEmitter",
                                                               "ParticleAnimator", "Rigidbody", nullptr);
        // The lookup uses the base class and finds the ellipsoid emitter that was added by name.
        m_Emitter = static_cast<::ParticleEmitter*>(go.QueryComponentByClass(ClassID::ParticleEmitter));
        m_Animator = static_cast<::ParticleAnimator*>(go.QueryComponentByClass(ClassID::ParticleAnimator));
        m_Body = static_cast<::Rigidbody*>(go.QueryComponentByClass(ClassID::Rigidbody));
        // The range from 2 to 3 makes a truncated draw predictable: anything below 3 gives 2
        // particles.
        m_Emitter->m_MinEmission = 2.0f;
        m_Emitter->m_MaxEmission = 3.0f;
    }
    ::ParticleEmitter* m_Emitter = nullptr;
    ::ParticleAnimator* m_Animator = nullptr;
    ::Rigidbody* m_Body = nullptr;
};

TEST_F(ParticleApiTest, EveryInternalCallResolvesByItsFullName)
{
    // The two lists expand the check once for each call they name. The total is written out as
    // well, so adding or dropping an entry fails here until the number is changed too.
    int count = 0;
    QUARN_PARTICLE_INTERNAL_CALLS(SAT_CHECK_ICALL)
    QUARN_PHYSICS_INTERNAL_CALLS(SAT_CHECK_ICALL)
    EXPECT_EQ(count, 13 + 3);
}

TEST_F(ParticleApiTest, EmitterMembers)
{
    QE::ParticleEmitter* emitter = WrapperOf<QE::ParticleEmitter>(m_Emitter);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->klass, mrt::GetClass<QE::ParticleEmitter>()) << "the shapes use the base's managed class";
    EXPECT_TRUE(emitter->get_emit());
    EXPECT_EQ(emitter->get_minEmission(), 2.0f);
    EXPECT_EQ(emitter->get_maxEmission(), 3.0f);

    // Bursts add up to the cap; 0 and negative counts add nothing.
    emitter->Emit(16200);
    EXPECT_EQ(emitter->get_particleCount(), 16200);
    // 16200 and 100 would make 16300, but the emitter stops at 16250, so only 50 of the second
    // burst are added.
    emitter->Emit(100);
    EXPECT_EQ(emitter->get_particleCount(), 16250);
    emitter->ClearParticles();
    EXPECT_EQ(emitter->get_particleCount(), 0);
    emitter->Emit(0);
    emitter->Emit(-3);
    EXPECT_EQ(emitter->get_particleCount(), 0);

    // Emit() takes Random.Range(min, max) truncated: 2 unless the draw is 3.
    const Xorshift128 saved = GlobalRandom;
    const float drawn = QE::Random::Range(2.0f, 3.0f);
    GlobalRandom = saved;
    emitter->Emit();
    EXPECT_EQ(emitter->get_particleCount(), drawn == 3.0f ? 3 : 2);
    emitter->ClearParticles();
    // With both ends at 3 the draw can only be 3. This covers the upper end, which a random draw
    // from 2 to 3 would hardly ever hit.
    m_Emitter->m_MinEmission = 3.0f;
    emitter->Emit();
    EXPECT_EQ(emitter->get_particleCount(), 3) << "a draw of exactly 3";

    // Setting emit to its value keeps the remembered path; a change resets it.
    Transform* transform = m_Emitter->GetGameObject().GetTransformPtr();
    transform->SetPosition(Vector3f(4, 0, 0));
    emitter->set_emit(true);
    // Emission was already on, so setting it again is no change, and the remembered position stays
    // at the origin although the object has moved to x = 4.
    EXPECT_EQ(m_Emitter->GetPreviousPosition(), Vector3f(0, 0, 0));
    emitter->set_emit(false);
    EXPECT_FALSE(emitter->get_emit());
    emitter->set_emit(true);
    EXPECT_EQ(m_Emitter->GetPreviousPosition(), Vector3f(4, 0, 0));

    QE::ParticleAnimator* animator = WrapperOf<QE::ParticleAnimator>(m_Animator);
    EXPECT_FALSE(animator->get_autodestruct());
    animator->set_autodestruct(true);
    EXPECT_TRUE(animator->get_autodestruct());
    // The setter only arms the state; the animator is still there afterwards.
    EXPECT_EQ(m_Animator->GetAutodestructState(), ::ParticleAnimator::kAutodestructArmed);

    // A dead wrapper raises NullReferenceException with an empty message.
    DestroyObjectWithChecks(&m_Emitter->GetGameObject(), false);
    // Raised returns the exception's class name and its message, so comparing with the pair also
    // checks that the message is empty.
    const std::pair<std::string, std::string> nullReference("NullReferenceException", "");
    EXPECT_EQ(Raised([&] { emitter->get_particleCount(); }), nullReference);
    EXPECT_EQ(Raised([&] { emitter->Emit(); }), nullReference);
    EXPECT_EQ(Raised([&] { emitter->ClearParticles(); }), nullReference);
    // The animator sat on the same game object, so destroying that object made its wrapper dead as
    // well.
    EXPECT_EQ(Raised([&] { animator->set_autodestruct(false); }), nullReference);
}

TEST_F(ParticleApiTest, ParticleRecordAccessors)
{
    // The record is a plain value with no engine object behind it, so it needs no emitter and
    // starts out zeroed.
    QE::Particle particle{};
    particle.set_position(QE::Vector3(1, 2, 3));
    particle.set_velocity(QE::Vector3(4, 5, 6));
    particle.set_energy(7);
    particle.set_startEnergy(8);
    particle.set_size(9);
    particle.set_rotation(10);
    particle.set_angularVelocity(11);
    particle.set_color(QE::Color(0.5f, 0.25f, 1.0f, 0.75f));
    // The checks switch between fields and getters. That way a setter and getter that agree with
    // each other but use the wrong field would not all go unnoticed.
    EXPECT_EQ(particle.m_Position.y, 2.0f);
    EXPECT_EQ(particle.get_velocity().z, 6.0f);
    EXPECT_EQ(particle.m_Energy, 7.0f);
    EXPECT_EQ(particle.get_startEnergy(), 8.0f);
    EXPECT_EQ(particle.m_Size, 9.0f);
    EXPECT_EQ(particle.get_rotation(), 10.0f);
    EXPECT_EQ(particle.m_AngularVelocity, 11.0f);
    EXPECT_EQ(particle.get_color().a, 0.75f);
    // This getter is not called above, so the test at least makes sure that it is registered under
    // its name.
    EXPECT_NE(mrt::ClassFindMethod(mrt::GetClass<QE::Particle>(), "get_angularVelocity", -1, 0), nullptr);
}

TEST_F(ParticleApiTest, BodyVelocitiesLoseTheirFrozenComponents)
{
    QE::Rigidbody* body = WrapperOf<QE::Rigidbody>(m_Body);
    ASSERT_NE(body, nullptr);
    // (constraints, set, linear result, angular result)
    const std::vector<std::tuple<int, Vector3f, Vector3f, Vector3f>> cases = {
        {0, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
        {::Rigidbody::kFreezePositionY, {1, 2, 3}, {1, 0, 3}, {1, 2, 3}},
        {::Rigidbody::kFreezePositionX, {3, 4, 5}, {0, 4, 5}, {3, 4, 5}},
        {::Rigidbody::kFreezeRotationZ | ::Rigidbody::kFreezePositionZ, {1, 2, 3}, {1, 2, 0}, {1, 2, 0}},
        {::Rigidbody::kFreezeRotation, {1, 2, 3}, {1, 2, 3}, {0, 0, 0}},
    };
    // Each value goes into both setters. Position flags must clear only the linear part and
    // rotation flags only the angular part; with both z flags set, (1, 2, 3) becomes (1, 2, 0) in
    // each.
    for (const auto& [constraints, value, linear, angular] : cases)
    {
        // The constraints are set first because the frozen components are dropped when a velocity
        // is assigned. Both velocities are overwritten in every case, so nothing carries over from
        // the one before.
        m_Body->SetConstraints(constraints);
        body->set_velocity(QE::FromEngine(value));
        body->set_angularVelocity(QE::FromEngine(value));
        EXPECT_EQ(m_Body->GetVelocity(), linear) << constraints;
        EXPECT_EQ(m_Body->GetAngularVelocity(), angular) << constraints;
    }
}

TEST_F(ParticleApiTest, ColliderBoundsComeFromItsAccessor)
{
    BoxCollider* engine = new (AllocateWithLabel(sizeof(BoxCollider), 16, kMemBaseObject, 0, "", __LINE__)) BoxCollider();
    // The id must exist before the wrapper is linked, since the wrapper copies it below.
    engine->AssignNewInstanceID();
    Produce<Quarn::GameObject>()->AttachComponent(*engine);
    auto* collider = static_cast<ScriptBoxCollider*>(mrt::ObjectNew(mrt::GetClass<ScriptBoxCollider>()));
    collider->m_InstanceID = engine->GetInstanceID();
    collider->m_CachedPtr = engine;
    const QE::Bounds bounds = collider->get_bounds();
    EXPECT_EQ(QE::ToEngine(bounds.m_Center), Vector3f(1, 2, 3));
    EXPECT_EQ(QE::ToEngine(bounds.m_Extents), Vector3f(0.5f, 1, 2));
    // Clearing the cached pointer makes the wrapper count as dead while the engine collider lives
    // on.
    collider->m_CachedPtr = nullptr;
    EXPECT_EQ(Raised([&] { collider->get_bounds(); }).first, "NullReferenceException");
}
TEST_F(ParticleApiTest, WithAnActorVelocitiesReachItWokenAndBoundsAreTheShapesWorldBox)
{
    // The physics kit has to be running before the body is loaded, because loading is what gives
    // the body its actor here.
    PhysicsManager::InitializePhysics();
    m_Body->AfterLoad(8);
    ASSERT_NE(m_Body->GetActor(), nullptr);
    physx::PxRigidDynamic& actor = *m_Body->GetActor();
    QE::Rigidbody* body = WrapperOf<QE::Rigidbody>(m_Body);
    // (constraints, set, on the actor)
    const std::vector<std::tuple<int, Vector3f, Vector3f>> cases = {
        {::Rigidbody::kFreezePositionY, {1, 2, 3}, {1, 0, 3}},
        {0, {1, 2, 3}, {1, 2, 3}},
    };
    for (const auto& [constraints, value, result] : cases)
    {
        m_Body->SetConstraints(constraints);
        // The actor is put to sleep before each assignment, so being awake afterwards can only be
        // the setter's doing.
        actor.putToSleep();
        body->set_velocity(QE::FromEngine(value));
        // Reads from the actor and not from the body, to show that the filtered value got as far
        // as the kit.
        const physx::PxVec3 velocity = actor.getLinearVelocity();
        EXPECT_EQ(Vector3f(velocity.x, velocity.y, velocity.z), result) << constraints;
        EXPECT_FALSE(actor.isSleeping()) << constraints;
    }
    // The linear velocities above woke the actor, so it must sleep again before the angular setter
    // is tested by itself.
    actor.putToSleep();
    m_Body->SetConstraints(::Rigidbody::kFreezeRotationX);
    body->set_angularVelocity(QE::Vector3(1, 2, 3));
    EXPECT_EQ(actor.getAngularVelocity().x, 0.0f);
    EXPECT_EQ(actor.getAngularVelocity().z, 3.0f);
    EXPECT_FALSE(actor.isSleeping());

    // A box turned a quarter about y: its world box swaps x and z.
    KitBoxCollider* engine =
        new (AllocateWithLabel(sizeof(KitBoxCollider), 16, kMemBaseObject, 0, "", __LINE__)) KitBoxCollider();
    engine->AssignNewInstanceID();
    Quarn::GameObject& go = CreateGameObjectWithComponents("box", "Transform", nullptr);
    go.GetTransformPtr()->SetPosition(Vector3f(1, 2, 3));
    // The quaternion holds the sine and cosine of half the angle. Both are the square root of 0.5
    // at 45 degrees, which makes a turn of 90 degrees.
    go.GetTransformPtr()->SetRotation(Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));
    go.AttachComponent(*engine);
    // Called by hand, and only after position and rotation are set, because the shape takes its
    // pose at this moment.
    engine->CreateShape(nullptr);
    auto* collider = static_cast<ScriptBoxCollider*>(mrt::ObjectNew(mrt::GetClass<ScriptBoxCollider>()));
    collider->m_InstanceID = engine->GetInstanceID();
    collider->m_CachedPtr = engine;
    const QE::Bounds bounds = collider->get_bounds();
    const Vector3f center = QE::ToEngine(bounds.m_Center), extents = QE::ToEngine(bounds.m_Extents);
    for (int axis = 0; axis < 3; ++axis)
    {
        // The rotation goes through rounded square roots, so the corners are compared with a small
        // tolerance and not exactly.
        EXPECT_NEAR(center[axis], Vector3f(1, 2, 3)[axis], 1e-5f) << axis;
        EXPECT_NEAR(extents[axis], Vector3f(2, 1, 0.5f)[axis], 1e-5f) << axis;
    }
    // The kit goes before the test's objects: they let go of it first.
    engine->DetachShape();
    // The actor is released while the kit still exists; shutting the kit down must come last.
    m_Body->ReleaseActor(false);
    PhysicsManager::CleanupPhysics();
}
} // namespace
