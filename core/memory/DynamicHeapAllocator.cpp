/*
 * Serves requests from TLSF pools taken from LLAllocator, and gives a request its own low-level
 * block when no pool can hold it. Pools sit in two lists split by rounded request size, each
 * remembering the pool that last served it; large blocks sit in a linked list of records. Freeing
 * and resizing find the owner by searching the pools' address ranges first and the large records
 * second. The methods ending in Locked, and the pool and record helpers, take no lock themselves:
 * the public methods decide on locking before calling them.
 */
#include "core/memory/DynamicHeapAllocator.h"
#include "core/log/LogOutput.h"
#include "core/memory/AllocationHeader.h"
#include "core/memory/LowLevelAllocator.h"
#include "core/threads/ThreadID.h"
#include <cstring>

namespace
{
size_t AlignUpSize(size_t x, size_t align) { return (x + (align - 1)) & ~(align - 1); }

// The request size rounded to the alignment and, above 32 bytes, to the
// granularity of the pool's second level, so that a freed block fits the
// same request again.
size_t RoundedRequestSize(size_t size, size_t alignment)
{
    // Sizes this large skip the rounding, whose additions could otherwise wrap round to a small
    // number.
    if (size > (SIZE_MAX >> 2))
        return size;
    size_t d = AlignUpSize(size, alignment);
    if (d > 32)
    {
        // m is the position of the highest set bit, so each power-of-two range is cut into 32
        // steps. For 5000 bytes aligned to 16, d is 5008, m is 12 and the step is 128, which gives
        // 5120. From 33 to 63 bytes the step is 1 and nothing changes.
        const int m = 63 - __builtin_clzll(d);
        d = AlignUpSize(d, size_t(1) << (m - 5));
    }
    return d;
}

// Locks the allocator's mutex only when asked to.
class ConditionalLock
{
public:
    // The decision is kept as a pointer, null for no lock, so the destructor unlocks exactly when
    // the constructor locked.
    ConditionalLock(Mutex& mutex, bool lock) : m_Mutex(lock ? &mutex : nullptr) { if (m_Mutex) m_Mutex->Lock(); }
    ~ConditionalLock() { if (m_Mutex) m_Mutex->Unlock(); }
    ConditionalLock(const ConditionalLock&) = delete;
    ConditionalLock& operator=(const ConditionalLock&) = delete;
private:
    Mutex* m_Mutex;
};
}

// No memory is taken here; the first request that needs a pool creates it.
template<class LLAllocator>
DynamicHeapAllocator<LLAllocator>::DynamicHeapAllocator(size_t poolSize, size_t splitLimit, bool useLocking,
                                                        int lowLevelParam, const char* name)
    : BaseAllocator(name)
    , m_LowLevelParam(lowLevelParam)
    , m_SplitLimit(splitLimit)
    , m_SmallPools{nullptr, nullptr, nullptr}
    , m_LargePools{nullptr, nullptr, nullptr}
    , m_UseLocking(useLocking)
    , m_PoolSize(poolSize)
    , m_LargeAllocations(nullptr)
{
}

// ReleasePool moves the list's first pointer on, which ends each loop. Pools go whatever their
// allocationCount, so a block still inside one becomes invalid.
template<class LLAllocator>
DynamicHeapAllocator<LLAllocator>::~DynamicHeapAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    while (m_SmallPools.first)
        ReleasePool(m_SmallPools, m_SmallPools.first);
    while (m_LargePools.first)
        ReleasePool(m_LargePools, m_LargePools.first);
}

template<class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::NeedsLock() const
{
    return m_UseLocking || !CurrentThreadIsMainThread();
}

template<class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::Allocate(size_t size, size_t alignment)
{
    ConditionalLock lock(m_Mutex, m_UseLocking);
    return AllocateLocked(size, alignment);
}

template<class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::AllocateFromPool(PoolElement* pool, size_t roundedSize, size_t alignment)
{
    void* ptr = tlsf_alloc_aligned(pool->tlsf, alignment, roundedSize);
    if (ptr)
    {
        ++pool->allocationCount;
        // Counts the usable size, not the requested one, because DeallocateLocked can only ask
        // TLSF for the usable size and must subtract the same amount.
        RegisterAllocation(tlsf_usable_size(ptr));
    }
    return ptr;
}

