#include "physics/Rigidbody.h"
#include "scene/GameObject.h"
#include <algorithm>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Rigidbody)

namespace
{
const float kMinMass = 1e-7f;
const float kMaxMass = 1e9f;

// The vector with the components of the three bits (x, y, z from the lowest)
// zeroed.
Vector3f WithoutFrozen(const Vector3f& v, int32_t constraints, int32_t bitX)
{
    Vector3f result = v;
    for (int axis = 0; axis < 3; ++axis)
        if ((constraints & (bitX << axis)) != 0)
            result[axis] = 0.0f;
    return result;
}
} // namespace

void Rigidbody::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    if ((loadMode & 1) == 0)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
    }
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    m_Mass = std::max(m_Mass, kMinMass);
}

void Rigidbody::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Mass = 1.0f;
    m_AngularDrag = 0.05f;
    m_Drag = 0.0f;
    m_Constraints = 0;
    m_IsKinematic = false;
    m_UseGravity = true;
    m_CollisionDetection = m_AppliedCollisionDetection = 0;
    m_DetectCollisions = m_AppliedDetectCollisions = true;
    m_Interpolate = 0;
}

void Rigidbody::SetMass(float mass)
{
    // A NaN mass becomes the smallest one.
    m_Mass = mass >= kMinMass ? std::min(mass, kMaxMass) : kMinMass;
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    // The colliders refresh their shape settings when the applied mode
    // changes; without a simulation there are no shapes to refresh.
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
}

void Rigidbody::SetDetectCollisions(bool value) { m_DetectCollisions = m_AppliedDetectCollisions = value; }

void Rigidbody::SetVelocity(const Vector3f& velocity) { m_Velocity = WithoutFrozen(velocity, m_Constraints, kFreezePositionX); }

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    m_AngularVelocity = WithoutFrozen(velocity, m_Constraints, kFreezeRotationX);
}
