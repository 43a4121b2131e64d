// The library's shared types: self-relative pointers, quaternion and
// transform operations.
#include "GaitworkBuilder.h"
#include "animator/gaitwork/Float4.h"
#include "animator/gaitwork/OffsetPtr.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

using namespace gaitwork;
using gaitworktest::AxisAngle;
using gaitworktest::ExpectNear4;

namespace
{
const float kHalfPi = 1.57079633f;

TEST(OffsetPtrTest, StoresTheDistanceToItsTargetAndZeroForNull)
{
    // Pointer and target share one block because only a distance within the copied bytes stays
    // valid after the copy.
    struct Block
    {
        OffsetPtr<int> ptr;
        int value;
    };
    alignas(16) unsigned char first[sizeof(Block)];
    Block* block = new (first) Block();
    EXPECT_TRUE(block->ptr.IsNull());
    EXPECT_EQ(block->ptr.Get(), nullptr);
    block->value = 5;
    block->ptr = &block->value;
    // The distance counts from the pointer field itself, which sits at the start of Block, so it
    // equals the offset of value.
    EXPECT_EQ(block->ptr.GetOffset(), int64_t(offsetof(Block, value)));
    EXPECT_EQ(*block->ptr, 5);
    block->ptr.Set(nullptr);
    EXPECT_EQ(block->ptr.GetOffset(), 0);
    // Set again because the null check above cleared it, and the copy below needs a live distance.
    block->ptr = &block->value;

    alignas(16) unsigned char second[sizeof(Block)];
    std::memcpy(second, first, sizeof(Block));
    // Clearing the source exposes a pointer that still leads into it: it would read 0 instead of
    // 5.
    std::memset(first, 0, sizeof(first));
    const Block* moved = reinterpret_cast<const Block*>(second);
    EXPECT_EQ(moved->ptr.Get(), &moved->value);
    EXPECT_EQ(*moved->ptr, 5);
}

TEST(QuaternionTest, ProductsRotationsAndTransforms)
{
    const float4 i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
    EXPECT_EQ(quatMul(i, j), k);
    // The product does not commute, so the sign catches swapped operands.
    EXPECT_EQ(quatMul(j, i), -k);
    EXPECT_EQ(quatMul(k, k), float4(0, 0, 0, -1));
    EXPECT_EQ(quatConj(float4(1, 2, 3, 4)), float4(-1, -2, -3, 4));
    // Only x, y and z are weighted; w stays 4 and the result is not normalised.
    EXPECT_EQ(quatWeight(float4(1, 2, 3, 4), 0.5f), float4(0.5f, 1, 1.5f, 4));

    const float4 quarterZ = AxisAngle(0, 0, 1, kHalfPi);
    ExpectNear4(quatRotate(quarterZ, float4(1, 0, 0, 0)), float4(0, 1, 0, 0));
    ExpectNear4(quatRotate(quarterZ, float4(0, 2, 5, 0)), float4(-2, 0, 5, 0));

    // b applied inside a: scaled, turned, moved.
    xform a;
    a.t = float4(10, 0, 0, 0);
    a.q = quarterZ;
    a.s = float4(2, 2, 2, 1);
    xform b;
    b.t = float4(1, 0, 0, 0);
    b.q = quarterZ;
    b.s = float4(3, 1, 1, 1);
    const xform ab = xformMul(a, b);
    // The offset of b is scaled by 2 to (2, 0, 0), turned to (0, 2, 0), then moved by 10 along x.
    ExpectNear4(ab.t, float4(10, 2, 0, 0));
    ExpectNear4(ab.q, AxisAngle(0, 0, 1, 2.0f * kHalfPi));
    EXPECT_EQ(ab.s, float4(6, 2, 2, 1));
}

TEST(QuaternionTest, NormalisationAndAlignedBlends)
{
    ExpectNear4(quatNormalize(float4(0, 0, 3, 4)), float4(0, 0, 0.6f, 0.8f), 1e-6f);
    const float4 n = quatNormalize(float4(1, 2, 3, 4));
    EXPECT_NEAR(dot(n, n), 1.0f, 1e-6f);
    // A NaN has to come through instead of being hidden behind a fallback value.
    EXPECT_TRUE(std::isnan(quatNormalize(float4(std::nanf(""), 0, 0, 1)).x));

    // The other sign of the same turn is taken on the short way.
    const float4 a = AxisAngle(1, 0, 0, 0.2f);
    const float4 b = AxisAngle(1, 0, 0, 0.6f);
    ExpectNear4(quatLerpAligned(a, -b, 0.5f), quatNormalize(a + b));
    ExpectNear4(quatLerpAligned(a, b, 0.0f), a);
    ExpectNear4(quatLerpAligned(a, b, 1.0f), b);
    // A zero sum gives no sign to align with, so a goes in as it is; -b then points against the
    // sum and is added as +b. Nothing normalises the sum.
    float4 acc(0, 0, 0, 0);
    quatAccumulateAligned(acc, a, 0.5f);
    quatAccumulateAligned(acc, -b, 0.5f);
    ExpectNear4(acc, (a + b) * 0.5f);
}
} // namespace
