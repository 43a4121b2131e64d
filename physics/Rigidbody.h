#pragma once
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "core/utility/LinkedList.h"
#include "platform/physx/PxMath.h"
#include "platform/physx/PxActor.h"
#include "scene/Component.h"
#include "serialize/StoredValueChecks.h"
#include <cstdint>

class Transform;

// A body under the physics simulation. It owns one dynamic actor of the
// physics kit in the physics manager's scene (none while the kit is absent),
// keeps the serialized settings (mass, drags, gravity, kinematic state,
// interpolation, constraints, collision detection) and applies them to the
// actor in a fixed order, enforces its freeze constraints itself, follows its
// transform when scripts or the hierarchy move it, and takes root motion.
// Colliders on its game object attach their shapes to the actor; the
// simulation step writes the actor's pose back into the transform.
class Rigidbody;
struct RigidbodyInterpolationRecord;

// A body's membership in one of the physics manager's depth lists, with the
// index of that list (-1 while unlinked).
struct RigidbodyListNode : ListNode<Rigidbody>
{
    explicit RigidbodyListNode(Rigidbody* owner) : ListNode<Rigidbody>(owner) {}
    int depth = -1;
};

// The wheels a vehicle carries, as the body sees them when it shares its mass
// out: every wheel's suspension and tire geometry, and the sprung mass the
// body gives it. Made by the wheel code, which no registered class carries.
struct VehicleWheelRecord
{
    bool enabled = true;
    // In the body's space.
    Vector3f center = Vector3f(0, 0, 0);
    float radius = 0.5f;
    float suspensionDistance = 0.3f;
    float forceAppPointDistance = 0.0f;
    // Absolute Y scale of the wheel's transform.
    float scaleY = 1.0f;
    // Written by UpdateVehicleSprungMasses.
    Vector3f suspensionTravelDirection = Vector3f(0, -1, 0);
    Vector3f suspensionForceAppPoint = Vector3f(0, 0, 0);
    Vector3f tireForceAppPoint = Vector3f(0, 0, 0);
    float sprungMass = 0.0f;
};
struct VehicleRecord
{
    dynamic_array<VehicleWheelRecord> wheels{kMemPhysics};
};

