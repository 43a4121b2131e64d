/*
 * Computes the math routines that are too long for the header and describes both math classes to
 * the managed runtime. Epsilon is settled in two stages: one static constructor fills the float
 * limits, and the other picks one of them and stores it for get_Epsilon, which Approximately
 * depends on. The rounding and conversion helpers are the shared back end of the header's Round
 * and *ToInt members, which widen to double, round, and then convert.
 */
#include "scriptapi/math/Mathf.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include <limits>

namespace QuarnEngine
{
namespace
{
// Storage layout for the static field of Mathf; the class description below binds the managed
// field to it by member pointer.
struct MathfStatics
{
    // Set by the static constructor and registered as init-only, so managed code sees a readonly
    // field.
    float Epsilon;
};
} // namespace

// Has to run before Mathf::StaticConstructor. From zeroed fields that one would pick an Epsilon of
// 0, and Approximately(0, 0) would then test 0 < 0 and be false.
void MathfInternal::StaticConstructor()
{
    MathfInternalStatics* s = mrt::StaticFields<MathfInternalStatics>(mrt::GetClass<MathfInternal>());
    s->FloatMinNormal = 1.17549435e-38f;
    s->FloatMinDenormal = std::numeric_limits<float>::denorm_min();
    // A constant, not a run-time probe, so Mathf.Epsilon becomes the normal limit.
    s->IsFlushToZeroEnabled = true;
}

void Mathf::StaticConstructor()
{
    const MathfInternalStatics* s = mrt::StaticFields<MathfInternalStatics>(mrt::GetClass<MathfInternal>());
    // When denormals are flushed, the denormal limit would behave as zero, hence the larger value.
    // Approximately multiplies it by 8, giving a smallest tolerance of about 9.4e-38 near zero.
    mrt::StaticFields<MathfStatics>(mrt::GetClass<Mathf>())->Epsilon =
        s->IsFlushToZeroEnabled ? s->FloatMinNormal : s->FloatMinDenormal;
}

float Mathf::get_Epsilon() { return mrt::StaticFields<MathfStatics>(mrt::GetClass<Mathf>())->Epsilon; }

// Returns how far value lies on the way from one bound to the other, limited to 0..1. The bounds
// may come in either order: (10, 20, 15) gives 5 / 10 = 0.5.
float Mathf::InverseLerp(float from, float to, float value)
{
    if (from < to)
    {
        // A NaN value fails both tests and comes out of the division as NaN.
        if (value < from)
            return 0.0f;
        if (value > to)
            return 1.0f;
        return (value - from) / (to - from);
    }
    if (from > to)
    {
        if (value < to)
            return 1.0f;
        if (value > from)
            return 0.0f;
        // Measured from the lower bound and then flipped: (20, 10, 12) gives 1 - 2 / 10 = 0.8.
        return 1.0f - (value - to) / (from - to);
    }
    return 0.0f; // equal bounds, or a NaN bound
}

// Splits x into whole part and fraction and treats exact halves apart. 2.5 has the even whole part
// 2 and stays 2; 3.5 has 3 and moves on to 4.
double Mathf::RoundHalfToEven(double x)
{
    // An infinity must leave here, since infinity minus its own whole part is NaN and the fraction
    // tests would mean nothing.
    if (std::isnan(x) || std::isinf(x))
        return x;
    const double integral = std::trunc(x);
    const double fraction = x - integral;
    // Halves are kept out because floor(2.5 + 0.5) would give 3, not the even 2.
    if (x >= 0.0 && fraction != 0.5)
        return std::floor(x + 0.5);
    if (x < 0.0 && fraction != -0.5)
        return std::ceil(x - 0.5);
    // An exact half: the even neighbour.
    if (std::fmod(integral, 2.0) == 0.0)
        return integral;
    // The whole part is odd, so step away from zero: -3.5 has -3 and becomes -4.
    return integral + (x > 0.0 ? 1.0 : -1.0);
}

int32_t Mathf::ToInt32(double x)
{
    // Must be tested first: NaN fails both range comparisons and would reach the cast.
    if (std::isnan(x))
        return 0;
    // Both int32 limits are exact as doubles, so these comparisons lose nothing.
    if (x <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (x >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    // Only values strictly inside the range get here. The cast drops any fraction toward zero,
    // which is why the callers round first: FloorToInt(-1.5) passes -2.0.
    return static_cast<int32_t>(x);
}

int64_t Mathf::RandomNonNegativeLong(mrt::corlib::Random* generator)
{
    // Looked up on the first call and kept for later ones.
    static const mrt::MethodInfo* nextBytes =
        mrt::ClassFindMethod(mrt::GetClass<mrt::corlib::Random>(), "NextBytes", 1, 1);
    auto* bytes = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), 8);
    // A virtual call, so a subclass of Random that overrides NextBytes supplies the bytes.
    mrt::CallVirtual<void>(nextBytes, generator, bytes);
    uint64_t value = 0;
    // Going from the last byte to the first leaves byte 0 lowest: 01 02 followed by zeros gives
    // 0x0201 = 513.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes->Items()[i];
    // Clearing the sign bit, unlike negating, has no overflow case: eight FF bytes give 2^63 - 1.
    return static_cast<int64_t>(value & ~(1ull << 63));
}

MRT_CLASS(MathfInternal, mrt::Object, kQuarnEngineImage, "QuarnEngine.Internal", "MathfInternal")
{
    // Abstract together with sealed is how .NET metadata marks a static class.
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrAbstract | mrt::kTypeAttrSealed);
    c.StaticField("FloatMinNormal", &MathfInternalStatics::FloatMinNormal);
    c.StaticField("FloatMinDenormal", &MathfInternalStatics::FloatMinDenormal);
    c.StaticField("IsFlushToZeroEnabled", &MathfInternalStatics::IsFlushToZeroEnabled);
    c.StaticConstructor<&MathfInternal::StaticConstructor>();
}

