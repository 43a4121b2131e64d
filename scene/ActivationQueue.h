#pragma once
#include "core/memory/LabelledAllocator.h"
#include "scene/ClassRegistry.h"
#include "scene/Object.h"
#include <algorithm>
#include <vector>

namespace Quarn
{
// The activation walk's after-load queue: nine buckets by class, behaviours of
// scripts last, so components get AfterLoad(8) in the order the loaders use.
struct ActivationQueue
{
    struct Entry
    {
        Object* object;
        int instanceID;
    };
    std::vector<Entry, LabelledAllocator<Entry>> buckets[9] = {
        std::vector<Entry, LabelledAllocator<Entry>>(LabelledAllocator<Entry>(kMemTempAlloc)),
        std::vector<Entry, LabelledAllocator<Entry>>(LabelledAllocator<Entry>(kMemTempAlloc)),
        std::vector<Entry, LabelledAllocator<Entry>>(LabelledAllocator<Entry>(kMemTempAlloc)),
        std::vector<Entry, LabelledAllocator<Entry>>(LabelledAllocator<Entry>(kMemTempAlloc)),
        std::vector<Entry, LabelledAllocator<Entry>>(LabelledAllocator<Entry>(kMemTempAlloc)),
        std::vector<Entry, LabelledAllocator<Entry>>(LabelledAllocator<Entry>(kMemTempAlloc)),
        std::vector<Entry, LabelledAllocator<Entry>>(LabelledAllocator<Entry>(kMemTempAlloc)),
        std::vector<Entry, LabelledAllocator<Entry>>(LabelledAllocator<Entry>(kMemTempAlloc)),
        std::vector<Entry, LabelledAllocator<Entry>>(LabelledAllocator<Entry>(kMemTempAlloc)),
    };

    static int BucketOfClass(int classID)
    {
        if (classID == 95)
            return 6;
        if (classID == 114)
            return 8;
        if (classID == 156)
            return 7;
        if (classID == 50 || classID == 54)
            return 2;
        if (IsDerivedFromClassID(classID, 53))
            return 3;
        if (classID == ClassID::GameObject)
            return 5;
        if (classID == 223)
            return 4;
        if (IsDerivedFromClassID(classID, ClassID::Component))
            return 5;
        if (IsDerivedFromClassID(classID, 9))
            return 0;
        return 1;
    }

    void Add(Object& object)
    {
        buckets[BucketOfClass(object.GetClassID())].push_back(Entry{&object, object.GetInstanceID()});
    }

    // Script behaviours: by execution order (0 until scripts carry one), then
    // instance ID descending. Each object is looked up again by ID, so objects
    // destroyed by an earlier AfterLoad are skipped.
    void RunAfterLoad(int mode)
    {
        std::stable_sort(buckets[8].begin(), buckets[8].end(),
                         [](const Entry& a, const Entry& b) { return a.instanceID > b.instanceID; });
        for (auto& bucket : buckets)
            for (const Entry& entry : bucket)
                if (Object* object = FindObjectInInstanceIDMap(entry.instanceID))
                    object->AfterLoad(mode);
    }
};
} // namespace Quarn
