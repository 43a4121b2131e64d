#pragma once
// Makes the animation library's constants from plain descriptions, for the
// tests: value constants and human poses.
#include "animator/gaitwork/Allocator.h"
#include "animator/gaitwork/HumanPose.h"
#include "animator/gaitwork/ValueArray.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace gaitworktest
{
// One value of a constant: its ID and type code; the slot is the next free
// one of its kind unless given.
struct ValueDesc
{
    uint32_t id;
    uint32_t type;
    int32_t index = -1;
};

// Builds value constants and keeps them (and their records) alive in one
// chained allocator until the builder goes.
class ConstantBuilder
{
public:
    ConstantBuilder() : m_Alloc(4096) {}

    // Records in the given order; slots of one kind are numbered 0, 1, 2 ...
    // (bools and triggers share theirs).
    gaitwork::ValueArrayConstant* Values(std::initializer_list<ValueDesc> values);
    gaitwork::ValueArrayConstant* Values(const std::vector<ValueDesc>& values);
    gaitwork::memory::ChainedAllocator& Allocator() { return m_Alloc; }

private:
    gaitwork::memory::ChainedAllocator m_Alloc;
};

// A pose whose every muscle, finger value and transform differs, made from
// a seed; look-at data, goal weights, hints and grab fields get values too,
// so that a test can see that an operation leaves them.
gaitwork::HumanPose MakePose(float seed);
// A unit quaternion from an axis (need not be normalised) and an angle.
gaitwork::float4 AxisAngle(float x, float y, float z, float radians);

// Four lanes equal within eps.
inline void ExpectNear4(const gaitwork::float4& a, const gaitwork::float4& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}
} // namespace gaitworktest
