#pragma once
// QuarnEngine.EngineClock: the wall clock the managed GUI times repeated
// scroll steps with. Date-times are 64-bit tick counts (100 ns since
// 0001-01-01) with the kind in the two top bits.
#include "platform/runtime/MrtCorlib.h"
#include <cstdint>

namespace QuarnEngine
{
inline constexpr uint64_t kDateTimeTicksMask = 0x3FFFFFFFFFFFFFFFull;
inline constexpr uint64_t kDateTimeKindUtc = 0x4000000000000000ull;
inline constexpr uint64_t kDateTimeKindLocal = 0x8000000000000000ull;
inline constexpr int64_t kDateTimeTicksPerMillisecond = 10000;
inline constexpr int64_t kDateTimeUnixEpochTicks = 621355968000000000;

// The tick count of a date-time, without its kind.
inline int64_t DateTimeTicks(mrt::corlib::DateTime value) { return static_cast<int64_t>(value.ticks & kDateTimeTicksMask); }
// The date-time ticks later, of the same kind.
inline mrt::corlib::DateTime DateTimeAddTicks(mrt::corlib::DateTime value, int64_t ticks)
{
    const uint64_t kind = value.ticks & ~kDateTimeTicksMask;
    return mrt::corlib::DateTime{kind | (static_cast<uint64_t>(DateTimeTicks(value) + ticks) & kDateTimeTicksMask)};
}

struct EngineClockStatics
{
    mrt::corlib::DateTime epoch; // 1970-01-01 00:00:00 UTC
};

struct EngineClock : mrt::Object
{
    static void StaticConstructor();
    // The local current date-time.
    static mrt::corlib::DateTime get_now();
    // The current date-time in UTC.
    static mrt::corlib::DateTime get_utcNow();
};

// Where the local wall-clock time comes from: ticks of the local time of day
// since 0001-01-01. Null restores the system clock (tests install their own).
using EngineClockSource = int64_t (*)();
void SetEngineClockSource(EngineClockSource source);
// Where the UTC time comes from: ticks since 0001-01-01 UTC. Null restores
// the system clock.
void SetEngineUtcClockSource(EngineClockSource source);
} // namespace QuarnEngine
