#pragma once
#include "render/shaders/FastPropertyName.h"

namespace Lumaform
{
// A render-state number of a shader: a literal value, or (0, name) when the
// shader names a property (the name is -1 for a literal).
struct StateValue
{
    float value = 0.0f;
    FastPropertyName name;

    StateValue() = default;
    StateValue(float value_, int32_t name_) : value(value_), name(name_) {}
    bool operator==(const StateValue& o) const { return value == o.value && name == o.name; }
};

// Four state values and a name for the whole vector; the components are used
// while the whole-vector name is -1.
struct StateVector
{
    StateValue components[4];
    FastPropertyName name;
};
}  // namespace Lumaform
