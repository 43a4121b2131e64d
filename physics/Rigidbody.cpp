/*
 * Keeps a component's settings and a kit actor in agreement. Setters store the field and pass the
 * value to the actor if there is one, so ApplySettings can push the fields onto a new actor.
 * AfterLoad builds the actor, applies the settings, takes the pose from the transform and links
 * the body into the manager. Deactivate swaps in an actor outside the scene, and
 * ReleaseBeforeDelete drops the actor for good. Colliders are found again through the userData of
 * the actor's shapes. Transform and animator messages arrive through the handlers registered in
 * InitializeClass.
 */
#include "physics/Rigidbody.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "physics/Collider.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "platform/physx/PxVehicle.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cmath>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Rigidbody)

using namespace physx;

namespace
{
// SetMass clamps to this range: 0 becomes 1e-7 and 2e9 becomes 1e9.
const float kMinMass = 1e-7f;
const float kMaxMass = 1e9f;

// The vector with the components of the three bits (x, y, z from the lowest)
// zeroed.
Vector3f WithoutFrozen(const Vector3f& v, int32_t constraints, int32_t bitX)
{
    // With the bit bitX << 1 set, (3, 4, 5) becomes (3, 0, 5).
    Vector3f result = v;
    for (int axis = 0; axis < 3; ++axis)
        if ((constraints & (bitX << axis)) != 0)
            result[axis] = 0.0f;
    return result;
}

float& At(PxVec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

void ReportForBody(const Rigidbody& body, const char* message)
{
    LogOutput(message, 0, "", 0, LogModeError, body.GetInstanceID(), 0);
}

// The shapes of an actor, fetched 8 at a time.
template<class F>
void ForEachShape(PxRigidActor& actor, F f)
{
    // Ten shapes are read as 8 and then 2; exactly 8 need a second, empty read to end the loop.
    // The callback must not attach or detach shapes, since that would shift the indices between
    // reads.
    PxShape* shapes[8];
    for (PxU32 start = 0;;)
    {
        const PxU32 count = actor.getShapes(shapes, 8, start);
        for (PxU32 i = 0; i < count; ++i)
            f(*shapes[i]);
        if (count < 8)
            break;
        start += count;
    }
}

void OnTransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->OnTransformChanged(int(data.intValue));
}

void OnAnimatorMoveHandler(Object* receiver, int, MessageData& data)
{
    if (Rigidbody::RootMotion* motion = data.GetPointer<Rigidbody::RootMotion>())
        static_cast<Rigidbody*>(receiver)->OnAnimatorMove(*motion);
}
} // namespace

// Accepts a length within 0.01 of 1: (0, 0, 0, 1.005) passes, while (0, 0, 0, 0.98) and the zero
// quaternion are refused.
bool IsValidRotation(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    return std::fabs(Magnitude(q) - 1.0f) < 0.01f;
}

Rigidbody::Rigidbody(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode), m_ManagerNode(this)
{
}

Rigidbody::~Rigidbody()
{
    // The actor is not released here; that is the work of ReleaseBeforeDelete, which has to run
    // first.
    m_ManagerNode.RemoveFromList();
    if (m_InterpolationRecord != nullptr)
        QuarnDelete(m_InterpolationRecord, kMemPhysics);
}

void Rigidbody::InitializeClass()
{
    RegisterMessageCallback(ClassID::Rigidbody, kTransformChanged, &OnTransformChangedHandler, 100000);
    RegisterMessageCallback(ClassID::Rigidbody, kAnimatorMoveBuiltin, &OnAnimatorMoveHandler, 100006);
}

Transform* Rigidbody::GetTransformOrNull() const
{
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
}

// --- actor life cycle ---

