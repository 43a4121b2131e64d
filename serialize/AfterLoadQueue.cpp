#include "serialize/AfterLoadQueue.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/LoadedLinks.h"
#include "scene/ObjectClassIndex.h"
#include "scene/Object.h"
#include "scene/ObjectRegistry.h"
#include "scene/PPtr.h"
#include "scripting/MonoBehaviour.h"
#include <algorithm>

AfterLoadQueue::AfterLoadQueue(MemLabelIdentifier label)
    : m_Buckets{dynamic_array<Entry>(label), dynamic_array<Entry>(label), dynamic_array<Entry>(label),
                dynamic_array<Entry>(label), dynamic_array<Entry>(label), dynamic_array<Entry>(label),
                dynamic_array<Entry>(label), dynamic_array<Entry>(label), dynamic_array<Entry>(label)}
{
}

AfterLoadQueue::~AfterLoadQueue()
{
    if (m_Watching)
        SetObjectReleaseWatch(nullptr, nullptr);
}

int AfterLoadQueue::BucketOfClass(int classID)
{
    if (classID == ClassID::Animator)
        return 6;
    if (classID == ClassID::MonoBehaviour)
        return 8;
    if (classID == 156)
        return 7;
    if (classID == 50 || classID == ClassID::Rigidbody)
        return 2;
    if (IsDerivedFromClassID(classID, 53))
        return 3;
    if (classID == ClassID::GameObject)
        return 5;
    if (classID == ClassID::Canvas)
        return 4;
    if (IsDerivedFromClassID(classID, ClassID::Component))
        return 5;
    if (IsDerivedFromClassID(classID, ClassID::GameManager))
        return 0;
    return 1;
}

void AfterLoadQueue::Reserve(size_t count)
{
    for (int bucket = 1; bucket < kBucketCount; ++bucket)
        m_Buckets[bucket].reserve(count);
}

void AfterLoadQueue::Add(Object& object)
{
    const int classID = object.GetClassID();
    // A scene queues a few classes in turn (a game object, its transform,
    // ...): the buckets of the last two classes are kept.
    int bucket = 0;
    if (classID == m_RecentClasses[0].classID)
        bucket = m_RecentClasses[0].bucket;
    else
    {
        if (classID == m_RecentClasses[1].classID)
            bucket = m_RecentClasses[1].bucket;
        else
            bucket = BucketOfClass(classID);
        m_RecentClasses[1] = m_RecentClasses[0];
        m_RecentClasses[0] = RecentClass{classID, bucket};
    }
    m_Buckets[bucket].push_back(Entry{&object, object.GetInstanceID(), classID});
    m_Inserted = false;
}

void AfterLoadQueue::BeginWatchingReleases()
{
    m_Watched.clear();
    m_Released.clear();
    for (const dynamic_array<Entry>& bucket : m_Buckets)
        for (const Entry& entry : bucket)
            m_Watched.insert(entry.object);
    m_Watching = true;
    SetObjectReleaseWatch(&AfterLoadQueue::ObjectReleased, this);
}

void AfterLoadQueue::ObjectReleased(Object& object, void* userData)
{
    AfterLoadQueue& queue = *static_cast<AfterLoadQueue*>(userData);
    if (queue.m_Watched.count(&object) != 0)
        queue.m_Released.insert(&object);
}

void AfterLoadQueue::EndWatchingReleases()
{
    if (!m_Watching)
        return;
    SetObjectReleaseWatch(nullptr, nullptr);
    m_Watching = false;
    ForgetReleased();
    m_Watched.clear();
    m_Released.clear();
}

void AfterLoadQueue::ForgetReleased()
{
    if (m_Released.empty())
        return;
    for (dynamic_array<Entry>& bucket : m_Buckets)
    {
        size_t kept = 0;
        for (size_t i = 0; i < bucket.size(); ++i)
            if (m_Released.count(bucket[i].object) == 0)
                bucket[kept++] = bucket[i];
        bucket.resize_uninitialized(kept);
    }
    m_Inserted = false;
}

void AfterLoadQueue::InsertInstanceIDs()
{
    // Objects destroyed while watched are gone: never put them in the map.
    EndWatchingReleases();
    ObjectCreationLock lock;
    // The class index files the whole queue under one hold of its lock, each
    // class's table grown once for the objects of the class queued (a short
    // queue grows a table a few times at most: it is not counted).
    ObjectClassIndexBatch indexBatch;
    size_t total = 0;
    for (const dynamic_array<Entry>& bucket : m_Buckets)
        total += bucket.size();
    const size_t kCountedQueue = 256;
    if (total >= kCountedQueue)
    {
        uint32_t queued[kLargestRegisteredClassIDBound] = {};
        for (const dynamic_array<Entry>& bucket : m_Buckets)
            for (const Entry& entry : bucket)
                if (entry.classID >= 0 && entry.classID < kLargestRegisteredClassIDBound)
                    ++queued[entry.classID];
        for (int classID = 0; classID < kLargestRegisteredClassIDBound; ++classID)
            indexBatch.ExpectObjects(classID, queued[classID]);
    }
    const uint32_t before = GetInstanceIDMapChangeCount();
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    const size_t kAhead = 8;
    for (dynamic_array<Entry>& bucket : m_Buckets)
        for (size_t i = 0; i < bucket.size(); ++i)
        {
            if (i + kAhead < bucket.size())
            {
                PrefetchMemory(bucket[i + kAhead].object);
                if (map != nullptr)
                    map->PrefetchBucket(bucket[i + kAhead].instanceID);
            }
            bucket[i].object->SetClassIDAndInsert(bucket[i].instanceID);
        }
    // Two entries under one ID (the later one replaced the earlier one in the
    // map) leave the entries to be looked up again.
    m_InsertedAtChange = GetInstanceIDMapChangeCount();
    m_Inserted = m_InsertedAtChange == before;
}

