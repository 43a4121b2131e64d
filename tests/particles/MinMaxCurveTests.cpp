/*
 * Checks curves and gradients that yield a constant, a single curve or a blend of two by a factor,
 * together with the cubic solver. Expected values come from hand-picked keys, or from a Simpson
 * sum when an integral is under test. The cached path has a fixed order: set the keys and scalar,
 * call BuildPolynomials, then set isOptimized. The scalar is multiplied into the cached
 * coefficients, so a later change to it needs another build. Integration rewrites a polynomial in
 * place, which is why the tests copy it first.
 */
#include "particles/MinMaxCurve.h"
#include "tests/serialize/SerializeTestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
AnimationCurve Keys(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& k : keys)
        curve.AddKey(k);
    return curve;
}

// Slopes default to zero, so two neighbouring keys of equal value give a flat segment; cases that
// need a bend or a step pass their own slopes.
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// Simpson integration of a function over [0, t].
template<class F>
double Integrate(F&& f, double t, int steps = 2000)
{
    // The step count must be even: Simpson's rule pairs the intervals, with weight 4 at odd
    // points, 2 at even inner points and 1 at both ends. For t = 0 the step is 0 and so is the
    // result.
    const double h = t / steps;
    double sum = f(0.0) + f(t);
    for (int i = 1; i < steps; ++i)
        sum += f(i * h) * (i % 2 == 1 ? 4.0 : 2.0);
    return sum * h / 3.0;
}
} // namespace

TEST(MinMaxCurveTest, DefaultIsOneAsConstantAndThroughTheCurvePath)
{
    MinMaxCurve curve;
    EXPECT_FALSE(curve.isOptimized);
    for (float t : {0.0f, 0.5f, 1.0f})
        EXPECT_EQ(curve.Evaluate(t, 0.3f), 1.0f);
    curve.minMaxState = kMinMaxCurve;
    for (float t : {0.0f, 0.5f, 1.0f})
        EXPECT_EQ(curve.Evaluate(t, 0.3f), 1.0f);
}

TEST(MinMaxCurveTest, PolynomialCacheQualificationAndSplit)
{
    struct Case
    {
        // A curve qualifies with at most three keys, and with two or more the first must lie at 0
        // and the last at 1 within a small tolerance: 0.00005 passes, 0.9 does not.
        std::vector<float> times;
        bool qualifies;
    } cases[] = {
        {{0.00005f, 0.99995f}, true},
        {{0.0f, 0.9f}, false},
        {{0.0f}, true},
        {{}, true},
        {{0.0f, 0.5f, 1.0f}, true},
        {{0.0f, 0.2f, 0.6f, 1.0f}, false},
    };
    for (const Case& c : cases)
    {
        MinMaxCurve curve;
        // The default curve already has keys, so it is replaced by an empty one; otherwise the key
        // counts of the cases would be off.
        curve.maxCurve = AnimationCurve();
        for (float t : c.times)
            curve.maxCurve.AddKey(Key(t, 2.0f));
        EXPECT_EQ(curve.BuildPolynomials(), c.qualifies) << c.times.size() << " keys";
    }

    // Keys at 0, 0.3 and 1; key 0 holds its value up to key 1 (a step), so
    // t = 0.3 shows which segment it falls in.
    MinMaxCurve split;
    split.minMaxState = kMinMaxCurve;
    split.scalar = 2.0f;
    // The infinite out slope of key 0 is what makes the step. With scalar 2 the held 1 reads as 2
    // and the later 5 as 10, so the two sides of the split cannot be confused.
    split.maxCurve = Keys({Key(0.0f, 1.0f, 0.0f, std::numeric_limits<float>::infinity()), Key(0.3f, 5.0f), Key(1.0f, 5.0f)});
    ASSERT_TRUE(split.BuildPolynomials());
    split.isOptimized = true;
    EXPECT_FLOAT_EQ(split.maxPolynomial.splitTime, 0.3f);
    EXPECT_FLOAT_EQ(split.Evaluate(0.3f, 1.0f), 2.0f);  // segment 0: the held value × scalar
    EXPECT_FLOAT_EQ(split.Evaluate(0.31f, 1.0f), 10.0f); // segment 1
    // Two keys: one cubic copied into both halves, split at 1.
    MinMaxCurve two;
    // Values 0 and 1 with slope 1 at both inner ends make the cubic the straight line v = t, so
    // 0.25 gives 0.25. Comparing the polynomial with the bare curve works only because the scalar
    // is still 1.
    two.maxCurve = Keys({Key(0.0f, 0.0f, 0.0f, 1.0f), Key(1.0f, 1.0f, 1.0f, 0.0f)});
    ASSERT_TRUE(two.BuildPolynomials());
    EXPECT_EQ(two.maxPolynomial.splitTime, 1.0f);
    EXPECT_NEAR(two.maxPolynomial.Evaluate(0.25f), two.maxCurve.Evaluate(0.25f), 1e-6f);
}

