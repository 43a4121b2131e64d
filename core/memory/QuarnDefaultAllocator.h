#pragma once
#include "core/memory/AllocationPointerMap.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MimallocHeap.h"
#include "core/memory/StripedAllocationCounters.h"

// The general heap. Given mimalloc, its blocks are mimalloc blocks with a
// tagged header (see TaggedHeap): ownership is answered from the tag, with no
// shared structure and no lock, and the memory manager serves the small
// blocks of its labels directly. Without it, blocks come from LLAllocator with
// a size header, and a pointer map records every live block start; that map
// also takes the rare mimalloc block that lies outside mimalloc's region
// check. Either way Contains is exact for any pointer into mapped memory.
// Live bytes and counts are per-thread striped counters.
template<class LLAllocator>
class QuarnDefaultAllocator : public BaseAllocator
{
public:
    explicit QuarnDefaultAllocator(const char* name, const MimallocApi* mimalloc = nullptr);

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

    size_t GetAllocatedMemorySize() const override { return m_Heap.Counters().GetBytes(); }
    size_t GetPeakAllocatedMemorySize() const override;
    int GetNumberOfAllocations() const override { return m_Heap.Counters().GetCount(); }
    size_t GetReservedMemorySize() const override;
    size_t GetBookkeepingMemorySize() const override;

    // Header and padding overhead counted per block.
    enum { kBlockOverhead = 23 };

    bool UsesMimalloc() const { return m_Heap.IsTagged(); }
    TaggedHeap* GetTaggedHeap() override { return m_Heap.IsTagged() ? &m_Heap : nullptr; }

private:
    void* AllocateMapped(size_t size, size_t alignment);
    void* ReallocateMapped(void* ptr, size_t size, size_t alignment);
    void* ReallocateTagged(void* ptr, size_t size, size_t alignment);
    void Release(void* ptr);

    TaggedHeap m_Heap; // also holds the counters of the system-heap blocks
    AllocationPointerMap m_PointerMap;
};
