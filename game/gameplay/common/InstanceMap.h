#pragma once
// A map from engine objects to managed values as the game's dictionaries keyed
// by game objects use it: keys compare and hash by instance ID, as the engine
// objects' Equals and GetHashCode do. Entries stay in the order they were
// added (a removed entry leaves a hole that enumeration skips).
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct InstanceMap : mrt::Object
{
    mrt::ArrayOf<int32_t>* buckets; // per bucket, 1 + the index of its first entry (0: none)
    mrt::ArrayOf<int32_t>* next;    // per entry, 1 + the index of the next in its chain (0: last)
    mrt::ArrayOf<int32_t>* ids;     // per entry, the key's instance ID (0: removed)
    mrt::ArrayOf<QuarnEngine::Object*>* keys;
    mrt::ArrayOf<mrt::Object*>* values;
    int32_t used;  // entries used, holes included
    int32_t count; // live entries

    static InstanceMap* New();
    int32_t get_Count() const { return count; }
    // A null key raises ArgumentNullException; a destroyed key is found by
    // nothing and adds nothing.
    bool TryGetValue(QuarnEngine::Object* key, mrt::Object*& value);
    void set_Item(QuarnEngine::Object* key, mrt::Object* value);
    bool Remove(QuarnEngine::Object* key);

    // Enumeration in insertion order over 0 .. used - 1, skipping holes.
    int32_t get_Used() const { return used; }
    bool IsLive(int32_t entry) const { return ids->Items()[entry] != 0; }
    QuarnEngine::Object* KeyAt(int32_t entry) { return keys->Items()[entry]; }
    mrt::Object* ValueAt(int32_t entry) { return values->Items()[entry]; }

    int32_t Find(int32_t id);
    void Grow();
};
} // namespace Game