TEST(MinMaxCurveTest, StatesEvaluateAndFindMinMax)
{
    MinMaxCurve curve;
    curve.scalar = 3.0f;
    curve.maxCurve = Keys({Key(0.0f, 2.0f), Key(1.0f, 2.0f)});
    curve.minCurve = Keys({Key(0.0f, -1.0f), Key(1.0f, -1.0f)});
    curve.minMaxState = kMinMaxTwoCurves;
    // The scalar applies to both curves: -1 × 3 = -3 and 2 × 3 = 6.
    EXPECT_EQ(curve.FindMinMax(), std::make_pair(-3.0f, 6.0f));
    // The second argument weighs the max curve and its complement the min curve: 0.25 × 6 + 0.75 ×
    // -3 = -0.75.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f, 0.25f), 0.25f * 6.0f + 0.75f * -3.0f);
    curve.minMaxState = kMinMaxCurve;
    EXPECT_EQ(curve.FindMinMax(), std::make_pair(6.0f, 6.0f));
    curve.minMaxState = kMinMaxTwoConstants;
    // In this state the two constants come from the curves' keys, then take the scalar: (0.5 × 2 +
    // 0.5 × -1) × 3 = 1.5.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.9f, 0.5f), 1.5f);

    // A bump between its keys: the peak of the cubic widens the range.
    MinMaxCurve bump;
    bump.minMaxState = kMinMaxCurve;
    // These slopes give 4t(1 - t), which is 0 at both keys and peaks at 1 for t = 0.5. Looking at
    // key values alone would report the range 0..0.
    bump.maxCurve = Keys({Key(0.0f, 0.0f, 0.0f, 4.0f), Key(1.0f, 0.0f, -4.0f, 0.0f)});
    const std::pair<float, float> range = bump.FindMinMax();
    EXPECT_EQ(range.first, 0.0f);
    EXPECT_NEAR(range.second, bump.maxCurve.Evaluate(0.5f), 1e-5f);
    EXPECT_GT(range.second, 0.9f);

    // Curves without keys give 0 and read nothing outside their keys.
    MinMaxCurve empty;
    empty.maxCurve = AnimationCurve();
    empty.minCurve = AnimationCurve();
    empty.scalar = 4.0f;
    empty.minMaxState = kMinMaxTwoConstants;
    EXPECT_EQ(empty.Evaluate(0.5f, 0.5f), 0.0f);
    EXPECT_EQ(empty.FindMinMax(), std::make_pair(0.0f, 0.0f));
    empty.minMaxState = kMinMaxCurve;
    EXPECT_EQ(empty.Evaluate(0.5f, 0.5f), 0.0f);
}

