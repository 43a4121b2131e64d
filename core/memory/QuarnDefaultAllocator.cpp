/*
 * Serves each request from one of two block forms and tells them apart again when a pointer comes
 * back. With mimalloc bound, blocks come from the tagged heap and are known by their tag; without
 * it, or when mimalloc's block lies out of region, they come from LLAllocator and are known by a
 * record in the pointer map. Reallocate, TryDeallocate and Contains therefore ask the heap first,
 * then the map. Both forms count in the heap's counters, so the size and peak figures cover them
 * together.
 */
#include "core/memory/QuarnDefaultAllocator.h"
#include "core/log/LogOutput.h"
#include "core/memory/AllocationHeader.h"
#include "core/memory/LowLevelAllocator.h"
#include <cstring>

namespace
{
// Every recorded pointer is 16-byte aligned (the pointer map's granule).
size_t HeapAlignment(size_t alignment) { return alignment < 16 ? 16 : alignment; }
}

// The allocator's own address goes into the heap's cookie, which lets Owns tell this allocator's
// tags from another's.
template<class LLAllocator>
QuarnDefaultAllocator<LLAllocator>::QuarnDefaultAllocator(const char* name, const MimallocApi* mimalloc)
    : BaseAllocator(name), m_Heap(mimalloc, this, m_PeakAllocatedBytes)
{
}

template<class LLAllocator>
void* QuarnDefaultAllocator<LLAllocator>::Allocate(size_t size, size_t alignment)
{
    alignment = HeapAlignment(alignment);
    if (m_Heap.IsTagged())
    {
        // Bounded before the heap rounds the size up: SIZE_MAX plus 31 would wrap to 30 and end as
        // a 16-byte raw block.
        if (size > AllocationHeader::kMaxRequestSize || alignment > AllocationHeader::kMaxRequestSize)
            return nullptr;
        bool outOfRegion;
        if (void* user = m_Heap.Allocate(size, alignment, outOfRegion))
            return user;
        // Without outOfRegion, null means mimalloc has no memory, and the request fails rather
        // than moving to LLAllocator.
        if (!outOfRegion)
            return nullptr;
    }
    return AllocateMapped(size, alignment);
}

template<class LLAllocator>
void* QuarnDefaultAllocator<LLAllocator>::AllocateMapped(size_t size, size_t alignment)
{
    const size_t rawSize = AllocationHeader::GetRawSize(size, alignment);
    if (rawSize == 0)
        return nullptr;
    void* raw = LLAllocator::Malloc(rawSize);
    if (raw == nullptr)
        return nullptr;
    void* user = AllocationHeader::Setup(raw, size, alignment);
    // An unrecorded block could never be recognised when freed, so it goes back at once, before it
    // is counted.
    if (!m_PointerMap.Set(user))
    {
        LLAllocator::Free(raw, rawSize);
        return nullptr;
    }
    m_Heap.Counters().Add(size, m_PeakAllocatedBytes);
    return user;
}

template<class LLAllocator>
void* QuarnDefaultAllocator<LLAllocator>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (m_Heap.Owns(ptr))
        return ReallocateTagged(ptr, size, alignment);
    return ReallocateMapped(ptr, size, alignment);
}

template<class LLAllocator>
void* QuarnDefaultAllocator<LLAllocator>::ReallocateTagged(void* ptr, size_t size, size_t alignment)
{
    // A new block first, so that the old one stays valid when none can be had.
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    const size_t oldSize = AllocationHeader::GetRequestedSize(ptr);
    // Growing 100 bytes to 200 copies 100, shrinking them to 40 copies 40. A size of 0 copies
    // nothing and still yields a new block.
    memcpy(moved, ptr, size < oldSize ? size : oldSize);
    m_Heap.Release(ptr);
    return moved;
}

