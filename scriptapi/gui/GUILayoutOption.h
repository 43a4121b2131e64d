#pragma once
// QuarnEngine.GUILayoutOption: one size or stretch request a script passes to
// a layout control (GUILayout.Width, GUILayout.Height, ...). The value is a
// boxed float for the size types and a boxed integer for the stretch and
// spacing types.
#include "platform/runtime/MrtCorlib.h"
#include <cstdint>

namespace QuarnEngine
{
struct GUILayoutOption : mrt::Object
{
    // QuarnEngine.GUILayoutOption/Type: the codes the layout acts on; the
    // layout ignores every other value.
    enum Type : int32_t
    {
        fixedWidth = 0,
        fixedHeight = 1,
        minWidth = 2,
        maxWidth = 3,
        minHeight = 4,
        maxHeight = 5,
        stretchWidth = 6,
        stretchHeight = 7,
        spacing = 13,
    };

    Type type;
    mrt::Object* value;

    void Constructor(Type inType, mrt::Object* inValue);

    // A new option of the type holding the float, or the integer, boxed.
    static GUILayoutOption* NewFloat(Type type, float value);
    static GUILayoutOption* NewInt(Type type, int32_t value);
    // The value unboxed with an exact type check: another boxed type raises
    // InvalidCastException; a null value NullReferenceException.
    float FloatValue() const;
    int32_t IntValue() const;
};

using GUILayoutOptionArray = mrt::ArrayOf<GUILayoutOption*>;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(GUILayoutOption, type) == 16 && offsetof(GUILayoutOption, value) == 24);
#pragma GCC diagnostic pop
} // namespace QuarnEngine
