#pragma once
#include "core/memory/MemoryMacros.h"
#include "core/threads/Mutex.h"
#include <cstddef>
#include <new>

// Start-up and shut-down work of engine units. Each unit registers an
// initialise and a clean-up function from its static initialisation; runtime
// start-up runs the initialise functions sorted by order, shut-down runs every
// clean-up function in reverse array order.

typedef void (*RegistryCallback)(void* userData);

class InitializeAndCleanupRegistry
{
public:
    enum { kMaxEntries = 350 };

    // Appends an entry (not yet initialised). A full table is a build error:
    // it is reported and the process stops.
    void Register(RegistryCallback initialize, RegistryCallback cleanup, int order, void* userData);

    // Sorts the entries by order and runs every initialise function that has
    // not run yet. Entries registered by an initialise function run in the
    // same walk. A call made from inside an initialise function runs the
    // pending entries without re-sorting the walk in progress.
    void ExecuteInitialize();

    // Runs every clean-up function from the last entry to the first,
    // whether or not its initialise function ran. A call made from inside a
    // clean-up function does nothing.
    void ExecuteCleanup();

    int GetCount() const { return m_Count; }

private:
    struct Entry
    {
        int order;
        void* userData;
        RegistryCallback initialize;
        RegistryCallback cleanup;
        bool done;
    };

    void RunPendingInitializers();

    // Zero at load: the registry is usable from any static initialiser.
    int m_Count;
    int m_InitializeDepth;
    bool m_InCleanup;
    Entry m_Entries[kMaxEntries];
};

// The process-wide registry.
InitializeAndCleanupRegistry& GetInitializeAndCleanupRegistry();

void RegisterInitializeAndCleanupCallbacks(RegistryCallback initialize, RegistryCallback cleanup, int order, void* userData);
void ExecuteInitializeCallbacks();
void ExecuteCleanupCallbacks();

// A unit's static registration object.
class InitializeAndCleanupRegistration
{
public:
    InitializeAndCleanupRegistration(RegistryCallback initialize, RegistryCallback cleanup,
                                     int order = 0, void* userData = nullptr)
    {
        RegisterInitializeAndCleanupCallbacks(initialize, cleanup, order, userData);
    }
};

// When a lazily allocated static object is created.
enum LazyStaticCreationMode
{
    kLazyCreateAtStaticInitialization = 0,
    kLazyCreateAtInitialize = 1,
    kLazyCreateOnFirstUse = 2,
};

// Type-independent part of LazyStaticObject: the holder with its label,
// alignment and names, and the allocation under that label.
class LazyStaticObjectBase
{
public:
    enum { kNameLength = 32 };

    void* GetObjectPointer() const { return m_Object; }
    MemLabelIdentifier GetLabel() const { return m_Label; }
    size_t GetAlignment() const { return m_Alignment; }
    const char* GetAreaName() const { return m_AreaName; }
    const char* GetObjectName() const { return m_ObjectName; }

    // Allocates and constructs the object unless it exists.
    void Create();
    // Destroys and frees the object when it exists; the pointer becomes null.
    void Destroy();

    // Creation and destruction happen under this lock. An owner whose object
    // is used from several threads holds it while it uses the object, so the
    // registry's clean-up cannot free it underneath.
    Mutex& GetMutex() { return m_Mutex; }

protected:
    typedef void (*ConstructFunction)(void* storage);
    typedef void (*DestructFunction)(void* object);

    LazyStaticObjectBase(MemLabelIdentifier label, size_t size, size_t alignment,
                         ConstructFunction construct, DestructFunction destruct);

    // Copies the names (at most 31 characters each), creates the object in
    // mode 0 and registers the initialise and clean-up functions.
    void Setup(const char* areaName, const char* objectName, int mode, int order,
               InitializeAndCleanupRegistry& registry);

private:
    static void InitializeCallback(void* holder);
    static void CleanupCallback(void* holder);

    void* m_Object;
    MemLabelIdentifier m_Label;
    size_t m_Alignment;
    char m_AreaName[kNameLength];
    char m_ObjectName[kNameLength];
    size_t m_Size;
    ConstructFunction m_Construct;
    DestructFunction m_Destruct;
    Mutex m_Mutex;
};

// A heap object owned by a unit, allocated under a memory label at static
// initialisation, at the registry's initialise step, or by its owner on first
// use, and freed by the registry's clean-up step. T is constructed empty.
template<class T>
class LazyStaticObject : public LazyStaticObjectBase
{
public:
    // label is read after the label identifiers are assigned, so a kMem<Name>
    // variable may be passed from any static initialiser.
    LazyStaticObject(const MemLabelIdentifier& label, const char* areaName, const char* objectName,
                     int mode, int order = 0, size_t alignment = 16,
                     InitializeAndCleanupRegistry& registry = GetInitializeAndCleanupRegistry())
        : LazyStaticObjectBase(ReadLabel(label), sizeof(T), alignment < alignof(T) ? alignof(T) : alignment,
                               &ConstructT, &DestructT)
    {
        Setup(areaName, objectName, mode, order, registry);
    }

    // The object, or null while it does not exist.
    T* Get() const { return static_cast<T*>(GetObjectPointer()); }
    // The object, created now when it does not exist yet.
    T* GetOrCreate() { Create(); return Get(); }

private:
    static MemLabelIdentifier ReadLabel(const MemLabelIdentifier& label)
    {
        InitializeMemoryLabelIDs();
        return label;
    }
    static void ConstructT(void* storage) { new (storage) T(); }
    static void DestructT(void* object) { static_cast<T*>(object)->~T(); }
};
