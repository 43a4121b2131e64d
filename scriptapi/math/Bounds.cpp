#include "scriptapi/math/Bounds.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/math/QuarnString.h"
#include "scriptapi/frame/InternalCallSlot.h"
#include "scriptapi/math/MathBindings.h"

namespace QuarnEngine
{
bool Bounds::Equals(mrt::Object* other) const
{
    if (mrt::IsInstance(other, mrt::GetClass<Bounds>()) == nullptr)
        return false;
    const Bounds& o = *static_cast<const Bounds*>(mrt::Unbox(other));
    return FloatEquals(m_Center.x, o.m_Center.x) && FloatEquals(m_Center.y, o.m_Center.y) &&
           FloatEquals(m_Center.z, o.m_Center.z) && FloatEquals(m_Extents.x, o.m_Extents.x) &&
           FloatEquals(m_Extents.y, o.m_Extents.y) && FloatEquals(m_Extents.z, o.m_Extents.z);
}

bool Bounds::INTERNAL_CALL_Internal_Contains(Bounds& m, Vector3& point)
{
    static InternalCallSlot slot(kIcallBoundsContains);
    return InternalCallFunction<int32_t (*)(Bounds&, Vector3&)>(slot)(m, point) != 0;
}

float Bounds::INTERNAL_CALL_Internal_SqrDistance(Bounds& m, Vector3& point)
{
    static InternalCallSlot slot(kIcallBoundsSqrDistance);
    return InternalCallFunction<float (*)(Bounds&, Vector3&)>(slot)(m, point);
}

bool Bounds::INTERNAL_CALL_Internal_IntersectRay(Ray& ray, Bounds& bounds, float& distance)
{
    static InternalCallSlot slot(kIcallBoundsIntersectRay);
    return InternalCallFunction<int32_t (*)(Ray&, Bounds&, float&)>(slot)(ray, bounds, distance) != 0;
}

Vector3 Bounds::INTERNAL_CALL_Internal_GetClosestPoint(Bounds& bounds, Vector3& point)
{
    static InternalCallSlot slot(kIcallBoundsGetClosestPoint);
    return InternalCallFunction<Vector3 (*)(Bounds&, Vector3&)>(slot)(bounds, point);
}

mrt::String* Ray::ToString() const { return FormatValues("Origin: {0}, Dir: {1}", m_Origin, m_Direction); }

mrt::String* Bounds::ToString() const { return FormatValues("Center: {0}, Extents: {1}", m_Center, m_Extents); }

mrt::String* Bounds::ToString(mrt::String* format) const
{
    return FormatValues("Center: {0}, Extents: {1}", m_Center.ToString(format), m_Extents.ToString(format));
}

MRT_VALUETYPE(Ray, kQuarnEngineImage, "QuarnEngine", "Ray")
{
    c.Field("m_Origin", &Ray::m_Origin, mrt::kFieldPrivate);
    c.Field("m_Direction", &Ray::m_Direction, mrt::kFieldPrivate);
    c.Method<&Ray::get_origin>("get_origin", kManagedSpecial);
    c.Method<&Ray::get_direction>("get_direction", kManagedSpecial);
    c.Method<static_cast<mrt::String* (Ray::*)() const>(&Ray::ToString)>("ToString", kManagedOverride);
}

MRT_VALUETYPE(Bounds, kQuarnEngineImage, "QuarnEngine", "Bounds")
{
    c.Field("m_Center", &Bounds::m_Center, mrt::kFieldPrivate);
    c.Field("m_Extents", &Bounds::m_Extents, mrt::kFieldPrivate);
    c.Method<&Bounds::Constructor>(".ctor", kManagedSpecial);
    c.Method<&Bounds::get_center>("get_center", kManagedSpecial);
    c.Method<&Bounds::set_center>("set_center", kManagedSpecial);
    c.Method<&Bounds::get_extents>("get_extents", kManagedSpecial);
    c.Method<&Bounds::set_extents>("set_extents", kManagedSpecial);
    c.Method<&Bounds::get_size>("get_size", kManagedSpecial);
    c.Method<&Bounds::set_size>("set_size", kManagedSpecial);
    c.Method<&Bounds::get_min>("get_min", kManagedSpecial);
    c.Method<&Bounds::set_min>("set_min", kManagedSpecial);
    c.Method<&Bounds::get_max>("get_max", kManagedSpecial);
    c.Method<&Bounds::set_max>("set_max", kManagedSpecial);
    c.Method<&Bounds::SetMinMax>("SetMinMax");
    c.Method<static_cast<void (Bounds::*)(Vector3)>(&Bounds::Encapsulate)>("Encapsulate");
    c.Method<static_cast<void (Bounds::*)(Bounds)>(&Bounds::Encapsulate)>("Encapsulate");
    c.Method<static_cast<void (Bounds::*)(float)>(&Bounds::Expand)>("Expand");
    c.Method<static_cast<void (Bounds::*)(Vector3)>(&Bounds::Expand)>("Expand");
    c.Method<&Bounds::Intersects>("Intersects");
    c.Method<&Bounds::Contains>("Contains");
    c.Method<&Bounds::SqrDistance>("SqrDistance");
    c.Method<static_cast<bool (Bounds::*)(Ray) const>(&Bounds::IntersectRay)>("IntersectRay");
    c.Method<static_cast<bool (Bounds::*)(Ray, float&) const>(&Bounds::IntersectRay)>("IntersectRay");
    c.Method<&Bounds::ClosestPoint>("ClosestPoint");
    c.Method<&Bounds::GetHashCode>("GetHashCode", kManagedOverride);
    c.Method<&Bounds::Equals>("Equals", kManagedOverride);
    c.Method<&Bounds::op_Equality>("op_Equality", kManagedSpecial);
    c.Method<&Bounds::op_Inequality>("op_Inequality", kManagedSpecial);
    c.Method<&Bounds::Internal_Contains>("Internal_Contains", kManagedPrivate);
    c.Method<&Bounds::Internal_SqrDistance>("Internal_SqrDistance", kManagedPrivate);
    c.Method<&Bounds::Internal_IntersectRay>("Internal_IntersectRay", kManagedPrivate);
    c.Method<&Bounds::Internal_GetClosestPoint>("Internal_GetClosestPoint", kManagedPrivate);
    c.Method<&Bounds::INTERNAL_CALL_Internal_Contains>("INTERNAL_CALL_Internal_Contains", kManagedPrivate);
    c.Method<&Bounds::INTERNAL_CALL_Internal_SqrDistance>("INTERNAL_CALL_Internal_SqrDistance", kManagedPrivate);
    c.Method<&Bounds::INTERNAL_CALL_Internal_IntersectRay>("INTERNAL_CALL_Internal_IntersectRay", kManagedPrivate);
    c.Method<&Bounds::INTERNAL_CALL_Internal_GetClosestPoint>("INTERNAL_CALL_Internal_GetClosestPoint", kManagedPrivate);
    c.Method<static_cast<mrt::String* (Bounds::*)() const>(&Bounds::ToString)>("ToString", kManagedOverride);
    c.Method<static_cast<mrt::String* (Bounds::*)(mrt::String*) const>(&Bounds::ToString)>("ToString", kManagedPublicMethod);
}
// Referenced by the registration of the internal calls, so that this class
// is linked wherever the natives are.
void LinkBoundsClass() {}
} // namespace QuarnEngine
