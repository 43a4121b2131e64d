/*
 * Converts float colours to byte colours, compares boxed colours, formats both kinds as text and
 * describes both to the managed runtime. The registration blocks tie each managed field and method
 * name to its C++ member, so a renamed or added member has to be matched there.
 */
#include "scriptapi/math/Color.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/math/QuarnString.h"

namespace QuarnEngine
{
namespace
{
// Maps one channel to a byte: 0.5 becomes 127.5 and is cut to 127, 0.999 gives 254, and 1 gives
// 255.
uint8_t ChannelToByte(float c)
{
    // Written as a negated test because NaN fails every comparison; with c < 0 it would slip past
    // both checks and reach the cast, which is undefined for NaN.
    if (!(c >= 0.0f)) // below 0, or NaN
        return 0;
    if (c > 1.0f)
        return 255;
    // Here c lies in [0, 1], so the product fits a byte.
    return static_cast<uint8_t>(c * 255.0f);
}
} // namespace

bool Color::Equals(mrt::Object* other) const
{
    // This check has to come before Unbox, whose result is cast to Color with no further test.
    if (mrt::IsInstance(other, mrt::GetClass<Color>()) == nullptr)
        return false;
    const Color& o = *static_cast<const Color*>(mrt::Unbox(other));
    // Compares channel by channel without tolerance; two NaN channels count as equal, so a colour
    // holding NaN still equals its own copy.
    return FloatEquals(r, o.r) && FloatEquals(g, o.g) && FloatEquals(b, o.b) && FloatEquals(a, o.a);
}

Color32 Color::op_Implicit_Color32(Color c)
{
    return Color32(ChannelToByte(c.r), ChannelToByte(c.g), ChannelToByte(c.b), ChannelToByte(c.a));
}

// Three decimals per channel: (1, 0.5, 0, 1) reads RGBA(1.000, 0.500, 0.000, 1.000).
mrt::String* Color::ToString() const { return FormatValues("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", r, g, b, a); }

mrt::String* Color32::ToString() const { return FormatValues("RGBA({0}, {1}, {2}, {3})", r, g, b, a); }

MRT_VALUETYPE(Color, kQuarnEngineImage, "QuarnEngine", "Color")
{
    c.Field("r", &Color::r);
    c.Field("g", &Color::g);
    c.Field("b", &Color::b);
    c.Field("a", &Color::a);
    c.Method<&Color::Constructor>(".ctor", kManagedSpecial);
    // Shares the name .ctor with the four-argument constructor; the parameter list tells them
    // apart.
    c.Method<&Color::Constructor3>(".ctor", kManagedSpecial);
    c.Method<&Color::GetHashCode>("GetHashCode", kManagedOverride);
    c.Method<&Color::Equals>("Equals", kManagedOverride);
    c.Method<&Color::Lerp>("Lerp");
    c.Method<&Color::get_red>("get_red", kManagedSpecial);
    c.Method<&Color::get_green>("get_green", kManagedSpecial);
    c.Method<&Color::get_blue>("get_blue", kManagedSpecial);
    c.Method<&Color::get_white>("get_white", kManagedSpecial);
    c.Method<&Color::get_black>("get_black", kManagedSpecial);
    c.Method<&Color::get_yellow>("get_yellow", kManagedSpecial);
    c.Method<&Color::get_cyan>("get_cyan", kManagedSpecial);
    c.Method<&Color::get_magenta>("get_magenta", kManagedSpecial);
    c.Method<&Color::get_gray>("get_gray", kManagedSpecial);
    c.Method<&Color::get_grey>("get_grey", kManagedSpecial);
    c.Method<&Color::op_Subtraction>("op_Subtraction", kManagedSpecial);
    c.Method<&Color::op_Multiply>("op_Multiply", kManagedSpecial);
    c.Method<&Color::op_Implicit>("op_Implicit", kManagedSpecial);
    // Both conversions take a Color and differ only in return type. Managed code allows that for
    // op_Implicit, but C++ can't overload on it, hence the separate C++ name registered under the
    // shared managed one.
    c.Method<&Color::op_Implicit_Color32>("op_Implicit", kManagedSpecial);
    c.Method<static_cast<mrt::String* (Color::*)() const>(&Color::ToString)>("ToString", kManagedOverride);
}

MRT_VALUETYPE(Color32, kQuarnEngineImage, "QuarnEngine", "Color32")
{
    c.Field("r", &Color32::r);
    c.Field("g", &Color32::g);
    c.Field("b", &Color32::b);
    c.Field("a", &Color32::a);
    c.Method<&Color32::Constructor>(".ctor", kManagedSpecial);
    c.Method<static_cast<mrt::String* (Color32::*)() const>(&Color32::ToString)>("ToString", kManagedOverride);
}
// Referenced by the registration of the internal calls, so that this class
// is linked wherever the natives are.
void LinkColorClass() {}
} // namespace QuarnEngine
