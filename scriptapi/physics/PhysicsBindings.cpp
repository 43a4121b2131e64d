#include "scriptapi/physics/PhysicsBindings.h"
#include "physics/Collider.h"
#include "physics/Rigidbody.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"

namespace QuarnEngine
{
// The value is copied to a local whose address crosses.
void Rigidbody::set_velocity(Vector3 value) { QUARN_ICALL(Rigidbody_INTERNAL_set_velocity)(this, value); }
void Rigidbody::set_angularVelocity(Vector3 value) { QUARN_ICALL(Rigidbody_INTERNAL_set_angularVelocity)(this, value); }

Bounds Collider::get_bounds()
{
    Bounds value{};
    QUARN_ICALL(Collider_INTERNAL_get_bounds)(this, value);
    return value;
}

MRT_CLASS(Rigidbody, Component, kQuarnEngineImage, "QuarnEngine", "Rigidbody")
{
    c.Method<&Rigidbody::set_velocity>("set_velocity", kManagedSpecial);
    c.Method<&Rigidbody::set_angularVelocity>("set_angularVelocity", kManagedSpecial);
}

MRT_CLASS(Collider, Component, kQuarnEngineImage, "QuarnEngine", "Collider")
{
    c.Abstract();
    c.Method<&Collider::get_bounds>("get_bounds", kManagedSpecial);
}

void LinkPhysicsClasses() {}
} // namespace QuarnEngine

namespace icall
{
using QuarnEngine::FromEngine;
using QuarnEngine::ToEngine;

void Rigidbody_INTERNAL_set_velocity(QuarnEngine::Rigidbody* self, QuarnEngine::Vector3& value)
{
    UnwrapSelfOrRaise<::Rigidbody>(self)->SetVelocity(ToEngine(value));
}

void Rigidbody_INTERNAL_set_angularVelocity(QuarnEngine::Rigidbody* self, QuarnEngine::Vector3& value)
{
    UnwrapSelfOrRaise<::Rigidbody>(self)->SetAngularVelocity(ToEngine(value));
}

void Collider_INTERNAL_get_bounds(QuarnEngine::Collider* self, QuarnEngine::Bounds& value)
{
    const AABB bounds = UnwrapSelfOrRaise<::Collider>(self)->GetBounds();
    value.m_Center = FromEngine(bounds.m_Center);
    value.m_Extents = FromEngine(bounds.m_Extent);
}
} // namespace icall

void RegisterPhysicsInternalCalls()
{
    QuarnEngine::LinkPhysicsClasses();
    QUARN_PHYSICS_INTERNAL_CALLS(QUARN_ICALL_REGISTER)
}
