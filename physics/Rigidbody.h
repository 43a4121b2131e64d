#pragma once
#include "core/math/Vector3.h"
#include "scene/Component.h"
#include <cstdint>

// A body under the physics simulation: its serialized settings (mass, drags,
// gravity, kinematic state, interpolation, constraints, collision detection),
// its velocity and angular velocity with the freeze constraints applied, and
// its stored form. Without a simulation actor nothing moves the body: it keeps
// the velocities it is given.
class Rigidbody : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(Rigidbody, Quarn::Component)
public:
    Rigidbody(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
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

    // The settings applied in their fixed order (unless load mode bit 0).
    void AfterLoad(int loadMode) override;
    // The mass raised to at least 1e-7.
    void CheckConsistency() override;
    // Mass 1, drag 0, angular drag 0.05, no constraints, dynamic, gravity,
    // collision detection 0 and detect collisions on, no interpolation.
    void ResetToDefaults() override;

    // Clamped to [1e-7, 1e9].
    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetDrag(float drag) { m_Drag = drag; }
    float GetDrag() const { return m_Drag; }
    void SetAngularDrag(float drag) { m_AngularDrag = drag; }
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetUseGravity(bool value) { m_UseGravity = value; }
    bool GetUseGravity() const { return m_UseGravity; }
    void SetIsKinematic(bool value) { m_IsKinematic = value; }
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetInterpolation(uint8_t interpolation) { m_Interpolate = interpolation; }
    uint8_t GetInterpolation() const { return m_Interpolate; }
    void SetConstraints(int32_t mask) { m_Constraints = mask; }
    int32_t GetConstraints() const { return m_Constraints; }
    // The requested mode and the one last applied to the colliders.
    void SetCollisionDetectionMode(int32_t mode);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetDetectCollisions(bool value);
    bool GetDetectCollisions() const { return m_DetectCollisions; }

    // Frozen components are zeroed: the position bits for the linear, the
    // rotation bits for the angular velocity.
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetVelocity() const { return m_Velocity; }
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const { return m_AngularVelocity; }

    // Version 2; version-1 data holds the bool "m_FreezeRotation" in place of
    // the constraints (true reads as all rotation bits).
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;
    int32_t m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    uint8_t m_Interpolate = 0;
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    Vector3f m_AngularVelocity = Vector3f(0, 0, 0);
};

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
}
