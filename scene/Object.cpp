/*
 * Keeps the identity and lifetime records of engine objects: the packed word with label, flags and
 * class ID, the entry in the instance-ID map, the list of event callbacks and the link to a
 * managed wrapper. A new object has ID 0 and is unknown to the map; it then gets an ID, its class
 * bits and its map entry, in that order. Changes of map entry, class or wrapper are passed on to
 * the class index. ReleaseInstanceBeforeDelete undoes all this before the destructor runs, and its
 * steps depend on their order.
 */
#include "scene/Object.h"
#include "core/memory/MemoryPool.h"
#include "core/utility/InitializeAndCleanup.h"
#include "scene/ClassRegistry.h"
#include "scene/ObjectClassIndex.h"
#include "scene/ObjectRegistry.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include "serialize/PersistentManager.h"
#include "serialize/StoredValueChecks.h"
#include <atomic>

// Thread use of the instance-ID map: insertions and erasures happen under the
// object lock, and always on the main thread; lookups on the main thread take
// no lock (they are on the path of every reference dereference). The loading
// thread only looks objects up while it holds the object lock. Builds with
// debug checks report a change made off the main thread.

namespace
{
// Blocks of the event-callback pool.
const int kEventPoolBubbleSize = 4096;

MemoryPool* s_EventPool = nullptr;

// Relaxed order is enough for this flag, as no other data here is published through it.
std::atomic<bool> s_ImmediateDestroyForbidden{false};

InitializeAndCleanupRegistration s_EventPoolRegistration(&Object::StaticInitializeEventPool,
                                                          &Object::StaticCleanupEventPool);

ObjectEventEntry* NewEventEntry()
{
    // A callback may be added before the start-up hook has run, so the pool is also made on first
    // use.
    if (s_EventPool == nullptr)
        Object::StaticInitializeEventPool(nullptr);
    return static_cast<ObjectEventEntry*>(s_EventPool->Allocate(sizeof(ObjectEventEntry)));
}

void FreeEventEntry(ObjectEventEntry* entry)
{
    s_EventPool->Deallocate(entry);
}
} // namespace

void Object::StaticInitializeEventPool(void*)
{
    // Both the hook and NewEventEntry can get here; a second pool would cut off entries taken from
    // the first.
    if (s_EventPool != nullptr)
        return;
    s_EventPool = QuarnNew<MemoryPool>(kMemBaseObject, true, "EventManager", int(sizeof(ObjectEventEntry)),
                                       kEventPoolBubbleSize, kMemBaseObject);
}

void Object::StaticCleanupEventPool(void*)
{
    QuarnDelete(s_EventPool, kMemBaseObject);
    // With the pointer null again, a later NewEventEntry builds a fresh pool. Entries must be
    // given back before this, since FreeEventEntry goes through the pointer.
    s_EventPool = nullptr;
}

// The class bits stay 0 here: during base construction a virtual GetClassID would not reach the
// derived class. WriteClassIDBits fills them in later.
Object::Object(MemLabelIdentifier label, ObjectCreationMode mode)
    : m_InstanceID(0),
      m_Bits(uint32_t(label) & kMemLabelMask),
      m_EventIndex(nullptr),
      m_ManagedHandle(0),
      m_OriginalInstanceID(0),
      m_ManagedWrapper(nullptr)
{
    (void)mode;
}

Object::~Object() = default;

const char* Object::GetName() const
{
    return "";
}

void Object::SetHideFlags(int flags)
{
    // Flags above the low six bits are dropped: 0x44 is masked to 4, stored as 0x10000, and the
    // neighbouring fields stay as they were.
    m_Bits = (m_Bits & ~uint32_t(kHideFlagsWordMask)) | ((uint32_t(flags) & kHideFlagsMask) << kHideFlagsShift);
}

void Object::SetPersistentFlag(bool persistent)
{
    if (persistent)
        m_Bits |= kPersistentBit;
    else
        m_Bits &= ~uint32_t(kPersistentBit);
}

