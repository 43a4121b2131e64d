#pragma once
#include "core/memory/MemoryMacros.h"
#include "core/threads/Mutex.h"
#include <atomic>
#include <cstddef>
#include <cstdint>

class BaseAllocator;
class StackAllocator;
class TaggedHeap;
template<class Allocator> class TLSAllocator;

// The single owner of the label table and of all allocators. Created by the
// first allocation of the process in a fixed static area (no heap needed), it
// serves everything from the fallback allocator until the main thread's first
// ThreadInitialize sets up the default allocators, and again after the main
// thread's ThreadCleanup has shut them down.
class MemoryManager
{
public:
    enum
    {
        kMaxAllocators = 16,
        kMaxCustomAllocators = 512,
        kTemporaryLabelFlag = 2,
        kMainThreadStackSize = 1048576,
        kThreadStackSize = 65536,
        kTempJobBlockSize = 262144,
        kTempJobMaxBlocks = 64,
        kOutOfMemoryTextSize = 30720,
    };

    MemoryManager();

    void* Allocate(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line);
    void* Reallocate(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line);
    void Deallocate(void* ptr, MemLabelIdentifier label);
    // Frees a pointer whose label is unknown: its owner frees it.
    void DeallocateAny(void* ptr);

    // The labels whose allocator keeps its blocks on mimalloc have a tagged
    // heap that the entry points use directly for small blocks: null for the
    // others, and for every label before set-up and after shutdown. A small
    // request it cannot serve takes Allocate, a pointer it does not own takes
    // Deallocate.
    static TaggedHeap* GetTaggedHeap(MemLabelIdentifier label);
    static void* TryAllocateSmall(size_t size, size_t alignment, MemLabelIdentifier label);
    static bool TryDeallocateSmall(void* ptr, MemLabelIdentifier label);

    // The label's allocator (label table 0-109, filled custom slot from 110), or null.
    BaseAllocator* GetAllocator(MemLabelIdentifier label) const;
    // The allocator that owns a pointer, or null.
    BaseAllocator* FindAllocator(const void* ptr);

    void InitializeDefaultAllocators();
    // Per-thread set-up of the temporary stack (0 = the default size). On the
    // main thread the first call also sets up the default allocators. A thread
    // that already has its stack keeps it.
    void ThreadInitialize(size_t stackSize = 0);
    // Per-thread tear-down; on the main thread it shuts the manager down.
    void ThreadCleanup();
    void FrameMaintenance(bool cleanup);
    void ThreadFrameMaintenance();
    // For a worker thread that goes idle after a burst of work: gives back to
    // the system the memory of its blocks that other threads have freed since
    // (mimalloc reclaims those only when the owning thread allocates again).
    // Not for per-frame paths: it walks the thread's whole heap.
    void CollectThreadFreedMemory();
    // Resizes the calling thread's (empty) temporary stack block.
    void SetTempAllocatorSize(size_t size);

    void OutOfMemory(size_t size, size_t alignment, MemLabelIdentifier label, int line, const char* file);
    // Appends "Memory overview" and one line per registered allocator to a
    // NUL-terminated text held in a buffer of the given capacity.
    void PrintOverview(char* text, size_t capacity) const;

    // Hooks around the marking pass of unused-asset unloading: nothing to do.
    static void BeginObjectMarking() {}
    static void EndObjectMarking() {}

    bool IsActive() const { return m_IsActive.load(std::memory_order_acquire); }
    bool IsInitialized() const { return m_IsInitialized.load(std::memory_order_acquire); }
    bool IsTemporaryLabel(MemLabelIdentifier label) const;
    int GetAllocatorCount() const { return m_NumAllocators; }
    BaseAllocator* GetRegisteredAllocator(int index) const;
    BaseAllocator* GetFallbackAllocator() const { return m_FallbackAllocator; }
    // The calling thread's temporary stack allocator, or null.
    BaseAllocator* GetThreadTempAllocator() const;

private:
    struct LabelInfo
    {
        BaseAllocator* allocator;
        uint32_t flags;
    };
    // A custom slot holds an allocator pointer or, while free, the next free
    // slot index; values up to kMaxCustomAllocators mean "free".
    union CustomAllocatorSlot
    {
        BaseAllocator* allocator;
        uintptr_t nextFree;
    };

    BaseAllocator* GetAllocatorOrDefault(MemLabelIdentifier label);
    void* ReallocateMoving(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line);
    void RegisterAllocator(BaseAllocator* allocator);
    void Shutdown();
    void ReportInvalidLabel(MemLabelIdentifier label);
    // Gives the calling thread its route to the tagged heap of a fixed label
    // that has one, once its small-block cache is open (see SmallBlockCache).
    static void RouteThread(MemLabelIdentifier label);

    int32_t m_NumAllocators;
    BaseAllocator* m_Allocators[kMaxAllocators];
    std::atomic<bool> m_IsActive;
    std::atomic<bool> m_IsInitialized;
    TLSAllocator<StackAllocator>* m_TempAllocator;
    BaseAllocator* m_FallbackAllocator;
    mutable Mutex m_Mutex;
    CustomAllocatorSlot m_CustomAllocators[kMaxCustomAllocators];
    uint32_t m_NextFreeCustomAllocatorIndex;
    LabelInfo m_AllocatorMap[kMemLabelCount];
    // The tagged heap of each label (null where there is none). There is one
    // manager per process, so the table is static: the small paths need not
    // load the manager.
    static std::atomic<TaggedHeap*> s_TaggedHeaps[kMemLabelCount];
    // Allocators shut down while blocks of theirs were still live: kept so that
    // those blocks can still be freed after shutdown.
    int32_t m_NumRetiredAllocators;
    BaseAllocator* m_RetiredAllocators[kMaxAllocators];
};

MemoryManager& GetMemoryManager();