void Rigidbody::Create(bool active)
{
    PxPhysics* physics = GetDynamicsSDK();
    PxScene* scene = GetDynamicsScene();
    // Until the kit and its scene both exist the body stays without an actor and works from its
    // fields.
    if (physics == nullptr || scene == nullptr)
        return;
    // An existing actor is replaced only when the body enters or leaves the scene; asking again
    // for the present state changes nothing.
    if (m_Actor != nullptr && m_InScene == active)
        return;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    PxRigidDynamic* actor = physics->createRigidDynamic(PxTransform());
    actor->setSolverIterationCounts(PxU32(manager != nullptr ? manager->GetSolverIterationCount() : 6), 1);
    actor->setSleepThreshold(manager != nullptr ? manager->GetSleepThreshold() : 0.005f);
    actor->userData = this;

    if (m_Actor != nullptr)
    {
        PxRigidDynamic& old = *m_Actor;
        // What lives only on the old actor is read now, because ReleaseActorInto destroys it.
        // Mass, damping and flags are not copied, as ApplySettings takes them from the fields.
        const PxTransform massPose = old.getCMassLocalPose();
        const PxVec3 inertia = old.getMassSpaceInertiaTensor();
        const PxVec3 velocity = old.getLinearVelocity();
        const PxVec3 angularVelocity = old.getAngularVelocity();
        const PxTransform pose = old.getGlobalPose();
        PxU32 positionIterations = 0, velocityIterations = 0;
        old.getSolverIterationCounts(positionIterations, velocityIterations);
        const PxReal sleepThreshold = old.getSleepThreshold();
        // The new actor takes the old one's place before the colliders
        // attach again.
        actor->setGlobalPose(pose, false);
        ReleaseActorInto(actor, active);
        if (!m_AutomaticMassDistribution)
        {
            // A mass pose and inertia set by hand are kept nowhere but on the actor, so they are
            // carried over. Automatic ones are worked out again from the shapes by ApplySettings.
            m_Actor->setCMassLocalPose(massPose);
            m_Actor->setMassSpaceInertiaTensor(inertia);
        }
        // The new actor is still dynamic at this point. The velocities go in before ApplySettings
        // may make it kinematic, since the kit takes no velocities on kinematic actors.
        SetVelocity(FromPx(velocity));
        SetAngularVelocity(FromPx(angularVelocity));
        m_Actor->setSolverIterationCounts(positionIterations, 1);
        m_Actor->setSleepThreshold(sleepThreshold);
        ApplySettings();
    }
    else
    {
        m_Actor = actor;
        m_InScene = active;
        actor->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
        actor->setMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
        actor->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, m_IsKinematic);
    }
    if (active)
    {
        // The actor joins the scene only after its settings are in place, so no step can see it
        // half configured.
        scene->addActor(*m_Actor);
        const Quarn::GameObject* gameObject = GetGameObjectPtr();
        UpdateContactReportFlags(gameObject != nullptr ? gameObject->GetSupportedMessages() : 0);
    }
    // Swapping actors deleted the interpolation record, so a body that still interpolates gets a
    // fresh one here.
    UpdateInterpolationRegistration();
}

// With reattach true the colliders are offered back to the body although it no longer has an
// actor; with false they stay detached.
void Rigidbody::ReleaseActor(bool reattach) { ReleaseActorInto(nullptr, false, reattach); }

void Rigidbody::ReleaseActorInto(PxRigidDynamic* replacement, bool replacementInScene, bool reattach)
{
    // The colliders are gathered first and detached in a second pass, because detaching while
    // paging through the actor's shapes would skip some of them.
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    if (m_Actor != nullptr)
    {
        ForEachShape(*m_Actor, [&](PxShape& shape) {
            if (Collider* collider = static_cast<Collider*>(shape.userData))
                colliders.push_back(collider);
        });
        for (Collider* collider : colliders)
            collider->DetachShape();
        // Releasing takes the actor out of the scene, waking what touched it.
        m_Actor->release();
        m_Actor = nullptr;
        m_InScene = false;
    }
    if (replacement != nullptr)
    {
        // The replacement must be in place before the colliders reattach, since they are handed
        // this body. Having one forces the reattachment whatever the caller asked for.
        m_Actor = replacement;
        m_InScene = replacementInScene;
        reattach = true;
    }
    if (reattach)
        for (Collider* collider : colliders)
            collider->ReattachToBody(this);
    if (m_InterpolationRecord != nullptr)
    {
        QuarnDelete(m_InterpolationRecord, kMemPhysics);
        m_InterpolationRecord = nullptr;
    }
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_AppliedDetectCollisions = m_DetectCollisions;
    // The body is now unlinked from the manager's depth lists, even when a replacement took over;
    // RelinkInManager puts it back.
    m_ManagerNode.RemoveFromList();
    m_ManagerNode.depth = -1;
}