template<class LLAllocator>
typename DynamicHeapAllocator<LLAllocator>::PoolElement*
DynamicHeapAllocator<LLAllocator>::CreatePool(PoolList& list, size_t size)
{
    // Ask for a pool of the pool size, halving after each refusal while the
    // pool stays more than twice the request.
    size_t attempt = m_PoolSize;
    void* memory = nullptr;
    // With a pool size of 1 MB and a request of 100 KB, the attempts are 1 MB, 512 KB and 256 KB;
    // 128 KB is not above 200 KB, so the loop gives up. On success attempt holds the size
    // obtained, which the matching Free needs.
    while (attempt > 2 * size && attempt >= kTlsfMinimumPoolSize)
    {
        memory = LLAllocator::Malloc(attempt);
        if (memory)
            break;
        attempt /= 2;
    }
    if (memory == nullptr)
        return nullptr;
    tlsf_t tlsf = tlsf_create(memory, attempt);
    PoolElement* pool = tlsf ? static_cast<PoolElement*>(LLAllocator::Malloc(sizeof(PoolElement))) : nullptr;
    // Either failure returns the memory before the pool is linked or counted, so lists and
    // counters stay as they were.
    if (pool == nullptr)
    {
        LLAllocator::Free(memory, attempt);
        return nullptr;
    }
    pool->prev = list.last;
    pool->next = nullptr;
    pool->tlsf = tlsf;
    pool->memory = memory;
    pool->size = uint32_t(attempt);
    pool->allocationCount = 0;
    if (list.last)
        list.last->next = pool;
    else
        list.first = pool;
    list.last = pool;
    // The new pool becomes the first one tried by the next request on this list.
    list.mostRecentlyUsed = pool;
    m_TotalReservedBytes.fetch_add(attempt, std::memory_order_relaxed);
    m_BookKeepingMemoryUsage.fetch_add(sizeof(PoolElement), std::memory_order_relaxed);
    return pool;
}

// The list must be the one holding the pool, since its first and last pointers are changed when
// the pool is at an end.
template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::ReleasePool(PoolList& list, PoolElement* pool)
{
    if (pool->prev)
        pool->prev->next = pool->next;
    else
        list.first = pool->next;
    if (pool->next)
        pool->next->prev = pool->prev;
    else
        list.last = pool->prev;
    // AllocateLocked uses this pointer without checking it against the list, so it must not keep
    // naming a freed pool. By now list.last is already corrected, and is null when the list has
    // become empty.
    if (list.mostRecentlyUsed == pool)
        list.mostRecentlyUsed = list.last;
    tlsf_dispose(pool->tlsf);
    LLAllocator::Free(pool->memory, pool->size);
    m_TotalReservedBytes.fetch_sub(pool->size, std::memory_order_relaxed);
    m_BookKeepingMemoryUsage.fetch_sub(sizeof(PoolElement), std::memory_order_relaxed);
    // The record goes last, because the lines above still read its memory and size.
    LLAllocator::Free(pool, sizeof(PoolElement));
}

// Tries the list's most recent pool, then its other pools, then a new pool, and finally a separate
// block. With a 1 MB pool size, a 200 KB request can go through all four steps, while a 600 KB
// request tries only the most recent pool before going to AllocateLarge.
template<class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::AllocateLocked(size_t size, size_t alignment)
{
    if (alignment < kTlsfAlignSize)
        alignment = kTlsfAlignSize;
    const size_t rounded = RoundedRequestSize(size, alignment);
    // The rounded size picks the list, whereas the limits below compare the size as requested.
    PoolList& list = rounded < m_SplitLimit ? m_SmallPools : m_LargePools;

    if (size < m_PoolSize && list.mostRecentlyUsed)
        if (void* ptr = AllocateFromPool(list.mostRecentlyUsed, rounded, alignment))
            return ptr;

    if (size < m_PoolSize / 4)
    {
        for (PoolElement* pool = list.first; pool; pool = pool->next)
        {
            // This pool has already refused the request above.
            if (pool == list.mostRecentlyUsed)
                continue;
            if (void* ptr = AllocateFromPool(pool, rounded, alignment))
            {
                list.mostRecentlyUsed = pool;
                return ptr;
            }
        }
        if (2 * size < m_PoolSize)
        {
            if (PoolElement* pool = CreatePool(list, size))
            {
                if (void* ptr = AllocateFromPool(pool, rounded, alignment))
                    return ptr;
                // Even a fresh pool can refuse, for instance over alignment. It must go now, since
                // pools are otherwise released only when their last block is freed, and this one
                // has none.
                ReleasePool(list, pool);
            }
        }
    }
    return AllocateLarge(size, alignment);
}

