/*
 * Serves a request from the tagged heap when there is one, and from malloc when there is none or
 * the heap reports its block out of region. Only malloc blocks enter the pointer map, so a free
 * asks the heap first and then the map. Reallocation never resizes in place: it allocates, copies
 * and frees through the other methods.
 */
#include "core/memory/IphoneNewLabelAllocator.h"
#include "core/memory/AllocationHeader.h"
#include <cstdlib>
#include <cstring>

namespace
{
size_t NewAlignment(size_t alignment) { return alignment < 16 ? 16 : alignment; }
}

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name, const MimallocApi* mimalloc)
    : BaseAllocator(name), m_UnusedPeak(0), m_Heap(mimalloc, this, m_UnusedPeak)
{
}

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    alignment = NewAlignment(alignment);
    if (m_Heap.IsTagged())
    {
        if (size > AllocationHeader::kMaxRequestSize || alignment > AllocationHeader::kMaxRequestSize)
            return nullptr;
        bool outOfRegion;
        if (void* user = m_Heap.Allocate(size, alignment, outOfRegion))
            return user;
        // Any other heap failure ends the request; it is not retried with malloc.
        if (!outOfRegion)
            return nullptr;
    }
    const size_t rawSize = AllocationHeader::GetRawSize(size, alignment);
    if (rawSize == 0)
        return nullptr;
    void* raw = malloc(rawSize);
    if (raw == nullptr)
        return nullptr;
    void* user = AllocationHeader::Setup(raw, size, alignment);
    // Contains and TryDeallocate could not find an unrecorded block, so it is given back at once.
    if (!m_PointerMap.Set(user))
    {
        free(raw);
        return nullptr;
    }
    return user;
}

void* IphoneNewLabelAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (!Contains(ptr))
        return nullptr;
    // A new block first, so that the old one stays valid when none can be had.
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    // Growing 24 bytes to 100 copies 24; shrinking 100 to 24 also copies 24.
    const size_t oldSize = GetPtrSize(ptr);
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return moved;
}

void IphoneNewLabelAllocator::Release(void* ptr)
{
    free(AllocationHeader::GetRawBlock(ptr));
}

void IphoneNewLabelAllocator::Deallocate(void* ptr)
{
    TryDeallocate(ptr);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    if (m_Heap.TryFree(ptr))
        return true;
    // The entry is cleared before the block is freed: afterwards malloc may hand the same address
    // to another thread, whose new entry would be lost.
    if (!m_PointerMap.TestAndClear(ptr))
        return false;
    Release(ptr);
    return true;
}

bool IphoneNewLabelAllocator::Contains(const void* ptr) const
{
    return ptr != nullptr && (m_Heap.Owns(ptr) || m_PointerMap.Test(ptr));
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* ptr) const
{
    // Both block forms keep the size word just before the user pointer.
    return AllocationHeader::GetRequestedSize(ptr);
}
