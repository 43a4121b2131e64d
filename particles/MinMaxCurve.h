#pragma once
#include "core/math/AnimationCurve.h"
#include "core/math/Color.h"
#include "core/math/ColorBlend.h"
#include "core/math/Gradient.h"
#include "serialize/StoredValueChecks.h"
#include <cstdint>
#include <string>
#include <utility>

// The animatable particle values: a float (MinMaxCurve) or a colour
// (MinMaxGradient), each a constant, a curve over the normalized time, or a
// random choice between two of them by a per-particle random value r in [0, 1].
enum MinMaxState : int16_t
{
    kMinMaxScalar = 0,         // curve: scalar; gradient: maxColor
    kMinMaxCurve = 1,          // curve: maxCurve × scalar; gradient: maxGradient
    kMinMaxTwoCurves = 2,      // curve: between minCurve and maxCurve; gradient: between minColor and maxColor
    kMinMaxTwoConstants = 3,   // curve: between the first key values; gradient: between the two gradients
};

// Real roots of a·x³ + b·x² + c·x + d; writes up to three into roots and
// answers their number. Falls back to the quadratic when |a| < 0.0001 and to
// the linear form when |b| < 0.00001 as well (no root when |c| <= 0.00001).
int CubicPolynomialRoots(float a, float b, float c, float d, float roots[3]);

// (scale, offset) mapping [min, max] onto [0, 1] as value × scale + offset.
inline std::pair<float, float> GetRangeScaleOffset(float min, float max)
{
    const float scale = 1.0f / (max - min);
    return {scale, -min * scale};
}

// A curve of up to three keys over [0, 1] as two cubic segments with the
// scalar folded in: segment0 up to splitTime, segment1 after it (evaluated
// at t − splitTime). Coefficients a, b, c, d of ((a·x + b)·x + c)·x + d.
struct MinMaxPolynomial
{
    float segment0[4];
    float segment1[4];
    float splitTime;
    float integralAtSplit; // only in integrated copies

    float Evaluate(float t) const
    {
        const float* s = t <= splitTime ? segment0 : segment1;
        const float x = t <= splitTime ? t : t - splitTime;
        return ((s[0] * x + s[1]) * x + s[2]) * x + s[3];
    }

    // Turns the copy into its integral from 0 (coefficients a/4, b/3, c/2, d);
    // evaluate with EvaluateIntegrated.
    void Integrate();
    // Turns the copy into its double integral (a/20, b/12, c/6, d/2, and the
    // integral of segment 0 up to the split); evaluate with EvaluateDoubleIntegrated.
    void DoubleIntegrate();
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
};

// A curve as up to eight cubic segments over [0, 1] for analytic integration.
struct IntegratedPolynomial
{
    enum { kMaxSegments = 8 };
    float segments[kMaxSegments][4]; // a, b, c, d in local time of the segment
    float firstIntegral[kMaxSegments];
    float secondIntegral[kMaxSegments];
    float endTimes[kMaxSegments];
    int32_t count;

    // The curve's segments times scalar; the last one ends at 1.01 so that
    // t = 1 lies inside it. A curve that needs more than eight segments keeps
    // its first eight (callers test FitsIntegrated first).
    void Build(const AnimationCurve& curve, float scalar);
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    float SegmentStart(int i) const { return i == 0 ? 0.0f : endTimes[i - 1]; }
};

class MinMaxCurve
{
public:
    MinMaxPolynomial maxPolynomial;
    MinMaxPolynomial minPolynomial;
    float scalar;
    int16_t minMaxState;
    bool isOptimized;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;

    // Scalar 1, state 0, maxCurve constant 1 and minCurve constant 0 over
    // [0, 1] (clamped wrap modes); the polynomials are built, isOptimized
    // stays false until the value is read from data.
    MinMaxCurve();

    // The value at normalized time t for random value r. The curve forms go
    // through the curves' evaluation caches, so one curve is evaluated by one
    // thread at a time (a particle system's own update).
    float Evaluate(float t, float r)
    {
        switch (minMaxState)
        {
            case kMinMaxScalar:
                return scalar;
            case kMinMaxTwoConstants:
                return (1.0f - r) * FirstKeyValue(minCurve) * scalar + r * FirstKeyValue(maxCurve) * scalar;
            case kMinMaxCurve:
                if (isOptimized)
                    return (1.0f - r) * minPolynomial.Evaluate(t) + r * maxPolynomial.Evaluate(t);
                return maxCurve.Evaluate(t) * scalar;
            case kMinMaxTwoCurves:
                if (isOptimized)
                    return (1.0f - r) * minPolynomial.Evaluate(t) + r * maxPolynomial.Evaluate(t);
                return r * maxCurve.Evaluate(t) * scalar + (1.0f - r) * minCurve.Evaluate(t) * scalar;
            default:
                return 0.0f;
        }
    }