template<class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::AllocateLarge(size_t size, size_t alignment)
{
    // A raw size of 0 is treated as a failure, without asking for memory.
    const size_t rawSize = AllocationHeader::GetRawSize(size, alignment);
    void* raw = rawSize ? LLAllocator::Malloc(rawSize) : nullptr;
    LargeAllocation* record = raw ? static_cast<LargeAllocation*>(LLAllocator::Malloc(sizeof(LargeAllocation))) : nullptr;
    if (record == nullptr)
    {
        // The block is of no use without its record, as FindLarge could never find it again.
        if (raw)
            LLAllocator::Free(raw, rawSize);
        PrintConsole("DynamicHeapAllocator out of memory - Could not get memory for large allocation\n");
        return nullptr;
    }
    record->raw = raw;
    record->user = AllocationHeader::Setup(raw, size, alignment);
    record->rawSize = rawSize;
    record->size = size;
    record->next = m_LargeAllocations;
    m_LargeAllocations = record;
    m_TotalReservedBytes.fetch_add(size, std::memory_order_relaxed);
    // Only the extra bytes around the request count as bookkeeping; together with the reserved
    // bytes they add up to rawSize. DeallocateLocked subtracts the same two amounts.
    m_BookKeepingMemoryUsage.fetch_add(rawSize - size, std::memory_order_relaxed);
    RegisterAllocation(size);
    return record->user;
}

template<class LLAllocator>
typename DynamicHeapAllocator<LLAllocator>::PoolElement*
DynamicHeapAllocator<LLAllocator>::FindPool(const void* ptr, PoolList** list) const
{
    const char* p = static_cast<const char*>(ptr);
    for (const PoolList* l : {&m_SmallPools, &m_LargePools})
    {
        for (PoolElement* pool = l->first; pool; pool = pool->next)
        {
            const char* start = static_cast<const char*>(pool->memory);
            // Any address within the pool matches, even one where no block starts. Callers that
            // free, resize or measure the block therefore need a pointer to its start.
            if (p >= start && p < start + pool->size)
            {
                if (list)
                    *list = const_cast<PoolList*>(l);
                return pool;
            }
        }
    }
    return nullptr;
}

template<class LLAllocator>
typename DynamicHeapAllocator<LLAllocator>::LargeAllocation*
DynamicHeapAllocator<LLAllocator>::FindLarge(const void* ptr, LargeAllocation** previous) const
{
    LargeAllocation* prev = nullptr;
    for (LargeAllocation* a = m_LargeAllocations; a; prev = a, a = a->next)
    {
        // Large blocks match only by the exact pointer handed out. The previous record is null for
        // the first entry, which tells DeallocateLocked to move the list head instead.
        if (a->user == ptr)
        {
            if (previous)
                *previous = prev;
            return a;
        }
    }
    return nullptr;
}

template<class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::DeallocateLocked(void* ptr)
{
    PoolList* list = nullptr;
    if (PoolElement* pool = FindPool(ptr, &list))
    {
        // The size must be read while the block is still live, before tlsf_release takes it back.
        RegisterDeallocation(tlsf_usable_size(ptr));
        --pool->allocationCount;
        tlsf_release(pool->tlsf, ptr);
        // Empty pools are not kept for reuse: freeing the only block of a pool returns the whole
        // pool to LLAllocator.
        if (pool->allocationCount == 0)
            ReleasePool(*list, pool);
        return true;
    }
    LargeAllocation* previous = nullptr;
    LargeAllocation* large = FindLarge(ptr, &previous);
    if (large == nullptr)
        return false;
    if (previous)
        previous->next = large->next;
    else
        m_LargeAllocations = large->next;
    m_TotalReservedBytes.fetch_sub(large->size, std::memory_order_relaxed);
    m_BookKeepingMemoryUsage.fetch_sub(large->rawSize - large->size, std::memory_order_relaxed);
    RegisterDeallocation(large->size);
    // LLAllocator gets back the raw pointer and raw size it handed out, not the user pointer,
    // which Setup derived from them.
    LLAllocator::Free(large->raw, large->rawSize);
    LLAllocator::Free(large, sizeof(LargeAllocation));
    return true;
}

