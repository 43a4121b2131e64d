#pragma once
// System.Collections.Generic.Dictionary`2 with string keys compared
// ordinally, as the engine's header maps use it: entries in parallel arrays,
// chained from a bucket table by key hash. A removal closes the gap, so the
// entries stay in insertion order, which is also the order they are
// enumerated in.
#include "platform/runtime/MrtCorlib.h"
#include <cstring>
#include <type_traits>

namespace mrt
{
namespace corlib
{
// The open definition.
struct DictionaryDefinition : Object {};

// Ordinal hash (FNV-1a over the UTF-16 units) and equality of string keys.
uint32_t OrdinalHash(String* key);
bool OrdinalEquals(String* a, String* b);

template<class TKey, class TValue>
struct Dictionary : Object
{
    static_assert(std::is_same_v<TKey, String*>, "dictionaries are keyed by strings");

    ArrayOf<int32_t>* buckets; // +16 per bucket, 1 + the index of its first entry (0: none)
    ArrayOf<int32_t>* next;    // +24 per entry, 1 + the index of the next in its chain (0: last)
    ArrayOf<TKey>* keys;       // +32
    ArrayOf<TValue>* values;   // +40
    int32_t count;             // +48
    int32_t version;           // +52

    // Empty, with room for a few entries.
    void Constructor();
    int32_t get_Count() { return count; }
    // A new key; a null key raises ArgumentNullException, a key already there
    // ArgumentException.
    void Add(TKey key, TValue value);
    // Adds the key or replaces its value.
    void set_Item(TKey key, TValue value);
    // The key's value into value (the default when absent); true when found.
    bool TryGetValue(TKey key, TValue& value);
    bool ContainsKey(TKey key) { return Find(key) >= 0; }
    // Removes the key; true when it was there.
    bool Remove(TKey key);
    // Removes every entry.
    void Clear();

    // The entries in enumeration order, for compiled code.
    TKey KeyAt(int32_t index) { return keys->Items()[index]; }
    TValue ValueAt(int32_t index) { return values->Items()[index]; }

    // The registration of an instance: the fields in order and the members above.
    static void Register(ClassBuilder<Dictionary>& c);