void Object::SetClassIDBits(int classID)
{
    // The ID has 11 bits, so 2047 is the largest that fits. Class 43 is stored as 0x05600000.
    const uint32_t bits = (m_Bits & ~uint32_t(kClassIDWordMask)) | ((uint32_t(classID) << kClassIDShift) & kClassIDWordMask);
    if (bits == m_Bits)
        return;
    // Must be read before the word is overwritten; the index needs the old class to find the
    // object's present place.
    const int oldClassID = GetClassIDFromBits();
    m_Bits = bits;
    // An object of the map is filed again under its new class.
    IndexObjectClassChanged(*this, oldClassID);
}

const char* Object::GetClassName() const
{
    return ClassNameOfID(GetClassIDFromBits());
}

bool Object::IsDerivedFromClassID(int classID) const
{
    // The leading :: selects the free function, which the member of the same name would otherwise
    // hide.
    return ::IsDerivedFromClassID(GetClassIDFromBits(), classID);
}

Object* Object::AssignNewInstanceID()
{
    // One lock spans taking the ID and inserting it, as AllocateRunTimeInstanceID needs it held.
    // Hence the insertion without a lock below.
    ObjectCreationLock lock;
    m_InstanceID = AllocateRunTimeInstanceID();
    // Done before the insertion, so that the index hook sees an object whose word already names
    // its class.
    WriteClassIDBits();
    InsertIntoIDMapNoLock();
    return this;
}

void Object::SetClassIDAndInsert(int instanceID)
{
    m_InstanceID = instanceID;
    WriteClassIDBits();
    InsertIntoIDMapNoLock();
}

void Object::InsertIntoIDMap()
{
    ObjectCreationLock lock;
    InsertIntoIDMapNoLock();
}

void Object::InsertIntoIDMapNoLock()
{
    CheckInstanceIDMapChangeOnMainThread();
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    // The map reserves two key values for its own empty and deleted slots, and 0 means no object;
    // such an ID leaves the object unregistered, without an error.
    if (map == nullptr || m_InstanceID == 0 || m_InstanceID == kInstanceIDMapEmptyKey ||
        m_InstanceID == kInstanceIDMapDeletedKey)
        return;
    std::pair<InstanceIDToObjectMap::iterator, bool> inserted = map->insert(std::make_pair(m_InstanceID, this));
    if (inserted.second)
    {
        IndexObjectAdded(*this);
    }
    else if (inserted.first->second != this)
    {
        // An insert leaves an existing entry alone, so another object under this ID is replaced by
        // hand and the newest wins. Inserting the same object twice changes nothing.
        inserted.first->second = this;
        NoteInstanceIDMapChange();
        IndexObjectAdded(*this);
    }
}

void Object::ReleaseEventEntries()
{
    // The list is detached first, and each next pointer is read before its entry goes back to the
    // pool. No callback is called.
    ObjectEventEntry* entry = m_EventIndex;
    m_EventIndex = nullptr;
    while (entry != nullptr)
    {
        ObjectEventEntry* next = entry->next;
        FreeEventEntry(entry);
        entry = next;
    }
}

void Object::ReleaseInstanceBeforeDelete()
{
    if (m_EventIndex != nullptr)
    {
        // Callbacks run first, while the object can still be found by its ID.
        InvokeEventCallbacks(kObjectEventWillDestroy);
        ReleaseEventEntries();
    }

    NotifyObjectReleased(*this);
    CheckInstanceIDMapChangeOnMainThread();
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    if (map != nullptr && m_InstanceID != 0 && m_InstanceID != kInstanceIDMapEmptyKey &&
        m_InstanceID != kInstanceIDMapDeletedKey)
        if (map->erase(m_InstanceID) != 0)
            NoteInstanceIDMapChange();

    // Virtual, so it has to run here: inside ~Object the derived overrides would no longer be
    // reached. The map no longer finds the object, but GetInstanceID still answers its ID.
    ReleaseBeforeDelete();
    // A place kept for the object's checks goes with it, unless the object
    // was copied: its copies' checks may still name it.
    if (HasStoredPlaceEntry() && m_OriginalInstanceID != m_InstanceID)
        ForgetStoredPlace(m_InstanceID);
    // Cleared only now, because the map erasure and the stored-place check above need the ID.
    m_InstanceID = 0;

    if (m_ManagedWrapper != nullptr)
    {
        // Comes before the detach, which sets m_ManagedWrapper to null.
        ScriptingObjectSetInstanceID(m_ManagedWrapper, 0);
        AttachManagedWrapper(nullptr);
    }
}

