#pragma once
// QuarnEngine.Rigidbody and QuarnEngine.Collider: a body's velocity and
// angular velocity (frozen components zeroed) and a collider's bounds.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/math/Bounds.h"
#include "scriptapi/math/Vector3.h"

// The internal calls of the physics API: native, full managed name.
#define QUARN_PHYSICS_INTERNAL_CALLS(X)                                                                                \
    X(Rigidbody_INTERNAL_set_velocity, "QuarnEngine.Rigidbody::INTERNAL_set_velocity(QuarnEngine.Vector3&)")           \
    X(Rigidbody_INTERNAL_set_angularVelocity,                                                                          \
      "QuarnEngine.Rigidbody::INTERNAL_set_angularVelocity(QuarnEngine.Vector3&)")                                     \
    X(Collider_INTERNAL_get_bounds, "QuarnEngine.Collider::INTERNAL_get_bounds(QuarnEngine.Bounds&)")

namespace QuarnEngine
{
// Adds no instance fields to Component. A dead body raises
// NullReferenceException from every instance member.
struct Rigidbody : Component
{
    void set_velocity(Vector3 value);
    void set_angularVelocity(Vector3 value);
};

// Abstract; the concrete colliders derive from it.
struct Collider : Component
{
    // The collider's world-space box.
    Bounds get_bounds();
};

// One contact point as a collision message's receiver sees it.
struct ContactPoint
{
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_ThisColliderInstanceID;
    int32_t m_OtherColliderInstanceID;
};

// The argument of the collision messages: the other side's body and
// collider, the other side's velocity relative to the receiver, the points.
struct Collision : mrt::Object
{
    Vector3 m_RelativeVelocity;
    Rigidbody* m_Rigidbody;
    Collider* m_Collider;
    mrt::ArrayOf<ContactPoint>* m_Contacts;
};

// Links this file into programs that register the internal calls.
void LinkPhysicsClasses();
} // namespace QuarnEngine

struct ContactRecord;
// The managed collision of a contact record for its current receiver (the
// record's swapped flag: side 1 when set).
QuarnEngine::Collision* MakeCollision(const ContactRecord& record);

namespace icall
{
void Rigidbody_INTERNAL_set_velocity(QuarnEngine::Rigidbody* self, QuarnEngine::Vector3& value);
void Rigidbody_INTERNAL_set_angularVelocity(QuarnEngine::Rigidbody* self, QuarnEngine::Vector3& value);
void Collider_INTERNAL_get_bounds(QuarnEngine::Collider* self, QuarnEngine::Bounds& value);
} // namespace icall
QUARN_PHYSICS_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

void RegisterPhysicsInternalCalls();