MRT_CLASS(Mathf, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Mathf")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrAbstract | mrt::kTypeAttrSealed);
    c.StaticField("Epsilon", &MathfStatics::Epsilon, mrt::kFieldPublic | mrt::kFieldInitOnly);
    c.StaticConstructor<&Mathf::StaticConstructor>();
    c.Method<&Mathf::Sin>("Sin");
    c.Method<&Mathf::Cos>("Cos");
    c.Method<&Mathf::Tan>("Tan");
    c.Method<&Mathf::Acos>("Acos");
    c.Method<&Mathf::Atan2>("Atan2");
    c.Method<&Mathf::Pow>("Pow");
    c.Method<&Mathf::Log>("Log");
    c.Method<&Mathf::Log10>("Log10");
    c.Method<&Mathf::Sqrt>("Sqrt");
    c.Method<&Mathf::Abs>("Abs");
    // Overloaded names need the cast, since the address of Mathf::Min alone does not say which
    // function is meant.
    c.Method<static_cast<float (*)(float, float)>(&Mathf::Min)>("Min");
    c.Method<static_cast<int32_t (*)(int32_t, int32_t)>(&Mathf::Min)>("Min");
    c.Method<static_cast<float (*)(float, float)>(&Mathf::Max)>("Max");
    c.Method<static_cast<int32_t (*)(int32_t, int32_t)>(&Mathf::Max)>("Max");
    c.Method<&Mathf::Floor>("Floor");
    c.Method<&Mathf::Round>("Round");
    c.Method<&Mathf::CeilToInt>("CeilToInt");
    c.Method<&Mathf::FloorToInt>("FloorToInt");
    c.Method<&Mathf::RoundToInt>("RoundToInt");
    c.Method<&Mathf::Sign>("Sign");
    c.Method<static_cast<float (*)(float, float, float)>(&Mathf::Clamp)>("Clamp");
    c.Method<static_cast<int32_t (*)(int32_t, int32_t, int32_t)>(&Mathf::Clamp)>("Clamp");
    c.Method<&Mathf::Clamp01>("Clamp01");
    c.Method<&Mathf::Lerp>("Lerp");
    c.Method<&Mathf::MoveTowards>("MoveTowards");
    c.Method<&Mathf::Approximately>("Approximately");
    c.Method<&Mathf::Repeat>("Repeat");
    c.Method<&Mathf::InverseLerp>("InverseLerp");
    c.Method<&Mathf::DeltaAngle>("DeltaAngle");
    c.Method<&Mathf::RandomNonNegativeLong>("RandomNonNegativeLong");
}
// Referenced by the registration of the internal calls, so that this class
// is linked wherever the natives are.
void LinkMathfClass() {}
} // namespace QuarnEngine
