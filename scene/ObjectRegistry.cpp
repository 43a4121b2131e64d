#include "scene/ObjectRegistry.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include "scene/ClassRegistry.h"
#include "scene/Object.h"
#include "scene/ObjectClassIndex.h"
#include "scene/PPtr.h"
#include "scripting/ScriptingObjectModel.h"
#include "serialize/PersistentManager.h"
#include <atomic>

namespace
{
// The first run-time ID handed out is this minus 2.
const int kRunTimeInstanceIDStart = -10;
// ReserveLowInstanceIDs moves the counter down to this.
const int kReservedLowInstanceIDs = -10000;

// The object lock: recursive, taken by the main thread for every object it
// makes and by the loading and deleting threads around their batches. The
// holder's thread and its depth come first, so a nested lock is an increment;
// the lock itself is one atomic word (0 free, 1 held, 2 held with a thread
// waiting) that a waiting thread sleeps on.
class ObjectLock
{
public:
    void Lock()
    {
        const void* self = ThreadToken();
        // Only this thread ever stores its own token here, and it clears it
        // before letting go: seeing it means holding the lock already.
        if (m_Owner.load(std::memory_order_relaxed) == self)
        {
            ++m_Depth;
            return;
        }
        int expected = 0;
        if (!m_State.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            LockContended();
        m_Owner.store(self, std::memory_order_relaxed);
        m_Depth = 1;
    }

    void Unlock()
    {
        if (--m_Depth != 0)
            return;
        m_Owner.store(nullptr, std::memory_order_relaxed);
        if (m_State.exchange(0, std::memory_order_release) == 2)
            m_State.notify_one();
    }

private:
    static const void* ThreadToken()
    {
        static thread_local char token;
        return &token;
    }

    void LockContended()
    {
        // Marked as waited for before sleeping, so the holder's unlock wakes
        // a sleeper; a woken thread marks it again for those still asleep.
        while (m_State.exchange(2, std::memory_order_acquire) != 0)
            m_State.wait(2, std::memory_order_relaxed);
    }

    std::atomic<int> m_State{0};
    std::atomic<const void*> m_Owner{nullptr};
    int m_Depth = 0; // read and written by the holder only
};

ObjectLock s_ObjectLock;

// The run-time ID counter: the last ID handed out. A 32-bit word of the
// registry, alive from its start-up hook to its clean-up.
int* s_RunTimeInstanceIDCounter = nullptr;

InstanceIDToObjectMap* s_InstanceIDToObject = nullptr;
std::atomic<uint32_t> s_InstanceIDMapChanges{0};

InitializeAndCleanupRegistration s_ObjectRegistryRegistration(&InitializeObjectRegistry, &CleanupObjectRegistry);
} // namespace

InstanceIDToObjectMap* GetInstanceIDToObjectMap()
{
    return s_InstanceIDToObject;
}

uint32_t GetInstanceIDMapChangeCount()
{
    return s_InstanceIDMapChanges.load(std::memory_order_acquire);
}

void NoteInstanceIDMapChange()
{
    // Every change of the map is made under the object lock (or before any
    // other thread runs), so the writers never race: a plain increment.
    s_InstanceIDMapChanges.store(s_InstanceIDMapChanges.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

namespace
{
// Set only while a load hands its objects over: every other release skips
// the lock (which the loading thread holds while it makes objects).
std::atomic<ObjectReleaseWatch> s_ReleaseWatch{nullptr};
void* s_ReleaseWatchData = nullptr;
} // namespace

void SetObjectReleaseWatch(ObjectReleaseWatch watch, void* userData)
{
    ObjectCreationLock lock;
    s_ReleaseWatchData = userData;
    s_ReleaseWatch.store(watch, std::memory_order_release);
}

void NotifyObjectReleased(Object& object)
{
    if (s_ReleaseWatch.load(std::memory_order_acquire) == nullptr)
        return;
    ObjectCreationLock lock;
    if (ObjectReleaseWatch watch = s_ReleaseWatch.load(std::memory_order_relaxed))
        watch(object, s_ReleaseWatchData);
}

void InitializeObjectRegistry(void*)
{
    if (s_InstanceIDToObject != nullptr)
        return;
    s_RunTimeInstanceIDCounter = static_cast<int*>(QUARN_MALLOC(kMemBaseObject, sizeof(int)));
    *s_RunTimeInstanceIDCounter = kRunTimeInstanceIDStart;
    CreateClassRegistryContainers();
    s_InstanceIDToObject = QuarnNew<InstanceIDToObjectMap>(kMemBaseObject, size_t(kInstanceIDMapInitialBuckets));
    CreateObjectClassIndex();
    NoteInstanceIDMapChange();
}

void CleanupObjectRegistry(void*)
{
    QuarnDelete(s_InstanceIDToObject, kMemBaseObject);
    s_InstanceIDToObject = nullptr;
    DestroyObjectClassIndex();
    NoteInstanceIDMapChange();
    DestroyClassRegistryContainers();
    QUARN_FREE(kMemBaseObject, s_RunTimeInstanceIDCounter);
    s_RunTimeInstanceIDCounter = nullptr;
}

void LockObjectCreation()
{
    s_ObjectLock.Lock();
}

void UnlockObjectCreation()
{
    s_ObjectLock.Unlock();
}

void CheckInstanceIDMapChangeOnMainThread()
{
#if QUARN_DEBUG
    if (!CurrentThreadIsMainThread())
        ReportError(LogModeAssert, __LINE__,
                    "The instance ID map may only be changed on the main thread: lookups there take no lock");
#endif
}

int GetRunTimeInstanceIDCounter()
{
    return s_RunTimeInstanceIDCounter != nullptr ? *s_RunTimeInstanceIDCounter : kRunTimeInstanceIDStart;
}

int AllocateRunTimeInstanceID()
{
    // Outside the registry's lifetime there is no counter, and no object can
    // be registered: the object keeps ID 0.
    if (s_RunTimeInstanceIDCounter == nullptr)
        return 0;
    *s_RunTimeInstanceIDCounter -= 2;
    return *s_RunTimeInstanceIDCounter;
}

void ReserveLowInstanceIDs()
{
    ObjectCreationLock lock;
    if (s_RunTimeInstanceIDCounter != nullptr && *s_RunTimeInstanceIDCounter > kReservedLowInstanceIDs)
        *s_RunTimeInstanceIDCounter = kReservedLowInstanceIDs;
}

void InstanceIDToFileAndPathID(int instanceID, int& fileID, int64_t& pathID)
{
    fileID = 0;
    pathID = 0;
    PersistentManager* manager = GetPersistentManager();
    if (manager == nullptr)
        return;
    LocalFileAndPathID reference = manager->InstanceIDToLocalFileAndPathID(instanceID);
    fileID = reference.fileID;
    pathID = reference.pathID;
}

void FileAndPathIDToInstanceID(int fileID, int64_t pathID, int& instanceID)
{
    PersistentManager* manager = GetPersistentManager();
    instanceID = manager != nullptr ? manager->LocalFileAndPathIDToInstanceID(fileID, pathID) : 0;
}

void FileAndPathIDToInstanceIDOfClass(int fileID, int64_t pathID, int classID, const char* field, int& instanceID)
{
    PersistentManager* manager = GetPersistentManager();
    instanceID = manager != nullptr ? manager->LocalFileAndPathIDToInstanceIDOfClass(fileID, pathID, classID, field) : 0;
}

Object* LoadPersistentObject(int instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    PersistentManager* manager = GetPersistentManager();
    return manager != nullptr ? manager->LoadObjectByInstanceID(instanceID) : nullptr;
}

Object* InstanceIDToObjectForRemap(int instanceID, bool threaded)
{
    // Without a persistent manager nothing is being loaded: only the map answers.
    return threaded ? GetObjectOnWorker(instanceID) : PPtr<Object>(instanceID).Dereference();
}

Object* ResolvePointerReferenceForRead(int instanceID, uint32_t transferFlags)
{
    if ((transferFlags & 0x800000) != 0)
        return GetObjectOnWorker(instanceID);
    return FindObjectInInstanceIDMap(instanceID);
}

void DeleteObjectInternal(Object* object)
{
    if (object == nullptr)
        return;
    object->ReleaseInstanceBeforeDelete();
    // The label must be read before the destructor runs.
    const MemLabelIdentifier label = object->GetMemoryLabel();
    object->~Object();
    FreeWithLabel(object, label);
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        PersistentManager* manager = GetPersistentManager();
        if (manager != nullptr)
            manager->DetachObjectFromFile(object->GetInstanceID(), true);
    }
    ObjectCreationLock lock;
    DeleteObjectInternal(object);
}

void DestroyObjectByInstanceID(int instanceID)
{
    PersistentManager* manager = GetPersistentManager();
    if (manager != nullptr)
        manager->DetachObjectFromFile(instanceID, false);
    ObjectCreationLock lock;
    DeleteObjectInternal(FindObjectInInstanceIDMap(instanceID));
}
