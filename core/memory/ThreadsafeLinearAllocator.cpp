/*
 * Hands out memory by advancing an atomic offset in a current block, and falls back to separately
 * labelled heap allocations when no block can serve. A 16-byte header in front of each pointer
 * records where it came from, which is how release finds the block or the heap start again.
 * Allocation reserves space without a lock; m_Mutex is taken to change blocks. A block's space is
 * not reclaimed piece by piece: its offset goes back to zero in one step, after its live count has
 * been seen at zero.
 */
#include "core/memory/ThreadsafeLinearAllocator.h"
#include "core/memory/LowLevelAllocator.h"
#include "core/memory/MemoryManager.h"
#include <cstring>
#include <new>

// The limit of 256 blocks matches the 8 bits that the allocation header has for a block index. If
// the table or the first block cannot be had, m_CurrentBlock stays -1 and requests go to the
// overflow path.
ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name)
    : BaseAllocator(name)
    , m_Blocks(nullptr)
    , m_CurrentBlock(-1)
    , m_NumBlocks(0)
    , m_OverflowAllocationCount(0)
    , m_BlockSize(blockSize)
    , m_MaxBlocks(maxBlocks < 0 ? 0 : (maxBlocks > 256 ? 256 : maxBlocks))
{
    void* table = LowLevelAllocator::Malloc(sizeof(Block) * size_t(m_MaxBlocks ? m_MaxBlocks : 1));
    if (table == nullptr)
    {
        m_MaxBlocks = 0;
        return;
    }
    m_Blocks = static_cast<Block*>(table);
    // The table is raw memory, so the atomics in it must be constructed here and destroyed by hand
    // in the destructor.
    for (int i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) Block{nullptr, {0}, {0}};
    Mutex::AutoLock lock(m_Mutex);
    MakeBlockCurrent(-1);
}

// Frees each block whether or not its live count is zero, so pointers into blocks end here.
ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    const int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
        LowLevelAllocator::Free(m_Blocks[i].memory, size_t(m_BlockSize));
    for (int i = 0; i < m_MaxBlocks; ++i)
        m_Blocks[i].~Block();
    LowLevelAllocator::Free(m_Blocks);
    m_Blocks = nullptr;
    m_NumBlocks.store(0);
}

ThreadsafeLinearAllocator::Header* ThreadsafeLinearAllocator::GetHeader(const void* ptr)
{
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(ptr)) - sizeof(Header));
}

bool ThreadsafeLinearAllocator::IsOverflowAllocation(const void* ptr)
{
    return (GetHeader(ptr)->info & 1) != 0;
}

