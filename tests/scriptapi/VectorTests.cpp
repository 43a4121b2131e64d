/*
 * Pins down the numeric edge cases of the script vector types: thresholds, tolerances, clamping,
 * NaN, signed zeros and hash bits. Checks use exact comparison where the result must be one of the
 * inputs or an exact bit pattern, and a tolerance where rounding is allowed. Tests that box values
 * or call Slerp run on the ScriptApiTest fixture, while the others are plain tests without it.
 */
#include "ScriptApiTestSupport.h"
#include "scriptapi/math/Vector2.h"
#include "scriptapi/math/Vector3.h"
#include "scriptapi/math/Vector4.h"
#include <cmath>
#include <limits>

using namespace QuarnEngine;

namespace
{
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Takes the value as a parameter so that a temporary such as Vector2(5, 6) has an address to pass
// to Box.
template<class T>
mrt::Object* Boxed(T value)
{
    return mrt::Box(mrt::GetClass<T>(), &value);
}
} // namespace

TEST(Vector3Test, NormalisesToZeroAtOrBelowTheThreshold)
{
    struct Case
    {
        Vector3 in;
        Vector3 out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The second and third rows enclose the threshold: a length of 1e-6 gives zero, while 2e-5 is
    // scaled up to a unit vector.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 1e-6f, 0}, {0, 0, 0}},
        {{0, 2e-5f, 0}, {0, 1, 0}},
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{nan, 1, 0}, {0, 0, 0}}, // a NaN length is not above the threshold
    };
    for (const Case& c : cases)
    {
        const Vector3 n = c.in.get_normalized();
        EXPECT_EQ(n.x, c.out.x);
        EXPECT_FLOAT_EQ(n.y, c.out.y);
        EXPECT_FLOAT_EQ(n.z, c.out.z);
        Vector3 inPlace = c.in;
        inPlace.Normalize();
        // The hash is built from the float bits, so one comparison checks that Normalize agrees
        // with get_normalized, including the sign of a zero.
        EXPECT_EQ(inPlace.GetHashCode(), n.GetHashCode());
    }
    const Vector2 v2 = Vector2(0, 1e-6f).get_normalized();
    EXPECT_EQ(v2.x, 0.0f);
    EXPECT_EQ(v2.y, 0.0f);
    EXPECT_FLOAT_EQ(Vector2(0, 2e-5f).get_normalized().y, 1.0f);
}

TEST(Vector3Test, AngleClampsTheDotProductAndTreatsZeroAsPerpendicular)
{
    struct Case
    {
        Vector3 from, to;
        float degrees;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 0}, 90.0f},
        {{1, 0, 0}, {-1, 0, 0}, 180.0f},
        {{0.3f, 0.7f, 0.2f}, {0.3f, 0.7f, 0.2f}, 0.0f},
        {{1, 0, 0}, {0, 5, 0}, 90.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.degrees, 1e-4f);
    // Rounding can push the dot product of a normalised vector with itself just above 1, where
    // acos yields NaN; the clamp keeps the angle a number.
    EXPECT_FALSE(std::isnan(Vector3::Angle({0.3f, 0.7f, 0.2f}, {0.3f, 0.7f, 0.2f})));
}

TEST(Vector3Test, EqualityOperatorsUseTheSquaredDistanceTolerance)
{
    // The difference of about 9e-6 squares to roughly 8e-11 and counts as equal; 2e-5 squares to
    // 4e-10 and does not. The tolerance lies between the two.
    EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3.000009f));
    EXPECT_FALSE(Vector3(1, 2, 3) != Vector3(1, 2, 3.000009f));
    EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, 3.00002f));
    EXPECT_TRUE(Vector3(1, 2, 3) != Vector3(1, 2, 3.00002f));
    EXPECT_TRUE(Vector2(1, 2) == Vector2(1, 2.000009f));
    EXPECT_TRUE(Vector4(1, 2, 3, 4) == Vector4(1, 2, 3, 4.000009f));
    EXPECT_FALSE(Vector4(1, 2, 3, 4) == Vector4(1, 2, 3, 4.00002f));

    const Vector3 withNaN(std::numeric_limits<float>::quiet_NaN(), 0, 0);
    EXPECT_FALSE(withNaN == withNaN);
    // Both operators are false for NaN, so != cannot be written as the negation of ==.
    EXPECT_FALSE(withNaN != withNaN);
}

TEST_F(ScriptApiTest, EqualsComparesBoxedValuesExactlyAndOnlyOfTheSameType)
{
    const Vector3 withNaN(std::numeric_limits<float>::quiet_NaN(), 1, 2);
    // Unlike ==, Equals finds a NaN equal to itself, yet the next check has 0.0f equal to -0.0f,
    // so comparing raw bits would not do either.
    EXPECT_TRUE(withNaN.Equals(Boxed(withNaN)));
    EXPECT_TRUE(Vector3(0.0f, 1, 2).Equals(Boxed(Vector3(-0.0f, 1, 2))));
    EXPECT_FALSE(Vector3(1, 2, 3).Equals(Boxed(Vector3(1, 2, 3.000009f))));
    EXPECT_FALSE(Vector3(1, 2, 0).Equals(Boxed(Vector2(1, 2))));
    EXPECT_FALSE(Vector2(1, 2).Equals(Boxed(Vector3(1, 2, 0))));
    EXPECT_FALSE(Vector4(1, 2, 3, 4).Equals(nullptr));
    EXPECT_TRUE(Vector4(1, 2, 3, 4).Equals(Boxed(Vector4(1, 2, 3, 4))));

    // Through the runtime's virtual call, as compiled code calls it on a box.
    const mrt::MethodInfo* equals = mrt::ClassFindMethod(mrt::GetClass<mrt::Object>(), "Equals", 1, 0);
    mrt::Object* box = Boxed(Vector2(5, 6));
    EXPECT_TRUE(mrt::CallVirtual<bool>(equals, box, Boxed(Vector2(5, 6))));
    EXPECT_FALSE(mrt::CallVirtual<bool>(equals, box, Boxed(Vector2(5, 7))));
}

