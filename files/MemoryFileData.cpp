/*
 * Stores the bytes of memory files in two forms: one contiguous buffer that may be borrowed from
 * the caller, and an array of fixed-size blocks filled in as writes reach them. The public
 * operations take the contents lock first, while the private helpers expect their caller to hold
 * it. Reads are clamped to the length, and bytes exposed by growing a file are cleared or come
 * from cleared blocks. Lock hands out the whole contents and leaves the mutex held, so it must be
 * paired with Unlock, which is given the pointer that Lock yielded.
 */
#include "files/MemoryFileData.h"
#include <cstring>

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelIdentifier label, void* data, uint64_t size, bool takeOwnership)
    : MemoryFileData(label), m_Bytes(nullptr), m_Length(0), m_Capacity(0), m_Owned(true)
{
    if (data != nullptr && size != 0)
    {
        m_Bytes = static_cast<uint8_t*>(data);
        m_Length = size;
        m_Capacity = size;
        m_Owned = takeOwnership;
    }
    else if (data == nullptr && size != 0)
    {
        // The length stays 0, so the reserved bytes cannot be read until a write or SetLength
        // covers them. If the allocation fails the capacity is 0 too, and the first write that
        // stores bytes tries again.
        m_Bytes = static_cast<uint8_t*>(AllocateWithLabel(size_t(size), 16, GetMemoryLabel(), 0, "", __LINE__));
        m_Capacity = m_Bytes != nullptr ? size : 0;
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owned && m_Bytes != nullptr)
        FreeWithLabel(m_Bytes, GetMemoryLabel());
}

// The caller holds the lock and passes a capacity of at least m_Length, since that many bytes are
// copied. Borrowed memory cannot be reallocated, so it is copied to a new buffer and left to its
// owner. The members change only once the new memory is there.
bool SingleBlockMemoryFileData::MoveToOwnedBuffer(uint64_t capacity)
{
    uint8_t* bytes;
    if (m_Owned && m_Bytes != nullptr)
        bytes = static_cast<uint8_t*>(ReallocateWithLabel(m_Bytes, size_t(capacity), 16, GetMemoryLabel(), 0, "", __LINE__));
    else
    {
        bytes = static_cast<uint8_t*>(AllocateWithLabel(size_t(capacity), 16, GetMemoryLabel(), 0, "", __LINE__));
        if (bytes != nullptr && m_Length != 0)
            memcpy(bytes, m_Bytes, size_t(m_Length));
    }
    if (bytes == nullptr)
        return false;
    m_Bytes = bytes;
    m_Capacity = capacity;
    m_Owned = true;
    return true;
}

// Yields the live bytes, so a change made through the pointer is a change to the file. Holding the
// mutex keeps a growing write on another thread from moving the buffer.
bool SingleBlockMemoryFileData::Lock(void** contents)
{
    m_Lock.Lock();
    *contents = m_Length != 0 ? m_Bytes : nullptr;
    return true;
}

void SingleBlockMemoryFileData::Unlock(void*)
{
    m_Lock.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    Mutex::AutoLock lock(m_Lock);
    if (position >= m_Length)
        return 0;
    // Compares with the bytes left instead of adding position and size, which could overflow. With
    // length 10, position 8 and size 5 the count is 2.
    const uint64_t count = size < m_Length - position ? size : m_Length - position;
    memcpy(destination, m_Bytes + position, size_t(count));
    return count;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Lock);
    if (!m_Owned)
    {
        // A foreign buffer is never written past its end.
        if (position >= m_Capacity)
            return 0;
        // With capacity 100, a write of 30 bytes at 90 stores 10 and returns 10.
        if (size > m_Capacity - position)
            size = m_Capacity - position;
    }
    if (size > UINT64_MAX - position)
        return 0;
    const uint64_t end = position + size;
    if (end > m_Length)
    {
        if (end > m_Capacity)
        {
            // Growing at least twofold keeps a run of small appends from reallocating each time:
            // from capacity 100, an end of 101 gives 200 and an end of 500 gives 500.
            const uint64_t doubled = m_Capacity * 2;
            if (!MoveToOwnedBuffer(end > doubled ? end : doubled))
                return 0;
        }
        // Spare capacity can hold anything, including bytes cut off by an earlier SetLength, so
        // the gap before the new data is cleared.
        if (position > m_Length)
            memset(m_Bytes + m_Length, 0, size_t(position - m_Length));
        m_Length = end;
    }
    if (size != 0)
        memcpy(m_Bytes + position, source, size_t(size));
    return size;
}

bool SingleBlockMemoryFileData::SetLength(uint64_t length)
{
    Mutex::AutoLock lock(m_Lock);
    // Unlike Write, this can lengthen a borrowed buffer: the bytes move to an owned copy, and
    // later writes no longer reach the caller's memory. Shrinking keeps the capacity.
    if (length > m_Capacity && !MoveToOwnedBuffer(length))
        return false;
    if (length > m_Length)
        memset(m_Bytes + m_Length, 0, size_t(length - m_Length));
    m_Length = length;
    return true;
}

uint64_t SingleBlockMemoryFileData::Length()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Length;
}

uint64_t SingleBlockMemoryFileData::Capacity()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Capacity;
}

bool SingleBlockMemoryFileData::OwnsBuffer()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Owned;
}

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelIdentifier label, uint64_t blockSize)
    : MemoryFileData(label), m_BlockSize(blockSize != 0 ? blockSize : uint64_t(kDefaultBlockSize)), m_Blocks(label), m_Length(0)
{
    m_Blocks.reserve(kReservedBlocks);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
        if (block != nullptr)
            FreeWithLabel(block, GetMemoryLabel());
}

