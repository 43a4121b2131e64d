#pragma once
// Checks of a behaviour's fields as a level file stores them, made once the
// behaviour is read (in its Awake): a count, index or distance its use cannot
// work with is damage of the file. It is named with the file and the object
// (serialize/StoredValueChecks.h), so that a headless run ends saying so, and
// the field takes a value its users can work with.
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/engine/EngineClasses.h"
#include "serialize/StoredValueChecks.h"
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace Game
{
// Marks a behaviour's stored reference field (or list of references) that
// its script uses without asking whether it holds an object: a stored
// reference there that names none is damage of its file, named with the
// object and the field as the file is read. Registered with the field:
//     c.Field("CoinPrefab", &CoinTrailSpawner::CoinPrefab, mrt::kFieldPublic, kNeeded);
struct NeededReference : mrt::corlib::Attribute
{
};
inline const std::initializer_list<mrt::ClassResolver> kNeeded = {mrt::Attr<NeededReference>()};

// A stored int that must lie in low..high; another reads as the fallback.
// Answers whether the value was kept.
inline bool CheckStoredInt(QuarnEngine::Object* owner, const char* field, int32_t& value, int32_t low, int32_t high,
                           int32_t fallback)
{
    if (value >= low && value <= high)
        return true;
    ReportDamagedObjectValue(owner != nullptr ? owner->GetInstanceID() : 0, field,
                             DescribeDamagedEnumeration(value, low, high, fallback));
    value = fallback;
    return false;
}

// A stored distance, height or time that must be finite and at most limit in
// size (kMaxStoredCoordinate for what feeds positions); another reads as the
// fallback. Answers whether the value was kept.
inline bool CheckStoredFloat(QuarnEngine::Object* owner, const char* field, float& value, float limit, float fallback)
{
    if (std::isfinite(value) && std::fabs(value) <= limit)
        return true;
    ReportDamagedObjectValue(owner != nullptr ? owner->GetInstanceID() : 0, field, DescribeDamagedFloat(value, fallback));
    value = fallback;
    return false;
}
// A stored length or scale that must lie in low..high (a divisor, whose
// inverse must stay usable); another reads as the fallback. Answers whether
// the value was kept.
inline bool CheckStoredFloatRange(QuarnEngine::Object* owner, const char* field, float& value, float low, float high,
                                  float fallback)
{
    if (value >= low && value <= high)
        return true;
    ReportDamagedObjectValue(owner != nullptr ? owner->GetInstanceID() : 0, field,
                             DescribeDamagedRange(value, low, high, fallback));
    value = fallback;
    return false;
}

// A stored count of what the game makes at run time (instances, points of a
// ring): 0 up to the maximum stated beside the field, past which the memory
// or the time it costs is no longer the game's. Another reads as the
// fallback. Answers whether the value was kept.
inline bool CheckStoredSize(QuarnEngine::Object* owner, const char* field, int32_t& value, int32_t maximum,
                            int32_t fallback)
{
    return CheckStoredInt(owner, field, value, 0, maximum, fallback);
}
} // namespace Game
