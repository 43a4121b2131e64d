#pragma once
#include "core/memory/AllocationPointerMap.h"
#include "core/memory/BaseAllocator.h"

// The allocator behind operator new and delete: system blocks with a small
// size header. Ownership of a pointer is kept in a pointer map of block starts,
// so Contains is exact and never asks the system heap about a pointer that may
// not be one of its blocks. It keeps no statistics (its overview line shows zeros).
class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name);

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    bool HasLiveAllocations() const override { return !m_PointerMap.IsEmpty(); }

private:
    void Release(void* ptr);

    AllocationPointerMap m_PointerMap;
};
