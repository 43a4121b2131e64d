// The ease curves: the type look-up, the fixed end points of the special
// cases, the overshoot of the back curves, the bounce touch points and the
// end value for a duration of zero.
#include "game/frontend/EaseFunctions.h"
#include <cmath>
#include <gtest/gtest.h>

namespace
{
using Game::EaseCurves;
using Game::EaseType;

TEST(EaseFunctions, UnknownTypesAreLinear)
{
    // None of these four values selects a special curve; negative and far too large types fall
    // back to Linear instead of failing.
    for (int32_t type : {0, 32, -1, 1000})
        EXPECT_EQ(EaseCurves::CurveForType(type), &EaseCurves::Linear) << type;
    EXPECT_EQ(EaseCurves::CurveForType(int32_t(EaseType::Punch)), &EaseCurves::Punch);
    EXPECT_EQ(EaseCurves::CurveForType(int32_t(EaseType::ExpoOut)), &EaseCurves::ExpoOut);
}

TEST(EaseFunctions, EveryCurveStartsAtBAndEndsAtBPlusC)
{
    // With b = 2, c = 3 and d = 1.5 a curve must give 2 at t = 0 and 5 at t = d. Punch is tested
    // apart because it returns to 0, not to b + c.
    for (int32_t type = 0; type < 31; ++type)
    {
        Game::EaseCurve curve = EaseCurves::CurveForType(type);
        EXPECT_NEAR(curve(0.0f, 2.0f, 3.0f, 1.5f), 2.0f, 1e-5f) << type;
        EXPECT_NEAR(curve(1.5f, 2.0f, 3.0f, 1.5f), 5.0f, 1e-5f) << type;
    }
}

TEST(EaseFunctions, ExactEndValuesOfTheSpecialCases)
{
    struct Case
    {
        Game::EaseCurve curve;
        float t, d, expected;
    };
    const float b = 0.3f, c = 0.7f;
    const Case cases[] = {
        {&EaseCurves::ElasticIn, 0.0f, 0.7f, b},    {&EaseCurves::ElasticIn, 0.7f, 0.7f, b + c},
        {&EaseCurves::ElasticOut, 0.0f, 0.7f, b},   {&EaseCurves::ElasticOut, 0.7f, 0.7f, b + c},
        {&EaseCurves::ElasticInOut, 0.0f, 0.7f, b}, {&EaseCurves::ElasticInOut, 0.7f, 0.7f, b + c},
        {&EaseCurves::ExpoIn, 0.0f, 0.7f, b},       {&EaseCurves::ExpoOut, 0.7f, 0.7f, b + c},
        {&EaseCurves::ExpoInOut, 0.0f, 0.7f, b},    {&EaseCurves::ExpoInOut, 0.7f, 0.7f, b + c},
    };
    // The comparison is exact, so these end points must come out as b or b + c to the bit, without
    // rounding left over from a power or a sine.
    for (const Case& k : cases)
        EXPECT_EQ(k.curve(k.t, b, c, k.d), k.expected) << "t " << k.t;
}

TEST(EaseFunctions, BackDipsAndOvershootsElasticOscillates)
{
    // The usual back constant 1.70158 gives 0.25 * (2.70158 * 0.5 - 1.70158) = -0.0877.
    EXPECT_NEAR(EaseCurves::BackIn(0.5f, 0.0f, 1.0f, 1.0f), -0.0877f, 1e-4f);
    float highest = 0.0f;
    for (int i = 1; i < 100; ++i)
        highest = std::max(highest, EaseCurves::BackOut(i / 100.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_GT(highest, 1.05f);
    bool above = false, below = false;
    // Starting at 0.2 leaves out the first rise from 0, which would set below without any swing
    // around the end value.
    for (int i = 20; i < 100; ++i)
    {
        const float v = EaseCurves::ElasticOut(i / 100.0f, 0.0f, 1.0f, 1.0f);
        above |= v > 1.0f;
        below |= v < 1.0f;
    }
    EXPECT_TRUE(above && below);
}

TEST(EaseFunctions, BounceOutTouchPoints)
{
    // The first parabola is 7.5625 * t * t, which is 1 at t = 1 / 2.75. The next three points are
    // the low points between bounces: 1 - 1/4, 1 - 1/16 and 1 - 1/64.
    EXPECT_NEAR(EaseCurves::BounceOut(1.0f / 2.75f, 0.0f, 1.0f, 1.0f), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(EaseCurves::BounceOut(1.5f / 2.75f, 0.0f, 1.0f, 1.0f), 0.75f);
    EXPECT_FLOAT_EQ(EaseCurves::BounceOut(2.25f / 2.75f, 0.0f, 1.0f, 1.0f), 0.9375f);
    EXPECT_FLOAT_EQ(EaseCurves::BounceOut(2.625f / 2.75f, 0.0f, 1.0f, 1.0f), 0.984375f);
    EXPECT_FLOAT_EQ(EaseCurves::BounceInOut(0.5f, 0.25f, 1.0f, 1.0f), 0.75f);
}

TEST(EaseFunctions, PunchIgnoresBAndEndsAtZero)
{
    EXPECT_EQ(EaseCurves::Punch(0.0f, 5.0f, 1.0f, 1.0f), 0.0f);
    EXPECT_EQ(EaseCurves::Punch(1.0f, 5.0f, 1.0f, 1.0f), 0.0f);
    EXPECT_EQ(EaseCurves::Punch(0.3f, 5.0f, 1.0f, 1.0f), EaseCurves::Punch(0.3f, 0.0f, 1.0f, 1.0f));
    // A curve that is 0 throughout would pass the checks above; this one rules it out.
    EXPECT_NE(EaseCurves::Punch(0.1f, 0.0f, 1.0f, 1.0f), 0.0f);
}

TEST(EaseFunctions, ZeroOrNegativeDurationGivesTheEndValue)
{
    for (int32_t type = 0; type < 31; ++type)
        for (float d : {0.0f, -1.0f})
        {
            // Time is 0 as well, so t / d would be 0 / 0 for the first duration; the result must
            // be 2 + 3 = 5, not the start value or NaN.
            const float v = EaseCurves::CurveForType(type)(0.0f, 2.0f, 3.0f, d);
            EXPECT_EQ(v, 5.0f) << "type " << type << " d " << d;
        }
    EXPECT_EQ(EaseCurves::Punch(0.0f, 2.0f, 3.0f, 0.0f), 0.0f);
}
} // namespace
