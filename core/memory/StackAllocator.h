#pragma once
#include "core/memory/BaseAllocator.h"

// A thread's temporary stack: a pointer bump inside one block, with a 16-byte
// header in front of every allocation (previous allocation, size << 1 | freed).
// Freeing the top pops it, and on past allocations already freed out of order.
// Requests the block cannot hold overflow into the TempJobAlloc allocator;
// frame maintenance grows the block to fit the largest overflow seen.
// Used by one thread only: nothing here locks.
class StackAllocator : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    // True when the pointer was freed: one inside the block or an overflow block.
    // A pointer of neither kind is left alone and answers false.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    void FrameMaintenance(bool cleanup) override;

    // Resizes the (empty) block; false when allocations are live or no memory is had.
    bool SetBlockSize(size_t size);

    size_t GetBlockSize() const { return m_BlockSize; }
    bool IsEmpty() const { return m_LastAlloc == nullptr; }
    bool InBlock(const void* ptr) const
    {
        const char* p = static_cast<const char*>(ptr);
        return p >= m_Block && p < m_Block + m_BlockSize;
    }
    size_t GetOverflowBytes() const { return m_OverflowBytes; }
    size_t GetPeakOverflowBytes() const { return m_PeakOverflowBytes; }

    // Reads the size from the header in front of an allocation inside a stack block.
    static size_t GetPtrSizeFromHeader(const void* ptr);

private:
    struct Header
    {
        char* previous;
        uint32_t sizeAndFreed;
        uint32_t unused;
    };
    static Header* GetHeader(const void* ptr);
    static BaseAllocator* GetOverflowAllocator();
    char* Top() const;

    char* m_Block;
    size_t m_BlockSize;
    char* m_LastAlloc;
    size_t m_OverflowBytes;
    size_t m_PeakOverflowBytes;
};
