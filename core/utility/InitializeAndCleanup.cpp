#include "core/utility/InitializeAndCleanup.h"
#include "core/log/LogOutput.h"
#include <cstring>

namespace
{
// Zero-initialised before any static initialiser runs.
InitializeAndCleanupRegistry s_Registry;
}

InitializeAndCleanupRegistry& GetInitializeAndCleanupRegistry()
{
    return s_Registry;
}

void InitializeAndCleanupRegistry::Register(RegistryCallback initialize, RegistryCallback cleanup, int order, void* userData)
{
    if (m_Count >= kMaxEntries)
    {
        // A fixed table that overflows is a build error, never a run-time condition.
        ReportError(LogModeCriticalError, __LINE__, "Too many initialize and cleanup callbacks (at most %d)", (int)kMaxEntries);
        __builtin_trap();
    }
    Entry& entry = m_Entries[m_Count];
    entry.order = order;
    entry.userData = userData;
    entry.initialize = initialize;
    entry.cleanup = cleanup;
    entry.done = false;
    ++m_Count;
}

void InitializeAndCleanupRegistry::RunPendingInitializers()
{
    // The count is read again after every call: entries registered by an
    // initialise function are appended and run in this same walk.
    for (int i = 0; i < m_Count; ++i)
    {
        Entry& entry = m_Entries[i];
        if (entry.initialize == nullptr || entry.done)
            continue;
        // Marked before the call, so a nested walk started from inside the
        // function does not run it a second time.
        entry.done = true;
        entry.initialize(entry.userData);
    }
}

void InitializeAndCleanupRegistry::ExecuteInitialize()
{
    if (m_InitializeDepth == 0)
    {
        // Insertion sort by order: no allocation, and entries of equal order
        // keep their registration order.
        for (int i = 1; i < m_Count; ++i)
        {
            Entry entry = m_Entries[i];
            int j = i;
            for (; j > 0 && m_Entries[j - 1].order > entry.order; --j)
                m_Entries[j] = m_Entries[j - 1];
            m_Entries[j] = entry;
        }
    }
    // A nested call must not reorder the array under the outer walk.
    ++m_InitializeDepth;
    RunPendingInitializers();
    --m_InitializeDepth;
}

void InitializeAndCleanupRegistry::ExecuteCleanup()
{
    if (m_InCleanup)
        return;
    m_InCleanup = true;
    for (int i = m_Count - 1; i >= 0; --i)
    {
        if (m_Entries[i].cleanup != nullptr)
            m_Entries[i].cleanup(m_Entries[i].userData);
    }
    m_InCleanup = false;
}

void RegisterInitializeAndCleanupCallbacks(RegistryCallback initialize, RegistryCallback cleanup, int order, void* userData)
{
    s_Registry.Register(initialize, cleanup, order, userData);
}

void ExecuteInitializeCallbacks()
{
    s_Registry.ExecuteInitialize();
}

void ExecuteCleanupCallbacks()
{
    s_Registry.ExecuteCleanup();
}

// ---------------------------------------------------------------------------

LazyStaticObjectBase::LazyStaticObjectBase(MemLabelIdentifier label, size_t size, size_t alignment,
                                           ConstructFunction construct, DestructFunction destruct)
    : m_Object(nullptr), m_Label(label), m_Alignment(alignment), m_Size(size),
      m_Construct(construct), m_Destruct(destruct)
{
    m_AreaName[0] = '\0';
    m_ObjectName[0] = '\0';
}

static void CopyHolderName(char (&field)[LazyStaticObjectBase::kNameLength], const char* name)
{
    if (name == nullptr)
        name = "";
    strncpy(field, name, LazyStaticObjectBase::kNameLength);
    field[LazyStaticObjectBase::kNameLength - 1] = '\0';
}

void LazyStaticObjectBase::Setup(const char* areaName, const char* objectName, int mode, int order,
                                 InitializeAndCleanupRegistry& registry)
{
    CopyHolderName(m_AreaName, areaName);
    CopyHolderName(m_ObjectName, objectName);
    if (mode == kLazyCreateAtStaticInitialization)
        Create();
    registry.Register(mode == kLazyCreateAtInitialize ? &InitializeCallback : nullptr, &CleanupCallback, order, this);
}

void LazyStaticObjectBase::Create()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Object != nullptr)
        return;
    void* storage = AllocateWithLabel(m_Size, m_Alignment, m_Label, kAllocateOptionNone, "", __LINE__);
    if (storage == nullptr)
        return;
    m_Construct(storage);
    m_Object = storage;
}

void LazyStaticObjectBase::Destroy()
{
    Mutex::AutoLock lock(m_Mutex);
    // An object that was never created (mode 2 and never used) has nothing to free.
    if (m_Object == nullptr)
        return;
    void* object = m_Object;
    m_Object = nullptr;
    m_Destruct(object);
    FreeWithLabel(object, m_Label);
}

void LazyStaticObjectBase::InitializeCallback(void* holder)
{
    static_cast<LazyStaticObjectBase*>(holder)->Create();
}

void LazyStaticObjectBase::CleanupCallback(void* holder)
{
    static_cast<LazyStaticObjectBase*>(holder)->Destroy();
}
