/*
 * Computes eased values from t (time so far), b (start value), c (change) and d (duration), as
 * plain function pointers and as runtime delegates. Each public curve tests d before its raw
 * formula divides by it. CurveForType indexes a table of pointers; EaseFunctionForType uses the
 * same index into a table of names, finds the registered method of that name and binds a delegate
 * to it, which Invoke then calls directly or through the dynamic route. The enum numbers, both
 * tables and the registered names have to stay in step.
 */
#include "game/frontend/EaseFunctions.h"
#include "game/GameLiterals.h"
#include <cmath>

namespace Game
{
namespace
{
// Held in double so that the angles are formed in double; the curves narrow the result to float
// afterwards.
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// The raw curves, in single precision except where a term is evaluated in
// double and converted back.
float RawLinear(float t, float b, float c, float d) { return (t * c) / d + b; }

float RawSineIn(float t, float b, float c, float d)
{
    // The cosine falls from 1 to 0 over a quarter turn, so the value runs from c - c + b = b at t
    // = 0 to c + b at t = d.
    return c - float(std::cos(double(t / d) * kHalfPi)) * c + b;
}
float RawSineOut(float t, float b, float c, float d) { return float(std::sin(double(t / d) * kHalfPi)) * c + b; }
float RawSineInOut(float t, float b, float c, float d)
{
    // Half a turn of cosine: at t = d it is -1, and -c/2 * (-1 - 1) gives the full c.
    return -c / 2.0f * (float(std::cos(double(t) * kPi / double(d))) - 1.0f) + b;
}

float RawQuadIn(float t, float b, float c, float d)
{
    const float u = t / d;
    return c * u * u + b;
}
float RawQuadOut(float t, float b, float c, float d)
{
    const float u = t / d;
    // The parabola has its top at u = 1, so the curve arrives with no speed left. At u = 0.5 it is
    // already at -0.5 * -1.5 = 0.75 of c.
    return -c * u * (u - 2.0f) + b;
}
float RawQuadInOut(float t, float b, float c, float d)
{
    // Scaled to run from 0 to 2, with 1 as the midpoint where both halves give c/2. At three
    // quarters of d, v is 1.5, becomes 0.5 below, and -0.5 * (0.5 * -1.5 - 1) gives 0.875 of c.
    float v = t / (d * 0.5f);
    if (v < 1.0f)
        return c / 2.0f * v * v + b;
    v -= 1.0f;
    return -c / 2.0f * (v * (v - 2.0f) - 1.0f) + b;
}

float RawCubicIn(float t, float b, float c, float d)
{
    const float u = t / d;
    return c * u * u * u + b;
}
float RawCubicOut(float t, float b, float c, float d)
{
    // w runs from -1 to 0, so the cube climbs from -1 to 0 and the added 1 turns that into 0 to 1.
    // Halfway, -0.125 + 1 gives 0.875 of c.
    const float w = t / d - 1.0f;
    return c * (w * w * w + 1.0f) + b;
}
float RawCubicInOut(float t, float b, float c, float d)
{
    const float v = t / (d * 0.5f);
    if (v < 1.0f)
        return c / 2.0f * v * v * v + b;
    // For the second half v is 1 to 2 and w is -1 to 0, which mirrors the first half. At v = 1.5
    // the factor is (-0.125 + 2) / 2 = 0.9375.
    const float w = v - 2.0f;
    return c / 2.0f * (w * w * w + 2.0f) + b;
}

float RawQuartIn(float t, float b, float c, float d)
{
    const float u = t / d;
    return c * u * u * u * u + b;
}
float RawQuartOut(float t, float b, float c, float d)
{
    const float w = t / d - 1.0f;
    // An even power loses the sign of w, so the odd-power form w^n + 1 would run the wrong way
    // here; the negated w^4 - 1 goes from 0 up to 1 instead.
    return -c * (w * w * w * w - 1.0f) + b;
}
float RawQuartInOut(float t, float b, float c, float d)
{
    const float v = t / (d * 0.5f);
    if (v < 1.0f)
        return c / 2.0f * v * v * v * v + b;
    const float w = v - 2.0f;
    return -c / 2.0f * (w * w * w * w - 2.0f) + b;
}

float RawQuintIn(float t, float b, float c, float d)
{
    const float u = t / d;
    return c * u * u * u * u * u + b;
}
float RawQuintOut(float t, float b, float c, float d)
{
    // The fifth power is odd again, so this takes the same form as the cubic, only flatter near
    // the end.
    const float w = t / d - 1.0f;
    return c * (w * w * w * w * w + 1.0f) + b;
}
float RawQuintInOut(float t, float b, float c, float d)
{
    const float v = t / (d * 0.5f);
    if (v < 1.0f)
        return c / 2.0f * v * v * v * v * v + b;
    const float w = v - 2.0f;
    return c / 2.0f * (w * w * w * w * w + 2.0f) + b;
}

float RawExpoIn(float t, float b, float c, float d)
{
    // The power never reaches 0: at t = 0 it would still be 2^-10, a jump of c/1024 away from b.
    // The exact start is returned instead.
    if (t == 0.0f)
        return b;
    return c * float(std::pow(2.0, double(10.0f * (t / d - 1.0f)))) + b;
}
float RawExpoOut(float t, float b, float c, float d)
{
    // Without this the curve would stop at 1 - 2^-10, about 0.999 of c, and never land on the end
    // value.
    if (t == d)
        return b + c;
    return c * float(1.0 - std::pow(2.0, double(-10.0f * t / d))) + b;
}
float RawExpoInOut(float t, float b, float c, float d)
{
    // Both ends need the exact value here, as each half approaches its own end only to within
    // c/2048.
    if (t == 0.0f)
        return b;
    if (t == d)
        return b + c;
    const float v = t / (d * 0.5f);
    if (v < 1.0f)
        return c / 2.0f * float(std::pow(2.0, double(10.0f * (v - 1.0f)))) + b;
    // At v = 1 the power is 1, so this half starts at c/2, where the first half ends.
    return c / 2.0f * float(2.0 - std::pow(2.0, double(-10.0f * (v - 1.0f)))) + b;
}

float RawCircIn(float t, float b, float c, float d)
{
    const float u = t / d;
    // A quarter of a circle. t must stay between 0 and d: past d the root is taken of a negative
    // number and the result is not a number.
    return b - c * (std::sqrt(1.0f - u * u) - 1.0f);
}
float RawCircOut(float t, float b, float c, float d)
{
    // w runs from -1 to 0, so the root rises from 0 to 1 and is steepest at the start.
    const float w = t / d - 1.0f;
    return c * std::sqrt(1.0f - w * w) + b;
}
float RawCircInOut(float t, float b, float c, float d)
{
    const float v = t / (d * 0.5f);
    if (v < 1.0f)
        return -c / 2.0f * (std::sqrt(1.0f - v * v) - 1.0f) + b;
    // Shifted so that the second arc ends at w = 0, where (1 + 1) * c/2 gives the full change.
    const float w = v - 2.0f;
    return c / 2.0f * (std::sqrt(1.0f - w * w) + 1.0f) + b;
}

float RawElasticIn(float t, float b, float c, float d)
{
    // The formula leaves a small remnant of the swing at the start, of the order of c/1024, so
    // both ends are answered exactly before it is used.
    if (t == 0.0f)
        return b;
    const float u = t / d;
    if (u == 1.0f)
        return b + c;
    // p is the length of one swing, 0.3 of the duration, and s is a quarter of it. The shift by s
    // puts the sine at its peak when w is 0, so the growing swing meets b + c at the end.
    const float p = 0.3f * d;
    const float s = p / 4.0f;
    const float w = u - 1.0f;
    const double product =
        double(c) * std::pow(2.0, double(10.0f * w)) * std::sin(-kTwoPi * double(w * d - s) / double(p));
    return b + float(product);
}
float RawElasticOut(float t, float b, float c, float d)
{
    if (t == 0.0f)
        return b;
    const float u = t / d;
    if (u == 1.0f)
        return b + c;
    const float p = 0.3f * d;
    // The quarter-swing shift makes the sine -1 at u = 0, where b + c - c gives b. From there the
    // swing around b + c shrinks by 2^-10 over the duration.
    const float s = p / 4.0f;
    const double sum = double(b) + double(c) +
                       double(c) * std::pow(2.0, double(-10.0f * u)) * std::sin(kTwoPi * double(u * d - s) / double(p));
    return float(sum);
}
float RawElasticInOut(float t, float b, float c, float d)
{
    if (t == 0.0f)
        return b;
    // v runs from 0 to 2, so the end test compares with 2 and not with 1.
    const float v = t / (d * 0.5f);
    if (v == 2.0f)
        return b + c;
    const float p = d * 0.45000002f;
    const float s = p / 4.0f;
    const float w = v - 1.0f;
    // At the midpoint w is 0 and the sine is -1: the first half gives -0.5 * -c and the second c -
    // 0.5 * c, so the halves meet at b + c/2.
    const double angle = kTwoPi * double(w * d - s) / double(p);
    if (v < 1.0f)
        return b + -0.5f * float(double(c) * std::pow(2.0, double(10.0f * w)) * std::sin(angle));
    return float(double(b) + double(c) + 0.5 * double(c) * std::pow(2.0, double(-10.0f * w)) * std::sin(angle));
}

// Sets how far the Back curves overshoot: with 1.70158 the dip below b, or the rise past b + c, is
// about a tenth of c.
constexpr float kBack = 1.70158f;
// Larger because each half of the in-out curve covers only c/2: the dip is about a fifth of that
// half, which is again about a tenth of c.
constexpr float kBackInOut = 2.5949094f;
float RawBackIn(float t, float b, float c, float d)
{
    const float u = t / d;
    // Negative while u is below 1.70158 / 2.70158, about 0.63, so the value first moves away from
    // the target. Callers must accept values outside b to b + c.
    return c * u * u * ((kBack + 1.0f) * u - kBack) + b;
}
float RawBackOut(float t, float b, float c, float d)
{
    const float w = t / d - 1.0f;
    return c * (w * w * ((kBack + 1.0f) * w + kBack) + 1.0f) + b;
}
float RawBackInOut(float t, float b, float c, float d)
{
    const float v = t / (d * 0.5f);
    if (v < 1.0f)
        return c / 2.0f * (v * v * ((kBackInOut + 1.0f) * v - kBackInOut)) + b;
    const float w = v - 2.0f;
    return c / 2.0f * (w * w * ((kBackInOut + 1.0f) * w + kBackInOut) + 2.0f) + b;
}

float RawBounceOut(float t, float b, float c, float d)
{
    // Four arcs of the same parabola, joined where each reaches the full c. 7.5625 is 2.75
    // squared, so the first arc hits 1 at u = 1/2.75. The later arcs are centred between their
    // limits and dip to 0.75, 0.9375 and 0.984375 of c; at u = 1 the last one gives 0.015625 +
    // 0.984375 = 1.
    const float u = t / d;
    if (double(u) < 1.0 / 2.75)
        return c * (7.5625f * u * u) + b;
    if (double(u) < 2.0 / 2.75)
    {
        const float w = u - 0.54545456f;
        return c * (7.5625f * w * w + 0.75f) + b;
    }
    if (double(u) < 2.5 / 2.75)
    {
        const float w = u - 0.8181818f;
        return c * (7.5625f * w * w + 0.9375f) + b;
    }
    const float w = u - 0.95454544f;
    return c * (7.5625f * w * w + 0.984375f) + b;
}
// BounceOut played backwards and upside down: the remaining time goes in, with a start of 0, and
// the result is taken from c. The raw curve can be called since d was tested by the public
// wrapper.
float RawBounceIn(float t, float b, float c, float d) { return c - RawBounceOut(d - t, 0.0f, c, d) + b; }
float RawBounceInOut(float t, float b, float c, float d)
{
    // Each half runs at double speed and half height. At t = d/4 BounceOut is asked for d/2 and
    // gives 0.765625 of c, so the value is (1 - 0.765625) * 0.5, about 0.117 of c.
    if (t < d / 2.0f)
        return (c - RawBounceOut(d - 2.0f * t, 0.0f, c, d)) * 0.5f + b;
    return RawBounceOut(2.0f * t - d, 0.0f, c, d) * 0.5f + c * 0.5f + b;
}

float RawPunch(float t, float, float c, float d)
{
    if (t == 0.0f)
        return 0.0f;
    const float u = t / d;
    if (u == 1.0f)
        return 0.0f;
    // A sine with a period of 0.3 of the duration under a decay of 2^-10, swinging around 0 and
    // not around b. At u = 0.075 the sine peaks and the value is about 0.59 of c. The start and
    // end tests above make both ends exactly 0.
    return c * std::pow(2.0f, -10.0f * u) * std::sin(6.2831855f * u / 0.3f);
}

// A curve with the end value for a duration of 0 or less, so that no
// division by zero reaches a transform.
template<EaseCurve Raw>
float Guarded(float t, float b, float c, float d)
{
    // Written as a negated comparison so that a duration that is not a number is caught too; d <=
    // 0 would let it through.
    if (!(d > 0.0f))
        return b + c;
    return Raw(t, b, c, d);
}

// The table of curves by type.
constexpr EaseCurve kCurves[32] = {
    &EaseCurves::Linear,     &EaseCurves::SineIn,     &EaseCurves::SineOut,      &EaseCurves::SineInOut,
    &EaseCurves::QuadIn,     &EaseCurves::QuadOut,    &EaseCurves::QuadInOut,    &EaseCurves::CubicIn,
    &EaseCurves::CubicOut,   &EaseCurves::CubicInOut, &EaseCurves::QuartIn,      &EaseCurves::QuartOut,
    &EaseCurves::QuartInOut, &EaseCurves::QuintIn,    &EaseCurves::QuintOut,     &EaseCurves::QuintInOut,
    &EaseCurves::ExpoIn,     &EaseCurves::ExpoOut,    &EaseCurves::ExpoInOut,    &EaseCurves::CircIn,
    &EaseCurves::CircOut,    &EaseCurves::CircInOut,  &EaseCurves::ElasticIn,    &EaseCurves::ElasticOut,
    &EaseCurves::ElasticInOut, &EaseCurves::BackIn,   &EaseCurves::BackOut,      &EaseCurves::BackInOut,
    &EaseCurves::BounceIn,   &EaseCurves::BounceOut,  &EaseCurves::BounceInOut,  &EaseCurves::Punch,
};

// Must list the names in the order of kCurves and of the EaseType values. A name out of place
// makes the delegate and the function pointer of one type compute different curves.
constexpr const char* kCurveNames[32] = {
    "Linear",   "SineIn",    "SineOut",      "SineInOut",  "QuadIn",    "QuadOut",    "QuadInOut",  "CubicIn",
    "CubicOut", "CubicInOut", "QuartIn",     "QuartOut",   "QuartInOut", "QuintIn",   "QuintOut",   "QuintInOut",
    "ExpoIn",   "ExpoOut",   "ExpoInOut",    "CircIn",     "CircOut",   "CircInOut",  "ElasticIn",  "ElasticOut",
    "ElasticInOut", "BackIn", "BackOut",     "BackInOut",  "BounceIn",  "BounceOut",  "BounceInOut", "Punch",
};

// Keeps both table lookups in bounds: -1, 32 and other unknown types become 0, which is Linear.
int32_t CurveIndex(int32_t type) { return type >= 1 && type <= 31 ? type : 0; }
} // namespace

// Builds each public curve by pasting its name onto Raw. Punch is written out by hand because its
// end value is 0 and not b + c.
#define GAME_EASE_CURVE(Name)                                                                                         \
    float EaseCurves::Name(float t, float b, float c, float d) { return Guarded<&Raw##Name>(t, b, c, d); }
GAME_EASE_CURVE(Linear)
GAME_EASE_CURVE(SineIn)
GAME_EASE_CURVE(SineOut)
GAME_EASE_CURVE(SineInOut)
GAME_EASE_CURVE(QuadIn)
GAME_EASE_CURVE(QuadOut)
GAME_EASE_CURVE(QuadInOut)
GAME_EASE_CURVE(CubicIn)
GAME_EASE_CURVE(CubicOut)
GAME_EASE_CURVE(CubicInOut)
GAME_EASE_CURVE(QuartIn)
GAME_EASE_CURVE(QuartOut)
GAME_EASE_CURVE(QuartInOut)
GAME_EASE_CURVE(QuintIn)
GAME_EASE_CURVE(QuintOut)
GAME_EASE_CURVE(QuintInOut)
GAME_EASE_CURVE(ExpoIn)
GAME_EASE_CURVE(ExpoOut)
GAME_EASE_CURVE(ExpoInOut)
GAME_EASE_CURVE(CircIn)
GAME_EASE_CURVE(CircOut)
GAME_EASE_CURVE(CircInOut)
GAME_EASE_CURVE(ElasticIn)
GAME_EASE_CURVE(ElasticOut)
GAME_EASE_CURVE(ElasticInOut)
GAME_EASE_CURVE(BackIn)
GAME_EASE_CURVE(BackOut)
GAME_EASE_CURVE(BackInOut)
GAME_EASE_CURVE(BounceIn)
GAME_EASE_CURVE(BounceOut)
GAME_EASE_CURVE(BounceInOut)
#undef GAME_EASE_CURVE

// Punch ends at 0 whatever b is, so its end value for a non-positive
// duration is 0 as well.
float EaseCurves::Punch(float t, float b, float c, float d)
{
    if (!(d > 0.0f))
        return 0.0f;
    return RawPunch(t, b, c, d);
}

EaseCurve EaseCurves::CurveForType(int32_t type) { return kCurves[CurveIndex(type)]; }

// Allocates a new delegate on each call, so a caller should keep the result instead of asking
// again every tick.
EaseFunction* EaseCurves::EaseFunctionForType(int32_t type)
{
    // The curve methods are looked up once, on the first call.
    static const mrt::MethodInfo* s_Methods[32] = {};
    // Set only after the whole table is filled. A name that was not found stays null in the table
    // and raises below, and only when that type is asked for.
    static bool s_Resolved = false;
    if (!s_Resolved)
    {
        for (int i = 0; i < 32; ++i)
            s_Methods[i] = mrt::ClassFindMethod(mrt::GetClass<EaseCurves>(), kCurveNames[i], 4, 2);
        s_Resolved = true;
    }
    const mrt::MethodInfo* method = s_Methods[CurveIndex(type)];
    if (method == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingMethodException", kCurveNames[CurveIndex(type)]);
    // The curves are static, so there is no target object. Invoke's direct call depends on that.
    return static_cast<EaseFunction*>(mrt::DelegateNew(mrt::GetClass<EaseFunction>(), nullptr, method));
}

float EaseFunction::Invoke(float t, float b, float c, float d)
{
    // The direct call fits just one plain static method: a target or an invocation list needs the
    // dynamic route. The method pointer takes the MethodInfo as an extra last argument, so the
    // cast must keep that parameter.
    if (invocationList == nullptr && target == nullptr && method != nullptr && methodPointer != nullptr)
        return reinterpret_cast<float (*)(float, float, float, float, const mrt::MethodInfo*)>(methodPointer)(t, b, c, d,
                                                                                                             method);
    // The dynamic route takes the address of each argument and returns a boxed float.
    void* args[4] = {&t, &b, &c, &d};
    mrt::Exception* thrown = nullptr;
    mrt::Object* result = mrt::DelegateInvokeDynamic(this, args, &thrown);
    // The exception comes back as a value, so it is raised again here; otherwise the caller would
    // go on with a made-up result.
    if (thrown != nullptr)
        mrt::Raise(thrown);
    return result != nullptr ? *static_cast<float*>(mrt::Unbox(result)) : 0.0f;
}

MRT_CLASS(EaseFunction, mrt::MulticastDelegate, GameLiterals::kImage, "", "EaseFunction")
{
    c.Method<&EaseFunction::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot |
                                                  mrt::kMethodHideBySig);
}

MRT_ENUM(EaseType, GameLiterals::kImage, "", "EaseType") {}

// Registers each curve under its own C++ name, with four parameters, which is what
// EaseFunctionForType searches for. A curve missing here raises MissingMethodException when its
// delegate is requested.
MRT_CLASS(EaseCurves, mrt::Object, GameLiterals::kImage, "", "EaseCurves")
{
#define GAME_EASE_METHOD(Name) c.Method<&EaseCurves::Name>(#Name, mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig);
    GAME_EASE_METHOD(Linear)
    GAME_EASE_METHOD(SineIn)
    GAME_EASE_METHOD(SineOut)
    GAME_EASE_METHOD(SineInOut)
    GAME_EASE_METHOD(QuadIn)
    GAME_EASE_METHOD(QuadOut)
    GAME_EASE_METHOD(QuadInOut)
    GAME_EASE_METHOD(CubicIn)
    GAME_EASE_METHOD(CubicOut)
    GAME_EASE_METHOD(CubicInOut)
    GAME_EASE_METHOD(QuartIn)
    GAME_EASE_METHOD(QuartOut)
    GAME_EASE_METHOD(QuartInOut)
    GAME_EASE_METHOD(QuintIn)
    GAME_EASE_METHOD(QuintOut)
    GAME_EASE_METHOD(QuintInOut)
    GAME_EASE_METHOD(ExpoIn)
    GAME_EASE_METHOD(ExpoOut)
    GAME_EASE_METHOD(ExpoInOut)
    GAME_EASE_METHOD(CircIn)
    GAME_EASE_METHOD(CircOut)
    GAME_EASE_METHOD(CircInOut)
    GAME_EASE_METHOD(ElasticIn)
    GAME_EASE_METHOD(ElasticOut)
    GAME_EASE_METHOD(ElasticInOut)
    GAME_EASE_METHOD(BackIn)
    GAME_EASE_METHOD(BackOut)
    GAME_EASE_METHOD(BackInOut)
    GAME_EASE_METHOD(BounceIn)
    GAME_EASE_METHOD(BounceOut)
    GAME_EASE_METHOD(BounceInOut)
    GAME_EASE_METHOD(Punch)
#undef GAME_EASE_METHOD
}
} // namespace Game