void Rigidbody::ApplySettings()
{
    // Passing the field to its own setter still has an effect: the setter compares the value with
    // the actor's flag and not with the field.
    SetIsKinematic(m_IsKinematic);
    SetMass(m_Mass);
    SetDrag(m_Drag);
    SetAngularDrag(m_AngularDrag);
    SetUseGravity(m_UseGravity);
    const int32_t mode = m_CollisionDetection;
    // Makes the applied value differ from the wanted one so that the setter cannot return early.
    // Mode 0 gives an applied value of -1, so the colliders are refreshed. The inverted flag below
    // does the same for collision detection.
    m_AppliedCollisionDetection = ~mode;
    SetCollisionDetectionMode(mode);
    const bool detect = m_DetectCollisions;
    m_AppliedDetectCollisions = !detect;
    SetDetectCollisions(detect);
    if (m_Actor != nullptr)
        UpdateMassDistribution();
}

void Rigidbody::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy();
    // The actor comes first, because the setters called by ApplySettings reach the kit only
    // through it.
    Create(active);
    if ((loadMode & 1) == 0)
        ApplySettings();
    // Create returns early when the actor already fits, so a changed interpolation setting is
    // picked up here.
    UpdateInterpolationRegistration();
    if (active)
        SyncPoseFromTransform();
    // A dynamic body has no kinematic target, so a bit left from an earlier kinematic state is
    // dropped.
    if (!m_IsKinematic)
        m_StateBits &= ~kKinematicTargetPending;
    if ((loadMode & 8) != 0)
        if (Transform* transform = GetTransformOrNull())
        {
            MessageData data;
            transform->DeliverMessageToHierarchy(kForceRecreateCollider, data);
        }
    // This comes last because Create may have replaced the actor, which unlinks the node.
    RelinkInManager();
}

void Rigidbody::RelinkInManager()
{
    m_ManagerNode.RemoveFromList();
    // A depth of -1 marks a node that is in no list. Unlinking first makes the call repeatable,
    // for instance after the parent chain has changed.
    m_ManagerNode.depth = -1;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    Transform* transform = GetTransformOrNull();
    // Bodies are sorted by the number of their ancestors, and only those in the scene are listed.
    if (m_InScene && manager != nullptr && transform != nullptr)
        manager->SetRigidbodyDepth(transform->GetParentChainLength(), m_ManagerNode);
}

void Rigidbody::Deactivate(Quarn::DeactivateOperation operation)
{
    // A body that is merely switched off keeps an actor outside the scene, with its pose and
    // velocities copied over. When the whole game object is going away that rebuild would be
    // wasted.
    if (operation != Quarn::kWillDestroyGameObjectDeactivate)
        Create(false);
    // Create may have returned without touching the node, so it is unlinked here in every case.
    m_ManagerNode.RemoveFromList();
    m_ManagerNode.depth = -1;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ForgetTriggerPairs(*this);
}

void Rigidbody::ReleaseBeforeDelete()
{
    // The manager must forget the trigger pairs while the body is still whole, or it would keep
    // references to a deleted one.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ForgetTriggerPairs(*this);
    ReleaseActor(false);
    Super::ReleaseBeforeDelete();
}

void Rigidbody::SyncPoseFromTransform()
{
    Transform* transform = GetTransformOrNull();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    const PxTransform pose(ToPx(transform->GetPosition()), ToPx(transform->GetRotation()));
    if (m_IsKinematic)
    {
        m_StateBits |= kKinematicTargetPending;
        // The kit accepts a kinematic target only for an actor that is in a scene.
        if (m_InScene)
            m_Actor->setKinematicTarget(pose);
    }
    // Kinematic bodies are placed as well, so they start at the transform's pose and do not sweep
    // there during the next step.
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::UpdateInterpolationRegistration()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Keeps one rule: a record exists exactly while interpolation is on, the body is in the scene
    // and there is a manager. Calling it again with nothing changed keeps the record and its
    // history.
    if (m_Interpolate != 0 && m_InScene && manager != nullptr)
    {
        if (m_InterpolationRecord == nullptr)
        {
            m_InterpolationRecord = QuarnNew<RigidbodyInterpolationRecord>(kMemPhysics);
            m_InterpolationRecord->body = this;
            // A new record has no earlier poses to blend from.
            m_InterpolationRecord->reset = true;
            manager->AddInterpolatedBody(*m_InterpolationRecord);
        }
    }
    else if (m_InterpolationRecord != nullptr)
    {
        QuarnDelete(m_InterpolationRecord, kMemPhysics);
        m_InterpolationRecord = nullptr;
    }
}

