#pragma once
#include "core/memory/BaseAllocator.h"
#include "core/memory/TLSF.h"
#include "core/threads/Mutex.h"

// A heap of two-level segregated fit pools: requests up to a quarter of the
// pool size come from pools taken from the system in pool-size blocks; larger
// ones (and those no pool can serve) are single system blocks with a size
// header. Pools whose last block is freed go back to the system.
template<class LLAllocator>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(size_t poolSize, size_t splitLimit, bool useLocking, int lowLevelParam, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    // Checks every pool's structure; false when a pool is inconsistent.
    bool VerifyIntegrity() override;

    // Number of pools currently taken from the system (both lists).
    int GetPoolCount() const;

private:
    struct PoolElement
    {
        PoolElement* prev;
        PoolElement* next;
        tlsf_t tlsf;
        void* memory;
        uint32_t size;
        int32_t allocationCount;
    };
    struct PoolList
    {
        PoolElement* first;  // oldest
        PoolElement* last;   // newest
        PoolElement* mostRecentlyUsed;
    };
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* raw;
        void* user;
        size_t rawSize;
        size_t size;
    };

    bool NeedsLock() const;
    void* AllocateLocked(size_t size, size_t alignment);
    void* AllocateFromPool(PoolElement* pool, size_t roundedSize, size_t alignment);
    PoolElement* CreatePool(PoolList& list, size_t size);
    void ReleasePool(PoolList& list, PoolElement* pool);
    void* AllocateLarge(size_t size, size_t alignment);
    PoolElement* FindPool(const void* ptr, PoolList** list) const;
    LargeAllocation* FindLarge(const void* ptr, LargeAllocation** previous) const;
    bool DeallocateLocked(void* ptr);

    int m_LowLevelParam;
    size_t m_SplitLimit;
    PoolList m_SmallPools;
    PoolList m_LargePools;
    mutable Mutex m_Mutex;
    bool m_UseLocking;
    size_t m_PoolSize;
    LargeAllocation* m_LargeAllocations;
};
