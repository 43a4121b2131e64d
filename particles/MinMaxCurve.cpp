/*
 * Turns particle curves into cubic segments, then bounds them and integrates them once or twice
 * over a time from 0 to 1. A curve flagged isOptimized uses the two-segment MinMaxPolynomial, and
 * others are built into an IntegratedPolynomial with more segments. Integrate and DoubleIntegrate
 * rewrite the coefficients in place, so exactly one of them runs, once, between building a form
 * and calling its matching evaluate method. The scalar is multiplied in when a form is built and
 * must not be applied again. MinMaxCurveIntegral wraps these choices and blends the min and max
 * sides. Compact gradients and the check of stored curves are handled here as well.
 */
#include "particles/MinMaxCurve.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// Cubic coefficients (a, b, c, d) of the segment between keys lhs and rhs in
// local time from key lhs.
void SegmentCubic(const AnimationCurve& curve, int lhs, int rhs, float out[4])
{
    AnimationCurve::Cache cache;
    curve.CalculateCacheData(cache, lhs, rhs, 0.0f);
    for (int i = 0; i < 4; ++i)
        out[i] = cache.coeff[i];
}

// Takes undivided coefficients, highest power first, and x in local time from the segment's start.
inline float EvalCubic(const float s[4], float x)
{
    return ((s[0] * x + s[1]) * x + s[2]) * x + s[3];
}

// x·(d + x·(c + x·(b + x·a))) of coefficients already divided for integration.
inline float EvalIntegral(const float s[4], float x)
{
    // The coefficients must already be divided by 4, 3, 2 and 1. For the curve x² the second one
    // is 1/3, and x = 3 gives 3 · 3 · 3 / 3 = 9.
    return x * (s[3] + x * (s[2] + x * (s[1] + x * s[0])));
}

// x²·(d + x·(c + x·(b + x·a))).
inline float EvalDoubleIntegral(const float s[4], float x)
{
    // The divisors here are 20, 12, 6 and 2, from integrating each power twice. A constant 2 is
    // stored as 1, and x = 3 gives 9, which is 2 · 3² / 2.
    return x * x * (s[3] + x * (s[2] + x * (s[1] + x * s[0])));
}

// The full-segment integral of a cubic over [0, length].
inline float FullIntegral(const float s[4], float length)
{
    // Divides by itself, so it needs the undivided coefficients and must run before they are
    // rewritten.
    const float l = length;
    return s[3] * l + s[2] * l * l / 2.0f + s[1] * l * l * l / 3.0f + s[0] * l * l * l * l / 4.0f;
}

// Fits a curve into two cubic segments, or returns false before writing anything to poly.
bool BuildPolynomial(MinMaxPolynomial& poly, const AnimationCurve& curve, float scalar)
{
    const int keys = curve.GetKeyCount();
    // Three keys make two segments, which is all the form can hold.
    if (keys > 3)
        return false;
    if (keys >= 2)
    {
        // The form has no room for flat stretches before the first or after the last key, so two
        // or three keys must span 0 to 1 within a small tolerance. A single key is exempt, because
        // its value holds everywhere.
        if (std::fabs(curve.GetKey(0).time) > 0.0001f || std::fabs(curve.GetKey(keys - 1).time - 1.0f) > 0.0001f)
            return false;
    }
    poly.splitTime = 1.0f;
    poly.integralAtSplit = 0.0f;
    for (int i = 0; i < 4; ++i)
        poly.segment0[i] = poly.segment1[i] = 0.0f;
    // A curve without keys is 0 throughout, which the cleared coefficients already express.
    if (keys == 0)
        return true;
    if (keys == 1)
    {
        poly.segment0[3] = poly.segment1[3] = curve.GetKey(0).value * scalar;
        return true;
    }
    float* segments[2] = {poly.segment0, poly.segment1};
    float times[2] = {1.0f, 1.0f};
    for (int i = 0; i < 2; ++i)
    {
        if (i + 1 < keys)
        {
            SegmentCubic(curve, i, i + 1, segments[i]);
            times[i] = curve.GetKey(i).time;
        }
        else
        {
            // With two keys there is no second segment. It gets a copy of the first and the split
            // moves to 1, so the integrals up to t = 1 take nothing from it.
            std::copy(segments[i - 1], segments[i - 1] + 4, segments[i]);
            times[i] = 1.0f;
        }
    }
    // The time of the middle key when there are three keys, otherwise 1.
    poly.splitTime = times[1];
    for (int i = 0; i < 4; ++i)
    {
        poly.segment0[i] *= scalar;
        poly.segment1[i] *= scalar;
    }
    return true;
}

