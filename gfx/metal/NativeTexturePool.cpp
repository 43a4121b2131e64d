/*
 * Serves fixed-size records from a chain of blocks and adds a block when no existing one has a
 * free record. Allocate pops the head of a block's free list and Deallocate pushes the record
 * back, so a block gives out its most recently returned record first. The last block allocated
 * from and the last freed into are remembered, and both calls try them before walking the chain.
 * Storage is raw: the caller constructs the object after Allocate and destroys it before
 * Deallocate.
 */
#include "gfx/metal/NativeTexturePool.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/InitializeAndCleanup.h"

namespace
{
// Record indices run from 0 to 254, so this value cannot be taken for a record.
const uint8_t kEndOfList = 255;

LazyStaticObject<NativeTexturePool> s_Pool(kMemGfxDevice, "GfxDevice", "NativeTexturePool", kLazyCreateAtInitialize);
} // namespace

NativeTexturePool& GetNativeTexturePool()
{
    return *s_Pool.GetOrCreate();
}

NativeTexturePool::NativeTexturePool(MemLabelIdentifier label) : m_Label(label) {}

NativeTexturePool::~NativeTexturePool()
{
    for (Block* block = m_First; block != nullptr;)
    {
        Block* next = block->next;
        QUARN_FREE(m_Label, block);
        block = next;
    }
}

NativeTexturePool::Block* NativeTexturePool::NewBlock()
{
    Block* block = static_cast<Block*>(QUARN_MALLOC_ALIGNED(m_Label, kBlockBytes, 16));
    if (block == nullptr)
    {
        ReportError(LogModeError, __LINE__, "NativeTexturePool: no memory for a block of texture records");
        return nullptr;
    }
    // Record 0 links to 1, record 253 to 254, and record 254 gets the end mark.
    for (int i = 0; i < kRecordsPerBlock; ++i)
        block->records[i * kRecordSize] = uint8_t(i + 1 < kRecordsPerBlock ? i + 1 : kEndOfList);
    block->next = nullptr;
    block->firstFree = 0;
    block->freeCount = kRecordsPerBlock;
    // Appended, so the first block stays the head of the walk.
    Block** link = &m_First;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = block;
    return block;
}

void* NativeTexturePool::Allocate()
{
    // The remembered blocks may have filled up since, so their free counts are tested first.
    Block* block = m_LastAllocated != nullptr && m_LastAllocated->freeCount != 0 ? m_LastAllocated : nullptr;
    if (block == nullptr && m_LastFreed != nullptr && m_LastFreed->freeCount != 0)
        block = m_LastFreed;
    for (Block* b = m_First; block == nullptr && b != nullptr; b = b->next)
        if (b->freeCount != 0)
            block = b;
    if (block == nullptr && (block = NewBlock()) == nullptr)
        return nullptr;
    uint8_t* record = block->records + size_t(block->firstFree) * kRecordSize;
    // The link is read before the caller overwrites it. In a new block, record 0 is given out,
    // firstFree becomes 1 and freeCount 254.
    block->firstFree = record[0];
    --block->freeCount;
    m_LastAllocated = block;
    return record;
}

bool NativeTexturePool::Holds(const Block* block, const void* record)
{
    const uint8_t* p = static_cast<const uint8_t*>(record);
    // The range ends after 255 * 16 = 4080 bytes, which leaves out the block's own fields behind
    // the records.
    return p >= block->records && p < block->records + sizeof(block->records);
}

NativeTexturePool::Block* NativeTexturePool::FindBlock(const void* record) const
{
    if (m_LastFreed != nullptr && Holds(m_LastFreed, record))
        return m_LastFreed;
    if (m_LastAllocated != nullptr && Holds(m_LastAllocated, record))
        return m_LastAllocated;
    for (Block* block = m_First; block != nullptr; block = block->next)
        if (Holds(block, record))
            return block;
    return nullptr;
}

void NativeTexturePool::Deallocate(void* record)
{
    if (record == nullptr)
        return;
    Block* block = FindBlock(record);
    const size_t offset = size_t(static_cast<uint8_t*>(record) - (block != nullptr ? block->records : nullptr));
    // A pointer into the middle of a record is refused, since the division below would round it
    // down to a neighbour: offset 40 would give index 2, whose record starts at 32.
    if (block == nullptr || offset % kRecordSize != 0)
    {
        ReportError(LogModeError, __LINE__, "NativeTexturePool: a record returned that the pool did not give out");
        return;
    }
    uint8_t* bytes = static_cast<uint8_t*>(record);
    // Overwrites the record's first byte. With firstFree at 7, returning offset 48 stores 7 there
    // and makes 3 the new head.
    bytes[0] = block->firstFree;
    block->firstFree = uint8_t(offset / kRecordSize);
    ++block->freeCount;
    m_LastFreed = block;
}

size_t NativeTexturePool::GetBlockCount() const
{
    size_t count = 0;
    for (Block* block = m_First; block != nullptr; block = block->next)
        ++count;
    return count;
}

size_t NativeTexturePool::GetFreeCount() const
{
    size_t count = 0;
    for (Block* block = m_First; block != nullptr; block = block->next)
        count += block->freeCount;
    return count;
}
