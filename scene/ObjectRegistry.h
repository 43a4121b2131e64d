#pragma once
#include "core/memory/LabelledAllocator.h"
#include "scene/InstanceIDTable.h"
#include <cstdint>
#include <functional>
#include <sparsehash/dense_hash_map>
#include <utility>

class Object;

// An open-addressing map keyed by instance ID (power-of-two buckets, quadratic
// probing, lazy erasure); its table carries the standard-container label.
template<class Value>
class InstanceIDMap
    : public google::dense_hash_map<int, Value, InstanceIDHash, std::equal_to<int>,
                                    LabelledAllocator<std::pair<const int, Value>>>
{
    typedef google::dense_hash_map<int, Value, InstanceIDHash, std::equal_to<int>,
                                   LabelledAllocator<std::pair<const int, Value>>>
        Base;

public:
    explicit InstanceIDMap(size_t expectedBuckets = 0)
        : Base(expectedBuckets, InstanceIDHash(), std::equal_to<int>(),
               LabelledAllocator<std::pair<const int, Value>>(kMemSTL))
    {
        this->set_empty_key(kInstanceIDMapEmptyKey);
        this->set_deleted_key(kInstanceIDMapDeletedKey);
    }

    // Where the buckets lie: valid until the map grows, shrinks or is
    // destroyed. A stale view only makes PrefetchBucket useless (a prefetch
    // never faults), so a thread may keep one without the map's lock.
    struct Buckets
    {
        const typename Base::value_type* table = nullptr;
        size_t count = 0;
    };
    Buckets GetBuckets() const
    {
        const size_t count = this->bucket_count();
        // The table ends where the end iterator points.
        return Buckets{count != 0 ? this->end().pos - count : nullptr, count};
    }

    // Starts fetching the bucket where a look-up of the key begins, so that a
    // loop over many keys overlaps their cache misses instead of waiting for
    // each bucket in turn. Changes nothing.
    static void PrefetchBucket(const Buckets& buckets, int key)
    {
        if (buckets.count == 0)
            return;
        PrefetchMemory(buckets.table + (InstanceIDHash()(key) & (buckets.count - 1)));
    }
    void PrefetchBucket(int key) const { PrefetchBucket(GetBuckets(), key); }
};

// The global map from instance ID to object (and the unused-asset collector's
// map from ID to index) places its entries exactly as InstanceIDMap would.
typedef InstanceIDTable<Object*> InstanceIDToObjectMap;

// The global map from instance ID to object; null outside the registry's
// lifetime (its start-up and clean-up hooks).
InstanceIDToObjectMap* GetInstanceIDToObjectMap();

// Counts the changes of the instance-ID map that can make an ID look up
// another object than before: erasures, an ID given to another object, the
// map made or destroyed. New IDs do not count. While the count stays the same,
// an object put in the map is still the map's object for its ID.
uint32_t GetInstanceIDMapChangeCount();
void NoteInstanceIDMapChange();

// The object registry's start-up and clean-up hooks, registered with the
// initialise-and-clean-up registry at static initialisation. The start-up hook
// creates the run-time ID counter, the class registry's maps and bit arrays and
// the instance-ID map (131,072 buckets); the clean-up hook destroys the
// instance-ID map, the class maps and arrays, then the counter.
void InitializeObjectRegistry(void* = nullptr);
void CleanupObjectRegistry(void* = nullptr);

// The object lock: one process-wide recursive mutex guarding the run-time ID
// counter, every change of the instance-ID map and object deletion.
void LockObjectCreation();
void UnlockObjectCreation();

class ObjectCreationLock
{
public:
    ObjectCreationLock() { LockObjectCreation(); }
    ~ObjectCreationLock() { UnlockObjectCreation(); }
    ObjectCreationLock(const ObjectCreationLock&) = delete;
    ObjectCreationLock& operator=(const ObjectCreationLock&) = delete;
};

// Reports (in builds with debug checks) a change of the instance-ID map made
// off the main thread: lookups on the main thread take no lock, which is only
// safe while every insertion and erasure happens on the main thread.
void CheckInstanceIDMapChangeOnMainThread();

// A watch told of every object whose instance is released for deletion,
// before the object is freed, for as long as it is set (null removes it;
// one at a time). Called under the object lock, from whichever thread
// destroys the object. Holders of objects outside the instance-ID map (the
// after-load queue of a scene being integrated) forget them through it.
typedef void (*ObjectReleaseWatch)(Object& object, void* userData);
void SetObjectReleaseWatch(ObjectReleaseWatch watch, void* userData);
// Tells the watch, if one is set (the object's release calls it).
void NotifyObjectReleased(Object& object);

// Translation between instance IDs and their (file ID, path ID) form through
// the persistent manager. An unknown ID, or no persistent manager, gives (0, 0).
void InstanceIDToFileAndPathID(int instanceID, int& fileID, int64_t& pathID);
// Creates the mapping when it is new; loads nothing. 0 without a persistent manager.
void FileAndPathIDToInstanceID(int fileID, int64_t pathID, int& instanceID);
// The same for a reference read in the field named, whose target must be of
// the class: 0 for a reference the file being read cannot satisfy.
void FileAndPathIDToInstanceIDOfClass(int fileID, int64_t pathID, int classID, const char* field, int& instanceID);

// IDs of 0 or below give null without asking the persistent manager; otherwise
// the persistent manager loads the object by instance ID.
Object* LoadPersistentObject(int instanceID);
// With the thread flag: the persistent manager's look-up that is safe on the
// loading thread; without it: the reference dereference of the ID.
Object* InstanceIDToObjectForRemap(int instanceID, bool threaded);
// The object behind a reference held as a pointer (hierarchy links) while it
// is read: with transfer flag 0x800000 through the persistent manager's
// locked look-up (safe on the loading thread), otherwise the instance-ID map.
Object* ResolvePointerReferenceForRead(int instanceID, uint32_t transferFlags);

// Detaches the ID from its file without recording it as destroyed, then
// deletes the object when the ID map holds it.
void DestroyObjectByInstanceID(int instanceID);
// Null does nothing. A persistent object is first detached from its file and
// recorded as destroyed there; then, under the object lock, it is deleted.
void DestroySingleObject(Object* object);
// Deletes without locking (the caller holds the object lock): the destruction
// prelude, then the destructor, then the storage freed with the object's label.
void DeleteObjectInternal(Object* object);
