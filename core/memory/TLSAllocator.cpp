/*
 * Forwards each memory request to the allocator bound to the calling thread, read from a
 * thread-local pointer without a lock. A thread must call ThreadInitialize before its requests can
 * succeed and ThreadCleanup when it is done; outside that span allocations return null and queries
 * answer false or 0. The mutex-guarded table lists the bound allocators so that the statistics can
 * add them up across threads.
 */
#include "core/memory/TLSAllocator.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/StackAllocator.h"

namespace
{
// The calling thread's allocator. A plain thread-local pointer: constant
// initialised, so reading it needs no set-up and no heap.
constinit thread_local BaseAllocator* t_ThreadAllocator = nullptr;
std::atomic<int> s_TLSAllocatorInstances{0};
}

// The table is value-initialised to null, which ThreadInitialize relies on to find free slots.
template<class Allocator>
TLSAllocator<Allocator>::TLSAllocator(const char* name)
    : BaseAllocator(name)
    , m_ThreadAllocators()
{
    // fetch_add returns the count before this instance, so any value but 0 means another one
    // exists. The error is reported, but construction still completes.
    if (s_TLSAllocatorInstances.fetch_add(1) != 0)
        ReportError(LogModeError, 19, "Only one instance of the TLS allocator is allowed because of TLS implementation");
}

template<class Allocator>
TLSAllocator<Allocator>::~TLSAllocator()
{
    s_TLSAllocatorInstances.fetch_sub(1);
}

template<class Allocator>
Allocator* TLSAllocator<Allocator>::GetCurrentAllocator() const
{
    // The cast is unchecked: ThreadInitialize must have been given an object of type Allocator.
    return static_cast<Allocator*>(t_ThreadAllocator);
}

template<class Allocator>
void* TLSAllocator<Allocator>::Allocate(size_t size, size_t alignment)
{
    Allocator* a = GetCurrentAllocator();
    return a ? a->Allocate(size, alignment) : nullptr;
}

template<class Allocator>
void* TLSAllocator<Allocator>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    Allocator* a = GetCurrentAllocator();
    return a ? a->Reallocate(ptr, size, alignment) : nullptr;
}

template<class Allocator>
void TLSAllocator<Allocator>::Deallocate(void* ptr)
{
    if (Allocator* a = GetCurrentAllocator())
        a->TryDeallocate(ptr);
}

template<class Allocator>
bool TLSAllocator<Allocator>::TryDeallocate(void* ptr)
{
    Allocator* a = GetCurrentAllocator();
    // The answer depends on the calling thread: a block in another thread's stack is not found
    // from here.
    return a ? a->TryDeallocate(ptr) : false;
}

template<class Allocator>
bool TLSAllocator<Allocator>::Contains(const void* ptr) const
{
    Allocator* a = GetCurrentAllocator();
    return a ? a->Contains(ptr) : false;
}

template<class Allocator>
size_t TLSAllocator<Allocator>::GetPtrSize(const void* ptr) const
{
    Allocator* a = GetCurrentAllocator();
    return a ? a->GetPtrSize(ptr) : 0;
}

template<class Allocator>
bool TLSAllocator<Allocator>::IsAvailable() const
{
    return GetCurrentAllocator() != nullptr;
}

template<class Allocator>
size_t TLSAllocator<Allocator>::GetAllocatedMemorySize() const
{
    // Holding the mutex keeps the listed allocators alive during the sum, because ThreadCleanup
    // must take it to clear a slot before destroying the allocator.
    Mutex::AutoLock lock(m_TableMutex);
    size_t total = 0;
    for (Allocator* a : m_ThreadAllocators)
        if (a)
            total += a->GetAllocatedMemorySize();
    return total;
}

template<class Allocator>
size_t TLSAllocator<Allocator>::GetReservedMemorySize() const
{
    Mutex::AutoLock lock(m_TableMutex);
    size_t total = 0;
    for (Allocator* a : m_ThreadAllocators)
        if (a)
            total += a->GetReservedMemorySize();
    return total;
}

template<class Allocator>
size_t TLSAllocator<Allocator>::GetBookkeepingMemorySize() const
{
    Mutex::AutoLock lock(m_TableMutex);
    size_t total = 0;
    for (Allocator* a : m_ThreadAllocators)
        if (a)
            total += a->GetBookkeepingMemorySize();
    return total;
}

template<class Allocator>
void TLSAllocator<Allocator>::ThreadInitialize(BaseAllocator* allocator)
{
    t_ThreadAllocator = allocator;
    Mutex::AutoLock lock(m_TableMutex);
    // Takes the first free slot. When all 128 are in use the allocator still serves its thread,
    // but its memory is absent from the totals.
    for (Allocator*& slot : m_ThreadAllocators)
    {
        if (slot == nullptr)
        {
            slot = static_cast<Allocator*>(allocator);
            break;
        }
    }
}

template<class Allocator>
void TLSAllocator<Allocator>::ThreadCleanup()
{
    Allocator* a = GetCurrentAllocator();
    if (a == nullptr)
        return;
    // Order matters: the thread's pointer is cleared first, so later requests find no allocator,
    // then the table slot, so statistics cannot reach it. Only then is the object destroyed.
    t_ThreadAllocator = nullptr;
    {
        Mutex::AutoLock lock(m_TableMutex);
        for (Allocator*& slot : m_ThreadAllocators)
        {
            if (slot == a)
            {
                slot = nullptr;
                break;
            }
        }
    }
    // Destruction and release are separate steps, so the object's memory must have been allocated
    // under kMemManager.
    a->~Allocator();
    FreeWithLabel(a, kMemManager);
}

// Reaches only the caller's own allocator, so each thread has to run its own maintenance.
template<class Allocator>
void TLSAllocator<Allocator>::FrameMaintenance(bool cleanup)
{
    if (Allocator* a = GetCurrentAllocator())
        a->FrameMaintenance(cleanup);
}

// The template's members are defined in this source file, so each Allocator type in use needs an
// explicit instantiation here.
template class TLSAllocator<StackAllocator>;
