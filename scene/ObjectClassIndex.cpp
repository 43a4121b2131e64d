#include "scene/ObjectClassIndex.h"
#include "core/memory/LabelledAllocator.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Mutex.h"
#include "core/threads/ThreadID.h"
#include "scene/ClassRegistry.h"
#include "scene/Object.h"
#include "scene/ObjectRegistry.h"
#include "scripting/ScriptingRuntime.h"
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <utility>

// Each class's list is appended to and never searched on a change: an object
// is filed when the map takes it, and again when its class or wrapper
// changes, but nothing is done when the map lets it go. An entry is live
// while the map holds its object under its ID and the object still carries
// the list's class (and wrapper class); a collection keeps the live entries
// of the lists it walks and drops the rest. The lists are pruned whole once
// they hold far more entries than the map holds objects, so that creating
// and destroying objects without a collection in between keeps them bounded.

namespace
{
struct Filed
{
    int id;
    Object* object;
};

typedef dynamic_array<Filed> FiledList;
typedef std::map<ScriptingClassPtr, FiledList*, std::less<ScriptingClassPtr>,
                 LabelledAllocator<std::pair<const ScriptingClassPtr, FiledList*>>>
    ListsByWrapperClass;

struct ObjectClassIndex
{
    FiledList* byClass[kLargestRegisteredClassIDBound] = {};
    ListsByWrapperClass byWrapperClass;
    // Entries of the class lists and of the wrapper lists, live or not.
    size_t classEntries = 0;
    size_t wrapperEntries = 0;
    // Live entries of the wrapper lists when they were last pruned.
    size_t wrapperEntriesPruned = 0;
    // The map's objects when the index last filed one the map took: what a
    // change on another thread compares with, without reading the map.
    size_t mapObjects = 0;