// Roots of 3a·x² + 2b·x + c (the derivative of a cubic segment).
int DerivativeRoots(const float s[4], float roots[2])
{
    const float qa = 3.0f * s[0];
    const float qb = 2.0f * s[1];
    const float qc = s[2];
    // With almost no cubic term the derivative is treated as a line, which avoids dividing by a
    // tiny number.
    if (std::fabs(qa) < 0.00001f)
    {
        if (std::fabs(qb) > 0.00001f)
        {
            roots[0] = -qc / qb;
            return 1;
        }
        // A straight or flat segment has its extremes at its ends, which the caller looks at
        // anyway.
        return 0;
    }
    const float disc = qb * qb - 4.0f * qa * qc;
    // The derivative never reaches zero, so the segment only rises or only falls.
    if (disc < 0.0f)
        return 0;
    const float root = std::sqrt(disc);
    roots[0] = (root - qb) / (2.0f * qa);
    roots[1] = (-root - qb) / (2.0f * qa);
    return 2;
}

// Widens (lo, hi) by the range of the curve times nothing (the caller scales).
void WidenByCurve(const AnimationCurve& curve, float& lo, float& hi)
{
    const int keys = curve.GetKeyCount();
    if (keys == 0)
    {
        // No key: the value is 0 everywhere.
        lo = std::min(lo, 0.0f);
        hi = std::max(hi, 0.0f);
        return;
    }
    // Seeds the range with the first key; after that each segment adds its inner extremes and its
    // end, so every key value is covered.
    const float first = curve.GetKey(0).value;
    lo = std::min(lo, first);
    hi = std::max(hi, first);
    for (int i = 0; i + 1 < keys; ++i)
    {
        float s[4];
        SegmentCubic(curve, i, i + 1, s);
        const float start = curve.GetKey(i).time;
        const float end = curve.GetKey(i + 1).time;
        float roots[2];
        const int n = DerivativeRoots(s, roots);
        for (int r = 0; r < n; ++r)
        {
            // The roots are in local time, and those outside the segment belong to a part of the
            // cubic that the curve does not use.
            if (roots[r] >= 0.0f && start + roots[r] < end)
            {
                // Key values alone are not enough: the cubic -4x² + 4x is 0 at both 0 and 1, but
                // its derivative is zero at 0.5, where it reaches 1.
                const float v = EvalCubic(s, roots[r]);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        // Evaluated from the cubic at its local end time, not read from the next key.
        const float v = EvalCubic(s, end - start);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

// Counts the segments Build wants: one between each pair of neighbouring keys, plus a flat one on
// each side where the keys stop short of 0 or 1. Keys at 0.2, 0.5 and 1 need 3 - 0 + 0 = 3, namely
// one flat and two cubic segments.
int SegmentsNeeded(const AnimationCurve& curve)
{
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return 0;
    return keys - (curve.GetKey(0).time == 0.0f ? 1 : 0) + (curve.GetKey(keys - 1).time != 1.0f ? 1 : 0);
}

// Widens (lo, hi) by the values of an integrated form at the roots of its
// derivative (the original cubic, 4a, 3b, 2c, d of the divided coefficients)
// inside each segment and at each segment's end.
template<class Form>
void WidenIntegrated(const Form& form, int count, float& lo, float& hi)
{
    for (int i = 0; i < count; ++i)
    {
        const float start = form.Start(i);
        const float end = form.End(i);
        const float* s = form.Coefficients(i);
        float roots[3];
        // Multiplying by 4, 3 and 2 undoes the division of Integrate. The integral can turn only
        // where the curve itself is zero, so those are the roots looked for.
        const int n = CubicPolynomialRoots(4.0f * s[0], 3.0f * s[1], 2.0f * s[2], s[3], roots);
        for (int r = 0; r < n; ++r)
        {
            // Roots come in local time, while form.Value expects the time of the whole curve.
            const float t = roots[r] + start;
            if (t >= start && t < end)
            {
                const float v = form.Value(t);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        const float v = form.Value(end);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

// Gives WidenIntegrated a common view of the two-segment form. With a split at 1 the second
// segment has no length, and its end merely repeats the value at 1.
struct OptimizedForm
{
    const MinMaxPolynomial& p;
    float Start(int i) const { return i == 0 ? 0.0f : p.splitTime; }
    float End(int i) const { return i == 0 ? p.splitTime : 1.0f; }
    const float* Coefficients(int i) const { return i == 0 ? p.segment0 : p.segment1; }
    float Value(float t) const { return p.EvaluateIntegrated(t); }
};

// The same view for the many-segment form; its last end time is 1.01, so the range covers that
// small margin too.
struct SegmentForm
{
    const IntegratedPolynomial& p;
    float Start(int i) const { return p.SegmentStart(i); }
    float End(int i) const { return p.endTimes[i]; }
    const float* Coefficients(int i) const { return p.segments[i]; }
    float Value(float t) const { return p.EvaluateIntegrated(t); }
};
} // namespace

// Writes the real roots to roots and returns how many there are, 0 to 3, in no sorted order; a
// double root may appear twice. For x³ - 6x² + 11x - 6, p is -1 and q is 0, so y is 1 and the
// first root is 3. The remaining x² - 3x + 2 gives 2 and 1.
int CubicPolynomialRoots(float a, float b, float c, float d, float roots[3])
{
    // Solved in double precision; the callers pass and take floats.
    auto quadratic = [](double qa, double qb, double qc, double* out) -> int {
        // Falls back to the linear case, and to no root when the linear term vanishes as well. A
        // constant 0 therefore also reports none.
        if (std::fabs(qa) < 0.00001)
        {
            if (std::fabs(qb) <= 0.00001)
                return 0;
            out[0] = -qc / qb;
            return 1;
        }
        const double disc = qb * qb - 4.0 * qa * qc;
        if (disc < 0.0)
            return 0;
        const double root = std::sqrt(disc);
        out[0] = (-qb + root) / (2.0 * qa);
        out[1] = (-qb - root) / (2.0 * qa);
        return 2;
    };

    double found[3];
    int count = 0;
    // A smaller leading term is dropped and the rest solved as a quadratic, since dividing by it
    // would blow up the other coefficients.
    if (std::fabs(a) >= 0.0001f)
    {
        // x = y − B/3 turns x³ + Bx² + Cx + D into y³ + py + q.
        const double B = double(b) / a, C = double(c) / a, D = double(d) / a;
        const double p = C - B * B / 3.0;
        const double q = 2.0 * B * B * B / 27.0 - B * C / 3.0 + D;
        const double disc = q * q / 4.0 + p * p * p / 27.0;
        double y;
        if (disc < 0.0)
        {
            // Three real roots (p < 0): the trigonometric form gives one.
            const double m = 2.0 * std::sqrt(-p / 3.0);
            // Rounding can push the ratio slightly past 1 or -1, where acos gives NaN.
            const double arg = std::clamp(3.0 * q / (p * m), -1.0, 1.0);
            y = m * std::cos(std::acos(arg) / 3.0);
        }
        else
        {
            const double root = std::sqrt(disc);
            // A discriminant of zero or more allows the direct formula; cbrt accepts negative
            // arguments, which pow with 1/3 would not.
            y = std::cbrt(-q / 2.0 + root) + std::cbrt(-q / 2.0 - root);
        }
        const double x0 = y - B / 3.0;
        found[count++] = x0;
        // The two further roots from x² + (B + x0)·x + (C + (B + x0)·x0).
        double rest[2];
        // Dividing the cubic by (x - x0) leaves this quadratic, which has no real roots when x0 is
        // the only one.
        const int n = quadratic(1.0, B + x0, C + (B + x0) * x0, rest);
        for (int i = 0; i < n; ++i)
            found[count++] = rest[i];
    }
    else
    {
        count = quadratic(b, c, d, found);
    }
    for (int i = 0; i < count; ++i)
        roots[i] = float(found[i]);
    return count;
}

void MinMaxPolynomial::Integrate()
{
    // The constant term needs no division. A second call would divide again and spoil the
    // coefficients.
    for (float* s : {segment0, segment1})
    {
        s[0] /= 4.0f;
        s[1] /= 3.0f;
        s[2] /= 2.0f;
    }
}

void MinMaxPolynomial::DoubleIntegrate()
{
    // Taken first, because the loop below overwrites the coefficients it needs.
    integralAtSplit = FullIntegral(segment0, splitTime);
    for (float* s : {segment0, segment1})
    {
        s[0] /= 20.0f;
        s[1] /= 12.0f;
        s[2] /= 6.0f;
        s[3] /= 2.0f;
    }
}

float MinMaxPolynomial::EvaluateIntegrated(float t) const
{
    // Past the split the first segment stops at its full integral and the second adds its own
    // part; before the split the second one is evaluated at 0 and adds nothing.
    return EvalIntegral(segment0, std::min(t, splitTime)) + EvalIntegral(segment1, std::max(t - splitTime, 0.0f));
}

float MinMaxPolynomial::EvaluateDoubleIntegrated(float t) const
{
    const float after = std::max(t - splitTime, 0.0f);
    // The first integral reached at the split keeps adding linearly afterwards. For a constant 2
    // split at 0.5, t = 1 gives 0.5 · 1 + 0.25 + 0.25 = 1, the same as 2 · 1² / 2.
    return after * integralAtSplit + EvalDoubleIntegral(segment0, std::min(t, splitTime)) + EvalDoubleIntegral(segment1, after);
}

// Lays the curve out as consecutive segments that start at 0, with flat ones added before the
// first and after the last key where needed. Segments beyond kMaxSegments are dropped, so
// FitsIntegrated should be asked first.
void IntegratedPolynomial::Build(const AnimationCurve& curve, float scalar)
{
    for (int i = 0; i < kMaxSegments; ++i)
    {
        for (int j = 0; j < 4; ++j)
            segments[i][j] = 0.0f;
        firstIntegral[i] = secondIntegral[i] = endTimes[i] = 0.0f;
    }
    // One zero segment over the whole range is the answer for no keys, and a single key only fills
    // in its constant.
    count = 1;
    endTimes[0] = 1.01f;
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return;
    if (keys == 1)
    {
        segments[0][3] = curve.GetKey(0).value * scalar;
        return;
    }
    int n = 0;
    auto constant = [&](float value, float end) {
        if (n == kMaxSegments)
            return;
        segments[n][3] = value;
        endTimes[n++] = end;
    };
    // The evaluation starts its first segment at time 0, so a later first key needs a flat stretch
    // in front of it.
    if (curve.GetKey(0).time != 0.0f)
        constant(curve.GetKey(0).value, curve.GetKey(0).time);
    for (int i = 0; i + 1 < keys && n < kMaxSegments; ++i)
    {
        SegmentCubic(curve, i, i + 1, segments[n]);
        endTimes[n++] = curve.GetKey(i + 1).time;
    }
    if (curve.GetKey(keys - 1).time != 1.0f)
        constant(curve.GetKey(keys - 1).value, 1.0f);
    count = n;
    // Ends a little past 1 so that a t of 1 with a rounding error still finds the last segment.
    // The stored sums are unaffected, because each covers only the segments before its own.
    endTimes[count - 1] = 1.01f;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < 4; ++j)
            segments[i][j] *= scalar;
}

void IntegratedPolynomial::Integrate()
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        // Holds the integral up to this segment's start, so it is stored before the segment's own
        // share is added.
        firstIntegral[i] = sum;
        sum += FullIntegral(segments[i], endTimes[i] - SegmentStart(i));
    }
    for (int i = 0; i < count; ++i)
    {
        segments[i][0] /= 4.0f;
        segments[i][1] /= 3.0f;
        segments[i][2] /= 2.0f;
    }
}

void IntegratedPolynomial::DoubleIntegrate()
{
    // The first integrals need the undivided coefficients, and the second ones need both those
    // sums and the divided coefficients. Hence three loops in this order.
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        firstIntegral[i] = sum;
        sum += FullIntegral(segments[i], endTimes[i] - SegmentStart(i));
    }
    for (int i = 0; i < count; ++i)
    {
        segments[i][0] /= 20.0f;
        segments[i][1] /= 12.0f;
        segments[i][2] /= 6.0f;
        segments[i][3] /= 2.0f;
    }
    float second = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        secondIntegral[i] = second;
        const float delta = std::max(endTimes[i] - SegmentStart(i), 0.0f);
        // Across a segment the earlier integral grows linearly with its length, and the segment
        // adds its own double integral on top.
        second += delta * firstIntegral[i] + EvalDoubleIntegral(segments[i], delta);
    }
}

float IntegratedPolynomial::EvaluateIntegrated(float t) const
{
    for (int i = 0; i < count; ++i)
    {
        // End times ascend, so the first match is the segment holding t. A t exactly on a boundary
        // belongs to the earlier segment, evaluated at its end.
        if (t <= endTimes[i])
            return firstIntegral[i] + EvalIntegral(segments[i], t - SegmentStart(i));
    }
    return 1.0f;
}

float IntegratedPolynomial::EvaluateDoubleIntegrated(float t) const
{
    for (int i = 0; i < count; ++i)
    {
        if (t <= endTimes[i])
        {
            // Same step as in DoubleIntegrate, but only up to t within the segment.
            const float x = t - SegmentStart(i);
            return secondIntegral[i] + x * firstIntegral[i] + EvalDoubleIntegral(segments[i], x);
        }
    }
    return 1.0f;
}

// Default is the constant 1: the max curve is flat at 1 and the min curve flat at 0. isOptimized
// stays false here even though the polynomials are built.
MinMaxCurve::MinMaxCurve() : scalar(1.0f), minMaxState(kMinMaxScalar), isOptimized(false)
{
    maxCurve.AddKey(Keyframe(0.0f, 1.0f));
    maxCurve.AddKey(Keyframe(1.0f, 1.0f));
    minCurve.AddKey(Keyframe(0.0f, 0.0f));
    minCurve.AddKey(Keyframe(1.0f, 0.0f));
    BuildPolynomials();
}

// Must run again after a change to a curve or the scalar, since the polynomials hold the scaled
// result. It returns whether both sides fit and leaves isOptimized to the caller.
bool MinMaxCurve::BuildPolynomials()
{
    if (!BuildPolynomial(maxPolynomial, maxCurve, scalar))
        return false;
    // Without a min curve both sides come from the max curve, so blending them gives the same
    // value for any r.
    return BuildPolynomial(minPolynomial, UsesMinCurve() ? minCurve : maxCurve, scalar);
}

std::pair<float, float> MinMaxCurve::FindMinMax()
{
    // Any curve replaces these infinities, as even one without keys widens the range by 0.
    float lo = kInfinity, hi = -kInfinity;
    WidenByCurve(maxCurve, lo, hi);
    if (UsesMinCurve())
        WidenByCurve(minCurve, lo, hi);
    return {scalar * lo, scalar * hi};
}

bool MinMaxCurve::FitsIntegrated() const
{
    if (SegmentsNeeded(maxCurve) >= 9)
        return false;
    return !UsesMinCurve() || SegmentsNeeded(minCurve) < 9;
}

std::pair<float, float> MinMaxCurve::FindMinMaxIntegrated()
{
    // Starts at 0, the value of the integral at t = 0, which the walk over the segments does not
    // visit.
    float lo[2] = {0.0f, 0.0f}, hi[2] = {0.0f, 0.0f};
    if (isOptimized)
    {
        // Works on copies, because Integrate changes the coefficients and the curve's own
        // polynomials must stay undivided.
        MinMaxPolynomial forms[2] = {maxPolynomial, minPolynomial};
        for (int f = 0; f < 2; ++f)
        {
            forms[f].Integrate();
            WidenIntegrated(OptimizedForm{forms[f]}, 2, lo[f], hi[f]);
        }
    }
    else
    {
        IntegratedPolynomial forms[2];
        forms[0].Build(maxCurve, scalar);
        forms[1].Build(UsesMinCurve() ? minCurve : maxCurve, scalar);
        for (int f = 0; f < 2; ++f)
        {
            forms[f].Integrate();
            WidenIntegrated(SegmentForm{forms[f]}, forms[f].count, lo[f], hi[f]);
        }
    }
    return {std::min(lo[0], lo[1]), std::max(hi[0], hi[1])};
}

std::pair<float, float> MinMaxCurve::FindMinMaxDoubleIntegrated()
{
    float lo[2] = {0.0f, 0.0f}, hi[2] = {0.0f, 0.0f};
    // Samples 20 steps from 0.05 to 1 instead of solving for the extremes, so the range is that of
    // the samples and of the 0 at t = 0.
    auto sample = [&](int f, auto&& value) {
        for (int i = 1; i <= 20; ++i)
        {
            const float v = value(0.05f * float(i));
            lo[f] = std::min(lo[f], v);
            hi[f] = std::max(hi[f], v);
        }
    };
    if (isOptimized)
    {
        MinMaxPolynomial forms[2] = {maxPolynomial, minPolynomial};
        for (int f = 0; f < 2; ++f)
        {
            forms[f].DoubleIntegrate();
            sample(f, [&](float t) { return forms[f].EvaluateDoubleIntegrated(t); });
        }
    }
    else
    {
        IntegratedPolynomial forms[2];
        forms[0].Build(maxCurve, scalar);
        forms[1].Build(UsesMinCurve() ? minCurve : maxCurve, scalar);
        for (int f = 0; f < 2; ++f)
        {
            forms[f].DoubleIntegrate();
            sample(f, [&](float t) { return forms[f].EvaluateDoubleIntegrated(t); });
        }
    }
    return {std::min(lo[0], lo[1]), std::max(hi[0], hi[1])};
}

// Reads the colour at time k in integer arithmetic; fewer than two keys give a word with all bits
// set.
uint32_t EvaluateCompactGradient(const CompactGradient& form, uint32_t k)
{
    const int n = std::clamp(int(form.keyCount), 0, int(CompactGradient::kMaxKeys));
    if (n < 2)
        return 0xFFFFFFFFu;
    // Times outside the keys take the colour of the first or last key, and the subtraction below
    // cannot go negative.
    const int t = std::clamp(int(k), int(form.times[0]), int(form.times[n - 1]));
    int i = 1;
    // Stops at the key that ends the segment holding t, at most the last one. With times 0, 100
    // and 200, t = 100 stops at i = 1 and t = 101 at i = 2.
    while (i < n - 1 && form.times[i] < t)
        ++i;
    // The reciprocal of a span is stored with the key that ends it, hence index i. The product is
    // formed in 64 bits so it cannot overflow before the shift.
    const uint32_t fraction = uint32_t((uint64_t(form.rcpSpans[i]) * uint32_t(t - form.times[i - 1])) >> 16);
    return BlendColorWords(form.colors[i - 1], form.colors[i], fraction);
}

MinMaxGradient::MinMaxGradient()
    : minColor(255, 255, 255, 255), maxColor(255, 255, 255, 255), minMaxState(kMinMaxScalar)
{
}

void MinMaxGradient::BuildOptimized(CompactGradient out[2]) const
{
    maxGradient.BuildCompact(out[0]);
    // In the other states out[1] is left as the caller passed it.
    if (minMaxState == kMinMaxTwoConstants)
        minGradient.BuildCompact(out[1]);
}

MinMaxCurveIntegral::MinMaxCurveIntegral(const MinMaxCurve& curve, bool twice) : m_Twice(twice)
{
    // Constant states skip the curves' polynomials altogether. Index 0 is the min side and index 1
    // the max side in all three kinds.
    if (curve.minMaxState == kMinMaxScalar || curve.minMaxState == kMinMaxTwoConstants)
    {
        m_Kind = kConstants;
        if (curve.minMaxState == kMinMaxScalar)
        {
            m_Constants[0] = m_Constants[1] = curve.scalar;
        }
        else
        {
            m_Constants[0] = MinMaxCurve::FirstKeyValue(curve.minCurve) * curve.scalar;
            m_Constants[1] = MinMaxCurve::FirstKeyValue(curve.maxCurve) * curve.scalar;
        }
        return;
    }
    if (curve.isOptimized)
    {
        m_Kind = kPolynomials;
        // Copied, so that integrating them leaves the curve's own polynomials as they were.
        m_Polynomials[0] = curve.minPolynomial;
        m_Polynomials[1] = curve.maxPolynomial;
        for (MinMaxPolynomial& p : m_Polynomials)
        {
            if (twice)
                p.DoubleIntegrate();
            else
                p.Integrate();
        }
        return;
    }
    m_Kind = kSegments;
    m_Segments[0].Build(curve.UsesMinCurve() ? curve.minCurve : curve.maxCurve, curve.scalar);
    m_Segments[1].Build(curve.maxCurve, curve.scalar);
    for (IntegratedPolynomial& p : m_Segments)
    {
        if (twice)
            p.DoubleIntegrate();
        else
            p.Integrate();
    }
}

// Blends the two sides, with r = 0 giving the min side and r = 1 the max side. For constants 2 and
// 4 integrated once, t = 0.5 and r = 0.25 give sides 1 and 2, and 0.75 · 1 + 0.25 · 2 = 1.25.
float MinMaxCurveIntegral::Evaluate(float t, float r) const
{
    float side[2];
    for (int i = 0; i < 2; ++i)
    {
        switch (m_Kind)
        {
            case kConstants:
                side[i] = m_Twice ? 0.5f * m_Constants[i] * t * t : m_Constants[i] * t;
                break;
            case kPolynomials:
                side[i] = m_Twice ? m_Polynomials[i].EvaluateDoubleIntegrated(t) : m_Polynomials[i].EvaluateIntegrated(t);
                break;
            case kSegments:
                side[i] = m_Twice ? m_Segments[i].EvaluateDoubleIntegrated(t) : m_Segments[i].EvaluateIntegrated(t);
                break;
        }
    }
    return (1.0f - r) * side[0] + r * side[1];
}

// Reports the first unusable value found, naming its field in part. When nothing is wrong it
// returns an empty text and leaves part unchanged.
std::string DescribeDamagedStoredCurve(const MinMaxCurve& curve, const MinMaxCurve& fallback, const char*& part)
{
    auto usable = [](float value) { return std::isfinite(value) && std::fabs(value) <= kMaxStoredParticleCurveValue; };
    // Checked before the rest, because the state decides which curves are looked at.
    if (curve.minMaxState < kMinMaxScalar || curve.minMaxState > kMinMaxTwoConstants)
    {
        part = "minMaxState";
        return "the value " + std::to_string(curve.minMaxState) + ", which is none of its values: the curve reads as its default";
    }
    if (!usable(curve.scalar))
    {
        part = "scalar";
        return DescribeDamagedFloat(curve.scalar, fallback.scalar);
    }
    // Curves the state does not use are skipped, so odd values in them do not count as damage.
    const AnimationCurve* used[2] = {curve.minMaxState != kMinMaxScalar ? &curve.maxCurve : nullptr,
                                     curve.UsesMinCurve() ? &curve.minCurve : nullptr};
    const char* names[2] = {"maxCurve", "minCurve"};
    for (int side = 0; side < 2; ++side)
    {
        if (used[side] == nullptr)
            continue;
        for (int i = 0; i < used[side]->GetKeyCount(); ++i)
        {
            const float value = used[side]->GetKey(i).value;
            if (usable(value))
                continue;
            part = names[side];
            char text[160];
            std::snprintf(text, sizeof(text), "key %d of the value %g, which the maths it feeds cannot use: the curve reads as its default",
                          i, double(value));
            return text;
        }
    }
    return std::string();
}