    int32_t Find(TKey key);
    void Insert(TKey key, TValue value);
    void Grow();
    void Rechain();
};

template<class TKey, class TValue>
void Dictionary<TKey, TValue>::Constructor()
{
    constexpr int32_t kInitialCapacity = 4;
    buckets = ArrayNewOf<int32_t>(GetClass<int32_t>(), kInitialCapacity);
    next = ArrayNewOf<int32_t>(GetClass<int32_t>(), kInitialCapacity);
    keys = ArrayNewOf<TKey>(TypeRefOf<TKey>().resolve(), kInitialCapacity);
    values = ArrayNewOf<TValue>(TypeRefOf<TValue>().resolve(), kInitialCapacity);
    count = 0;
    version = 0;
}

template<class TKey, class TValue>
int32_t Dictionary<TKey, TValue>::Find(TKey key)
{
    if (key == nullptr)
        RaiseFromName(GetCorlib(), "System", "ArgumentNullException", "Value cannot be null.\nParameter name: key");
    const uint32_t bucket = OrdinalHash(key) % uint32_t(buckets->Length());
    for (int32_t entry = buckets->Items()[bucket] - 1; entry >= 0; entry = next->Items()[entry] - 1)
        if (OrdinalEquals(keys->Items()[entry], key))
            return entry;
    return -1;
}

template<class TKey, class TValue>
void Dictionary<TKey, TValue>::Grow()
{
    const int64_t capacity = 2 * int64_t(keys->Length());
    ArrayOf<int32_t>* grownBuckets = ArrayNewOf<int32_t>(GetClass<int32_t>(), capacity);
    ArrayOf<int32_t>* grownNext = ArrayNewOf<int32_t>(GetClass<int32_t>(), capacity);
    ArrayOf<TKey>* grownKeys = ArrayNewOf<TKey>(TypeRefOf<TKey>().resolve(), capacity);
    ArrayOf<TValue>* grownValues = ArrayNewOf<TValue>(TypeRefOf<TValue>().resolve(), capacity);
    std::memcpy(grownKeys->Items(), keys->Items(), sizeof(TKey) * size_t(count));
    std::memcpy(grownValues->Items(), values->Items(), sizeof(TValue) * size_t(count));
    // Rechained from the last entry down, so each chain keeps its entries in
    // the order they were added.
    for (int32_t entry = count - 1; entry >= 0; --entry)
    {
        const uint32_t bucket = OrdinalHash(grownKeys->Items()[entry]) % uint32_t(capacity);
        grownNext->Items()[entry] = grownBuckets->Items()[bucket];
        grownBuckets->Items()[bucket] = entry + 1;
    }
    buckets = grownBuckets;
    next = grownNext;
    keys = grownKeys;
    values = grownValues;
}

template<class TKey, class TValue>
void Dictionary<TKey, TValue>::Rechain()
{
    std::memset(buckets->Items(), 0, sizeof(int32_t) * size_t(buckets->Length()));
    for (int32_t entry = count - 1; entry >= 0; --entry)
    {
        const uint32_t bucket = OrdinalHash(keys->Items()[entry]) % uint32_t(buckets->Length());
        next->Items()[entry] = buckets->Items()[bucket];
        buckets->Items()[bucket] = entry + 1;
    }
}

template<class TKey, class TValue>
bool Dictionary<TKey, TValue>::Remove(TKey key)
{
    const int32_t entry = Find(key);
    if (entry < 0)
        return false;
    TKey* k = keys->Items();
    TValue* v = values->Items();
    for (int32_t i = entry; i + 1 < count; ++i)
    {
        k[i] = k[i + 1];
        v[i] = v[i + 1];
    }
    --count;
    k[count] = TKey();
    v[count] = TValue();
    Rechain();
    ++version;
    return true;
}

template<class TKey, class TValue>
void Dictionary<TKey, TValue>::Clear()
{
    for (int32_t i = 0; i < count; ++i)
    {
        keys->Items()[i] = TKey();
        values->Items()[i] = TValue();
    }
    count = 0;
    std::memset(buckets->Items(), 0, sizeof(int32_t) * size_t(buckets->Length()));
    ++version;
}

template<class TKey, class TValue>
void Dictionary<TKey, TValue>::Insert(TKey key, TValue value)
{
    if (count == keys->Length())
        Grow();
    const int32_t entry = count++;
    keys->Items()[entry] = key;
    values->Items()[entry] = value;
    const uint32_t bucket = OrdinalHash(key) % uint32_t(buckets->Length());
    next->Items()[entry] = buckets->Items()[bucket];
    buckets->Items()[bucket] = entry + 1;
    ++version;
}

template<class TKey, class TValue>
void Dictionary<TKey, TValue>::Add(TKey key, TValue value)
{
    if (Find(key) >= 0)
        RaiseFromName(GetCorlib(), "System", "ArgumentException", "An element with the same key already exists in the dictionary.");
    Insert(key, value);
}

template<class TKey, class TValue>
void Dictionary<TKey, TValue>::set_Item(TKey key, TValue value)
{
    const int32_t entry = Find(key);
    if (entry < 0)
    {
        Insert(key, value);
        return;
    }
    values->Items()[entry] = value;
    ++version;
}

template<class TKey, class TValue>
bool Dictionary<TKey, TValue>::TryGetValue(TKey key, TValue& value)
{
    const int32_t entry = Find(key);
    value = entry >= 0 ? values->Items()[entry] : TValue();
    return entry >= 0;
}

template<class TKey, class TValue>
void Dictionary<TKey, TValue>::Register(ClassBuilder<Dictionary>& c)
{
    constexpr uint16_t kPublic = kMethodPublic | kMethodHideBySig;
    c.template GenericInstanceOf<DictionaryDefinition, TKey, TValue>();
    c.Field("buckets", &Dictionary::buckets, kFieldPrivate);
    c.Field("next", &Dictionary::next, kFieldPrivate);
    c.Field("keys", &Dictionary::keys, kFieldPrivate);
    c.Field("values", &Dictionary::values, kFieldPrivate);
    c.Field("count", &Dictionary::count, kFieldPrivate);
    c.Field("version", &Dictionary::version, kFieldPrivate);
    c.template Method<&Dictionary::Constructor>(".ctor", kPublic | kMethodSpecialName);
    c.template Method<&Dictionary::get_Count>("get_Count", kPublic | kMethodSpecialName);
    c.template Method<&Dictionary::Add>("Add", kPublic);
    c.template Method<&Dictionary::set_Item>("set_Item", kPublic | kMethodSpecialName);
    c.template Method<&Dictionary::TryGetValue>("TryGetValue", kPublic);
    c.template Method<&Dictionary::ContainsKey>("ContainsKey", kPublic);
    c.template Method<&Dictionary::Remove>("Remove", kPublic);
    c.template Method<&Dictionary::Clear>("Clear", kPublic);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
using StringDictionary = Dictionary<String*, String*>;
static_assert(offsetof(StringDictionary, buckets) == 16 && offsetof(StringDictionary, next) == 24 &&
              offsetof(StringDictionary, keys) == 32 && offsetof(StringDictionary, values) == 40 &&
              offsetof(StringDictionary, count) == 48 && offsetof(StringDictionary, version) == 52);
#pragma GCC diagnostic pop
} // namespace corlib
} // namespace mrt

// Registers an instance of the dictionary (an alias of
// mrt::corlib::Dictionary<TKey, TValue>).
#define MRT_DICTIONARY_INSTANCE(Alias)                                                                                 \
    MRT_CLASS(Alias, ::mrt::Object, ::mrt::kCorlibImage, "System.Collections.Generic", "Dictionary`2")                 \
    {                                                                                                                  \
        Alias::Register(c);                                                                                            \
    }
