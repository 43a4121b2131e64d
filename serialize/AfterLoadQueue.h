#pragma once
#include "core/memory/DynamicArray.h"
#include <cstdint>
#include <unordered_set>

class Object;

// Orders the AfterLoad calls of many loaded objects: nine buckets by class
// (managers first, then assets, physics bodies, ..., game objects and
// components, animators, script behaviours last). Objects are found again by
// instance ID when their turn comes, so one destroyed by an earlier AfterLoad
// is skipped.
class AfterLoadQueue
{
public:
    enum { kBucketCount = 9 };
    struct Entry
    {
        Object* object;
        int32_t instanceID;
        int32_t classID;
    };

    explicit AfterLoadQueue(MemLabelIdentifier label);
    ~AfterLoadQueue();
    AfterLoadQueue(const AfterLoadQueue&) = delete;
    AfterLoadQueue& operator=(const AfterLoadQueue&) = delete;

    static int BucketOfClass(int classID);

    // A capacity hint for buckets 1 to 8.
    void Reserve(size_t count);
    void Add(Object& object);
    // Registers every queued object in the instance-ID map (under the object lock).
    void InsertInstanceIDs();
    // The links of the loaded objects repaired (scene/LoadedLinks.h), then
    // every bucket sorted by instance ID ascending, AfterLoad(3).
    void RunAfterLoadSortedByID();
    // Buckets in order; only the script bucket is sorted (script execution
    // order ascending, then instance ID descending). With checkConsistency,
    // CheckConsistency runs on a bucket's objects before their AfterLoad.
    void RunAfterLoad(int mode, bool checkConsistency);
    void SortBucketAndRunAfterLoad(int bucket, int mode);
    void ClearBucket(int bucket);
    void Clear();

    // The queue's objects are outside the instance-ID map until
    // InsertInstanceIDs: one destroyed before then (with a scene that is
    // unloaded, as a damaged reference tied it to that scene) would be put
    // back into the map after it was freed. While the watch is on (one queue
    // at a time, main thread), every queued object that is destroyed leaves
    // the queue.
    void BeginWatchingReleases();
    void EndWatchingReleases();

    const dynamic_array<Entry>& GetBucket(int bucket) const { return m_Buckets[bucket]; }
    size_t Size() const;

private:
    void SortByInstanceID(int bucket);
    static void ObjectReleased(Object& object, void* userData);
    // Drops the entries of the objects in m_Released.
    void ForgetReleased();
    // What dereferencing the entry's instance ID gives. Right after
    // InsertInstanceIDs, as long as the instance-ID map has not changed, that
    // is the entry's own object, found without a look-up.
    Object* Dereference(const Entry& entry) const;

    dynamic_array<Entry> m_Buckets[kBucketCount];
    struct RecentClass
    {
        int classID;
        int bucket;
    };
    // Class ID -1 names no class.
    RecentClass m_RecentClasses[2] = {{-1, 0}, {-1, 0}};
    // The instance-ID map's change count after InsertInstanceIDs put every
    // entry's object in the map; unset otherwise (or when entries came later).
    uint32_t m_InsertedAtChange = 0;
    bool m_Inserted = false;
    // While watching: the queued objects, and those of them destroyed.
    std::unordered_set<const Object*> m_Watched;
    std::unordered_set<const Object*> m_Released;
    bool m_Watching = false;
};
