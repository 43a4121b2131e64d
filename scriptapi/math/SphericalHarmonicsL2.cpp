// Natives and managed members of QuarnEngine.Rendering.SphericalHarmonicsL2.
#include "scriptapi/math/SphericalHarmonicsL2.h"
#include "core/math/SphericalHarmonicsL2.h"
#include "platform/runtime/MrtRegistry.h"
#include <cstring>

using ManagedSH = QuarnEngine::Rendering::SphericalHarmonicsL2;

// The helpers below reinterpret one type as the other in place, which requires equal sizes. The
// assertion stops the build if either type grows or shrinks, but it does not compare the order of
// the coefficients.
static_assert(sizeof(ManagedSH) == sizeof(::SphericalHarmonicsL2), "the managed probe is the engine's");

namespace
{
// The 27 coefficients in storage order.
float* Coefficients(ManagedSH& sh)
{
    return reinterpret_cast<float*>(&sh);
}

::SphericalHarmonicsL2& Engine(ManagedSH& sh)
{
    // Gives a view of the same memory, not a copy, so what the engine's math writes lands directly
    // in the managed probe.
    return *reinterpret_cast<::SphericalHarmonicsL2*>(&sh);
}

// Finds one coefficient for both get_Item and set_Item. It returns a reference, which lets the
// setter assign through it.
float& At(ManagedSH& sh, int32_t rgb, int32_t coefficient)
{
    // Nine coefficients per colour channel, one channel after the other: (1, 3) gives 12 and (2,
    // 8) gives 26, the last one. The 64-bit product keeps a huge rgb from overflowing before the
    // range check.
    const int64_t index = int64_t(rgb) * 9 + coefficient;
    // Only the combined index is checked, so (0, 9) passes and names the same element as (1, 0).
    if (index < 0 || index >= 27)
        mrt::RaiseIndexOutOfRange();
    return Coefficients(sh)[index];
}
} // namespace

namespace icall
{
void SphericalHarmonicsL2_INTERNAL_CALL_ClearInternal(ManagedSH& sh)
{
    Engine(sh).SetZero();
}

void SphericalHarmonicsL2_INTERNAL_CALL_AddAmbientLightInternal(QuarnEngine::Color& color, ManagedSH& sh)
{
    Engine(sh).AddAmbientLight(ColorRGBAf(color.r, color.g, color.b, color.a));
}

void SphericalHarmonicsL2_INTERNAL_CALL_AddDirectionalLightInternal(QuarnEngine::Vector3& direction,
                                                                    QuarnEngine::Color& color,
                                                                    ManagedSH& sh)
{
    Engine(sh).AddDirectionalLight(Vector3f(direction.x, direction.y, direction.z),
                                   ColorRGBAf(color.r, color.g, color.b, color.a));
}
} // namespace icall

namespace QuarnEngine
{
namespace Rendering
{
void SphericalHarmonicsL2::Clear() { INTERNAL_CALL_ClearInternal(*this); }
void SphericalHarmonicsL2::AddAmbientLight(Color color)
{
    Color value = color;
    INTERNAL_CALL_AddAmbientLightInternal(value, *this);
}
void SphericalHarmonicsL2::AddDirectionalLight(Vector3 direction, Color color, float intensity)
{
    // An intensity of 0.5 therefore leaves the colour unchanged, and 1 doubles it. Alpha is scaled
    // along with the other channels.
    const float scale = 2.0f * intensity;
    Color value(color.r * scale, color.g * scale, color.b * scale, color.a * scale);
    Vector3 from = direction;
    INTERNAL_CALL_AddDirectionalLightInternal(from, value, *this);
}
void SphericalHarmonicsL2::INTERNAL_CALL_ClearInternal(SphericalHarmonicsL2& sh)
{
    // The macro argument must be a name from the header's internal call list, since that list
    // declares the slots and drives the registration.
    QUARN_ICALL(SphericalHarmonicsL2_INTERNAL_CALL_ClearInternal)(sh);
}
void SphericalHarmonicsL2::INTERNAL_CALL_AddAmbientLightInternal(Color& color, SphericalHarmonicsL2& sh)
{
    QUARN_ICALL(SphericalHarmonicsL2_INTERNAL_CALL_AddAmbientLightInternal)(color, sh);
}
void SphericalHarmonicsL2::INTERNAL_CALL_AddDirectionalLightInternal(Vector3& direction, Color& color,
                                                                     SphericalHarmonicsL2& sh)
{
    QUARN_ICALL(SphericalHarmonicsL2_INTERNAL_CALL_AddDirectionalLightInternal)(direction, color, sh);
}

float SphericalHarmonicsL2::get_Item(int32_t rgb, int32_t coefficient) { return At(*this, rgb, coefficient); }
void SphericalHarmonicsL2::set_Item(int32_t rgb, int32_t coefficient, float value) { At(*this, rgb, coefficient) = value; }

int32_t SphericalHarmonicsL2::GetHashCode()
{
    // Unsigned arithmetic makes the overflow of the repeated multiplication wrap in a defined way;
    // the sum becomes signed only on return.
    uint32_t h = 17;
    for (int i = 0; i < 27; ++i)
    {
        uint32_t bits;
        // Copies the bit pattern of the float; a numeric conversion would drop the fraction, and
        // small coefficients would all hash alike.
        std::memcpy(&bits, &Coefficients(*this)[i], sizeof(bits));
        h = h * 23u + bits;
    }
    return int32_t(h);
}

bool SphericalHarmonicsL2::Equals(mrt::Object* other)
{
    if (mrt::IsInstance(other, mrt::GetClass<SphericalHarmonicsL2>()) == nullptr)
        return false;
    return op_Equality(*this, *static_cast<const SphericalHarmonicsL2*>(mrt::Unbox(other)));
}

// Exact comparison with no tolerance. A NaN in either operand makes the result false, even when a
// probe is compared with itself.
bool SphericalHarmonicsL2::op_Equality(SphericalHarmonicsL2 lhs, SphericalHarmonicsL2 rhs)
{
    for (int i = 0; i < 27; ++i)
        if (!(Coefficients(lhs)[i] == Coefficients(rhs)[i]))
            return false;
    return true;
}

bool SphericalHarmonicsL2::op_Inequality(SphericalHarmonicsL2 lhs, SphericalHarmonicsL2 rhs)
{
    return !op_Equality(lhs, rhs);
}

// lhs is passed by value, so the loop scales a private copy and the caller's probe stays as it
// was. op_Addition uses its lhs the same way.
SphericalHarmonicsL2 SphericalHarmonicsL2::op_Multiply(SphericalHarmonicsL2 lhs, float rhs)
{
    for (int i = 0; i < 27; ++i)
        Coefficients(lhs)[i] *= rhs;
    return lhs;
}

SphericalHarmonicsL2 SphericalHarmonicsL2::op_Multiply(float lhs, SphericalHarmonicsL2 rhs)
{
    return op_Multiply(rhs, lhs);
}

SphericalHarmonicsL2 SphericalHarmonicsL2::op_Addition(SphericalHarmonicsL2 lhs, SphericalHarmonicsL2 rhs)
{
    for (int i = 0; i < 27; ++i)
        Coefficients(lhs)[i] += Coefficients(rhs)[i];
    return lhs;
}
} // namespace Rendering
} // namespace QuarnEngine

// Expands the header's list once per native. It has to run before a wrapper's lookup can find
// these natives by their managed names.
void RegisterSphericalHarmonicsInternalCalls() { QUARN_SPHERICAL_HARMONICS_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