TEST(MinMaxCurveTest, IntegratedFormsAgreeWithNumericalIntegration)
{
    // Four keys not spanning [0, 1]: leading and trailing constants.
    AnimationCurve curve = Keys({Key(0.1f, 1.0f, 0.0f, 3.0f), Key(0.4f, 2.0f, -1.0f, -1.0f), Key(0.7f, -0.5f, 2.0f, 2.0f), Key(0.9f, 0.5f)});
    IntegratedPolynomial single;
    single.Build(curve, 2.0f);
    ASSERT_EQ(single.count, 5);
    EXPECT_EQ(single.endTimes[0], 0.1f);
    EXPECT_EQ(single.endTimes[single.count - 1], 1.01f);
    // Copied before either call, because both integrations must start from the plain polynomial.
    IntegratedPolynomial twice = single;
    single.Integrate();
    twice.DoubleIntegrate();
    // EvaluateClamp holds the end keys' values outside the key range, matching the two constant
    // segments; the factor 2 matches the scalar given to Build.
    auto f = [&](double t) { return 2.0 * curve.EvaluateClamp(float(t)); };
    // The times cover the leading constant, the joint at 0.1, each of the three cubics and the
    // trailing constant, so a wrong integration constant carried across a joint shows up.
    for (float t : {0.05f, 0.1f, 0.25f, 0.55f, 0.8f, 0.95f, 1.0f})
    {
        EXPECT_NEAR(single.EvaluateIntegrated(t), Integrate(f, t), 2e-4) << t;
        // The first integral is itself integrated numerically, so one check costs about 200 × 200
        // curve evaluations; hence the smaller step count.
        auto first = [&](double x) { return Integrate(f, x, 200); };
        EXPECT_NEAR(twice.EvaluateDoubleIntegrated(t), Integrate(first, t, 200), 2e-4) << t;
    }

    // The two-segment cache integrates the same way.
    MinMaxCurve cached;
    cached.scalar = 1.5f;
    cached.maxCurve = Keys({Key(0.0f, 1.0f, 0.0f, 2.0f), Key(0.3f, 2.0f, 1.0f, -3.0f), Key(1.0f, 0.0f)});
    ASSERT_TRUE(cached.BuildPolynomials());
    MinMaxPolynomial p1 = cached.maxPolynomial, p2 = cached.maxPolynomial;
    p1.Integrate();
    p2.DoubleIntegrate();
    auto g = [&](double t) { return 1.5 * cached.maxCurve.EvaluateClamp(float(t)); };
    // 0.3 is the split time itself; the later times depend on the area of segment 0 being carried
    // into segment 1.
    for (float t : {0.1f, 0.3f, 0.6f, 1.0f})
    {
        EXPECT_NEAR(p1.EvaluateIntegrated(t), Integrate(g, t), 2e-4) << t;
        auto first = [&](double x) { return Integrate(g, x, 200); };
        EXPECT_NEAR(p2.EvaluateDoubleIntegrated(t), Integrate(first, t, 200), 2e-4) << t;
    }

    // Fit test and the ranges of the integrals: a constant 2 integrates to
    // 2t (range 0..2) and twice to t² (0..1).
    MinMaxCurve constant;
    constant.minMaxState = kMinMaxCurve;
    constant.maxCurve = Keys({Key(0.0f, 2.0f), Key(1.0f, 2.0f)});
    EXPECT_TRUE(constant.FitsIntegrated());
    std::pair<float, float> r = constant.FindMinMaxIntegrated();
    EXPECT_NEAR(r.first, 0.0f, 1e-6f);
    EXPECT_NEAR(r.second, 2.02f, 1e-5f); // the last segment runs to 1.01
    // With keys at 0 and 1 the cache qualifies, and its range stops at t = 1, so the maximum drops
    // from 2.02 to 2.
    constant.isOptimized = constant.BuildPolynomials();
    r = constant.FindMinMaxIntegrated();
    EXPECT_NEAR(r.second, 2.0f, 1e-5f);
    r = constant.FindMinMaxDoubleIntegrated();
    EXPECT_NEAR(r.second, 1.0f, 1e-5f);
    // A negative curve reaches below zero.
    constant.scalar = -1.0f;
    // Without this rebuild the cache would still hold the coefficients for scalar 1, and the
    // minimum would stay 0 rather than -1 × 2 = -2.
    constant.isOptimized = constant.BuildPolynomials();
    EXPECT_NEAR(constant.FindMinMaxIntegrated().first, -2.0f, 1e-5f);

    MinMaxCurve many;
    many.maxCurve = AnimationCurve();
    for (int i = 0; i < 9; ++i)
        many.maxCurve.AddKey(Key(0.1f * i, float(i)));
    // The nine keys make eight cubics plus the trailing constant. Dropping the last key leaves
    // seven plus one, so eight segments is the most that fits.
    EXPECT_FALSE(many.FitsIntegrated()); // 9 keys from 0 to 0.8: 9 segments
    many.maxCurve.RemoveKeys(8, 9);
    EXPECT_TRUE(many.FitsIntegrated());
}

