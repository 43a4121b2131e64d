#include "scene/ObjectClassIndex.h"
#include "core/memory/LabelledAllocator.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Mutex.h"
#include "scene/ClassRegistry.h"
#include "scene/Object.h"
#include "scene/ObjectRegistry.h"
#include "scripting/ScriptingRuntime.h"
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <utility>

namespace
{
// The objects of one class (or one wrapper class), by instance ID. Made on
// the first object filed there, under the standard-container label (the
// objects' own label counts the objects alone).
typedef InstanceIDTable<Object*> ObjectsByID;
typedef std::map<ScriptingClassPtr, ObjectsByID*, std::less<ScriptingClassPtr>,
                 LabelledAllocator<std::pair<const ScriptingClassPtr, ObjectsByID*>>>
    ObjectsByWrapperClass;

struct ObjectClassIndex
{
    ObjectsByID* byClass[kLargestRegisteredClassIDBound] = {};
    ObjectsByWrapperClass byWrapperClass;
    size_t count = 0;

    ~ObjectClassIndex()
    {
        for (ObjectsByID*& objects : byClass)
            QuarnDelete(objects, kMemSTL);
        for (auto& entry : byWrapperClass)
            QuarnDelete(entry.second, kMemSTL);
    }
};

Mutex s_IndexLock;
ObjectClassIndex* s_Index = nullptr;

// The batches this thread holds the lock for (ObjectClassIndexBatch).
thread_local int t_BatchDepth = 0;

// The index's lock for one change, unless this thread's batch holds it.
class ChangeLock
{
public:
    ChangeLock() : m_Take(t_BatchDepth == 0)
    {
        if (m_Take)
            s_IndexLock.Lock();
    }
    ~ChangeLock()
    {
        if (m_Take)
            s_IndexLock.Unlock();
    }
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;

private:
    const bool m_Take;
};

bool IsIndexableID(int id)
{
    return id != 0 && id != kInstanceIDMapEmptyKey && id != kInstanceIDMapDeletedKey;
}

bool IsIndexableClass(int classID)
{
    return classID >= 0 && classID < kLargestRegisteredClassIDBound;
}

// The class of the wrapper, for a behaviour; behaviours are the one class
// filed by wrapper.
ScriptingClassPtr WrapperClassOf(ScriptingObjectPtr wrapper, int classID)
{
    return classID == ClassID::MonoBehaviour && wrapper != nullptr ? ScriptingObjectGetClass(wrapper) : nullptr;
}

// Whether the class has a table: set when it is made, cleared with the index.
std::atomic<bool> s_ClassHasTable[kLargestRegisteredClassIDBound];

ObjectsByID& Objects(ObjectsByID*& slot)
{
    if (slot == nullptr)
        slot = QuarnNew<ObjectsByID>(kMemSTL, size_t(0), kMemSTL);
    return *slot;
}

ObjectsByID& ObjectsOfClass(ObjectClassIndex& index, int classID)
{
    if (index.byClass[classID] == nullptr)
        s_ClassHasTable[classID].store(true, std::memory_order_release);
    return Objects(index.byClass[classID]);
}

// Whether the index holds the object under its ID and the class.
bool Holds(const ObjectClassIndex& index, const Object& object, int classID)
{
    if (!IsIndexableClass(classID) || index.byClass[classID] == nullptr)
        return false;
    ObjectsByID::const_iterator it = index.byClass[classID]->find(object.GetInstanceID());
    return it != index.byClass[classID]->end() && it->second == &object;
}

void File(ObjectClassIndex& index, Object& object, int classID, ScriptingClassPtr wrapperClass)
{
    const int id = object.GetInstanceID();
    if (!IsIndexableClass(classID))
        return;
    ObjectsOfClass(index, classID)[id] = &object;
    ++index.count;
    if (wrapperClass != nullptr)
        Objects(index.byWrapperClass[wrapperClass])[id] = &object;
}

void Unfile(ObjectClassIndex& index, int id, int classID, ScriptingClassPtr wrapperClass)
{
    if (!IsIndexableClass(classID) || index.byClass[classID] == nullptr)
        return;
    if (index.byClass[classID]->erase(id) != 0)
        --index.count;
    if (wrapperClass == nullptr)
        return;
    ObjectsByWrapperClass::iterator it = index.byWrapperClass.find(wrapperClass);
    if (it == index.byWrapperClass.end())
        return;
    it->second->erase(id);
    // A class with no behaviour left goes: the key may be a class that is
    // unloaded later.
    if (it->second->empty())
    {
        QuarnDelete(it->second, kMemSTL);
        index.byWrapperClass.erase(it);
    }
}

struct Entry
{
    int id;
    Object* object;
};

void Append(const ObjectsByID& objects, dynamic_array<Entry>& out)
{
    for (const auto& entry : objects)
        out.push_back(Entry{entry.first, entry.second});
}

void SortByID(dynamic_array<Entry>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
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
    for (std::atomic<bool>& hasTable : s_ClassHasTable)
        hasTable.store(false, std::memory_order_release);
}

void IndexObjectAdded(Object& object, Object* displaced)
{
    if (!IsIndexableID(object.GetInstanceID()))
        return;
    ChangeLock lock;
    if (s_Index == nullptr)
        return;
    if (displaced != nullptr)
    {
        const int classID = displaced->GetClassIDFromBits();
        Unfile(*s_Index, object.GetInstanceID(), classID,
               WrapperClassOf(displaced->GetCachedScriptingObject(), classID));
    }
    const int classID = object.GetClassIDFromBits();
    File(*s_Index, object, classID, WrapperClassOf(object.GetCachedScriptingObject(), classID));
}

void IndexObjectRemoved(Object& held)
{
    if (!IsIndexableID(held.GetInstanceID()))
        return;
    ChangeLock lock;
    if (s_Index == nullptr)
        return;
    const int classID = held.GetClassIDFromBits();
    Unfile(*s_Index, held.GetInstanceID(), classID, WrapperClassOf(held.GetCachedScriptingObject(), classID));
}

void IndexObjectClassChanged(Object& object, int oldClassID)
{
    if (!IsIndexableID(object.GetInstanceID()) || !IsIndexableClass(oldClassID))
        return;
    // The common case, an object whose class bits are written before it is
    // registered: its old class (Object) has no table, and no lock is needed
    // to see that (a table, once made, stays until the index goes).
    if (s_ClassHasTable[oldClassID].load(std::memory_order_acquire) == false)
        return;
    ChangeLock lock;
    if (s_Index == nullptr || !Holds(*s_Index, object, oldClassID))
        return;
    ScriptingObjectPtr wrapper = object.GetCachedScriptingObject();
    Unfile(*s_Index, object.GetInstanceID(), oldClassID, WrapperClassOf(wrapper, oldClassID));
    const int classID = object.GetClassIDFromBits();
    File(*s_Index, object, classID, WrapperClassOf(wrapper, classID));
}

void IndexObjectWrapperChanged(Object& object, ScriptingClassPtr oldWrapperClass)
{
    const int classID = object.GetClassIDFromBits();
    if (classID != ClassID::MonoBehaviour || !IsIndexableID(object.GetInstanceID()))
        return;
    const ScriptingClassPtr oldClass = oldWrapperClass;
    const ScriptingClassPtr newClass = WrapperClassOf(object.GetCachedScriptingObject(), classID);
    if (oldClass == newClass)
        return;
    ChangeLock lock;
    if (s_Index == nullptr || !Holds(*s_Index, object, classID))
        return;
    Unfile(*s_Index, object.GetInstanceID(), classID, oldClass);
    File(*s_Index, object, classID, newClass);
}

int CollectIndexedObjectsOfClass(int baseClassID, dynamic_array<int>* instanceIDs, dynamic_array<Object*>* objects)
{
    Mutex::AutoLock lock(s_IndexLock);
    if (s_Index == nullptr)
        return 0;
    size_t count = 0;
    dynamic_array<Entry> entries(kMemTempAlloc);
    for (int classID = 0; classID < kLargestRegisteredClassIDBound; ++classID)
    {
        const ObjectsByID* ofClass = s_Index->byClass[classID];
        if (ofClass == nullptr || ofClass->empty() || !IsDerivedFromClassID(classID, baseClassID))
            continue;
        count += ofClass->size();
        if (instanceIDs != nullptr || objects != nullptr)
            Append(*ofClass, entries);
    }
    SortByID(entries);
    for (const Entry& entry : entries)
    {
        if (instanceIDs != nullptr)
            instanceIDs->push_back(entry.id);
        if (objects != nullptr)
            objects->push_back(entry.object);
    }
    return int(count);
}

int CollectIndexedBehaviours(WrapperClassTest accepts, void* data, dynamic_array<int>* instanceIDs)
{
    Mutex::AutoLock lock(s_IndexLock);
    if (s_Index == nullptr)
        return 0;
    dynamic_array<Entry> entries(kMemTempAlloc);
    for (int classID = 0; classID < kLargestRegisteredClassIDBound; ++classID)
    {
        const ObjectsByID* ofClass = s_Index->byClass[classID];
        if (classID != ClassID::MonoBehaviour && ofClass != nullptr &&
            IsDerivedFromClassID(classID, ClassID::MonoBehaviour))
            Append(*ofClass, entries);
    }
    for (const auto& entry : s_Index->byWrapperClass)
        if (accepts(entry.first, data))
            Append(*entry.second, entries);
    SortByID(entries);
    for (const Entry& entry : entries)
        instanceIDs->push_back(entry.id);
    return int(entries.size());
}

ObjectClassIndexBatch::ObjectClassIndexBatch()
{
    s_IndexLock.Lock();
    ++t_BatchDepth;
}

void ObjectClassIndexBatch::ExpectObjects(int classID, size_t count)
{
    if (s_Index != nullptr && IsIndexableClass(classID) && count != 0)
        ObjectsOfClass(*s_Index, classID).ReserveFor(count);
}

ObjectClassIndexBatch::~ObjectClassIndexBatch()
{
    --t_BatchDepth;
    s_IndexLock.Unlock();
}

size_t GetObjectClassIndexSize()
{
    Mutex::AutoLock lock(s_IndexLock);
    return s_Index != nullptr ? s_Index->count : 0;
}
