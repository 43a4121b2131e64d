#pragma once
// QuarnEngine.Mathf: single-precision math routines with the clamps,
// tie-breaks and tolerances the game relies on. No member needs the engine.
#include "platform/runtime/MrtRandom.h"
#include <cmath>
#include <cstdint>

namespace QuarnEngine
{
// The separate holder of the float limits Mathf.Epsilon is chosen from.
struct MathfInternal : mrt::Object
{
    static void StaticConstructor();
};

struct MathfInternalStatics
{
    float FloatMinNormal;        // 1.17549435e-38
    float FloatMinDenormal;      // 1.4e-45
    bool IsFlushToZeroEnabled;   // denormals are flushed on this system
};

struct Mathf : mrt::Object
{
    static void StaticConstructor();
    // The smallest positive float kept without flushing (1.17549435e-38).
    static float get_Epsilon();

    static float Sin(float f) { return static_cast<float>(std::sin(static_cast<double>(f))); }
    static float Cos(float f) { return static_cast<float>(std::cos(static_cast<double>(f))); }
    static float Tan(float f) { return static_cast<float>(std::tan(static_cast<double>(f))); }
    static float Acos(float f) { return static_cast<float>(std::acos(static_cast<double>(f))); }
    static float Atan2(float y, float x) { return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))); }
    static float Pow(float f, float p) { return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p))); }
    static float Log(float f) { return static_cast<float>(std::log(static_cast<double>(f))); }
    static float Log10(float f) { return static_cast<float>(std::log10(static_cast<double>(f))); }
    static float Sqrt(float f) { return std::sqrt(f); }
    static float Abs(float f) { return std::fabs(f); }
    static float Min(float a, float b) { return a < b ? a : b; }
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    static float Floor(float f) { return static_cast<float>(std::floor(static_cast<double>(f))); }
    // Nearest integer, halves to even (0.5 -> 0, 1.5 -> 2, -2.5 -> -2).
    static float Round(float f) { return static_cast<float>(RoundHalfToEven(static_cast<double>(f))); }
    static int32_t CeilToInt(float f) { return ToInt32(std::ceil(static_cast<double>(f))); }
    static int32_t FloorToInt(float f) { return ToInt32(std::floor(static_cast<double>(f))); }
    static int32_t RoundToInt(float f) { return ToInt32(RoundHalfToEven(static_cast<double>(f))); }
    // 1 for f >= 0 (so also for -0), else -1 (also for NaN).
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
    static float Clamp(float value, float min, float max)
    {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }
    static int32_t Clamp(int32_t value, int32_t min, int32_t max)
    {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }
    static float Clamp01(float value)
    {
        if (value < 0.0f)
            return 0.0f;
        if (value > 1.0f)
            return 1.0f;
        return value;
    }
    static float Lerp(float a, float b, float t) { return (b - a) * Clamp01(t) + a; }
    static float MoveTowards(float current, float target, float maxDelta)
    {
        if (Abs(target - current) <= maxDelta)
            return target;
        return current + Sign(target - current) * maxDelta;
    }
    static bool Approximately(float a, float b)
    {
        return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), get_Epsilon() * 8.0f);
    }
    static float Repeat(float t, float length) { return t - Floor(t / length) * length; }
    static float InverseLerp(float from, float to, float value);
    // Shortest signed difference in degrees, in (-180, 180].
    static float DeltaAngle(float current, float target)
    {
        const float d = Repeat(target - current, 360.0f);
        return d > 180.0f ? d - 360.0f : d;
    }

    // A value in [0, 2^63 - 1]: eight bytes from the generator's NextBytes,
    // read little-endian, top bit cleared. A null generator raises
    // NullReferenceException.
    static int64_t RandomNonNegativeLong(mrt::corlib::Random* generator);

    static double RoundHalfToEven(double x);
    // Double to 32-bit integer for the *ToInt members: out-of-range values
    // saturate and NaN gives 0, instead of an undefined conversion.
    static int32_t ToInt32(double x);
};
} // namespace QuarnEngine