TEST(MinMaxCurveTest, CubicRootsOfKnownPolynomials)
{
    struct Case
    {
        float a, b, c, d;
        std::vector<float> roots;
    } cases[] = {
        {1, -6, 11, -6, {1, 2, 3}},         // three real roots (trigonometric form)
        {1, 0, 0, -8, {2}},                 // one real root
        {2, -7, 4, 4, {-0.5f, 2, 2}},       // a double root
        {0.00005f, 1, 0, -4, {-2, 2}},      // quadratic fallback
        {0, 0, 2, -1, {0.5f}},              // linear
        {0, 0, 0.000001f, 1, {}},           // no root
        {0, 1, 0, 1, {}},                   // negative discriminant
    };
    for (const Case& c : cases)
    {
        float roots[3];
        const int n = CubicPolynomialRoots(c.a, c.b, c.c, c.d, roots);
        std::vector<float> found(roots, roots + n);
        // Sorted so that the check does not depend on the order in which the solver returns the
        // roots; a double root is expected twice.
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found.size(), c.roots.size()) << c.a << " " << c.b << " " << c.c << " " << c.d;
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(found[i], c.roots[i], 2e-3f);
    }
}

TEST(MinMaxGradientTest, StatesAndTheCompactForm)
{
    MinMaxGradient gradient;
    CompactGradient forms[2];
    gradient.maxColor = ColorRGBA32(255, 128, 0, 255);
    gradient.BuildOptimized(forms);
    EXPECT_EQ(gradient.Evaluate(forms, 0, 0), ColorRGBA32(255, 128, 0, 255));

    gradient.minColor = ColorRGBA32(0, 0, 0, 255);
    gradient.maxColor = ColorRGBA32(255, 255, 255, 255);
    // For gradients this state blends the two plain colours, while kMinMaxTwoConstants further
    // down blends the two gradients. The colours are read directly, so the new ones count without
    // rebuilding the forms.
    gradient.minMaxState = kMinMaxTwoCurves;
    // The blend factor runs from 0 to 256: 255 × 128 / 256 = 127.5, cut to 127.
    EXPECT_EQ(gradient.Evaluate(forms, 0, 128), ColorRGBA32(127, 127, 127, 255));

    // Black to white: at the middle the fraction is 128.
    gradient.minMaxState = kMinMaxCurve;
    gradient.maxGradient.m_Keys[0] = ColorRGBA32(0, 0, 0, 255);
    gradient.BuildOptimized(forms);
    EXPECT_EQ(gradient.Evaluate(forms, 32768, 0), ColorRGBA32(127, 127, 127, 255));
    EXPECT_EQ(gradient.Evaluate(forms, 65535, 0), ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(gradient.Evaluate(forms, 0, 0), ColorRGBA32(0, 0, 0, 255));

    // Two gradients: the min one white, the max one black to white, blended by b.
    gradient.minMaxState = kMinMaxTwoConstants;
    gradient.BuildOptimized(forms);
    EXPECT_EQ(gradient.Evaluate(forms, 0, 0), ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(gradient.Evaluate(forms, 0, 256), ColorRGBA32(0, 0, 0, 255));

    EXPECT_EQ(GradientKeyTime(1.0f), 65535u);
    EXPECT_EQ(GradientKeyTime(1.5f), 65535u);
    EXPECT_EQ(GradientKeyTime(-1.0f), 0u);
    // Key times scale by 65535 and round: 0.5 gives 32767.5, hence 32768. Input outside 0..1 is
    // clamped first.
    EXPECT_EQ(GradientKeyTime(0.5f), 32768u);
}

TEST(MinMaxCurveTest, TransfersRoundTripAndRebuildTheCache)
{
    MinMaxCurve curve;
    curve.scalar = 2.5f;
    curve.minMaxState = kMinMaxTwoCurves;
    curve.minCurve = Keys({Key(0.0f, -1.0f), Key(1.0f, 3.0f)});
    MinMaxGradient gradient;
    gradient.minColor = ColorRGBA32(1, 2, 3, 4);
    gradient.minMaxState = kMinMaxTwoConstants;
    gradient.maxGradient.m_NumColorKeys = 3;

    // A failed ASSERT in here leaves only the lambda, not the test. isOptimized is never set on
    // the source curve, so finding it true shows that reading rebuilt the cache. At factor 0 the
    // min curve alone counts: 3 × 2.5 = 7.5.
    auto check = [&](MinMaxCurve& c, MinMaxGradient& g) {
        EXPECT_EQ(c.scalar, 2.5f);
        EXPECT_EQ(c.minMaxState, kMinMaxTwoCurves);
        EXPECT_TRUE(c.isOptimized);
        ASSERT_EQ(c.minCurve.GetKeyCount(), 2);
        EXPECT_FLOAT_EQ(c.Evaluate(1.0f, 0.0f), 7.5f);
        EXPECT_EQ(g.minColor, ColorRGBA32(1, 2, 3, 4));
        EXPECT_EQ(g.minMaxState, kMinMaxTwoConstants);
        EXPECT_EQ(g.maxGradient.m_NumColorKeys, 3);
    };
    using namespace serializetest;
    const Bytes curveBytes = WriteValue(curve);
    // scalar, two curves of two keys, the state and its padding.
    EXPECT_EQ(curveBytes.size(), 4u + 2 * (4 + 32 + 8) + 4);
    const Bytes gradientBytes = WriteValue(gradient);
    // Two gradients of 68 bytes, two colours of 4, and the state with its padding: 148 bytes.
    EXPECT_EQ(gradientBytes.size(), 68u * 2 + 4 + 4 + 4);
    {
        MinMaxCurve c;
        MinMaxGradient g;
        EXPECT_EQ(ReadValue<false>(c, curveBytes), curveBytes.size());
        EXPECT_EQ(ReadValue<false>(g, gradientBytes), gradientBytes.size());
        check(c, g);
    }
    {
        MinMaxCurve c;
        MinMaxGradient g;
        // The bytes are written swapped and swapped back by the reader, so the values must match
        // the plain round trip.
        const Bytes cs = WriteValue(curve, kTransferSwapEndianess);
        const Bytes gs = WriteValue(gradient, kTransferSwapEndianess);
        EXPECT_EQ(ReadValue<true>(c, cs), cs.size());
        EXPECT_EQ(ReadValue<true>(g, gs), gs.size());
        check(c, g);
    }
    {
        MinMaxCurve c;
        MinMaxGradient g;
        // This path finds the fields through a type tree generated from the source object, reading
        // the same unswapped bytes as the first block.
        SafeReadValue(c, GenerateTree(curve), curveBytes);
        SafeReadValue(g, GenerateTree(gradient), gradientBytes);
        check(c, g);
    }
}