void Rigidbody::MarkInterpolationReset()
{
    if (m_InterpolationRecord != nullptr)
        m_InterpolationRecord->reset = true;
}

// --- settings ---

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // Loaded values bypass SetMass, so the lower bound is enforced here too.
    m_Mass = std::max(m_Mass, kMinMass);
}

void Rigidbody::ResetToDefaults()
{
    Super::ResetToDefaults();
    // With an actor the setters are used, so that the kit follows the fields; without one, writing
    // the fields is enough.
    if (m_Actor != nullptr)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
        SetInterpolation(0);
        return;
    }
    m_Mass = 1.0f;
    m_AngularDrag = 0.05f;
    m_Drag = 0.0f;
    m_Constraints = 0;
    m_IsKinematic = false;
    m_UseGravity = true;
    // Wanted and applied values are set together, as there are no attached shapes waiting for a
    // refresh.
    m_CollisionDetection = m_AppliedCollisionDetection = 0;
    m_DetectCollisions = m_AppliedDetectCollisions = true;
    m_Interpolate = 0;
}

void Rigidbody::SetMass(float mass)
{
    // A NaN mass becomes the smallest one.
    m_Mass = mass >= kMinMass ? std::min(mass, kMaxMass) : kMinMass;
    if (m_Actor == nullptr)
        return;
    // Automatic distribution recomputes the inertia along with the mass; with a manual one only
    // the mass changes and the inertia set by hand stays.
    if (m_AutomaticMassDistribution)
        UpdateMassDistribution();
    else
        m_Actor->setMass(m_Mass);
    // The wheels carry shares of the body's mass, so they have to follow each change of it.
    UpdateVehicleSprungMasses(m_Mass);
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool value)
{
    // This test needs the old field value, so it comes before the assignment. Only a change from
    // off to on wakes the body, because a sleeping one would otherwise hang in the air.
    if (m_Actor != nullptr && value && !m_UseGravity && m_InScene && !m_IsKinematic)
        m_Actor->wakeUp();
    m_UseGravity = value;
    if (m_Actor != nullptr)
        m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !value);
}

void Rigidbody::SetIsKinematic(bool value)
{
    // The field is written even without an actor, and before the colliders are told to rebuild, so
    // it already holds the new value while they do.
    m_IsKinematic = value;
    if (m_Actor == nullptr)
        return;
    const bool current = (m_Actor->getRigidDynamicFlags() & PxRigidDynamicFlag::eKINEMATIC) != 0;
    if (current == value)
        return;
    Transform* transform = GetTransformOrNull();
    MessageData data;
    if (value)
    {
        // The rebuild message is sent while the actor is kinematic in both directions: after the
        // flag is set here, and before it is cleared in the other branch. The kit does not allow
        // triangle mesh shapes to simulate on a dynamic actor.
        m_Actor->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, true);
        if (m_InScene && transform != nullptr)
            transform->DeliverMessageToHierarchy(kForceRecreateCollider, data);
    }
    else
    {
        if (m_InScene && transform != nullptr)
            transform->DeliverMessageToHierarchy(kForceRecreateCollider, data);
        m_Actor->setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, false);
    }
    UpdateInterpolationRegistration();
    // UpdateMassDistribution returns before its own constraint step for kinematic bodies and for
    // manual distribution, so the constraints are applied here as well.
    if (m_Constraints != 0)
        ApplyConstraints();
    UpdateMassDistribution();
    // The field is read back from the actor, so it shows the state the kit really took.
    m_IsKinematic = (m_Actor->getRigidDynamicFlags() & PxRigidDynamicFlag::eKINEMATIC) != 0;
    m_StateBits &= ~kKinematicTargetPending;
    // A body that has just become dynamic must start to react to gravity and contacts.
    if (!m_IsKinematic && m_InScene)
        m_Actor->wakeUp();
}

void Rigidbody::SetInterpolation(uint8_t interpolation)
{
    m_Interpolate = interpolation;
    UpdateInterpolationRegistration();
}

void Rigidbody::SetConstraints(int32_t mask)
{
    if (mask == m_Constraints)
        return;
    // Wakes the body only if an axis is set free. From mask 6 to 2, 6 & ~2 is 4 and it wakes; from
    // 2 to 6 the result is 0 and it sleeps on.
    if ((m_Constraints & ~mask) != 0 && m_Actor != nullptr && m_InScene && !m_IsKinematic)
        m_Actor->wakeUp();
    m_Constraints = mask;
    // Under automatic distribution this recomputes the inertia from the shapes, which gives freed
    // rotation axes back the inertia that ApplyConstraints had zeroed, and then freezes the axes
    // of the new mask.
    UpdateMassDistribution();
}