template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::Deallocate(void* ptr)
{
    // The answer is dropped, so a pointer this allocator does not own is silently ignored.
    TryDeallocate(ptr);
}

// Replaces the base version so that search and release happen under one lock. Null counts as freed
// and answers true.
template<class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    // List changes always lock.
    Mutex::AutoLock lock(m_Mutex);
    return DeallocateLocked(ptr);
}

template<class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    // Allocate and Deallocate do their own locking, so both shortcuts come before the lock below.
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(ptr);
        return nullptr;
    }
    if (alignment < kTlsfAlignSize)
        alignment = kTlsfAlignSize;

    Mutex::AutoLock lock(m_Mutex);
    // Set by whichever owner is found; a pointer with no owner here yields null and nothing
    // changes.
    size_t oldSize;
    if (PoolElement* pool = FindPool(ptr, nullptr))
    {
        oldSize = tlsf_usable_size(ptr);
        if (void* resized = tlsf_resize(pool->tlsf, ptr, alignment, AlignUpSize(size, alignment)))
        {
            const size_t newSize = tlsf_usable_size(resized);
            // The sizes are unsigned, so growth and shrinking are handled apart. Growing from 64
            // to 160 usable bytes adds 96, and since fetch_add returns the earlier total, the
            // difference is added again for the peak. The number of allocations stays the same.
            if (newSize >= oldSize)
                UpdatePeak(m_TotalAllocatedBytes.fetch_add(newSize - oldSize, std::memory_order_relaxed) + newSize - oldSize);
            else
                m_TotalAllocatedBytes.fetch_sub(oldSize - newSize, std::memory_order_relaxed);
            return resized;
        }
    }
    else if (LargeAllocation* large = FindLarge(ptr, nullptr))
        oldSize = large->size;
    else
        return nullptr;

    // Reached when TLSF refuses the resize and for every large block, even a shrinking one. If
    // this allocation fails, the old block stays valid and still belongs to the caller.
    void* moved = AllocateLocked(size, alignment);
    if (moved == nullptr)
        return nullptr;
    // Copies the smaller of the two sizes, so neither block is overrun, and must come before the
    // old block is freed.
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    DeallocateLocked(ptr);
    return moved;
}

template<class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    ConditionalLock lock(m_Mutex, NeedsLock());
    return FindPool(ptr, nullptr) != nullptr || FindLarge(ptr, nullptr) != nullptr;
}

template<class LLAllocator>
size_t DynamicHeapAllocator<LLAllocator>::GetPtrSize(const void* ptr) const
{
    ConditionalLock lock(m_Mutex, NeedsLock());
    if (FindPool(ptr, nullptr))
        return tlsf_usable_size(ptr);
    // Reads the header in front of the block without searching the large records, so the pointer
    // must belong to this allocator. Pool blocks answer their usable size, large blocks the size
    // requested.
    return AllocationHeader::GetRequestedSize(ptr);
}

template<class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::VerifyIntegrity()
{
    Mutex::AutoLock lock(m_Mutex);
    bool sound = true;
    for (const PoolList* l : {&m_SmallPools, &m_LargePools})
    {
        for (PoolElement* pool = l->first; pool; pool = pool->next)
        {
            // A bad pool does not stop the loop, so the remaining pools are checked too. Large
            // blocks take no part in the result.
            if (tlsf_verify(pool->tlsf) != 0)
                sound = false;
            tlsf_walk_blocks(pool->tlsf, [](void*, size_t, int, void*) {}, nullptr);
        }
    }
    return sound;
}

template<class LLAllocator>
int DynamicHeapAllocator<LLAllocator>::GetPoolCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    int count = 0;
    for (const PoolList* l : {&m_SmallPools, &m_LargePools})
        for (PoolElement* pool = l->first; pool; pool = pool->next)
            ++count;
    return count;
}

// The method bodies are in this source file, so another low-level allocator needs its own
// instantiation here to link.
template class DynamicHeapAllocator<LowLevelAllocator>;