    ~ObjectClassIndex()
    {
        for (FiledList*& list : byClass)
            QuarnDelete(list, kMemSTL);
        for (auto& entry : byWrapperClass)
            QuarnDelete(entry.second, kMemSTL);
    }
};

// Lists may hold this many stale entries beyond the live ones before a prune.
const size_t kPruneSlack = 4096;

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

// Whether the class has a list: set when it is made, cleared with the index.
std::atomic<bool> s_ClassHasList[kLargestRegisteredClassIDBound];

FiledList& List(FiledList*& slot)
{
    if (slot == nullptr)
        slot = QuarnNew<FiledList>(kMemSTL, kMemSTL);
    return *slot;
}

FiledList& ListOfClass(ObjectClassIndex& index, int classID)
{
    if (index.byClass[classID] == nullptr)
        s_ClassHasList[classID].store(true, std::memory_order_release);
    return List(index.byClass[classID]);
}

// What reading the map needs: the map changes on the main thread under the
// object lock, so the main thread reads it as it stands and any other thread
// takes the object lock (before the index's, the order of every change).
class MapReadLock
{
public:
    MapReadLock() : m_Take(!CurrentThreadIsMainThread())
    {
        if (m_Take)
            LockObjectCreation();
    }
    ~MapReadLock()
    {
        if (m_Take)
            UnlockObjectCreation();
    }
    MapReadLock(const MapReadLock&) = delete;
    MapReadLock& operator=(const MapReadLock&) = delete;

private:
    const bool m_Take;
};

// Whether the map holds the object under the ID (read under MapReadLock, or
// by the change of the map that files an object).
bool MapHolds(int id, const Object* object)
{
    const InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    if (map == nullptr)
        return false;
    InstanceIDToObjectMap::const_iterator found = map->find(id);
    return found != map->end() && found->second == object;
}

bool IsLiveInClass(const Filed& entry, int classID)
{
    return MapHolds(entry.id, entry.object) && entry.object->GetClassIDFromBits() == classID;
}

bool IsLiveInWrapperClass(const Filed& entry, ScriptingClassPtr wrapperClass)
{
    return IsLiveInClass(entry, ClassID::MonoBehaviour) &&
           WrapperClassOf(entry.object->GetCachedScriptingObject(), ClassID::MonoBehaviour) == wrapperClass;
}

// Keeps the list's live entries, one for each ID, ascending by ID (an object
// filed again under a class it had before is listed twice). Answers the
// number of entries dropped.
template<class IsLive>
size_t Prune(FiledList& list, IsLive isLive)
{
    const size_t before = list.size();
    size_t kept = 0;
    for (size_t i = 0; i < before; ++i)
        if (isLive(list[i]))
            list[kept++] = list[i];
    list.resize_uninitialized(kept);
    std::sort(list.begin(), list.end(), [](const Filed& a, const Filed& b) { return a.id < b.id; });
    Filed* end = std::unique(list.begin(), list.end(), [](const Filed& a, const Filed& b) { return a.id == b.id; });
    list.resize_uninitialized(size_t(end - list.begin()));
    // A list that held far more than it keeps gives the room back.
    if (list.capacity() > 4 * list.size() + 64)
        list.shrink_to_fit();
    return before - list.size();
}

size_t PruneClass(ObjectClassIndex& index, int classID)
{
    FiledList* list = index.byClass[classID];
    if (list == nullptr)
        return 0;
    const size_t dropped = Prune(*list, [classID](const Filed& entry) { return IsLiveInClass(entry, classID); });
    index.classEntries -= dropped;
    return list->size();
}

void PruneWrapperClasses(ObjectClassIndex& index)
{
    for (ListsByWrapperClass::iterator it = index.byWrapperClass.begin(); it != index.byWrapperClass.end();)
    {
        const ScriptingClassPtr wrapperClass = it->first;
        index.wrapperEntries -=
            Prune(*it->second, [wrapperClass](const Filed& entry) { return IsLiveInWrapperClass(entry, wrapperClass); });
        // A class with no behaviour left goes: the key may be a class that
        // is unloaded later, and is never asked about once it has no live
        // behaviour.
        if (it->second->empty())
        {
            QuarnDelete(it->second, kMemSTL);
            it = index.byWrapperClass.erase(it);
        }
        else
            ++it;
    }
    index.wrapperEntriesPruned = index.wrapperEntries;
}

size_t MapSize()
{
    const InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    return map != nullptr ? map->size() : 0;
}

// Whether a kind of list holds far more entries than live ones (the class
// lists by the map's size as the index last saw it: this reads no map).
bool ClassListsStale(const ObjectClassIndex& index) { return index.classEntries > 2 * index.mapObjects + kPruneSlack; }
bool WrapperListsStale(const ObjectClassIndex& index)
{
    return index.wrapperEntries > 2 * index.wrapperEntriesPruned + kPruneSlack;
}

// Prunes the lists once their stale entries outnumber the live ones by far.
void PruneIfStale(ObjectClassIndex& index)
{
    if (ClassListsStale(index))
        for (int classID = 0; classID < kLargestRegisteredClassIDBound; ++classID)
            PruneClass(index, classID);
    if (WrapperListsStale(index))
        PruneWrapperClasses(index);
}

// After a change that filed an object without changing the map (its class
// or its wrapper): the prune, when due, reads the map, which needs the
// object lock before the index's off the main thread.
void PruneAfterChangeIfStale()
{
    {
        ChangeLock lock;
        if (s_Index == nullptr || (!ClassListsStale(*s_Index) && !WrapperListsStale(*s_Index)))
            return;
    }
    MapReadLock mapLock;
    ChangeLock lock;
    if (s_Index != nullptr)
        PruneIfStale(*s_Index);
}

void FileUnderClass(ObjectClassIndex& index, Object& object, int classID)
{
    if (!IsIndexableClass(classID))
        return;
    ListOfClass(index, classID).push_back(Filed{object.GetInstanceID(), &object});
    ++index.classEntries;
}

void FileUnderWrapperClass(ObjectClassIndex& index, Object& object, ScriptingClassPtr wrapperClass)
{
    if (wrapperClass == nullptr)
        return;
    List(index.byWrapperClass[wrapperClass]).push_back(Filed{object.GetInstanceID(), &object});
    ++index.wrapperEntries;
}

// Files the object under its class and, a behaviour with a wrapper, under
// the wrapper's class.
void FileObject(ObjectClassIndex& index, Object& object)
{
    const int classID = object.GetClassIDFromBits();
    FileUnderClass(index, object, classID);
    FileUnderWrapperClass(index, object, WrapperClassOf(object.GetCachedScriptingObject(), classID));
}

// Appends the pruned list's entries to what a collection returns.
void Append(const FiledList& list, dynamic_array<Filed>& out)
{
    for (const Filed& entry : list)
        out.push_back(entry);
}

void SortByID(dynamic_array<Filed>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const Filed& a, const Filed& b) { return a.id < b.id; });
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
    for (std::atomic<bool>& hasList : s_ClassHasList)
        hasList.store(false, std::memory_order_release);
}