class Rigidbody : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(Rigidbody, Quarn::Component)
public:
    Rigidbody(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Rigidbody() override;

    // Class hooks run by the class registry: the message handlers.
    static void InitializeClass();
    static void CleanupClass() {}

    // Constraint bits.
    enum
    {
        kFreezePositionX = 0x02,
        kFreezePositionY = 0x04,
        kFreezePositionZ = 0x08,
        kFreezePosition = 0x0E,
        kFreezeRotationX = 0x10,
        kFreezeRotationY = 0x20,
        kFreezeRotationZ = 0x40,
        kFreezeRotation = 0x70,
    };
    // State bits.
    enum
    {
        kKinematicTargetPending = 0x01,
    };

    // Creates the actor (in the scene while the game object is active), then,
    // unless load mode bit 0 is set, applies the settings in their fixed
    // order; syncs the actor with the transform and links the body into the
    // manager's depth list. Mode bit 3 also rebuilds the colliders.
    void AfterLoad(int loadMode) override;
    // The mass raised to at least 1e-7.
    void CheckConsistency() override;
    // Mass 1, drag 0, angular drag 0.05, no constraints, dynamic, gravity,
    // collision detection 0 and detect collisions on, no interpolation.
    void ResetToDefaults() override;
    // Releases the actor (without re-attaching the colliders).
    void ReleaseBeforeDelete() override;
    // The actor leaves the scene (unless the whole game object is destroyed)
    // and the body forgets its trigger pairs.
    void Deactivate(Quarn::DeactivateOperation operation) override;
    // The game object's handled messages changed: contact report flags.
    void OnMessageMaskChanged(uint32_t mask) override { UpdateContactReportFlags(mask); }

    // Clamped to [1e-7, 1e9].
    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetDrag(float drag);
    float GetDrag() const { return m_Drag; }
    void SetAngularDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetUseGravity(bool value);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetIsKinematic(bool value);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetInterpolation(uint8_t interpolation);
    uint8_t GetInterpolation() const { return m_Interpolate; }
    void SetConstraints(int32_t mask);
    int32_t GetConstraints() const { return m_Constraints; }
    // The requested mode and the one last applied to the colliders.
    void SetCollisionDetectionMode(int32_t mode);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    int32_t GetAppliedCollisionDetectionMode() const { return m_AppliedCollisionDetection; }
    void SetDetectCollisions(bool value);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    bool GetAppliedDetectCollisions() const { return m_AppliedDetectCollisions; }

    // Frozen components are zeroed: the position bits for the linear, the
    // rotation bits for the angular velocity; then the actor gets it, woken.
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;

    // Mass distribution: each setter switches the automatic distribution off.
    Vector3f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector3f& center);
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    // Every component must be above 1.1920929e-7, else an error and nothing
    // else changes.
    void SetInertiaTensor(const Vector3f& tensor);
    bool GetAutomaticMassDistribution() const { return m_AutomaticMassDistribution; }

    // The actor's global pose (the transform's without an actor).
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    // Teleports.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MoveRotation(const Quaternionf& rotation);
    // Engine force modes: 0 force, 1 impulse, 2 velocity change, 5
    // acceleration (others as force).
    void AddForce(const Vector3f& force, int mode);
    bool IsSleeping() const;

    // The actor's pose with the frozen position axes taken from the transform
    // and the frozen rotation axes given infinite inertia.
    void ApplyConstraints();
    // Mass, centre of mass and inertia from the shapes, or as set.
    void UpdateMassDistribution();
    // The pair flags of every shape from the handled-message mask bits.
    void UpdateContactReportFlags(uint32_t mask);
    // Word-0 pair flags of a body's shapes for a handled-message mask: with
    // "OnCollisionStay" found, persists and lost reports with contact points,
    // with only enter or exit the same without persists, else none.
    static uint32_t ContactPairFlagsForMask(uint32_t mask);
    // The sprung masses of the vehicle's enabled wheels for the mass.
    void UpdateVehicleSprungMasses(float mass);

    // Messages.
    void OnTransformChanged(int changeMask);
    // The root-motion record of an animator move.
    struct RootMotion
    {
        Vector3f deltaPosition;
        Quaternionf rotation;
        float gravityWeight;
        bool consumed;
    };
    void OnAnimatorMove(RootMotion& motion);

    // The actor; null without the kit and before creation.
    physx::PxRigidDynamic* GetActor() const { return m_Actor; }
    bool IsInScene() const { return m_InScene; }
    uint8_t GetStateBits() const { return m_StateBits; }
    RigidbodyListNode& GetManagerNode() { return m_ManagerNode; }
    RigidbodyInterpolationRecord* GetInterpolationRecord() const { return m_InterpolationRecord; }
    VehicleRecord* GetVehicle() const { return m_Vehicle; }
    void SetVehicle(VehicleRecord* vehicle) { m_Vehicle = vehicle; }

    // The actor made (active: in the scene) or moved in or out of the scene.
    void Create(bool active);
    // Shapes detached, actor released; with reattach the colliders (and
    // wheels) attach again.
    void ReleaseActor(bool reattach);

    // Version 2; version-1 data holds the bool "m_FreezeRotation" in place of
    // the constraints (true reads as all rotation bits).
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ApplySettings();
    void SyncPoseFromTransform();
    void RelinkInManager();
    void UpdateInterpolationRegistration();
    void MarkInterpolationReset();
    void TeleportTo(const physx::PxTransform& pose);
    void RefreshColliders();
    void ReleaseActorInto(physx::PxRigidDynamic* replacement, bool replacementInScene, bool reattach = false);
    Transform* GetTransformOrNull() const;

    RigidbodyListNode m_ManagerNode;
    physx::PxRigidDynamic* m_Actor = nullptr;
    VehicleRecord* m_Vehicle = nullptr;
    int64_t m_VehicleWord = 0;
    int32_t m_VehicleIndex = -1;
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_InScene = false;
    bool m_AutomaticMassDistribution = true;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;
    int32_t m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    uint8_t m_Interpolate = 0;
    uint8_t m_StateBits = 0;
    RigidbodyInterpolationRecord* m_InterpolationRecord = nullptr;
    // Kept while there is no actor (the kit is absent).
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    Vector3f m_AngularVelocity = Vector3f(0, 0, 0);
};

// A body whose pose is interpolated or extrapolated between fixed steps.
struct RigidbodyInterpolationRecord
{
    ListNode<RigidbodyInterpolationRecord> node{this};
    Vector3f previousPosition = Vector3f(0, 0, 0);
    Quaternionf previousRotation = Quaternionf(0, 0, 0, 1);
    Rigidbody* body = nullptr;
    // Set when the record is made and when the body is teleported: the next
    // frames keep the pose until a fixed step starts interpolation again.
    bool reset = true;
};

// All four components finite and |length - 1| < 0.01.
bool IsValidRotation(const Quaternionf& q);

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", 0x800);
    transfer.Transfer(m_Drag, "m_Drag", 0x800);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", 0x800);
    transfer.Transfer(m_UseGravity, "m_UseGravity", 0x800);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    if (transfer.IsReading() && transfer.IsOldVersion(1))
    {
        bool freezeRotation = false;
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        if (transfer.DidReadLastField())
            m_Constraints = freezeRotation ? kFreezeRotation : 0;
    }
    else
        transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    if (!transfer.IsReading())
        return;
    // Masses and drags that are not numbers or lie beyond any body are
    // damage (they reach the simulation); so is a mode past its values.
    CheckStoredFloat(transfer, m_Mass, "m_Mass", kMaxStoredCoordinate, 1.0f);
    CheckStoredFloat(transfer, m_Drag, "m_Drag", kMaxStoredCoordinate, 0.0f);
    CheckStoredFloat(transfer, m_AngularDrag, "m_AngularDrag", kMaxStoredCoordinate, 0.05f);
    CheckStoredEnumeration(transfer, m_Interpolate, "m_Interpolate", 0, 2, uint8_t(0));
}