TEST(Vector3Test, HashCodesCombineTheFloatBitPatterns)
{
    // 1.0f is 0x3F800000, 2.0f 0x40000000, -2.0f 0xC0000000 (arithmetic shift keeps the sign).
    EXPECT_EQ(Vector2(1, 2).GetHashCode(), static_cast<int32_t>(0x3F800000 ^ 0x00000000));
    // The z bits are shifted right by two: 0xC0000000 becomes 0xF0000000, where a logical shift
    // would give 0x30000000.
    EXPECT_EQ(Vector3(0, 0, -2).GetHashCode(), static_cast<int32_t>(0xF0000000));
    // Here w is shifted by one place, again copying the sign bit: 0xC0000000 becomes 0xE0000000.
    EXPECT_EQ(Vector4(0, 0, 0, -2).GetHashCode(), static_cast<int32_t>(0xE0000000));
}

TEST(Vector3Test, MoveTowardsAndLerp)
{
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
    // The step of 20 exceeds the distance of about 9.9, so the target itself comes back, without
    // rounding error or overshoot.
    const Vector3 far = Vector3::MoveTowards({0.1f, 0.2f, 0.3f}, {10, 0, 0}, 20);
    EXPECT_EQ(far.x, 10.0f);
    EXPECT_EQ(far.y, 0.0f);
    // With start and target equal the distance is zero, and dividing by it would give NaN.
    EXPECT_EQ(Vector3::MoveTowards({4, 4, 4}, {4, 4, 4}, 0).x, 4.0f);
    // A negative step moves away from the target.
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, -2), {-2, 0, 0});

    const Vector3 a(1, 2, 3), b(-4, 8, 0.5f);
    EXPECT_EQ(Vector3::Lerp(a, b, 2).y, b.y);
    EXPECT_EQ(Vector3::Lerp(a, b, -1).x, a.x);
    EXPECT_EQ(Vector2::Lerp(Vector2(1, 2), Vector2(3, 4), 7).x, 3.0f);
}

TEST_F(ScriptApiTest, SlerpRotatesDirectionAndInterpolatesLength)
{
    const Vector3 half = Vector3::Slerp({1, 0, 0}, {0, 2, 0}, 0.5f);
    // The length is halfway between 1 and 2, and the angle is half of the 90 degrees between the
    // ends.
    EXPECT_NEAR(half.get_magnitude(), 1.5f, 1e-5f);
    EXPECT_NEAR(Vector3::Angle(half, {1, 0, 0}), 45.0f, 1e-3f);
    EXPECT_NEAR(half.z, 0.0f, 1e-6f);

    // Opposite directions leave the plane of rotation open; this fixes which perpendicular is
    // chosen.
    ExpectNear(Vector3::Slerp({1, 0, 0}, {-1, 0, 0}, 0.5f), {0, 0, -1});
    // The factor is clamped by the native.
    ExpectNear(Vector3::Slerp({1, 0, 0}, {0, 2, 0}, 3), {0, 2, 0});
    ExpectNear(Vector3::Slerp({1, 0, 0}, {0, 2, 0}, -3), {1, 0, 0});
    // A zero-length end falls back to linear interpolation.
    ExpectNear(Vector3::Slerp({0, 0, 0}, {0, 2, 0}, 0.25f), {0, 0.5f, 0});
}

TEST(Vector2Test, ConversionsMinMaxAndOperators)
{
    const Vector3 v3 = Vector2::op_Implicit(Vector2(1, 2));
    EXPECT_EQ(v3.z, 0.0f);
    const Vector2 v2 = Vector2::op_Implicit(Vector3(4, 5, 6));
    EXPECT_EQ(v2.x, 4.0f);
    EXPECT_EQ(v2.y, 5.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The second operand wins ties and NaN.
    EXPECT_TRUE(std::isnan(Vector2::Min(Vector2(1, 0), Vector2(nan, 0)).x));
    EXPECT_EQ(Vector2::Max(Vector2(nan, 0), Vector2(1, 0)).x, 1.0f);
    EXPECT_EQ(Vector3::Min({-0.0f, 0, 0}, {0.0f, 0, 0}).x, 0.0f);
    // The check above passes for either zero, because -0.0f equals 0.0f; the sign bit shows that
    // the second operand was returned.
    EXPECT_FALSE(std::signbit(Vector3::Min({-0.0f, 0, 0}, {0.0f, 0, 0}).x));
    const Vector3 c = Vector3::Cross(Vector3::get_right(), Vector3::get_up());
    EXPECT_EQ(c.z, 1.0f);
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {4, 5, 1}), 5.0f);
}
