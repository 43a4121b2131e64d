/*
 * Implements a chained hash map over parallel arrays that share one entry index, with links stored
 * as index plus one so that a zero cell means no entry. Find does the lookup for TryGetValue,
 * set_Item and Remove. New entries are appended at used, and a removal leaves a hole whose slot is
 * not filled again until Grow compacts the arrays and rebuilds the chains. An id of 0 marks a
 * hole, so no entry may be stored under it.
 */
#include "game/gameplay/common/InstanceMap.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtRegistry.h"
#include <algorithm>

namespace Game
{
namespace
{
constexpr int32_t kInitialCapacity = 8;

// The unsigned result gives negative ids a valid bucket too: with 8 buckets, id -1 lands in 7,
// while ids 1 and 9 both land in 1 and share a chain.
uint32_t Hash(int32_t id) { return uint32_t(id) * 2654435761u; }

int32_t KeyId(QuarnEngine::Object* key)
{
    if (key == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentNullException", "Value cannot be null.\nParameter name: key");
    return key->m_InstanceID;
}
} // namespace

InstanceMap* InstanceMap::New()
{
    auto* map = static_cast<InstanceMap*>(mrt::ObjectNew(mrt::GetClass<InstanceMap>()));
    map->buckets = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), kInitialCapacity);
    map->next = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), kInitialCapacity);
    map->ids = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), kInitialCapacity);
    map->keys = mrt::ArrayNewOf<QuarnEngine::Object*>(mrt::GetClass<QuarnEngine::Object>(), kInitialCapacity);
    map->values = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), kInitialCapacity);
    return map;
}

int32_t InstanceMap::Find(int32_t id)
{
    // 0 is the mark of a hole, so it is answered as absent before a chain is walked.
    if (id == 0)
        return -1;
    const uint32_t bucket = Hash(id) % uint32_t(buckets->Length());
    for (int32_t entry = buckets->Items()[bucket] - 1; entry >= 0; entry = next->Items()[entry] - 1)
        if (ids->Items()[entry] == id)
            return entry;
    return -1;
}

bool InstanceMap::TryGetValue(QuarnEngine::Object* key, mrt::Object*& value)
{
    const int32_t entry = Find(KeyId(key));
    value = entry >= 0 ? values->Items()[entry] : nullptr;
    return entry >= 0;
}

// The size comes from the live entries, not from used: with 8 slots filled but 5 live, the new
// arrays get 10 slots and used drops to 5. The capacity is greater than count, so set_Item has a
// free slot afterwards. Indexes shift when holes go, so an index from Find must not be kept across
// a call.
void InstanceMap::Grow()
{
    // Holes are dropped; the live entries keep their order.
    const int64_t capacity = std::max<int64_t>(kInitialCapacity, 2 * int64_t(count));
    auto* grownBuckets = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), capacity);
    auto* grownNext = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), capacity);
    auto* grownIds = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), capacity);
    auto* grownKeys = mrt::ArrayNewOf<QuarnEngine::Object*>(mrt::GetClass<QuarnEngine::Object>(), capacity);
    auto* grownValues = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), capacity);
    int32_t kept = 0;
    for (int32_t entry = 0; entry < used; ++entry)
    {
        if (ids->Items()[entry] == 0)
            continue;
        grownIds->Items()[kept] = ids->Items()[entry];
        grownKeys->Items()[kept] = keys->Items()[entry];
        grownValues->Items()[kept] = values->Items()[entry];
        ++kept;
    }
    // Pushing at the chain heads from last to first leaves the lower index first within a chain.
    for (int32_t entry = kept - 1; entry >= 0; --entry)
    {
        const uint32_t bucket = Hash(grownIds->Items()[entry]) % uint32_t(capacity);
        grownNext->Items()[entry] = grownBuckets->Items()[bucket];
        grownBuckets->Items()[bucket] = entry + 1;
    }
    buckets = grownBuckets;
    next = grownNext;
    ids = grownIds;
    keys = grownKeys;
    values = grownValues;
    used = kept;
}

void InstanceMap::set_Item(QuarnEngine::Object* key, mrt::Object* value)
{
    const int32_t id = KeyId(key);
    if (id == 0)
        return;
    const int32_t found = Find(id);
    if (found >= 0)
    {
        // The entry keeps its place in the enumeration order; a key removed and added again goes
        // to the end.
        values->Items()[found] = value;
        return;
    }
    if (used == ids->Length())
        Grow();
    const int32_t entry = used++;
    ids->Items()[entry] = id;
    keys->Items()[entry] = key;
    values->Items()[entry] = value;
    // Computed after Grow, because the bucket depends on the current bucket count. Adding id 9
    // after id 1 with 8 buckets sets next[1] to 1 and buckets[1] to 2, so the chain reads entry 1,
    // then entry 0.
    const uint32_t bucket = Hash(id) % uint32_t(buckets->Length());
    next->Items()[entry] = buckets->Items()[bucket];
    buckets->Items()[bucket] = entry + 1;
    ++count;
}

bool InstanceMap::Remove(QuarnEngine::Object* key)
{
    const int32_t id = KeyId(key);
    const int32_t entry = Find(id);
    if (entry < 0)
        return false;
    const uint32_t bucket = Hash(id) % uint32_t(buckets->Length());
    // The link points at the cell that refers to the entry, be it the bucket head or a
    // predecessor's next, so one write unlinks both cases. The walk needs no end test, since Find
    // has just met the entry in this chain.
    int32_t* link = &buckets->Items()[bucket];
    while (*link - 1 != entry)
        link = &next->Items()[*link - 1];
    *link = next->Items()[entry];
    // Clearing key and value drops the map's references to them; used stays, as the slot remains
    // taken.
    ids->Items()[entry] = 0;
    keys->Items()[entry] = nullptr;
    values->Items()[entry] = nullptr;
    --count;
    return true;
}

MRT_CLASS(InstanceMap, mrt::Object, GameLiterals::kImage, "", "InstanceMap")
{
    c.Field("buckets", &InstanceMap::buckets, mrt::kFieldPrivate);
    c.Field("next", &InstanceMap::next, mrt::kFieldPrivate);
    c.Field("ids", &InstanceMap::ids, mrt::kFieldPrivate);
    c.Field("keys", &InstanceMap::keys, mrt::kFieldPrivate);
    c.Field("values", &InstanceMap::values, mrt::kFieldPrivate);
    c.Field("used", &InstanceMap::used, mrt::kFieldPrivate);
    c.Field("count", &InstanceMap::count, mrt::kFieldPrivate);
    c.Method<&InstanceMap::New>("New");
    c.Method<&InstanceMap::get_Count>("get_Count");
    c.Method<&InstanceMap::TryGetValue>("TryGetValue");
    c.Method<&InstanceMap::set_Item>("set_Item");
    c.Method<&InstanceMap::Remove>("Remove");
}
} // namespace Game
