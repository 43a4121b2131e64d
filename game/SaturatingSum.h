#pragma once
// The game's sums of counts (coins, points, statistics, goal progress) in
// their 32-bit fields: a sum beyond the range stops at its end instead of
// wrapping (an overflow of a signed integer is undefined in C++, and wrapped,
// a rich balance turns into a debt).
#include <algorithm>
#include <cstdint>
#include <limits>

namespace Game
{
constexpr int32_t SaturatingAdd(int32_t a, int32_t b)
{
    return int32_t(std::clamp<int64_t>(int64_t(a) + int64_t(b), std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// The same for a count of items worth an amount each.
constexpr int32_t SaturatingMultiply(int32_t a, int32_t b)
{
    return int32_t(std::clamp<int64_t>(int64_t(a) * int64_t(b), std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

static_assert(SaturatingAdd(std::numeric_limits<int32_t>::max(), 3) == std::numeric_limits<int32_t>::max());
static_assert(SaturatingAdd(std::numeric_limits<int32_t>::min(), -3) == std::numeric_limits<int32_t>::min());
static_assert(SaturatingMultiply(1 << 20, 1 << 12) == std::numeric_limits<int32_t>::max());
static_assert(SaturatingMultiply(-(1 << 20), 1 << 12) == std::numeric_limits<int32_t>::min());
} // namespace Game
