#include "ScriptApiTestSupport.h"
#include "scriptapi/math/Mathf.h"
#include <cmath>
#include <limits>

using namespace QuarnEngine;

TEST(MathfTest, RoundingHalvesToEvenAndConversions)
{
    struct Case
    {
        float in;
        int32_t round, floor, ceil;
    };
    const Case cases[] = {
        {0.5f, 0, 0, 1},   {1.5f, 2, 1, 2},   {2.5f, 2, 2, 3},    {3.5f, 4, 3, 4},
        {-0.5f, 0, -1, 0}, {-2.5f, -2, -3, -2}, {-3.5f, -4, -4, -3}, {2.4999998f, 2, 2, 3},
        {-1.2f, -1, -2, -1}, {0.49999997f, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.round);
        EXPECT_EQ(Mathf::Round(c.in), static_cast<float>(c.round));
        EXPECT_EQ(Mathf::FloorToInt(c.in), c.floor);
        EXPECT_EQ(Mathf::CeilToInt(c.in), c.ceil);
    }
    // Out of range and NaN do not wrap around: they saturate, NaN gives 0.
    EXPECT_EQ(Mathf::RoundToInt(3e9f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Mathf::FloorToInt(-3e9f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Mathf::CeilToInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(Mathf::Floor(-0.5f), -1.0f);
}

TEST(MathfTest, ClampsInterpolationAndAngles)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float actual, expected;
    };
    const Case cases[] = {
        {Mathf::Clamp01(-0.1f), 0.0f},       {Mathf::Clamp01(1.5f), 1.0f},
        {Mathf::Lerp(0, 10, 1.5f), 10.0f},   {Mathf::Lerp(0, 10, -1), 0.0f},
        {Mathf::Repeat(-1, 360), 359.0f},    {Mathf::Repeat(720, 360), 0.0f},
        {Mathf::DeltaAngle(10, 350), -20.0f}, {Mathf::DeltaAngle(350, 10), 20.0f},
        {Mathf::DeltaAngle(0, 180), 180.0f}, {Mathf::DeltaAngle(0, 540), 180.0f},
        {Mathf::DeltaAngle(0, -180), 180.0f},
        {Mathf::InverseLerp(0, 10, 5), 0.5f}, {Mathf::InverseLerp(10, 0, 2), 0.8f},
        {Mathf::InverseLerp(5, 5, 5), 0.0f},  {Mathf::InverseLerp(0, 10, 20), 1.0f},
        {Mathf::InverseLerp(10, 0, 20), 0.0f}, {Mathf::InverseLerp(nan, 10, 5), 0.0f},
        {Mathf::MoveTowards(0, 10, 3), 3.0f}, {Mathf::MoveTowards(10, 0, 3), 7.0f},
        {Mathf::MoveTowards(5, 5, 0), 5.0f},  {Mathf::MoveTowards(0, 1, 5), 1.0f},
        {Mathf::Sign(0.0f), 1.0f},            {Mathf::Sign(-0.0f), 1.0f},
        {Mathf::Sign(nan), -1.0f},            {Mathf::Sign(-3.0f), -1.0f},
        {Mathf::Clamp(5.0f, 0.0f, 2.0f), 2.0f}, {Mathf::Clamp(-5.0f, 0.0f, 2.0f), 0.0f},
        {static_cast<float>(Mathf::Clamp(7, 1, 3)), 3.0f},
        {Mathf::Max(nan, 1.0f), 1.0f},        {static_cast<float>(Mathf::Min(4, -2)), -2.0f},
    };
    int index = 0;
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.actual, c.expected) << "case " << index++;
    EXPECT_TRUE(std::isnan(Mathf::Clamp01(nan)));
    EXPECT_TRUE(std::isnan(Mathf::Min(1.0f, nan)));
    EXPECT_TRUE(std::isnan(Mathf::Max(1.0f, nan))); // the second operand wins NaN
}

TEST_F(ScriptApiTest, ApproximatelyHasARelativeToleranceAndANormalFloor)
{
    EXPECT_EQ(Mathf::get_Epsilon(), 1.17549435e-38f);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0000001f));
    EXPECT_TRUE(Mathf::Approximately(1000.0f, 1000.0009f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-30f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 9e-38f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, -0.0f));
}
