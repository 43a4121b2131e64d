#pragma once
#include "core/memory/AllocationPointerMap.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/StripedAllocationCounters.h"

// The general heap: system blocks with a size header, and a pointer map that
// records every live block start so that Contains is exact without reading
// memory in front of a foreign pointer.
template<class LLAllocator>
class QuarnDefaultAllocator : public BaseAllocator
{
public:
    explicit QuarnDefaultAllocator(const char* name);

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

    size_t GetAllocatedMemorySize() const override { return m_Counters.GetBytes(); }
    size_t GetPeakAllocatedMemorySize() const override;
    int GetNumberOfAllocations() const override { return m_Counters.GetCount(); }
    size_t GetReservedMemorySize() const override;
    size_t GetBookkeepingMemorySize() const override;

    // Header and padding overhead counted per block.
    enum { kBlockOverhead = 23 };

private:
    void Release(void* ptr);

    StripedAllocationCounters m_Counters;
    AllocationPointerMap m_PointerMap;
};
