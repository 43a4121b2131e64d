#pragma once
#include "core/memory/BaseAllocator.h"
#include "core/threads/Mutex.h"

// One front object for the per-thread allocators: each request goes to the
// calling thread's own allocator, kept in a thread-local slot (lock-free). A
// table of up to 128 thread allocators, guarded by a mutex, serves statistics.
// Only one instance may exist, since the thread-local slot is shared.
template<class Allocator>
class TLSAllocator : public BaseAllocator
{
public:
    enum { kMaxThreadAllocators = 128 };

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    // True only when the calling thread has its allocator.
    bool IsAvailable() const override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookkeepingMemorySize() const override;

    // Binds the allocator (made by the memory manager) to the calling thread.
    void ThreadInitialize(BaseAllocator* allocator) override;
    // Unbinds, destroys and frees the calling thread's allocator.
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    // The calling thread's allocator, or null.
    Allocator* GetCurrentAllocator() const;

private:
    Allocator* m_ThreadAllocators[kMaxThreadAllocators];
    mutable Mutex m_TableMutex;
};
