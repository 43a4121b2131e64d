#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

class TaggedHeap;

// The interface behind every memory label: the memory manager routes requests
// by label, finds the owner of any pointer and prints statistics through it.
// Counters are atomics so that statistics can be read from any thread while
// the owning allocator works.
class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void* Reallocate(void* ptr, size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* ptr) = 0;
    // Frees the pointer when this allocator owns it; false (nothing done) otherwise.
    virtual bool TryDeallocate(void* ptr);
    virtual bool Contains(const void* ptr) const = 0;
    // Size of an owned block.
    virtual size_t GetPtrSize(const void* ptr) const = 0;
    // An allocator that answers false is skipped by ownership lookup.
    virtual bool IsAvailable() const { return true; }
    // The heap whose small blocks the memory manager may allocate and free
    // directly, bypassing this interface, or null.
    virtual TaggedHeap* GetTaggedHeap() { return nullptr; }
    virtual bool VerifyIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() const { return m_TotalAllocatedBytes.load(std::memory_order_relaxed); }
    virtual size_t GetReservedMemorySize() const { return m_TotalReservedBytes.load(std::memory_order_relaxed); }
    virtual size_t GetPeakAllocatedMemorySize() const { return m_PeakAllocatedBytes.load(std::memory_order_relaxed); }
    virtual size_t GetBookkeepingMemorySize() const { return m_BookKeepingMemoryUsage.load(std::memory_order_relaxed); }
    virtual int GetNumberOfAllocations() const { return m_NumAllocations.load(std::memory_order_relaxed); }

    // Per-thread set-up (the temporary allocator binds the given stack to the calling thread).
    virtual void ThreadInitialize(BaseAllocator* allocator) { (void)allocator; }
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool cleanup) { (void)cleanup; }

    // True while blocks handed out by this allocator may still be in use; the
    // memory manager keeps such an allocator at shutdown instead of destroying
    // it, so that those blocks can still be freed.
    virtual bool HasLiveAllocations() const { return GetNumberOfAllocations() != 0; }

    const char* GetName() const { return m_Name; }
    int GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    // Counter helpers: allocated bytes, live count and peak move together.
    void RegisterAllocation(size_t size)
    {
        const size_t now = m_TotalAllocatedBytes.fetch_add(size, std::memory_order_relaxed) + size;
        m_NumAllocations.fetch_add(1, std::memory_order_relaxed);
        UpdatePeak(now);
    }
    void RegisterDeallocation(size_t size)
    {
        m_TotalAllocatedBytes.fetch_sub(size, std::memory_order_relaxed);
        m_NumAllocations.fetch_sub(1, std::memory_order_relaxed);
    }
    // The same for an allocator that only its own thread changes: plain
    // stores, no locked instructions (other threads may still read).
    template<class T, class D>
    static void AddOwned(std::atomic<T>& counter, D delta)
    {
        counter.store(T(counter.load(std::memory_order_relaxed) + T(delta)), std::memory_order_relaxed);
    }
    void RegisterOwnedAllocation(size_t size)
    {
        AddOwned(m_TotalAllocatedBytes, size);
        AddOwned(m_NumAllocations, 1);
        const size_t now = m_TotalAllocatedBytes.load(std::memory_order_relaxed);
        if (now > m_PeakAllocatedBytes.load(std::memory_order_relaxed))
            m_PeakAllocatedBytes.store(now, std::memory_order_relaxed);
    }
    void RegisterOwnedDeallocation(size_t size)
    {
        AddOwned(m_TotalAllocatedBytes, 0 - size);
        AddOwned(m_NumAllocations, -1);
    }
    void UpdatePeak(size_t now)
    {
        size_t peak = m_PeakAllocatedBytes.load(std::memory_order_relaxed);
        while (now > peak && !m_PeakAllocatedBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed))
        {
        }
    }

    const char* m_Name;
    int32_t m_AllocatorIdentifier;
    std::atomic<int32_t> m_NumAllocations;
    std::atomic<size_t> m_TotalAllocatedBytes;
    std::atomic<size_t> m_TotalReservedBytes;
    std::atomic<size_t> m_PeakAllocatedBytes;
    std::atomic<size_t> m_BookKeepingMemoryUsage;
};
