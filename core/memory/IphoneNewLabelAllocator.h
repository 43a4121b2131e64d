#pragma once
#include "core/memory/AllocationPointerMap.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MimallocHeap.h"
#include "core/memory/StripedAllocationCounters.h"

// The allocator behind operator new and delete. Given mimalloc, its blocks are
// mimalloc blocks with a tagged header (see TaggedBlocks); otherwise system
// blocks with a small size header, whose starts a pointer map records (as
// also the rare mimalloc block outside mimalloc's region check). Contains is
// exact for any pointer into mapped memory. It keeps no statistics (its
// overview line shows zeros); a striped live count tells whether blocks are
// still in use.
class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name, const MimallocApi* mimalloc = nullptr);

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    bool HasLiveAllocations() const override { return m_Heap.Counters().GetCount() != 0 || !m_PointerMap.IsEmpty(); }
    TaggedHeap* GetTaggedHeap() override { return m_Heap.IsTagged() ? &m_Heap : nullptr; }

private:
    void Release(void* ptr);

    // Its counters only tell whether tagged blocks are still live.
    std::atomic<size_t> m_UnusedPeak;
    TaggedHeap m_Heap;
    AllocationPointerMap m_PointerMap;
};
