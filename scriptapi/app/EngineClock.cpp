/*
 * Packs a 64-bit tick count and a kind into one date-time value for managed code. Each getter
 * reads its own replaceable source and, when none is installed, computes the ticks from the
 * system's real-time clock. The two sources are separate atomics: installing one leaves the other
 * as it was, and either can be swapped while another thread reads the time.
 */
#include "scriptapi/app/EngineClock.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include <atomic>
#include <ctime>

namespace QuarnEngine
{
namespace
{
int64_t SystemLocalTicks()
{
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local = {};
    const time_t seconds = now.tv_sec;
    // tm_gmtoff is the zone's offset in seconds, daylight saving included; if the conversion fails
    // the result is UTC.
    const int64_t offset = localtime_r(&seconds, &local) != nullptr ? static_cast<int64_t>(local.tm_gmtoff) : 0;
    // With an offset of 3600, a time 1 s and 250 ns past the epoch adds 3601 * 10000000 + 2 =
    // 36010000002 ticks.
    return kDateTimeUnixEpochTicks + (static_cast<int64_t>(now.tv_sec) + offset) * 10000000 + now.tv_nsec / 100;
}

int64_t SystemUtcTicks()
{
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return kDateTimeUnixEpochTicks + static_cast<int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
}

std::atomic<EngineClockSource> s_Source{nullptr};
std::atomic<EngineClockSource> s_UtcSource{nullptr};
} // namespace

void SetEngineClockSource(EngineClockSource source) { s_Source.store(source, std::memory_order_release); }
void SetEngineUtcClockSource(EngineClockSource source) { s_UtcSource.store(source, std::memory_order_release); }

void EngineClock::StaticConstructor()
{
    EngineClockStatics* s = static_cast<EngineClockStatics*>(mrt::GetClass<EngineClock>()->staticFields);
    s->epoch = mrt::corlib::DateTime{kDateTimeKindUtc | static_cast<uint64_t>(kDateTimeUnixEpochTicks)};
}

mrt::corlib::DateTime EngineClock::get_now()
{
    mrt::StaticFields<EngineClockStatics>(mrt::GetClass<EngineClock>());
    // Read once into a local, so the null test and the call use the same pointer even if the
    // source is replaced in between.
    const EngineClockSource source = s_Source.load(std::memory_order_acquire);
    const int64_t ticks = source != nullptr ? source() : SystemLocalTicks();
    // The mask keeps stray top bits of a source's result, such as those of a negative count, from
    // changing the kind.
    return mrt::corlib::DateTime{kDateTimeKindLocal | (static_cast<uint64_t>(ticks) & kDateTimeTicksMask)};
}

mrt::corlib::DateTime EngineClock::get_utcNow()
{
    const EngineClockSource source = s_UtcSource.load(std::memory_order_acquire);
    const int64_t ticks = source != nullptr ? source() : SystemUtcTicks();
    return mrt::corlib::DateTime{kDateTimeKindUtc | (static_cast<uint64_t>(ticks) & kDateTimeTicksMask)};
}

MRT_CLASS(EngineClock, mrt::Object, kQuarnEngineImage, "QuarnEngine", "EngineClock")
{
    // Abstract together with sealed is how managed metadata marks a static class.
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrAbstract | mrt::kTypeAttrSealed);
    c.StaticField("epoch", &EngineClockStatics::epoch, mrt::kFieldPrivate | mrt::kFieldInitOnly);
    c.StaticConstructor<&EngineClock::StaticConstructor>();
    c.Method<&EngineClock::get_now>("get_now", kManagedSpecial | mrt::kMethodStatic);
    c.Method<&EngineClock::get_utcNow>("get_utcNow", kManagedSpecial | mrt::kMethodStatic);
}
} // namespace QuarnEngine
