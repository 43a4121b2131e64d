/*
 * Connects the managed Rigidbody and Collider to the engine's physics components and builds the
 * Collision objects scripts receive. Property wrappers call internal call slots, whose natives
 * unwrap the managed object, raise if it is dead, and convert vectors with ToEngine and
 * FromEngine. MakeCollision runs the other way, turning an engine contact record into managed
 * objects whose fields are described to the runtime here.
 */
#include "scriptapi/physics/PhysicsBindings.h"
#include "physics/Collider.h"
#include "physics/PhysicsEvents.h"
#include "physics/Rigidbody.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"

namespace QuarnEngine
{
// The value is copied to a local whose address crosses.
void Rigidbody::set_velocity(Vector3 value) { QUARN_ICALL(Rigidbody_INTERNAL_set_velocity)(this, value); }
void Rigidbody::set_angularVelocity(Vector3 value) { QUARN_ICALL(Rigidbody_INTERNAL_set_angularVelocity)(this, value); }

Bounds Collider::get_bounds()
{
    // Structs come back through a reference, not as a return value: the native fills both members
    // of this zeroed local, which is then returned by value.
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
    // An abstract class cannot be instantiated itself; scripts use it as the base type of concrete
    // colliders.
    c.Abstract();
    c.Method<&Collider::get_bounds>("get_bounds", kManagedSpecial);
}

// A value type, so the elements of a contact array hold these fields inline and MakeCollision can
// write them in place.
MRT_VALUETYPE(ContactPoint, kQuarnEngineImage, "QuarnEngine", "ContactPoint")
{
    c.Field("m_Point", &ContactPoint::m_Point, mrt::kFieldPrivate);
    c.Field("m_Normal", &ContactPoint::m_Normal, mrt::kFieldPrivate);
    c.Field("m_ThisColliderInstanceID", &ContactPoint::m_ThisColliderInstanceID, mrt::kFieldPrivate);
    c.Field("m_OtherColliderInstanceID", &ContactPoint::m_OtherColliderInstanceID, mrt::kFieldPrivate);
}

MRT_CLASS(Collision, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Collision")
{
    c.Field("m_RelativeVelocity", &Collision::m_RelativeVelocity, mrt::kFieldPrivate);
    c.Field("m_Rigidbody", &Collision::m_Rigidbody, mrt::kFieldPrivate);
    c.Field("m_Collider", &Collision::m_Collider, mrt::kFieldPrivate);
    c.Field("m_Contacts", &Collision::m_Contacts, mrt::kFieldPrivate);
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

// Builds the collision as one of the two sides sees it. Unswapped, the receiver is index 0 and the
// other side index 1; swapped, the roles are exchanged, and every directed value must change with
// them.
QuarnEngine::Collision* MakeCollision(const ContactRecord& record)
{
    namespace QE = QuarnEngine;
    const int self = record.swapped ? 1 : 0;
    const int other = 1 - self;
    QE::Collision* collision = static_cast<QE::Collision*>(mrt::ObjectNew(mrt::GetClass<QE::Collision>()));
    // The recorded velocity is negated for the unswapped side, the opposite case from the normals
    // below. A recorded (0, -3, 0) becomes (0, 3, 0) unswapped and stays (0, -3, 0) swapped.
    const Vector3f relative = record.swapped ? record.relativeVelocity : -record.relativeVelocity;
    collision->m_RelativeVelocity = QE::FromEngine(relative);
    collision->m_Rigidbody = static_cast<QE::Rigidbody*>(GetOrCreateScriptingObject(record.bodies[other]));
    collision->m_Collider = static_cast<QE::Collider*>(GetOrCreateScriptingObject(record.colliders[other]));
    const int32_t count = int32_t(record.contacts.size());
    // Sized exactly to the record; with no contacts, scripts get an array of length 0.
    mrt::ArrayOf<QE::ContactPoint>* contacts =
        mrt::ArrayNewOf<QE::ContactPoint>(mrt::TypeRefOf<QE::ContactPoint>().resolve(), count);
    collision->m_Contacts = contacts;
    for (int32_t i = 0; i < count; ++i)
    {
        const ::ContactPoint& source = record.contacts[size_t(i)];
        // Colliders are taken from each contact point rather than from the record's pair, and
        // exchanged when swapped so that "this" is the receiver's own.
        const ::Collider* own = record.swapped ? source.otherCollider : source.thisCollider;
        const ::Collider* theirs = record.swapped ? source.thisCollider : source.otherCollider;
        QE::ContactPoint& point = contacts->Items()[i];
        point.m_Point = QE::FromEngine(source.point);
        point.m_Normal = QE::FromEngine(record.swapped ? -source.normal : source.normal);
        // Contacts carry instance IDs, not object references; 0 stands for a missing collider.
        point.m_ThisColliderInstanceID = own != nullptr ? own->GetInstanceID() : 0;
        point.m_OtherColliderInstanceID = theirs != nullptr ? theirs->GetInstanceID() : 0;
    }
    return collision;
}

void RegisterPhysicsInternalCalls()
{
    QuarnEngine::LinkPhysicsClasses();
    QUARN_PHYSICS_INTERNAL_CALLS(QUARN_ICALL_REGISTER)
}