void Rigidbody::RefreshColliders()
{
    if (m_Actor == nullptr)
        return;
    ForEachShape(*m_Actor, [](PxShape& shape) {
        if (Collider* collider = static_cast<Collider*>(shape.userData))
            collider->RefreshShapeSettings();
    });
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    m_CollisionDetection = mode;
    if (mode == m_AppliedCollisionDetection)
        return;
    // Stored before the refresh, so a repeated call with the same mode costs nothing.
    m_AppliedCollisionDetection = mode;
    RefreshColliders();
}

void Rigidbody::SetDetectCollisions(bool value)
{
    m_DetectCollisions = value;
    if (value == m_AppliedDetectCollisions)
        return;
    m_AppliedDetectCollisions = value;
    RefreshColliders();
}

// --- velocities and pose ---

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    // The field keeps the masked velocity, which is what GetVelocity returns while there is no
    // actor. With one, the getter reads the actor, since the simulation moves on from the stored
    // value.
    m_Velocity = WithoutFrozen(velocity, m_Constraints, kFreezePositionX);
    if (m_Actor != nullptr)
        m_Actor->setLinearVelocity(ToPx(m_Velocity), true);
}

Vector3f Rigidbody::GetVelocity() const { return m_Actor != nullptr ? FromPx(m_Actor->getLinearVelocity()) : m_Velocity; }

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    m_AngularVelocity = WithoutFrozen(velocity, m_Constraints, kFreezeRotationX);
    if (m_Actor != nullptr)
        m_Actor->setAngularVelocity(ToPx(m_AngularVelocity), true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromPx(m_Actor->getAngularVelocity()) : m_AngularVelocity;
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor != nullptr ? FromPx(m_Actor->getCMassLocalPose().p) : Vector3f(0, 0, 0);
}

void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    // From here on mass updates leave the centre and the inertia alone.
    m_AutomaticMassDistribution = false;
    if (m_Actor == nullptr)
        return;
    // The pose is read, changed and written back so that the rotation of the inertia axes
    // survives.
    PxTransform pose = m_Actor->getCMassLocalPose();
    pose.p = ToPx(center);
    m_Actor->setCMassLocalPose(pose);
    UpdateVehicleSprungMasses(m_Mass);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_AutomaticMassDistribution = false;
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getCMassLocalPose();
    pose.q = ToPx(rotation);
    m_Actor->setCMassLocalPose(pose);
    UpdateVehicleSprungMasses(m_Mass);
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_AutomaticMassDistribution = false;
    const float minimum = 1.1920929e-7f;
    // The negated test also refuses NaN, for which each comparison is false. A tensor such as (1,
    // 0, 1) is reported and the actor keeps its old one.
    if (!(tensor.x > minimum && tensor.y > minimum && tensor.z > minimum))
    {
        ReportForBody(*this, "Inertia tensor must be larger then zero in all coordinates.");
        return;
    }
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(ToPx(tensor));
}