template<class LLAllocator>
void* QuarnDefaultAllocator<LLAllocator>::ReallocateMapped(void* ptr, size_t size, size_t alignment)
{
    alignment = HeapAlignment(alignment);
    const size_t rawSize = AllocationHeader::GetRawSize(size, alignment);
    // The raw size is tested first, so a refused request leaves the record, and the old block, in
    // place.
    if (rawSize == 0 || !m_PointerMap.TestAndClear(ptr))
        return nullptr;

    const size_t oldSize = AllocationHeader::GetRequestedSize(ptr);
    const size_t oldPadding = AllocationHeader::GetPaddingOf(ptr);
    void* oldRaw = static_cast<char*>(ptr) - AllocationHeader::kHeaderSize - oldPadding;
    m_Heap.Counters().Remove(oldSize);

    // The kept bytes still sit behind the old padding until they are moved, so
    // the resized block must reach past them.
    const size_t kept = size < oldSize ? size : oldSize;
    // With an old padding of 48 and 100 kept bytes this is 148 plus the header, which can exceed
    // rawSize when the new alignment needs less padding.
    const size_t keptEnd = oldPadding + AllocationHeader::kHeaderSize + kept;
    char* raw = static_cast<char*>(LLAllocator::Realloc(oldRaw, rawSize > keptEnd ? rawSize : keptEnd, 0));
    if (raw == nullptr)
    {
        // The old block is untouched: record and count it again.
        m_PointerMap.Set(ptr);
        m_Heap.Counters().Add(oldSize, m_PeakAllocatedBytes);
        return nullptr;
    }
    const size_t padding = AllocationHeader::GetPadding(raw, alignment);
    // The block may have moved to an address that needs other padding. The bytes shift before
    // Setup writes the new header, which could otherwise land on them; the two ranges may overlap,
    // hence memmove.
    if (padding != oldPadding)
        memmove(raw + padding + AllocationHeader::kHeaderSize, raw + oldPadding + AllocationHeader::kHeaderSize, kept);
    void* user = AllocationHeader::Setup(raw, size, alignment);
    if (!m_PointerMap.Set(user))
        ReportError(LogModeError, __LINE__, "%s: could not record a reallocated block", m_Name);
    m_Heap.Counters().Add(size, m_PeakAllocatedBytes);
    return user;
}

template<class LLAllocator>
void QuarnDefaultAllocator<LLAllocator>::Release(void* ptr)
{
    const size_t size = AllocationHeader::GetRequestedSize(ptr);
    m_Heap.Counters().Remove(size);
    LLAllocator::Free(AllocationHeader::GetRawBlock(ptr), 0);
}

template<class LLAllocator>
void QuarnDefaultAllocator<LLAllocator>::Deallocate(void* ptr)
{
    TryDeallocate(ptr);
}

template<class LLAllocator>
bool QuarnDefaultAllocator<LLAllocator>::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    if (m_Heap.TryFree(ptr))
        return true;
    // The record goes before the memory does: once freed, the address may be handed out and
    // recorded again, and a late clear would drop that new record.
    if (!m_PointerMap.TestAndClear(ptr))
        return false;
    Release(ptr);
    return true;
}

template<class LLAllocator>
bool QuarnDefaultAllocator<LLAllocator>::Contains(const void* ptr) const
{
    return ptr != nullptr && (m_Heap.Owns(ptr) || m_PointerMap.Test(ptr));
}

template<class LLAllocator>
size_t QuarnDefaultAllocator<LLAllocator>::GetPtrSize(const void* ptr) const
{
    // Both block forms keep the size word just before the user pointer.
    return AllocationHeader::GetRequestedSize(ptr);
}

template<class LLAllocator>
size_t QuarnDefaultAllocator<LLAllocator>::GetPeakAllocatedMemorySize() const
{
    const size_t peak = m_PeakAllocatedBytes.load(std::memory_order_relaxed);
    const size_t now = m_Heap.Counters().GetBytes();
    // The stored peak can trail the live count: 1000 stored with 1200 live answers 1200.
    return peak > now ? peak : now;
}

template<class LLAllocator>
size_t QuarnDefaultAllocator<LLAllocator>::GetReservedMemorySize() const
{
    return GetAllocatedMemorySize() + size_t(kBlockOverhead) * size_t(GetNumberOfAllocations());
}

template<class LLAllocator>
size_t QuarnDefaultAllocator<LLAllocator>::GetBookkeepingMemorySize() const
{
    return size_t(kBlockOverhead) * size_t(GetNumberOfAllocations()) + m_PointerMap.GetBookkeepingBytes();
}

// The member bodies are visible only here, so another LLAllocator needs its own instantiation
// beside this one.
template class QuarnDefaultAllocator<LowLevelAllocator>;
