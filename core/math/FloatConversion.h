#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>

// Float to integer conversions that are defined for every float, huge values,
// infinities and NaN included: the value is clamped in float to the int32
// range first, then truncated toward zero and clamped to [low, high]. NaN and
// values below the int32 range give low, values above it give high.
inline int ClampedFloatToInt(float value, int low = INT_MIN, int high = INT_MAX)
{
    if (!(value >= -2147483648.0f))
        return low;
    if (value >= 2147483648.0f)
        return high;
    return std::clamp(int(value), low, high);
}

// An int64 narrowed to int32, saturating at both ends.
inline int SaturatedToInt(int64_t value)
{
    return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}