Vector3f Rigidbody::GetPosition() const
{
    if (m_Actor != nullptr)
        return FromPx(m_Actor->getGlobalPose().p);
    const Transform* transform = GetTransformOrNull();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

Quaternionf Rigidbody::GetRotation() const
{
    if (m_Actor != nullptr)
        return FromPx(m_Actor->getGlobalPose().q);
    const Transform* transform = GetTransformOrNull();
    return transform != nullptr ? transform->GetRotation() : Quaternionf(0, 0, 0, 1);
}

// Places the actor at the pose at once: a kinematic body also takes it as its
// target (no pending target left), a dynamic one starts its interpolation
// afresh.
void Rigidbody::TeleportTo(const PxTransform& pose)
{
    // The callers must have checked that there is an actor.
    m_Actor->setGlobalPose(pose, true);
    if (m_IsKinematic)
    {
        if (m_InScene)
            m_Actor->setKinematicTarget(pose);
        m_StateBits &= ~kKinematicTargetPending;
    }
    else
        MarkInterpolationReset();
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToPx(position);
    TeleportTo(pose);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    // Checked before the actor, so a bad rotation is reported even for a body that has none.
    if (!IsValidRotation(rotation))
    {
        ReportForBody(*this, "Rotation quaternions must be unit length.");
        return;
    }
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToPx(rotation);
    TeleportTo(pose);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!IsValidRotation(rotation))
    {
        ReportForBody(*this, "Rotation quaternions must be unit length.");
        return;
    }
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToPx(rotation);
    // The kinematic body gets a target and sweeps there in the next step, pushing what it meets,
    // where SetRotation would jump. The target is a whole pose, so the current position becomes
    // part of it.
    if (m_IsKinematic)
    {
        if (m_InScene)
            m_Actor->setKinematicTarget(pose);
        m_StateBits &= ~kKinematicTargetPending;
    }
    else
        m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    // The kit takes forces only for dynamic actors in a scene; others are skipped without a
    // message.
    if (m_Actor == nullptr || !m_InScene || m_IsKinematic)
        return;
    // A zero force would change nothing except to wake a sleeping body.
    if (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f)
        return;
    PxVec3 value = ToPx(force);
    PxForceMode::Enum kitMode = PxForceMode::eFORCE;
    switch (mode)
    {
    case 1: kitMode = PxForceMode::eIMPULSE; break;
    case 2:
        // The value is a change of velocity, whatever the mass. With mass 2, a value of 3 becomes
        // an impulse of 6, which adds 3 to the velocity.
        kitMode = PxForceMode::eIMPULSE;
        value = value * m_Actor->getMass();
        break;
    // The value is an acceleration: with mass 2, a value of 3 becomes a force of 6.
    case 5: value = value * m_Actor->getMass(); break;
    default: break;
    }
    m_Actor->addForce(value, kitMode, true);
}

bool Rigidbody::IsSleeping() const { return m_Actor != nullptr && m_Actor->isSleeping(); }

// --- mass and constraints ---

void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        // A kinematic body is not moved by forces, so its inertia and constraints need no update
        // here.
        m_Actor->setMass(m_Mass);
        return;
    }
    if (!m_AutomaticMassDistribution)
    {
        UpdateVehicleSprungMasses(m_Mass);
        return;
    }
    // Triggers have no mass. Only if at least one other shape exists can the kit derive the centre
    // and the inertia from the shapes.
    bool anySolid = false;
    ForEachShape(*m_Actor, [&](PxShape& shape) { anySolid |= (shape.getFlags() & PxShapeFlag::eTRIGGER_SHAPE) == 0; });
    if (anySolid)
    {
        PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass);
        UpdateVehicleSprungMasses(m_Mass);
        // The fresh inertia is nonzero on frozen axes too, so the constraints have to follow it.
        if (m_Constraints != 0)
            ApplyConstraints();
        return;
    }
    m_Actor->setMass(m_Mass);
    // Without a solid shape the body acts as if its mass were centred on the actor's origin, with
    // a unit inertia.
    PxTransform massPose = m_Actor->getCMassLocalPose();
    massPose.p = PxVec3(0, 0, 0);
    m_Actor->setCMassLocalPose(massPose);
    m_Actor->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
    if (m_Constraints != 0)
        ApplyConstraints();
    UpdateVehicleSprungMasses(m_Mass);
}

