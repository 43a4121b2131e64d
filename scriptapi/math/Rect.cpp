/*
 * Implements boxed equality and text for Rect and describes the type to the managed runtime. The
 * geometry itself is inline in the header; the table here binds those members to their managed
 * names.
 */
#include "scriptapi/math/Rect.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/math/QuarnString.h"

namespace QuarnEngine
{
bool Rect::Equals(mrt::Object* other) const
{
    if (mrt::IsInstance(other, mrt::GetClass<Rect>()) == nullptr)
        return false;
    const Rect& o = *static_cast<const Rect*>(mrt::Unbox(other));
    // Compares the stored fields, not the area covered: Rect(1, 1, 2, 2) and Rect(3, 1, -2, 2)
    // span the same region and are still unequal.
    return FloatEquals(m_X, o.m_X) && FloatEquals(m_Y, o.m_Y) && FloatEquals(m_Width, o.m_Width) &&
           FloatEquals(m_Height, o.m_Height);
}

mrt::String* Rect::ToString() const
{
    // Two decimals for each value, so Rect(1, 2, 3.5, 4) prints as (x:1.00, y:2.00, width:3.50,
    // height:4.00) where the decimal separator is a point.
    return FormatValues("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", m_X, m_Y, m_Width, m_Height);
}

MRT_VALUETYPE(Rect, kQuarnEngineImage, "QuarnEngine", "Rect")
{
    c.Field("m_X", &Rect::m_X, mrt::kFieldPrivate);
    c.Field("m_Y", &Rect::m_Y, mrt::kFieldPrivate);
    c.Field("m_Width", &Rect::m_Width, mrt::kFieldPrivate);
    c.Field("m_Height", &Rect::m_Height, mrt::kFieldPrivate);
    c.Method<&Rect::Constructor>(".ctor", kManagedSpecial);
    c.Method<&Rect::Set>("Set");
    c.Method<&Rect::MinMaxRect>("MinMaxRect");
    c.Method<&Rect::get_x>("get_x", kManagedSpecial);
    c.Method<&Rect::set_x>("set_x", kManagedSpecial);
    c.Method<&Rect::get_y>("get_y", kManagedSpecial);
    c.Method<&Rect::set_y>("set_y", kManagedSpecial);
    c.Method<&Rect::get_width>("get_width", kManagedSpecial);
    c.Method<&Rect::set_width>("set_width", kManagedSpecial);
    c.Method<&Rect::get_height>("get_height", kManagedSpecial);
    c.Method<&Rect::set_height>("set_height", kManagedSpecial);
    // The edges are computed from position and size and are registered as getters only. Setting x
    // moves the whole rectangle: with x = 1 and width = 4, xMax is 5, and after set_x(3) it is 7.
    c.Method<&Rect::get_xMin>("get_xMin", kManagedSpecial);
    c.Method<&Rect::get_yMin>("get_yMin", kManagedSpecial);
    c.Method<&Rect::get_xMax>("get_xMax", kManagedSpecial);
    c.Method<&Rect::get_yMax>("get_yMax", kManagedSpecial);
    c.Method<static_cast<bool (Rect::*)(Vector2) const>(&Rect::Contains)>("Contains");
    // The Vector3 overload ignores z, so a point is tested by x and y alone.
    c.Method<static_cast<bool (Rect::*)(Vector3) const>(&Rect::Contains)>("Contains");
    c.Method<&Rect::GetHashCode>("GetHashCode", kManagedOverride);
    c.Method<&Rect::Equals>("Equals", kManagedOverride);
    c.Method<static_cast<mrt::String* (Rect::*)() const>(&Rect::ToString)>("ToString", kManagedOverride);
}
// Referenced by the registration of the internal calls, so that this class
// is linked wherever the natives are.
void LinkRectClass() {}
} // namespace QuarnEngine
