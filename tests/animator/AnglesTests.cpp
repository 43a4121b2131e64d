// The two angle wraps of the animation library: each keeps its own rounding,
// which the muscle space and root offset (WrapAngle) and the feet's
// stabilisation (WrapAngleByRemainder) depend on bit for bit.
#include "animator/gaitwork/Angles.h"
#include <gtest/gtest.h>

using gaitwork::kPi;
using gaitwork::WrapAngle;
using gaitwork::WrapAngleByRemainder;

TEST(Angles, EachWrapKeepsItsOwnRounding)
{
    struct Case
    {
        float angle;
        float shifted;   // WrapAngle
        float remainder; // WrapAngleByRemainder
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},
        // Within a half turn the remainder is exact; the shift by pi is not.
        {1.0f, 1.00000024f, 1.0f},
        // Half a turn: WrapAngle lands on the other end of the range.
        {kPi, -kPi, kPi},
        {-kPi, kPi, -kPi},
        {4.0f, -2.28318524f, -2.28318548f},
        {-4.0f, 2.28318524f, 2.28318548f},
        {7.0f, 0.716814756f, 0.716814518f},
        {10.0f, -2.56637073f, -2.56637096f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(WrapAngle(c.angle), c.shifted) << c.angle;
        EXPECT_EQ(WrapAngleByRemainder(c.angle), c.remainder) << c.angle;
    }
}