void Rigidbody::ApplyConstraints()
{
    Transform* transform = GetTransformOrNull();
    if (m_Actor == nullptr || transform == nullptr)
        return;
    // Frozen axes are anchored to the transform and not to the actor, so drift gathered by the
    // simulation is taken back.
    const PxTransform transformPose(ToPx(transform->GetPosition()), ToPx(transform->GetRotation()));
    const PxTransform pose = m_Actor->getGlobalPose();
    const PxTransform massPose = m_Actor->getCMassLocalPose();
    PxVec3 velocity = m_Actor->getLinearVelocity();
    PxVec3 centre = (pose * massPose).p;
    const PxVec3 transformCentre = (transformPose * massPose).p;
    PxVec3 frozenCentre = transformCentre;
    for (int axis = 0; axis < 3; ++axis)
        if ((m_Constraints & (kFreezePositionX << axis)) != 0)
        {
            // If y is frozen, the actor's mass centre is at height 1.2 and the transform's at 1.0,
            // the centre goes to 1.0 and the y velocity to 0. Free axes keep the actor's values.
            At(centre, axis) = At(frozenCentre, axis);
            At(velocity, axis) = 0.0f;
        }
    if (!m_IsKinematic)
        m_Actor->setLinearVelocity(velocity, false);

    if ((m_Constraints & kFreezeRotation) != 0)
    {
        // The inertia tensor is given along the axes of the mass frame, so the angular velocity is
        // turned into that frame before components are zeroed, and back afterwards.
        const PxQuat massRotation = pose.q * massPose.q;
        PxVec3 angular = massRotation.getConjugate().rotate(m_Actor->getAngularVelocity());
        PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        bool changed = false;
        for (int axis = 0; axis < 3; ++axis)
            if ((m_Constraints & (kFreezeRotationX << axis)) != 0 && At(inertia, axis) > 0.0f)
            {
                // The kit reads a zero inertia component as infinite, so no torque can turn the
                // body about that axis. Axes that are already zero are skipped, which avoids
                // waking the body again for nothing.
                At(inertia, axis) = 0.0f;
                At(angular, axis) = 0.0f;
                changed = true;
            }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(inertia);
            if (!m_IsKinematic)
                m_Actor->setAngularVelocity(massRotation.rotate(angular), true);
        }
    }
    // Turns the corrected mass centre back into an actor pose. With no rotation, a centre at
    // height 1.0 and a local mass offset of 0.5, the actor lands at 0.5.
    m_Actor->setGlobalPose(PxTransform(centre - pose.q.rotate(massPose.p), pose.q), false);
}

uint32_t Rigidbody::ContactPairFlagsForMask(uint32_t mask)
{
    // The first bit wins when both are set, which loses nothing: 0x21C00 is 0x21400 with 0x800
    // added. Both values leave the low byte empty for UpdateContactReportFlags.
    if ((mask & 0x1) != 0)
        return 0x21C00;
    if ((mask & 0x2) != 0)
        return 0x21400;
    return 0;
}

void Rigidbody::UpdateContactReportFlags(uint32_t mask)
{
    // Done ahead of the actor check, since the trigger pairs are kept by the manager.
    if ((mask & 0x200) != 0)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->CopyTriggerPairsToStaySet(*this);
    if (m_Actor == nullptr)
        return;
    const uint32_t flags = ContactPairFlagsForMask(mask);
    ForEachShape(*m_Actor, [flags](PxShape& shape) {
        PxFilterData data = shape.getSimulationFilterData();
        // The low byte is kept and the bits above it are replaced, so flags from an earlier mask
        // vanish: 0x21C05 with the new flags 0x21400 gives 0x21405.
        data.word0 = (data.word0 & 0xFFu) | flags;
        shape.setSimulationFilterData(data);
    });
}

void Rigidbody::UpdateVehicleSprungMasses(float mass)
{
    if (m_Vehicle == nullptr)
        return;
    dynamic_array<VehicleWheelRecord*> wheels(kMemTempAlloc);
    dynamic_array<PxVec3> positions(kMemTempAlloc);
    for (VehicleWheelRecord& wheel : m_Vehicle->wheels)
    {
        if (!wheel.enabled)
            continue;
        // A mirrored wheel has a negative scale, yet its lengths must stay positive; the lower
        // bound of 1e-5 keeps them off zero.
        const float scale = std::fabs(wheel.scaleY);
        const float radius = std::max(wheel.radius * scale, 1e-5f);
        const float travel = std::max(wheel.suspensionDistance * scale, 1e-5f);
        const float forceDistance = std::max(wheel.forceAppPointDistance * scale, 1e-5f);
        wheel.suspensionTravelDirection = Vector3f(0, -1, 0);
        // The wheel hangs at the middle of its travel below the centre.
        const Vector3f restPosition = wheel.center - Vector3f(0, travel * 0.5f, 0);
        // The force point lies forceDistance above the bottom of the wheel. With the centre at 0,
        // travel 0.2, radius 0.5 and distance 0.1, the wheel rests at -0.1, its bottom is at -0.6
        // and the point is at -0.5.
        wheel.suspensionForceAppPoint = restPosition + Vector3f(0, forceDistance - radius, 0);
        wheel.tireForceAppPoint = wheel.suspensionForceAppPoint;
        wheels.push_back(&wheel);
        positions.push_back(PxVec3(restPosition.x, restPosition.y, restPosition.z));
    }
    // With no enabled wheel there is nothing to share, and the equal split below would divide by
    // zero.
    if (wheels.empty())
        return;
    dynamic_array<PxReal> sprung(kMemTempAlloc);
    sprung.resize_initialized(wheels.size(), 0.0f);
    PxVehicleComputeSprungMasses(PxU32(wheels.size()), positions.data(), PxVec3(0, 0, 0), mass, 1, sprung.data());
    bool negative = false;
    for (PxReal m : sprung)
        negative |= m < 0.0f;
    for (size_t i = 0; i < wheels.size(); ++i)
    {
        // One negative share discards the whole result in favour of an equal split: a mass of 1200
        // on four wheels gives 300 each. The bound keeps each sprung mass above zero.
        const float share = negative ? mass / float(wheels.size()) : sprung[i];
        wheels[i]->sprungMass = std::max(share, 1e-5f);
    }
}

