/*
 * Hands out raw memory in three ways: by forwarding to the labelled engine heap, by carving up a
 * buffer the caller owns, and by carving up a chain of heap blocks. The two carving allocators
 * move a cursor forward and release nothing piece by piece. In the chain, requests come from the
 * tail block, and a new tail is appended when the request may not fit. The chain's blocks go back
 * to the heap together in Reset.
 */
#include "animator/gaitwork/Allocator.h"
#include "core/memory/MemoryMacros.h"

namespace gaitwork
{
namespace memory
{
namespace
{
// Rounds by division, so the alignment need not be a power of two: 4105 at alignment 16 gives 4120
// / 16 * 16 = 4112.
inline uintptr_t AlignUpAddress(uintptr_t p, size_t alignment)
{
    if (alignment <= 1)
        return p;
    return (p + (alignment - 1)) / alignment * alignment;
}

// Header {next, data start, capacity}, then the data from the next 16-byte
// boundary: 24 bytes and up to 15 of slack.
constexpr size_t kBlockOverhead = 39;
} // namespace

void* GaitworkAllocator::Allocate(size_t size, size_t alignment)
{
    return AllocateWithLabel(size, alignment, m_Label, 0, "", __LINE__);
}

void GaitworkAllocator::Deallocate(void* p)
{
    if (p != nullptr)
        FreeWithLabel(p, m_Label);
}

void* InPlaceAllocator::Allocate(size_t size, size_t alignment)
{
    const uintptr_t begin = reinterpret_cast<uintptr_t>(m_Base);
    const uintptr_t result = AlignUpAddress(reinterpret_cast<uintptr_t>(m_Cursor), alignment);
    // Subtracting the used part from m_Size, instead of adding size to an address, keeps a huge
    // size from wrapping past the test.
    if (result < begin || result - begin > m_Size || size > m_Size - (result - begin))
        return nullptr;
    m_Cursor = reinterpret_cast<uint8_t*>(result + size);
    return reinterpret_cast<void*>(result);
}

ChainedAllocator::Block* ChainedAllocator::NewBlock(size_t capacity)
{
    void* memory = AllocateWithLabel(capacity + kBlockOverhead, 16, kMemAnimation, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(memory);
    // With memory on a 16-byte boundary and a 24-byte header, data starts at 32, so the block
    // offers capacity + 7 bytes.
    block->dataStart = reinterpret_cast<uint8_t*>(AlignUpAddress(begin + sizeof(Block), 16));
    // The block's end minus its data start: everything handed out stays
    // inside the block.
    block->capacity = size_t(begin + capacity + kBlockOverhead - reinterpret_cast<uintptr_t>(block->dataStart));
    return block;
}

// Moving the cursor here gives up whatever was left in the former tail.
void ChainedAllocator::Append(Block* block)
{
    if (m_Tail != nullptr)
        m_Tail->next = block;
    else
        m_Head = block;
    m_Tail = block;
    m_Cursor = block->dataStart;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if (m_Tail == nullptr)
    {
        Block* first = NewBlock(m_BlockSize);
        if (first == nullptr)
            return nullptr;
        Append(first);
    }
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_Tail->dataStart) + m_Tail->capacity;
    const uintptr_t cursor = reinterpret_cast<uintptr_t>(m_Cursor);
    // Counts the worst padding, so a request that would just fit may still open a new block.
    if (size + (alignment - 1) > end - cursor)
    {
        const size_t need = size + (alignment - 1);
        Block* block = NewBlock(need > m_BlockSize ? need : m_BlockSize);
        if (block == nullptr)
            return nullptr;
        Append(block);
    }
    const uintptr_t result = AlignUpAddress(reinterpret_cast<uintptr_t>(m_Cursor), alignment);
    m_Cursor = reinterpret_cast<uint8_t*>(result + size);
    return reinterpret_cast<void*>(result);
}

void ChainedAllocator::ReserveBlock(size_t byteCount)
{
    if (byteCount == 0)
        return;
    // A first block takes byteCount even when it is below the block size; with a block size of
    // 4096, reserving 1000 gives 1000 first, but 4096 later.
    Block* block = NewBlock(m_Tail == nullptr || byteCount > m_BlockSize ? byteCount : m_BlockSize);
    if (block != nullptr)
        Append(block);
}

void ChainedAllocator::Reset()
{
    Block* block = m_Head;
    while (block != nullptr)
    {
        // The link lives inside the block, so it is read before the block is freed.
        Block* next = block->next;
        FreeWithLabel(block, kMemAnimation);
        block = next;
    }
    m_Head = nullptr;
    m_Tail = nullptr;
    m_Cursor = nullptr;
}

size_t ChainedAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (Block* block = m_Head; block != nullptr; block = block->next)
        ++count;
    return count;
}
} // namespace memory
} // namespace gaitwork
