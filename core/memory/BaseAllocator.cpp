/*
 * Gives each allocator a process-wide number and zeroed counters, and supplies a default
 * TryDeallocate built on the subclass's own Contains and Deallocate.
 */
#include "core/memory/BaseAllocator.h"

namespace
{
// Process-wide identifier counter: the first allocator gets 1.
std::atomic<int32_t> s_NextAllocatorIdentifier{0};
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name)
    , m_AllocatorIdentifier(s_NextAllocatorIdentifier.fetch_add(1) + 1)
    , m_NumAllocations(0)
    , m_TotalAllocatedBytes(0)
    , m_TotalReservedBytes(0)
    , m_PeakAllocatedBytes(0)
    , m_BookKeepingMemoryUsage(0)
{
}

BaseAllocator::~BaseAllocator()
{
}

bool BaseAllocator::TryDeallocate(void* ptr)
{
    // Ownership is settled first because Deallocate returns nothing that could report a foreign
    // pointer.
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}
