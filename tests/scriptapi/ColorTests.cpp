/*
 * Checks the colour type's conversion to bytes, its arithmetic and its equality against exact
 * values, since each expected number is one a float or byte can hold. The last test also needs the
 * managed runtime, because it boxes values.
 */
#include "ScriptApiTestSupport.h"
#include "scriptapi/math/Color.h"
#include <limits>

using namespace QuarnEngine;

TEST(ColorTest, ConversionToBytesTruncatesAfterClamping)
{
    struct Case
    {
        Color in;
        Color32 out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each channel is clamped to 0..1, scaled by 255 and cut, not rounded: 0.999 gives 254.745 and
    // so 254. NaN ends as 0.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 1}, {127, 127, 127, 255}},
        {{1.2f, -0.1f, 0.999f, 1}, {255, 0, 254, 255}},
        {{0.99999f, 1.0f, 0.0f, nan}, {254, 255, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const Color32 b = Color::op_Implicit_Color32(c.in);
        EXPECT_EQ(b.r, c.out.r);
        EXPECT_EQ(b.g, c.out.g);
        EXPECT_EQ(b.b, c.out.b);
        EXPECT_EQ(b.a, c.out.a);
    }
}

TEST(ColorTest, ArithmeticIncludesAlpha)
{
    const Color mid = Color::Lerp(Color::get_black(), Color::get_white(), 0.5f);
    EXPECT_TRUE(mid.r == 0.5f && mid.a == 1.0f);
    // The factor 3 is clamped to 1, so the result stops at white.
    const Color over = Color::Lerp(Color::get_black(), Color::get_white(), 3);
    EXPECT_TRUE(over.r == 1.0f && over.b == 1.0f);
    const Color half = Color::get_white() * 0.5f;
    EXPECT_EQ(half.a, 0.5f);
    const Color diff = Color::get_white() - Color::get_black();
    EXPECT_TRUE(diff.r == 1.0f && diff.a == 0.0f);
    EXPECT_EQ(Color(0.1f, 0.2f, 0.3f).a, 1.0f);
}

TEST_F(ScriptApiTest, ColorEqualsOnlyBoxedColours)
{
    Color c(0.1f, 0.2f, 0.3f, 0.4f);
    Vector4 v = Color::op_Implicit(c);
    // Equal hashes do not make the two types equal.
    EXPECT_EQ(c.GetHashCode(), v.GetHashCode());
    EXPECT_FALSE(c.Equals(mrt::Box(mrt::GetClass<Vector4>(), &v)));
    EXPECT_TRUE(c.Equals(mrt::Box(mrt::GetClass<Color>(), &c)));
}