ScriptingGCHandle Object::AttachManagedWrapper(ScriptingObjectPtr wrapper)
{
    // A behaviour of the map is filed under its wrapper's class (read while
    // the old wrapper is still held).
    const ScriptingClassPtr oldWrapperClass =
        m_ManagedWrapper != nullptr ? ScriptingObjectGetClass(m_ManagedWrapper) : nullptr;
    if (wrapper != nullptr)
    {
        m_ManagedHandle = ScriptingGCHandleNew(wrapper);
        m_ManagedWrapper = wrapper;
        IndexObjectWrapperChanged(*this, oldWrapperClass);
        return m_ManagedHandle;
    }
    if (m_ManagedWrapper != nullptr)
    {
        // The wrapper is still held by its handle here; its native pointer is cleared before the
        // handle is freed.
        ScriptingObjectSetCachedPtr(m_ManagedWrapper, nullptr);
        ScriptingGCHandleFree(m_ManagedHandle);
        m_ManagedHandle = 0;
        m_ManagedWrapper = nullptr;
        IndexObjectWrapperChanged(*this, oldWrapperClass);
    }
    return 0;
}

void Object::AddEventCallback(ObjectEventCallback callback, void* userData)
{
    ObjectEventEntry* entry = NewEventEntry();
    // When the pool gives no entry, the callback is silently not registered. Duplicates are not
    // checked: adding a pair twice makes two entries, and each removal takes one.
    if (entry == nullptr)
        return;
    entry->userData = userData;
    entry->callback = callback;
    entry->next = m_EventIndex;
    m_EventIndex = entry;
}

void Object::RemoveEventCallback(ObjectEventCallback callback, void* userData)
{
    // Walks the links rather than the entries, so that unlinking the head needs no special case.
    ObjectEventEntry** link = &m_EventIndex;
    while (*link != nullptr)
    {
        ObjectEventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            FreeEventEntry(entry);
            return;
        }
        link = &entry->next;
    }
}

bool Object::HasEventCallback(ObjectEventCallback callback, void* userData) const
{
    for (const ObjectEventEntry* entry = m_EventIndex; entry != nullptr; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
            return true;
    }
    return false;
}

void Object::InvokeEventCallbacks(int event)
{
    ObjectEventEntry* entry = m_EventIndex;
    while (entry != nullptr)
    {
        // Read before the call: the callback may remove its own entry.
        ObjectEventEntry* next = entry->next;
        // An entry added during the call goes to the head and is not called in this round. A
        // callback must not remove the entry after its own, which has already been read.
        entry->callback(entry->userData, this, event);
        entry = next;
    }
}

Object* FindObjectInInstanceIDMap(int instanceID)
{
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    if (map == nullptr || instanceID == 0 || instanceID == kInstanceIDMapEmptyKey ||
        instanceID == kInstanceIDMapDeletedKey)
        return nullptr;
    InstanceIDToObjectMap::const_iterator it = map->find(instanceID);
    return it != map->end() ? it->second : nullptr;
}

size_t GetInstanceIDMapSize()
{
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    return map != nullptr ? map->size() : 0;
}

bool IsObjectLoadedOrLoadable(int instanceID)
{
    if (FindObjectInInstanceIDMap(instanceID) != nullptr)
        return true;
    // Reached only for IDs without a registered object; with no manager, such an ID counts as not
    // loadable.
    PersistentManager* manager = GetPersistentManager();
    return manager != nullptr && manager->CanLoadObject(instanceID);
}

void FilterUnloadedInstanceIDs(int* instanceIDs, int count)
{
    // Works in place and keeps the positions: with only 12 registered, {12, 40, 0} becomes {0, 40,
    // 0}.
    for (int i = 0; i < count; ++i)
    {
        if (FindObjectInInstanceIDMap(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
}

void SetImmediateDestroyForbidden(bool forbidden)
{
    // One flag for the whole process, not a counter; nested scopes work because each puts back the
    // value it found.
    s_ImmediateDestroyForbidden.store(forbidden, std::memory_order_relaxed);
}

bool IsImmediateDestroyForbidden()
{
    return s_ImmediateDestroyForbidden.load(std::memory_order_relaxed);
}