Object* AfterLoadQueue::Dereference(const Entry& entry) const
{
    if (m_Inserted && entry.instanceID != 0 && entry.instanceID != kInstanceIDMapEmptyKey &&
        entry.instanceID != kInstanceIDMapDeletedKey && GetInstanceIDToObjectMap() != nullptr &&
        GetInstanceIDMapChangeCount() == m_InsertedAtChange)
        return entry.object;
    return PPtr<Object>(entry.instanceID).Dereference();
}

void AfterLoadQueue::SortByInstanceID(int bucket)
{
    // A scene's objects are queued in file order, which is mostly ID order:
    // a sorted bucket is left as it is.
    const auto byID = [](const Entry& a, const Entry& b) { return a.instanceID < b.instanceID; };
    if (!std::is_sorted(m_Buckets[bucket].begin(), m_Buckets[bucket].end(), byID))
        std::sort(m_Buckets[bucket].begin(), m_Buckets[bucket].end(), byID);
}

void AfterLoadQueue::RunAfterLoadSortedByID()
{
    // Links between the objects read are repaired before any of them runs
    // code that walks them: game objects first, then the components.
    const size_t kAhead = 8;
    for (bool gameObjects : {true, false})
        for (dynamic_array<Entry>& bucket : m_Buckets)
            for (size_t i = 0; i < bucket.size(); ++i)
            {
                if (i + kAhead < bucket.size() && (bucket[i + kAhead].classID == ClassID::GameObject) == gameObjects)
                    PrefetchMemory(bucket[i + kAhead].object);
                const Entry& entry = bucket[i];
                if ((entry.classID == ClassID::GameObject) == gameObjects)
                    if (Object* object = Dereference(entry))
                        RepairLinksOfLoadedObject(*object);
            }
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
    {
        SortByInstanceID(bucket);
        dynamic_array<Entry>& entries = m_Buckets[bucket];
        for (size_t i = 0; i < entries.size(); ++i)
        {
            // The entry's object may be gone by now: prefetching its old
            // address is harmless.
            if (i + kAhead < entries.size())
                PrefetchMemory(entries[i + kAhead].object);
            if (Object* object = Dereference(entries[i]))
                object->AfterLoad(3);
        }
    }
}

namespace
{
// A behaviour's script execution order; 0 without a script.
int ExecutionOrderOf(const AfterLoadQueue::Entry& entry)
{
    Object* object = FindObjectInInstanceIDMap(entry.instanceID);
    if (object == nullptr || !object->IsDerivedFromClassID(ClassID::MonoBehaviour))
        return 0;
    return static_cast<MonoBehaviour*>(object)->GetScriptExecutionOrder();
}
} // namespace

void AfterLoadQueue::RunAfterLoad(int mode, bool checkConsistency)
{
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
    {
        dynamic_array<Entry>& entries = m_Buckets[bucket];
        if (bucket == 8)
        {
            // Orders are looked up once, not per comparison.
            std::vector<std::pair<int, Entry>> keyed;
            keyed.reserve(entries.size());
            for (const Entry& entry : entries)
                keyed.emplace_back(ExecutionOrderOf(entry), entry);
            std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
                if (a.first != b.first)
                    return a.first < b.first;
                return a.second.instanceID > b.second.instanceID;
            });
            for (size_t i = 0; i < keyed.size(); ++i)
                entries[i] = keyed[i].second;
        }
        if (checkConsistency)
            for (const Entry& entry : entries)
                if (Object* object = Dereference(entry))
                    object->CheckConsistency();
        for (const Entry& entry : entries)
            if (Object* object = Dereference(entry))
                object->AfterLoad(mode);
    }
}

void AfterLoadQueue::SortBucketAndRunAfterLoad(int bucket, int mode)
{
    SortByInstanceID(bucket);
    for (const Entry& entry : m_Buckets[bucket])
        if (Object* object = Dereference(entry))
            object->AfterLoad(mode);
}

void AfterLoadQueue::ClearBucket(int bucket)
{
    m_Buckets[bucket].clear_dealloc();
}

void AfterLoadQueue::Clear()
{
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
        ClearBucket(bucket);
}

size_t AfterLoadQueue::Size() const
{
    size_t size = 0;
    for (const dynamic_array<Entry>& bucket : m_Buckets)
        size += bucket.size();
    return size;
}