// Clearing the block makes the unwritten part of a partly written block read as zeros.
uint8_t* MultiBlocksMemoryFileData::AllocateBlock()
{
    uint8_t* block = static_cast<uint8_t*>(AllocateWithLabel(size_t(m_BlockSize), 16, GetMemoryLabel(), 0, "", __LINE__));
    if (block != nullptr)
        memset(block, 0, size_t(m_BlockSize));
    return block;
}

bool MultiBlocksMemoryFileData::Lock(void** contents)
{
    m_Lock.Lock();
    *contents = nullptr;
    if (m_Length == 0)
        return true;
    if (m_Length <= m_BlockSize)
    {
        // A first block that was never written is still null, so it is allocated to give the
        // caller a real buffer of zeros.
        if (m_Blocks[0] == nullptr)
            m_Blocks[0] = AllocateBlock();
        *contents = m_Blocks[0];
        return true;
    }
    // Contents longer than one block are joined in a temporary copy; changes to it do not reach
    // the blocks. Read takes m_Lock again on this thread, so the mutex must let its holder lock it
    // twice.
    void* whole = AllocateWithLabel(size_t(m_Length), 16, GetMemoryLabel(), 0, "", __LINE__);
    if (whole != nullptr)
        Read(0, m_Length, whole);
    *contents = whole;
    return true;
}

void MultiBlocksMemoryFileData::Unlock(void* contents)
{
    // A pointer equal to the first block is a view of the contents; anything else is the joined
    // copy and is freed.
    if (contents != nullptr && (m_Blocks.empty() || contents != m_Blocks[0]))
        FreeWithLabel(contents, GetMemoryLabel());
    m_Lock.Unlock();
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    Mutex::AutoLock lock(m_Lock);
    if (position >= m_Length)
        return 0;
    if (size > m_Length - position)
        size = m_Length - position;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t delivered = 0;
    size_t index = size_t(position / m_BlockSize);
    uint64_t offset = position % m_BlockSize;
    // With 4096-byte blocks, reading 200 bytes at 4000 takes 96 from block 0 and then 104 from the
    // start of block 1.
    while (delivered < size && index < m_Blocks.size())
    {
        uint64_t chunk = m_BlockSize - offset;
        if (chunk > size - delivered)
            chunk = size - delivered;
        if (m_Blocks[index] != nullptr)
            memcpy(out + delivered, m_Blocks[index] + offset, size_t(chunk));
        else
            memset(out + delivered, 0, size_t(chunk));
        delivered += chunk;
        offset = 0;
        ++index;
    }
    return delivered;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Lock);
    if (size > UINT64_MAX - position)
        return 0;
    // An end exactly on a block boundary yields one extra entry: 4096 bytes at 0 with 4096-byte
    // blocks give two entries, the second null. The entry count can therefore exceed the blocks
    // the length needs.
    const uint64_t needed = (position + size) / m_BlockSize + 1;
    if (needed > SIZE_MAX)
        return 0;
    if (m_Blocks.size() < needed && !m_Blocks.resize_initialized(size_t(needed), nullptr))
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t written = 0;
    size_t index = size_t(position / m_BlockSize);
    uint64_t offset = position % m_BlockSize;
    while (written < size)
    {
        // A failed allocation ends the write early; the blocks already filled stay, and the result
        // counts their bytes.
        if (m_Blocks[index] == nullptr && (m_Blocks[index] = AllocateBlock()) == nullptr)
            break;
        uint64_t chunk = m_BlockSize - offset;
        if (chunk > size - written)
            chunk = size - written;
        memcpy(m_Blocks[index] + offset, in + written, size_t(chunk));
        written += chunk;
        offset = 0;
        ++index;
    }
    if (position + written > m_Length)
        m_Length = position + written;
    return written;
}

bool MultiBlocksMemoryFileData::SetLength(uint64_t length)
{
    Mutex::AutoLock lock(m_Lock);
    // Rounds up without an addition that could overflow: with 4096-byte blocks, 8192 gives 2 and
    // 8193 gives 3.
    const uint64_t count = length / m_BlockSize + (length % m_BlockSize != 0 ? 1 : 0);
    if (count > SIZE_MAX)
        return false;
    if (count > m_Blocks.size())
    {
        if (!m_Blocks.resize_initialized(size_t(count), nullptr))
            return false;
    }
    else
    {
        // The array holds plain pointers, so the blocks must be freed before it shrinks and drops
        // them.
        for (size_t i = size_t(count); i < m_Blocks.size(); ++i)
            if (m_Blocks[i] != nullptr)
                FreeWithLabel(m_Blocks[i], GetMemoryLabel());
        m_Blocks.resize_uninitialized(size_t(count));
    }
    // Bytes cut off inside the last kept block read as zero if the file grows again.
    if (length < m_Length && count != 0 && m_Blocks[count - 1] != nullptr)
    {
        // For length 5000 and 4096-byte blocks, count is 2 and keep is 904, so bytes 904 to 4095
        // of block 1 are cleared.
        const uint64_t keep = length - (count - 1) * m_BlockSize;
        memset(m_Blocks[count - 1] + keep, 0, size_t(m_BlockSize - keep));
    }
    m_Length = length;
    return true;
}

uint64_t MultiBlocksMemoryFileData::Length()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Length;
}

size_t MultiBlocksMemoryFileData::BlockCount()
{
    Mutex::AutoLock lock(m_Lock);
    return m_Blocks.size();
}

bool MultiBlocksMemoryFileData::IsBlockAllocated(size_t index)
{
    Mutex::AutoLock lock(m_Lock);
    return index < m_Blocks.size() && m_Blocks[index] != nullptr;
}
