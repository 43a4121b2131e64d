#pragma once
// The tween library's ease curves: 32 pure functions of (t, b, c, d) named by
// EaseType, and EaseFunction, the callable a tween property evaluates once
// per tick.
#include "platform/runtime/MrtRegistry.h"
#include <cstdint>

namespace Game
{
enum class EaseType : int32_t
{
    Linear = 0,
    SineIn, SineOut, SineInOut,
    QuadIn, QuadOut, QuadInOut,
    CubicIn, CubicOut, CubicInOut,
    QuartIn, QuartOut, QuartInOut,
    QuintIn, QuintOut, QuintInOut,
    ExpoIn, ExpoOut, ExpoInOut,
    CircIn, CircOut, CircInOut,
    ElasticIn, ElasticOut, ElasticInOut,
    BackIn, BackOut, BackInOut,
    BounceIn, BounceOut, BounceInOut,
    Punch,
};

using EaseCurve = float (*)(float t, float b, float c, float d);

// The delegate type of a curve: (t, b, c, d) -> value.
struct EaseFunction : mrt::MulticastDelegate
{
    // Calls the bound curve; a plain static curve is called directly, so a
    // tick allocates nothing.
    float Invoke(float t, float b, float c, float d);
};

// The curve functions, one per enumerator. A duration of 0 or less gives
// the end value (b + c; 0 for Punch) instead of dividing by it.
struct EaseCurves : mrt::Object
{
    static float Linear(float t, float b, float c, float d);
    static float SineIn(float t, float b, float c, float d);
    static float SineOut(float t, float b, float c, float d);
    static float SineInOut(float t, float b, float c, float d);
    static float QuadIn(float t, float b, float c, float d);
    static float QuadOut(float t, float b, float c, float d);
    static float QuadInOut(float t, float b, float c, float d);
    static float CubicIn(float t, float b, float c, float d);
    static float CubicOut(float t, float b, float c, float d);
    static float CubicInOut(float t, float b, float c, float d);
    static float QuartIn(float t, float b, float c, float d);
    static float QuartOut(float t, float b, float c, float d);
    static float QuartInOut(float t, float b, float c, float d);
    static float QuintIn(float t, float b, float c, float d);
    static float QuintOut(float t, float b, float c, float d);
    static float QuintInOut(float t, float b, float c, float d);
    static float ExpoIn(float t, float b, float c, float d);
    static float ExpoOut(float t, float b, float c, float d);
    static float ExpoInOut(float t, float b, float c, float d);
    static float CircIn(float t, float b, float c, float d);
    static float CircOut(float t, float b, float c, float d);
    static float CircInOut(float t, float b, float c, float d);
    static float ElasticIn(float t, float b, float c, float d);
    static float ElasticOut(float t, float b, float c, float d);
    static float ElasticInOut(float t, float b, float c, float d);
    static float BackIn(float t, float b, float c, float d);
    static float BackOut(float t, float b, float c, float d);
    static float BackInOut(float t, float b, float c, float d);
    static float BounceIn(float t, float b, float c, float d);
    static float BounceOut(float t, float b, float c, float d);
    static float BounceInOut(float t, float b, float c, float d);
    static float Punch(float t, float b, float c, float d);

    // The curve of the type: values 1 to 31 their own, 0 and anything else
    // Linear.
    static EaseCurve CurveForType(int32_t type);
    // A new callable bound to the curve of the type.
    static EaseFunction* EaseFunctionForType(int32_t type);
};

inline EaseFunction* EaseFunctionForType(EaseType type) { return EaseCurves::EaseFunctionForType(int32_t(type)); }
} // namespace Game
