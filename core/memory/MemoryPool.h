#pragma once
#include "core/memory/DynamicArray.h"

// Fixed-size blocks carved from large chunks ("bubbles"), with a free list
// threaded through the free blocks themselves: no header and no heap call per
// block. Blocks return to the free list and are handed out again last-freed
// first; bubbles go back to the memory manager only when the pool is destroyed.
// Not thread-safe: callers that share a pool lock around it.
class MemoryPool
{
public:
    // flag and name are not kept. Block sizes below 8 become 8 (a free block
    // holds the next pointer); the bubble size is rounded up to 4,096.
    MemoryPool(bool threadCheck, const char* name, int blockSize, int bubbleSize, MemLabelIdentifier label,
               int alignment = 16);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // A block, or null (with an error report) when the request exceeds the
    // block size or no bubble can be had.
    void* Allocate(size_t requested);
    void* Allocate() { return Allocate(m_BlockSize); }
    // Puts a block back on the free list (null is ignored).
    void Deallocate(void* block);
    void AllocNewBubble();

    int GetBlockSize() const { return int(m_BlockSize); }
    int GetBubbleSize() const { return int(m_BubbleSize); }
    int GetBlocksPerBubble() const { return int(m_BlocksPerBubble); }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }

    // The process-wide registry of the engine's per-size pools: created by an
    // initialise step and destroyed (with every registered pool) by a clean-up
    // step of the start-up registry.
    static void StaticInitialize();
    static void StaticDestroy();

private:
    uint32_t m_BlockSize;
    uint32_t m_BubbleSize;
    uint32_t m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_HeadOfFreeList;
    int32_t m_AllocationAlignment;
    MemLabelIdentifier m_AllocLabel;
};

// Appends a pool to the registry, which then destroys it at clean-up (the pool
// must have been made with QuarnNew under label PoolAlloc).
void RegisterMemoryPool(MemoryPool* pool);