// Under m_Mutex: makes a drained block (other than the current one) current,
// or adds a new block while there is room. False when neither is possible.
bool ThreadsafeLinearAllocator::MakeBlockCurrent(int current)
{
    const int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        if (i == current || m_Blocks[i].allocationCount.load() != 0)
            continue;
        // The offset is reset before the index is published, so a thread that picks up the new
        // index does not find the old fill level.
        m_Blocks[i].usedSize.store(0);
        int expected = m_CurrentBlock.load();
        // Stores i whatever the current value is; a failed exchange just refreshes expected.
        while (!m_CurrentBlock.compare_exchange_weak(expected, i))
        {
        }
        return true;
    }
    if (count >= m_MaxBlocks)
        return false;
    char* memory = static_cast<char*>(LowLevelAllocator::Malloc(size_t(m_BlockSize)));
    if (memory == nullptr)
        return false;
    m_Blocks[count].memory = memory;
    m_Blocks[count].usedSize.store(0);
    m_Blocks[count].allocationCount.store(0);
    // Raised only after the entry is filled in, because InBlocks and the size queries read entries
    // below this count without the lock.
    m_NumBlocks.store(count + 1);
    int expected = m_CurrentBlock.load();
    while (!m_CurrentBlock.compare_exchange_weak(expected, count))
    {
    }
    return true;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    const size_t blockSize = size_t(m_BlockSize > 0 ? m_BlockSize : 0);
    // Testing size and alignment on their own first keeps the sum from wrapping around for huge
    // requests.
    const bool fitsBlock = size < blockSize && alignment < blockSize && size + alignment + 15 < blockSize;
    // Room for the header and the worst alignment shift: 100 bytes at alignment 16 reserve 131.
    const size_t needed = fitsBlock ? size + alignment + 15 : 0;

    char* start = nullptr;
    int blockIndex = 0;
    while (fitsBlock)
    {
        const int index = m_CurrentBlock.load();
        if (index == -1)
            break;
        Block& block = m_Blocks[index];
        // Counted before space is reserved, so from here on the block does not look drained to
        // MakeBlockCurrent.
        block.allocationCount.fetch_add(1);
        // The add is not undone on failure, so usedSize can grow past the block size and later
        // requests fail too until it is reset.
        const size_t used = size_t(block.usedSize.fetch_add(int32_t(needed))) + needed;
        if (used <= blockSize)
        {
            start = block.memory + used - needed;
            blockIndex = index;
            break;
        }
        block.allocationCount.fetch_sub(1);

        Mutex::AutoLock lock(m_Mutex);
        // Another thread may have changed blocks while this one waited for the lock; then the loop
        // simply tries the new one. With no block to be had, -1 makes the next pass leave the
        // loop.
        if (m_CurrentBlock.load() == index && !MakeBlockCurrent(index))
        {
            int expected = index;
            m_CurrentBlock.compare_exchange_strong(expected, -1);
        }
    }

    bool overflow = false;
    if (start == nullptr)
    {
        if (size > SIZE_MAX / 2 || alignment > SIZE_MAX / 4)
            return nullptr;
        // Raised before the pointer is recorded, because Contains looks at the map only while this
        // count is above zero.
        m_OverflowAllocationCount.fetch_add(1);
        start = static_cast<char*>(AllocateWithLabel(size + alignment + 15, 16, kMemTempOverflow,
                                                     kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
        if (start == nullptr)
        {
            m_OverflowAllocationCount.fetch_sub(1);
            return nullptr;
        }
        overflow = true;
    }

    // Always leaves at least 16 bytes for the header, and alignment must be a power of two. With
    // alignment 16, start 0x1000 gives 0x1010 and start 0x1001 gives 0x1020, the full shift of 31.
    const uintptr_t user = (reinterpret_cast<uintptr_t>(start) + 15 + alignment) & ~uintptr_t(alignment - 1);
    char* ptr = reinterpret_cast<char*>(user);
    Header* header = GetHeader(ptr);
    header->size = size;
    // A shift of 31 in block 3 is stored as 31 << 9 | 3 << 1 = 15878.
    header->info = (uint32_t(ptr - start) << 9) | (uint32_t(blockIndex & 0xFF) << 1) | (overflow ? 1u : 0u);
    header->marker = kLiveMarker;
    // An overflow pointer that cannot be recorded would be unknown to Contains, so the allocation
    // is undone and fails.
    if (overflow && !m_OverflowPointers.Set(ptr))
    {
        FreeWithLabel(start, kMemTempOverflow);
        m_OverflowAllocationCount.fetch_sub(1);
        return nullptr;
    }
    return ptr;
}

void ThreadsafeLinearAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    Header* header = GetHeader(ptr);
    header->marker = kFreedMarker;
    const uint32_t info = header->info;
    if (info & 1)
    {
        // Cleared before the memory goes back; otherwise another thread could receive and record
        // the same address, and this call would wipe its entry.
        m_OverflowPointers.TestAndClear(ptr);
        FreeWithLabel(static_cast<char*>(ptr) - (info >> 9), kMemTempOverflow);
        m_OverflowAllocationCount.fetch_sub(1);
        return;
    }
    const int index = int((info >> 1) & 0xFF);
    // fetch_sub returns the old value, so 1 means this was the last live allocation.
    if (m_Blocks[index].allocationCount.fetch_sub(1) == 1 && m_CurrentBlock.load() == -1)
    {
        // A block drained while every block was taken: it becomes current again.
        Mutex::AutoLock lock(m_Mutex);
        // Checked again under the lock, since another thread may have installed a block or begun
        // using this one in the meantime.
        if (m_CurrentBlock.load() == -1 && m_Blocks[index].allocationCount.load() == 0)
        {
            m_Blocks[index].usedSize.store(0);
            int expected = -1;
            m_CurrentBlock.compare_exchange_strong(expected, index);
        }
    }
}

// Null counts as handled and answers true, although Contains answers false for it.
bool ThreadsafeLinearAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    const size_t oldSize = size_t(GetHeader(ptr)->size);
    if (alignment < 16)
        alignment = 16;
    // A smaller request keeps the pointer, and its header keeps the old size. Size 0 does not
    // free.
    if (oldSize >= size && (reinterpret_cast<uintptr_t>(ptr) & (alignment - 1)) == 0)
        return ptr;
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    memcpy(moved, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return moved;
}

bool ThreadsafeLinearAllocator::InBlocks(const void* ptr) const
{
    const char* p = static_cast<const char*>(ptr);
    const int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
        if (p >= m_Blocks[i].memory && p < m_Blocks[i].memory + m_BlockSize)
            return true;
    return false;
}

// Any address inside a block counts, even one never returned by Allocate; overflow memory matches
// only by exact user pointer.
bool ThreadsafeLinearAllocator::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    if (InBlocks(ptr))
        return true;
    return m_OverflowAllocationCount.load() > 0 && m_OverflowPointers.Test(ptr);
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* ptr) const
{
    return size_t(GetHeader(ptr)->size);
}

// Counts headers, padding and freed pieces of blocks that still hold something live, but no
// overflow memory.
size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    const int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        if (m_Blocks[i].allocationCount.load() <= 0)
            continue;
        const int32_t used = m_Blocks[i].usedSize.load();
        // Failed reservations can push the counter past the block size.
        total += size_t(used < m_BlockSize ? used : m_BlockSize);
    }
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return size_t(m_NumBlocks.load()) * size_t(m_BlockSize);
}

bool ThreadsafeLinearAllocator::HasLiveAllocations() const
{
    if (m_OverflowAllocationCount.load() > 0)
        return true;
    const int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
        if (m_Blocks[i].allocationCount.load() > 0)
            return true;
    return false;
}