void IndexObjectAdded(Object& object)
{
    if (!IsIndexableID(object.GetInstanceID()))
        return;
    ChangeLock lock;
    if (s_Index == nullptr)
        return;
    FileObject(*s_Index, object);
    s_Index->mapObjects = MapSize();
    PruneIfStale(*s_Index);
}

void IndexObjectClassChanged(Object& object, int oldClassID)
{
    if (!IsIndexableID(object.GetInstanceID()) || !IsIndexableClass(oldClassID))
        return;
    // The common case, an object whose class bits are written before it is
    // registered: its old class (Object) has no list, and no lock is needed
    // to see that (a list, once made, stays until the index goes).
    if (s_ClassHasList[oldClassID].load(std::memory_order_acquire) == false)
        return;
    // The entries under the old class and wrapper class are stale now. The
    // object is filed again whether or not the map holds it: an entry of an
    // object the map does not hold is stale too, and never collected.
    {
        ChangeLock lock;
        if (s_Index == nullptr)
            return;
        FileObject(*s_Index, object);
    }
    PruneAfterChangeIfStale();
}

void IndexObjectWrapperChanged(Object& object, ScriptingClassPtr oldWrapperClass)
{
    const int classID = object.GetClassIDFromBits();
    if (classID != ClassID::MonoBehaviour || !IsIndexableID(object.GetInstanceID()))
        return;
    // The entry under the old wrapper's class is stale now.
    const ScriptingClassPtr newClass = WrapperClassOf(object.GetCachedScriptingObject(), classID);
    if (newClass == nullptr || newClass == oldWrapperClass)
        return;
    {
        ChangeLock lock;
        if (s_Index == nullptr)
            return;
        FileUnderWrapperClass(*s_Index, object, newClass);
    }
    PruneAfterChangeIfStale();
}

int CollectIndexedObjectsOfClass(int baseClassID, dynamic_array<int>* instanceIDs, dynamic_array<Object*>* objects)
{
    MapReadLock mapLock;
    Mutex::AutoLock lock(s_IndexLock);
    if (s_Index == nullptr)
        return 0;
    size_t count = 0;
    dynamic_array<Filed> entries(kMemTempAlloc);
    for (int classID = 0; classID < kLargestRegisteredClassIDBound; ++classID)
    {
        const FiledList* ofClass = s_Index->byClass[classID];
        if (ofClass == nullptr || ofClass->empty() || !IsDerivedFromClassID(classID, baseClassID))
            continue;
        count += PruneClass(*s_Index, classID);
        if (instanceIDs != nullptr || objects != nullptr)
            Append(*ofClass, entries);
    }
    SortByID(entries);
    for (const Filed& entry : entries)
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
    MapReadLock mapLock;
    Mutex::AutoLock lock(s_IndexLock);
    if (s_Index == nullptr)
        return 0;
    dynamic_array<Filed> entries(kMemTempAlloc);
    for (int classID = 0; classID < kLargestRegisteredClassIDBound; ++classID)
    {
        const FiledList* ofClass = s_Index->byClass[classID];
        if (classID != ClassID::MonoBehaviour && ofClass != nullptr && !ofClass->empty() &&
            IsDerivedFromClassID(classID, ClassID::MonoBehaviour))
        {
            PruneClass(*s_Index, classID);
            Append(*ofClass, entries);
        }
    }
    // Only classes that still have a live behaviour are asked about.
    PruneWrapperClasses(*s_Index);
    for (const auto& entry : s_Index->byWrapperClass)
        if (accepts(entry.first, data))
            Append(*entry.second, entries);
    SortByID(entries);
    for (const Filed& entry : entries)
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
    if (s_Index == nullptr || !IsIndexableClass(classID) || count == 0)
        return;
    FiledList& list = ListOfClass(*s_Index, classID);
    list.reserve(list.size() + count);
}

ObjectClassIndexBatch::~ObjectClassIndexBatch()
{
    --t_BatchDepth;
    s_IndexLock.Unlock();
}

size_t GetObjectClassIndexSize()
{
    MapReadLock mapLock;
    Mutex::AutoLock lock(s_IndexLock);
    if (s_Index == nullptr)
        return 0;
    size_t count = 0;
    for (int classID = 0; classID < kLargestRegisteredClassIDBound; ++classID)
        count += PruneClass(*s_Index, classID);
    return count;
}