// --- messages ---

void Rigidbody::OnTransformChanged(int changeMask)
{
    if (m_Actor == nullptr)
        return;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // While transform notification is off, an awake dynamic body belongs to the simulation and
    // ignores the change. Kinematic and sleeping bodies still follow their transform.
    if (!m_IsKinematic && manager != nullptr && !manager->GetTransformNotification() && !m_Actor->isSleeping())
        return;
    Transform* transform = GetTransformOrNull();
    if (transform == nullptr)
        return;
    const bool position = (changeMask & Transform::kPositionChanged) != 0;
    const bool rotation = (changeMask & Transform::kRotationChanged) != 0;
    const bool scale = (changeMask & Transform::kScaleChanged) != 0;
    const PxTransform actorPose = m_Actor->getGlobalPose();
    PxTransform pose;
    // Only the changed half is taken from the transform. If just the position changed, the actor
    // keeps its own rotation, which may differ from the transform's. A scale change takes the full
    // pose.
    if ((position && rotation) || scale)
        pose = PxTransform(ToPx(transform->GetPosition()), ToPx(transform->GetRotation()));
    else if (rotation)
        pose = PxTransform(actorPose.p, ToPx(transform->GetRotation()));
    else if (position)
        pose = PxTransform(ToPx(transform->GetPosition()), actorPose.q);
    else
        return;
    if (m_IsKinematic)
    {
        // An animated change only sets the target, so the body sweeps there during the step; other
        // changes also place it at once.
        if ((changeMask & Transform::kAnimatedChange) == 0)
            m_Actor->setGlobalPose(pose, true);
        if (m_InScene)
            m_Actor->setKinematicTarget(pose);
        m_StateBits |= kKinematicTargetPending;
        return;
    }
    m_Actor->setGlobalPose(pose, true);
    MarkInterpolationReset();
}

void Rigidbody::OnAnimatorMove(RootMotion& motion)
{
    // A motion that was already applied is ignored, so the displacement cannot count twice.
    if (m_Actor == nullptr || motion.consumed)
        return;
    if (m_IsKinematic)
    {
        // SetRotation rebuilds the pose from the actor, so it keeps the position set here.
        SetPosition(FromPx(m_Actor->getGlobalPose().p) + motion.deltaPosition);
        SetRotation(motion.rotation);
    }
    else
    {
        const PxQuat rotation = m_Actor->getGlobalPose().q;
        const PxVec3 current = rotation.getConjugate().rotate(m_Actor->getLinearVelocity());
        const float inverseDelta = GetTimeManager().GetActiveTime().m_InvDeltaTime;
        // Turns the frame's displacement into a velocity in the body's own axes: 0.1 at an inverse
        // delta of 50 gives 5.
        PxVec3 wanted = rotation.getConjugate().rotate(ToPx(motion.deltaPosition) * inverseDelta);
        const float w = motion.gravityWeight;
        // Weight 1 keeps the body's present vertical speed and weight 0 takes the animation's.
        // With weight 0.25, a current speed of -4 and an animated one of 0, the result is -1.
        wanted.y = w * current.y + (1.0f - w) * wanted.y;
        if ((m_Actor->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) == 0)
        {
            const PhysicsManager* manager = GetPhysicsManagerPtr();
            const Vector3f gravity = manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
            AddForce(gravity * -(1.0f - w), 0);
        }
        // Going through the setter keeps frozen axes at zero even if the animation moves along
        // them.
        SetVelocity(FromPx(rotation.rotate(wanted)));
        MoveRotation(motion.rotation);
    }
    motion.consumed = true;
}
