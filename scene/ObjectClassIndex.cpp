#include "scene/ObjectClassIndex.h"
#include "core/memory/LabelledAllocator.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Mutex.h"
#include "scene/ClassRegistry.h"
#include "scene/Object.h"
#include "scene/ObjectRegistry.h"
#include "scripting/ScriptingRuntime.h"
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace
{
typedef std::set<int, std::less<int>, LabelledAllocator<int>> IDSet;
typedef std::map<ScriptingClassPtr, IDSet, std::less<ScriptingClassPtr>,
                 LabelledAllocator<std::pair<const ScriptingClassPtr, IDSet>>>
    IDSetsByWrapperClass;

// What an object was filed under.
struct Filed
{
    Object* object = nullptr;
    int classID = -1;
    ScriptingClassPtr wrapperClass = nullptr;
};

struct ObjectClassIndex
{
    InstanceIDMap<Filed> filed;
    IDSet byClass[kLargestRegisteredClassIDBound];
    IDSetsByWrapperClass byWrapperClass;
};

Mutex s_IndexLock;
ObjectClassIndex* s_Index = nullptr;

// The wrapper's class for a behaviour with a wrapper; none otherwise.
ScriptingClassPtr WrapperClassOf(const Object& object, int classID)
{
    if (classID != ClassID::MonoBehaviour)
        return nullptr;
    ScriptingObjectPtr wrapper = object.GetCachedScriptingObject();
    return wrapper != nullptr ? ScriptingObjectGetClass(wrapper) : nullptr;
}

void Forget(ObjectClassIndex& index, InstanceIDMap<Filed>::iterator it)
{
    const int id = it->first;
    const Filed& entry = it->second;
    if (entry.classID >= 0 && entry.classID < kLargestRegisteredClassIDBound)
        index.byClass[entry.classID].erase(id);
    if (entry.wrapperClass != nullptr)
    {
        IDSetsByWrapperClass::iterator sets = index.byWrapperClass.find(entry.wrapperClass);
        if (sets != index.byWrapperClass.end())
        {
            sets->second.erase(id);
            if (sets->second.empty())
                index.byWrapperClass.erase(sets);
        }
    }
    index.filed.erase(it);
}

void File(ObjectClassIndex& index, Object& object, int id)
{
    Filed entry;
    entry.object = &object;
    entry.classID = object.GetClassIDFromBits();
    entry.wrapperClass = WrapperClassOf(object, entry.classID);
    if (entry.classID >= 0 && entry.classID < kLargestRegisteredClassIDBound)
        index.byClass[entry.classID].insert(id);
    if (entry.wrapperClass != nullptr)
        index.byWrapperClass[entry.wrapperClass].insert(id);
    index.filed[id] = entry;
}

bool IsIndexableID(int id)
{
    return id != 0 && id != kInstanceIDMapEmptyKey && id != kInstanceIDMapDeletedKey;
}

// Appends the IDs of the sets ascending: one set is in order already, more
// are merged by a sort of what they gave.
template<class Sets>
int AppendAscending(const Sets& sets, dynamic_array<int>& out)
{
    const size_t start = out.size();
    for (const IDSet* set : sets)
        for (int id : *set)
            out.push_back(id);
    if (sets.size() > 1)
        std::sort(out.begin() + start, out.end());
    return int(out.size() - start);
}
} // namespace

void CreateObjectClassIndex()
{
    Mutex::AutoLock lock(s_IndexLock);
    if (s_Index == nullptr)
        s_Index = QuarnNew<ObjectClassIndex>(kMemBaseObject);
}

void DestroyObjectClassIndex()
{
    Mutex::AutoLock lock(s_IndexLock);
    QuarnDelete(s_Index, kMemBaseObject);
    s_Index = nullptr;
}

void IndexObjectAdded(Object& object)
{
    const int id = object.GetInstanceID();
    if (!IsIndexableID(id))
        return;
    Mutex::AutoLock lock(s_IndexLock);
    if (s_Index == nullptr)
        return;
    InstanceIDMap<Filed>::iterator it = s_Index->filed.find(id);
    if (it != s_Index->filed.end())
        Forget(*s_Index, it);
    File(*s_Index, object, id);
}

void IndexObjectRemoved(Object& object)
{
    const int id = object.GetInstanceID();
    if (!IsIndexableID(id))
        return;
    Mutex::AutoLock lock(s_IndexLock);
    if (s_Index == nullptr)
        return;
    // The map lets go of the ID whichever object it held under it.
    InstanceIDMap<Filed>::iterator it = s_Index->filed.find(id);
    if (it != s_Index->filed.end())
        Forget(*s_Index, it);
}

void IndexObjectChanged(Object& object)
{
    const int id = object.GetInstanceID();
    if (!IsIndexableID(id))
        return;
    Mutex::AutoLock lock(s_IndexLock);
    if (s_Index == nullptr)
        return;
    InstanceIDMap<Filed>::iterator it = s_Index->filed.find(id);
    if (it == s_Index->filed.end() || it->second.object != &object)
        return;
    const int classID = object.GetClassIDFromBits();
    if (it->second.classID == classID && it->second.wrapperClass == WrapperClassOf(object, classID))
        return;
    Forget(*s_Index, it);
    File(*s_Index, object, id);
}

int CollectIndexedObjectsOfClass(int baseClassID, dynamic_array<int>* instanceIDs, dynamic_array<Object*>* objects)
{
    Mutex::AutoLock lock(s_IndexLock);
    if (s_Index == nullptr)
        return 0;
    dynamic_array<const IDSet*> sets(kMemTempAlloc);
    size_t count = 0;
    for (int classID = 0; classID < kLargestRegisteredClassIDBound; ++classID)
        if (!s_Index->byClass[classID].empty() && IsDerivedFromClassID(classID, baseClassID))
        {
            sets.push_back(&s_Index->byClass[classID]);
            count += s_Index->byClass[classID].size();
        }
    if (instanceIDs == nullptr && objects == nullptr)
        return int(count);
    dynamic_array<int> ids(kMemTempAlloc);
    AppendAscending(sets, ids);
    for (int id : ids)
    {
        if (instanceIDs != nullptr)
            instanceIDs->push_back(id);
        if (objects != nullptr)
            objects->push_back(s_Index->filed.find(id)->second.object);
    }
    return int(ids.size());
}

int CollectIndexedBehaviours(WrapperClassTest accepts, void* data, dynamic_array<int>* instanceIDs)
{
    Mutex::AutoLock lock(s_IndexLock);
    if (s_Index == nullptr)
        return 0;
    dynamic_array<const IDSet*> sets(kMemTempAlloc);
    for (int classID = 0; classID < kLargestRegisteredClassIDBound; ++classID)
        if (classID != ClassID::MonoBehaviour && !s_Index->byClass[classID].empty() &&
            IsDerivedFromClassID(classID, ClassID::MonoBehaviour))
            sets.push_back(&s_Index->byClass[classID]);
    for (const auto& entry : s_Index->byWrapperClass)
        if (accepts(entry.first, data))
            sets.push_back(&entry.second);
    return AppendAscending(sets, *instanceIDs);
}

size_t GetObjectClassIndexSize()
{
    Mutex::AutoLock lock(s_IndexLock);
    return s_Index != nullptr ? s_Index->filed.size() : 0;
}
