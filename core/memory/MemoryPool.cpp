/*
 * Hands out blocks by popping a free list and takes them back by pushing onto it. When the list is
 * empty, Allocate has AllocNewBubble fetch one chunk and thread all its blocks onto the list.
 * Chunk addresses are kept apart, only so the destructor can free them. A file-wide registry,
 * created on demand, owns the registered pools until StaticDestroy.
 */
#include "core/memory/MemoryPool.h"
#include "core/log/LogOutput.h"
#include <cstring>

namespace
{
dynamic_array<MemoryPool*>* s_MemoryPools = nullptr;

// Free blocks hold the next free block in their first bytes; blocks need not
// be pointer-aligned, so the link is copied bytewise.
void* ReadLink(const void* block)
{
    void* next;
    memcpy(&next, block, sizeof(next));
    return next;
}

void WriteLink(void* block, void* next)
{
    memcpy(block, &next, sizeof(next));
}
}

// Block size 24 and bubble size 5000 give a bubble of 8192 bytes and 341 blocks, with 8 bytes left
// over. The count is computed from the two size members, so they must stay declared before it.
MemoryPool::MemoryPool(bool, const char*, int blockSize, int bubbleSize, MemLabelIdentifier label, int alignment)
    : m_BlockSize(uint32_t(blockSize < 8 ? 8 : blockSize))
    , m_BubbleSize(uint32_t(((bubbleSize < 1 ? 1 : bubbleSize) + 4095) & ~4095))
    , m_BlocksPerBubble(m_BubbleSize / m_BlockSize)
    , m_Bubbles(label)
    , m_HeadOfFreeList(nullptr)
    , m_AllocationAlignment(alignment)
    , m_AllocLabel(label)
{
}

MemoryPool::~MemoryPool()
{
    // Blocks still in use vanish with their bubble, so no pointer from this pool may outlive it.
    for (void* bubble : m_Bubbles)
        FreeWithLabel(bubble, m_AllocLabel);
    m_Bubbles.clear_dealloc();
    m_HeadOfFreeList = nullptr;
}

void* MemoryPool::Allocate(size_t requested)
{
    if (requested > m_BlockSize)
    {
        ReportError(LogModeError, 142, "requested larger amount than block size! requested: %d, blocksize: %d",
                    int(requested), int(m_BlockSize));
        return nullptr;
    }
    if (m_HeadOfFreeList == nullptr)
    {
        AllocNewBubble();
        // AllocNewBubble returns nothing; a head that is still null is the sign that it failed.
        if (m_HeadOfFreeList == nullptr)
            return nullptr;
    }
    void* block = m_HeadOfFreeList;
    m_HeadOfFreeList = ReadLink(block);
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    // The link overwrites the block's first bytes, so its contents are lost once freed.
    WriteLink(block, m_HeadOfFreeList);
    m_HeadOfFreeList = block;
}

void MemoryPool::AllocNewBubble()
{
    // A block larger than the bubble gives zero, and the count minus one used below would wrap
    // around.
    if (m_BlocksPerBubble == 0)
    {
        ReportError(LogModeError, 123, "out of memory!");
        return;
    }
    char* bubble = static_cast<char*>(AllocateWithLabel(m_BubbleSize, size_t(m_AllocationAlignment), m_AllocLabel,
                                                        kAllocateOptionNone, "", __LINE__));
    // An unchanged size means the bubble was not recorded; the destructor would never free it, so
    // it is given back at once.
    const size_t before = m_Bubbles.size();
    if (bubble)
        m_Bubbles.push_back(bubble);
    if (bubble == nullptr || m_Bubbles.size() == before)
    {
        FreeWithLabel(bubble, m_AllocLabel);
        ReportError(LogModeError, 123, "out of memory!");
        return;
    }
    // Link the blocks in address order; the last one points to the old head.
    for (uint32_t i = 0; i + 1 < m_BlocksPerBubble; ++i)
        WriteLink(bubble + size_t(i) * m_BlockSize, bubble + size_t(i + 1) * m_BlockSize);
    WriteLink(bubble + size_t(m_BlocksPerBubble - 1) * m_BlockSize, m_HeadOfFreeList);
    m_HeadOfFreeList = bubble;
}

void MemoryPool::StaticInitialize()
{
    if (s_MemoryPools == nullptr)
        s_MemoryPools = QuarnNew<dynamic_array<MemoryPool*>>(kMemPoolAlloc, kMemPoolAlloc);
}

void MemoryPool::StaticDestroy()
{
    if (s_MemoryPools == nullptr)
        return;
    // Each pool is deleted once per entry, so it must be registered only once.
    for (MemoryPool* pool : *s_MemoryPools)
        QuarnDelete(pool, kMemPoolAlloc);
    QuarnDelete(s_MemoryPools, kMemPoolAlloc);
    s_MemoryPools = nullptr;
}

void RegisterMemoryPool(MemoryPool* pool)
{
    // A pool registered before the initialise step ran still gets a registry,
    // so that it is destroyed at clean-up.
    MemoryPool::StaticInitialize();
    if (s_MemoryPools)
        s_MemoryPools->push_back(pool);
}