    // Fills both polynomials; false (the polynomials of the min side kept)
    // when a curve does not fit the two-segment form.
    bool BuildPolynomials();
    // The scalar changed: rebuild the cache (isOptimized only when it fits).
    void RebuildCache() { isOptimized = BuildPolynomials(); }

    // Range over [0, 1] and every random value. A curve without keys counts as 0.
    std::pair<float, float> FindMinMax();
    bool FitsIntegrated() const;
    std::pair<float, float> FindMinMaxIntegrated();
    std::pair<float, float> FindMinMaxDoubleIntegrated();

    bool UsesMinCurve() const { return minMaxState == kMinMaxTwoCurves || minMaxState == kMinMaxTwoConstants; }
    // The first key's value; 0 for a curve without keys.
    static float FirstKeyValue(const AnimationCurve& curve)
    {
        return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
    }

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        if (transfer.IsReading())
            isOptimized = BuildPolynomials();
    }

};

// The largest value a stored module curve gives, by its scalar or a key of a
// curve it uses: start speeds, sizes, lifetimes, rotations, rates, forces and
// velocities past a million units (a second) leave any scene, and products of
// a few such values still fit in a float, where 3e38 overflows at once.
constexpr float kMaxStoredParticleCurveValue = kMaxStoredCoordinate;

// What of a curve read from data no particle can use: its scalar or a key
// value of a curve its state uses that is not finite or past
// kMaxStoredParticleCurveValue, or a state that is none of the four. Sets
// part to the stored field ("scalar", "maxCurve", "minCurve" or
// "minMaxState") and answers the phrase of the damage; empty for a usable
// curve.
std::string DescribeDamagedStoredCurve(const MinMaxCurve& curve, const MinMaxCurve& fallback, const char*& part);

// Transfers a module's curve. Read from data, a curve that no particle can
// use (see DescribeDamagedStoredCurve) is damage, named once with its file,
// object and field (module.name.part), and keeps what it held before the
// read: its module's default.
template<class TransferFunction>
void TransferModuleCurve(TransferFunction& transfer, MinMaxCurve& curve, const char* module, const char* name)
{
    if (!transfer.IsReading())
    {
        transfer.Transfer(curve, name);
        return;
    }
    const MinMaxCurve before = curve;
    transfer.Transfer(curve, name);
    const char* part = nullptr;
    const std::string what = DescribeDamagedStoredCurve(curve, before, part);
    if (what.empty())
        return;
    ReportDamagedStoredValue(transfer, (std::string(module) + "." + name + "." + part).c_str(), what);
    curve = before;
}

// The integral from 0 over the normalized time of a curve's min and max
// sides, once or twice, built once for a pass over many particles: the
// constants of states 0 and 3 directly, the two-segment cache when the curve
// has it, else the multi-segment form of its curves.
class MinMaxCurveIntegral
{
public:
    MinMaxCurveIntegral(const MinMaxCurve& curve, bool twice);
    // (1 − r) × the min side's integral at t + r × the max side's.
    float Evaluate(float t, float r) const;

private:
    enum Kind { kConstants, kPolynomials, kSegments };
    Kind m_Kind;
    bool m_Twice;
    float m_Constants[2];          // min, max
    MinMaxPolynomial m_Polynomials[2];
    IntegratedPolynomial m_Segments[2];
};

// The colour of a gradient's compact form at 16-bit time k; white with fewer
// than two keys.
uint32_t EvaluateCompactGradient(const CompactGradient& form, uint32_t k);

// The 16-bit key time of a normalized time: 65535 above 1, else rounded.
inline uint32_t GradientKeyTime(float x)
{
    if (x > 1.0f)
        return 65535u;
    return uint32_t((x > 0.0f ? x : 0.0f) * 65535.0f + 0.5f);
}

class MinMaxGradient
{
public:
    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA32 minColor;
    ColorRGBA32 maxColor;
    int16_t minMaxState;

    // Default gradients, both colours opaque white, state 0.
    MinMaxGradient();

    // Compact forms: maxGradient into out[0] and, in state 3, minGradient into out[1].
    void BuildOptimized(CompactGradient out[2]) const;
    // The colour at key time k for colour byte b, from forms built by BuildOptimized.
    ColorRGBA32 Evaluate(const CompactGradient forms[2], uint32_t k, uint32_t b) const
    {
        switch (minMaxState)
        {
            case kMinMaxScalar:
                return maxColor;
            case kMinMaxCurve:
                return ColorRGBA32::FromUInt32(EvaluateCompactGradient(forms[0], k));
            case kMinMaxTwoCurves:
                return ColorRGBA32::FromUInt32(BlendColorWords(minColor.GetUInt32(), maxColor.GetUInt32(), b));
            case kMinMaxTwoConstants:
                return ColorRGBA32::FromUInt32(BlendColorWords(EvaluateCompactGradient(forms[1], k), EvaluateCompactGradient(forms[0], k), b));
            default:
                return maxColor;
        }
    }

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
    }
};
