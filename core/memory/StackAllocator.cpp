/*
 * Serves one thread's temporary allocations from a single block by moving a top position upward.
 * The top is not stored: it is worked out from the last allocation and the size in its header, and
 * the headers link back to earlier allocations so that frees can pop them. Requests that do not
 * fit go to a shared overflow allocator, and the bytes live there are tracked. FrameMaintenance
 * later uses their peak to choose a larger block, which it can swap in only while the stack is
 * empty.
 */
#include "core/memory/StackAllocator.h"
#include "core/memory/LowLevelAllocator.h"
#include "core/memory/MemoryManager.h"
#include <cstring>

namespace
{
const size_t kHeaderSize = 16;
// Sizes are kept in 31 bits of the header; larger requests always overflow.
const size_t kMaxStackRequest = 0x7FFFFFFF;

// Works only for powers of two: the mask clears the low bits, so 116 aligned to 16 gives 128.
uintptr_t AlignUp(uintptr_t x, size_t align) { return (x + (align - 1)) & ~uintptr_t(align - 1); }
// Raises the alignment to at least 16: 8 becomes 16, while 64 stays 64.
size_t OverflowAlignment(size_t alignment) { return ((alignment - 1) | 15) + 1; }
}

// If the block cannot be had, its size is recorded as 0, so InBlock rejects every pointer and
// Allocate goes straight to the overflow allocator.
StackAllocator::StackAllocator(size_t blockSize, const char* name)
    : BaseAllocator(name)
    , m_Block(static_cast<char*>(LowLevelAllocator::Malloc(blockSize)))
    , m_BlockSize(m_Block ? blockSize : 0)
    , m_LastAlloc(nullptr)
    , m_OverflowBytes(0)
    , m_PeakOverflowBytes(0)
{
    m_TotalReservedBytes.store(m_BlockSize, std::memory_order_relaxed);
}

StackAllocator::~StackAllocator()
{
    LowLevelAllocator::Free(m_Block, m_BlockSize);
}

StackAllocator::Header* StackAllocator::GetHeader(const void* ptr)
{
    // The header sits directly below the user pointer whatever the alignment; padding goes in
    // front of the header.
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(ptr)) - kHeaderSize);
}

size_t StackAllocator::GetPtrSizeFromHeader(const void* ptr)
{
    return GetHeader(ptr)->sizeAndFreed >> 1;
}

BaseAllocator* StackAllocator::GetOverflowAllocator()
{
    // Looked up on each use and possibly null, so callers check the result before using it.
    return GetMemoryManager().GetAllocator(kMemTempJobAlloc);
}

char* StackAllocator::Top() const
{
    return m_LastAlloc ? m_LastAlloc + GetPtrSizeFromHeader(m_LastAlloc) : m_Block;
}

void* StackAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment < kHeaderSize)
        alignment = kHeaderSize;
    if (m_Block && size <= kMaxStackRequest)
    {
        // The fit is tested on integers because aligning the top may carry it past the block's
        // end; p < blockEnd must hold before the unsigned subtraction. In an empty 16-aligned
        // block, 100 bytes need AlignUp(116, 16) = 128; the user pointer is at offset 16, the top
        // becomes 116 and the next header starts at 128.
        const uintptr_t blockEnd = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
        const uintptr_t p = AlignUp(reinterpret_cast<uintptr_t>(Top()), alignment);
        const size_t headerLength = AlignUp(kHeaderSize, alignment);
        if (p < blockEnd && blockEnd - p >= AlignUp(size + headerLength, alignment))
        {
            char* user = reinterpret_cast<char*>(p + headerLength);
            Header* header = GetHeader(user);
            header->previous = m_LastAlloc;
            // The size limit keeps the shifted value within 32 bits. A clear low bit marks the
            // allocation live: 100 is stored as 200.
            header->sizeAndFreed = uint32_t(size << 1);
            header->unused = 0;
            m_LastAlloc = user;
            AddOwned(m_BookKeepingMemoryUsage, kHeaderSize);
            RegisterOwnedAllocation(size);
            return user;
        }
    }

    BaseAllocator* overflow = GetOverflowAllocator();
    void* ptr = overflow ? overflow->Allocate(size, OverflowAlignment(alignment)) : nullptr;
    if (ptr)
    {
        // Counts the size the overflow allocator reports, not the one requested, so that the free
        // subtracts the same measure.
        m_OverflowBytes += overflow->GetPtrSize(ptr);
        if (m_OverflowBytes > m_PeakOverflowBytes)
            m_PeakOverflowBytes = m_OverflowBytes;
    }
    return ptr;
}

void StackAllocator::Deallocate(void* ptr)
{
    TryDeallocate(ptr);
}

bool StackAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    if (!InBlock(ptr))
    {
        BaseAllocator* overflow = GetOverflowAllocator();
        if (overflow == nullptr || !overflow->Contains(ptr))
            return false;
        const size_t size = overflow->GetPtrSize(ptr);
        // Held at 0 because Contains accepts any block of the overflow allocator, including one
        // this stack never counted.
        m_OverflowBytes = m_OverflowBytes > size ? m_OverflowBytes - size : 0;
        overflow->Deallocate(ptr);
        return true;
    }

    Header* header = GetHeader(ptr);
    const size_t size = header->sizeAndFreed >> 1;
    AddOwned(m_BookKeepingMemoryUsage, 0 - kHeaderSize);
    RegisterOwnedDeallocation(size);
    // With A, B and C on the stack, freeing B only sets its freed bit. Freeing C then steps back
    // to B, finds the bit set and continues to A, which becomes the top.
    if (ptr == m_LastAlloc)
    {
        // Pop the top, then everything below it that was already freed.
        m_LastAlloc = header->previous;
        while (m_LastAlloc && (GetHeader(m_LastAlloc)->sizeAndFreed & 1))
            m_LastAlloc = GetHeader(m_LastAlloc)->previous;
    }
    else
        header->sizeAndFreed |= 1;
    return true;
}

void* StackAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (alignment < kHeaderSize)
        alignment = kHeaderSize;

    if (!InBlock(ptr))
    {
        BaseAllocator* overflow = GetOverflowAllocator();
        if (overflow == nullptr || !overflow->Contains(ptr))
            return nullptr;
        const size_t oldSize = overflow->GetPtrSize(ptr);
        void* moved = overflow->Reallocate(ptr, size, OverflowAlignment(alignment));
        if (moved)
        {
            m_OverflowBytes = m_OverflowBytes - oldSize + overflow->GetPtrSize(moved);
            if (m_OverflowBytes > m_PeakOverflowBytes)
                m_PeakOverflowBytes = m_OverflowBytes;
        }
        return moved;
    }

    Header* header = GetHeader(ptr);
    const size_t oldSize = header->sizeAndFreed >> 1;
    const bool aligned = (reinterpret_cast<uintptr_t>(ptr) & (alignment - 1)) == 0;
    // Resizing in place needs room above the current top. With a 1024-byte block and a 100-byte
    // top allocation at offset 16, the top is 116 and used is 128, so sizes below 100 + 896 = 996
    // fit. Testing used <= m_BlockSize first keeps that subtraction from wrapping.
    const uintptr_t topAligned = AlignUp(reinterpret_cast<uintptr_t>(Top()), alignment);
    const size_t used = topAligned - reinterpret_cast<uintptr_t>(m_Block);
    const bool fits = used <= m_BlockSize && size < oldSize + (m_BlockSize - used);
    if ((ptr == m_LastAlloc || size <= oldSize) && aligned && fits && size <= kMaxStackRequest)
    {
        header->sizeAndFreed = uint32_t(size << 1);
        // When shrinking, the unsigned difference wraps, and adding it lowers the total.
        AddOwned(m_TotalAllocatedBytes, size - oldSize);
        if (m_TotalAllocatedBytes.load(std::memory_order_relaxed) > m_PeakAllocatedBytes.load(std::memory_order_relaxed))
            m_PeakAllocatedBytes.store(m_TotalAllocatedBytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return ptr;
    }

    // The new allocation comes first, since the old contents are still to be copied and must
    // survive a failure. If it lands in the block, the old one is no longer the top and is only
    // marked freed.
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    TryDeallocate(ptr);
    return moved;
}

bool StackAllocator::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    // While anything is on the stack, every address in the block counts as contained, even freed
    // or unused space; an empty stack contains none of them.
    if (ptr == m_LastAlloc || (m_LastAlloc && InBlock(ptr)))
        return true;
    if (InBlock(ptr))
        return false;
    BaseAllocator* overflow = GetOverflowAllocator();
    return overflow && overflow->Contains(ptr);
}

size_t StackAllocator::GetPtrSize(const void* ptr) const
{
    if (!InBlock(ptr))
    {
        BaseAllocator* overflow = GetOverflowAllocator();
        return overflow ? overflow->GetPtrSize(ptr) : 0;
    }
    return GetPtrSizeFromHeader(ptr);
}

void StackAllocator::FrameMaintenance(bool)
{
    // Grow only at a quiet moment: nothing on the stack, no overflow block live.
    if (m_LastAlloc != nullptr || m_OverflowBytes != 0 || m_PeakOverflowBytes == 0)
        return;
    // Sizes double up to 2 MiB, then grow in 1 MiB steps: 65536 + 10000 = 75536 gives 131072, and
    // 2500000 gives 3145728.
    const size_t needed = m_BlockSize + m_PeakOverflowBytes;
    size_t newSize = 1;
    while (newSize < needed)
        newSize = newSize <= 1048576 ? newSize * 2 : newSize + 1048576;
    // The old block is released only once the new one exists. On failure the peak is kept, so the
    // next call tries again. Nothing is copied because the stack is empty.
    char* block = static_cast<char*>(LowLevelAllocator::Malloc(newSize));
    if (block == nullptr)
        return;
    LowLevelAllocator::Free(m_Block, m_BlockSize);
    m_Block = block;
    m_BlockSize = newSize;
    m_TotalReservedBytes.store(newSize, std::memory_order_relaxed);
    m_OverflowBytes = 0;
    m_PeakOverflowBytes = 0;
}

bool StackAllocator::SetBlockSize(size_t size)
{
    if (m_LastAlloc != nullptr)
        return false;
    // A null result is a failure unless size is 0; in that case the stack is left without a block
    // and all requests overflow.
    char* block = static_cast<char*>(LowLevelAllocator::Realloc(m_Block, size, m_BlockSize));
    if (block == nullptr && size != 0)
        return false;
    m_Block = block;
    m_BlockSize = block ? size : 0;
    m_TotalReservedBytes.store(m_BlockSize, std::memory_order_relaxed);
    return true;
}
