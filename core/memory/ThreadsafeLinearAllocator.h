#pragma once
#include "core/memory/AllocationPointerMap.h"
#include "core/memory/BaseAllocator.h"
#include "core/threads/Mutex.h"

// Memory that lives for the length of a job: lock-free bump allocation in the
// current block (an atomic add on its used bytes and its live count), no free
// list at all. A block is reused once all its allocations are freed. With all
// blocks holding live allocations the allocator is in overflow mode and serves
// requests from the TempOverflow label until a block drains.
class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    // Frees the pointer when it is one of this allocator's; false otherwise.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    bool HasLiveAllocations() const override;

    // True when the allocation was served from TempOverflow rather than a block.
    static bool IsOverflowAllocation(const void* ptr);
    int GetBlockCount() const { return m_NumBlocks.load(); }
    bool IsInOverflowMode() const { return m_CurrentBlock.load() == -1; }

    enum : uint32_t { kLiveMarker = 0xCACEF00D, kFreedMarker = 0xCDCDCDCD };

private:
    struct Block
    {
        char* memory;
        std::atomic<int32_t> usedSize;
        std::atomic<int32_t> allocationCount;
    };
    struct Header
    {
        uint64_t size;
        uint32_t info;   // offset from the reserved start << 9 | block index << 1 | overflow
        uint32_t marker;
    };
    static_assert(sizeof(Header) == 16, "header layout");

    static Header* GetHeader(const void* ptr);
    bool MakeBlockCurrent(int current);
    bool InBlocks(const void* ptr) const;

    Block* m_Blocks;
    std::atomic<int32_t> m_CurrentBlock;
    std::atomic<int32_t> m_NumBlocks;
    std::atomic<int32_t> m_OverflowAllocationCount;
    int32_t m_BlockSize;
    int32_t m_MaxBlocks;
    Mutex m_Mutex;
    // Overflow allocations are not block starts of TempOverflow, so their user
    // pointers are recorded here to keep Contains exact.
    AllocationPointerMap m_OverflowPointers;
};
