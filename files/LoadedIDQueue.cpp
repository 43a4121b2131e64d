#include "files/LoadedIDQueue.h"
#include "core/memory/MemoryManager.h"
#include <algorithm>
#include <cstring>

LoadedIDQueue::LoadedIDQueue(MemLabelIdentifier label, uint32_t maximumBytes) : m_MaximumBytes(maximumBytes), m_Label(label)
{
    m_ReadBlock = m_WriteBlock = NewBlock(kInitialBlockSize);
    m_TotalCapacity.store(kInitialBlockSize);
}

LoadedIDQueue::~LoadedIDQueue()
{
    FreeAll();
}

LoadedIDQueue::Block* LoadedIDQueue::NewBlock(uint32_t size)
{
    Block* block = QuarnNew<Block>(m_Label);
    block->data = static_cast<uint8_t*>(QUARN_MALLOC_ALIGNED(m_Label, size, 16));
    block->ownsData = true;
    block->label = m_Label;
    block->size = size;
    block->readPosition.store(0);
    block->writePosition.store(0);
    block->next.store(nullptr);
    return block;
}

void LoadedIDQueue::FreeBlock(Block* block)
{
    if (block->ownsData)
        QUARN_FREE(block->label, block->data);
    QuarnDelete(block, m_Label);
}

void LoadedIDQueue::FreeAll()
{
    Block* block = m_ReadBlock;
    while (block != nullptr)
    {
        Block* next = block->next.load();
        FreeBlock(block);
        block = next;
    }
    m_ReadBlock = m_WriteBlock = nullptr;
    m_TotalCapacity.store(0);
    m_QueuedBytes.store(0);
}

void LoadedIDQueue::Reset()
{
    FreeAll();
    m_ReadBlock = m_WriteBlock = NewBlock(kInitialBlockSize);
    m_TotalCapacity.store(kInitialBlockSize);
}

bool LoadedIDQueue::Push(int32_t instanceID)
{
    Block* block = m_WriteBlock;
    const uint32_t write = block->writePosition.load(std::memory_order_relaxed);
    const uint32_t read = block->readPosition.load(std::memory_order_acquire);
    const uint32_t offset = write & (block->size - 1);
    const uint32_t room = std::min(block->size - offset, block->size - write + read);
    const uint32_t allowed = std::min(m_MaximumBytes - m_QueuedBytes.load(), 4u);
    if (allowed < 4 || room < 4)
        return false;
    std::memcpy(block->data + offset, &instanceID, 4);
    // The count grows before the value is published: the consumer subtracts
    // only after it has seen the value, so the count never wraps below zero
    // (a wrapped count would make the next push look over the maximum).
    m_QueuedBytes.fetch_add(4);
    block->writePosition.fetch_add(4, std::memory_order_release);
    if (block->writePosition.load(std::memory_order_relaxed) - block->readPosition.load(std::memory_order_acquire) ==
            block->size &&
        m_QueuedBytes.load() != m_MaximumBytes)
    {
        // The largest power of two not above 2 x capacity - 1.
        const uint32_t total = m_TotalCapacity.load();
        uint32_t size = 1;
        while (size <= (2 * uint64_t(total) - 1) / 2)
            size <<= 1;
        Block* grown = NewBlock(size);
        block->next.store(grown, std::memory_order_release);
        m_WriteBlock = grown;
        m_TotalCapacity.fetch_add(size);
    }
    return true;
}

bool LoadedIDQueue::Pop(int32_t& instanceID)
{
    Block* block = m_ReadBlock;
    uint32_t read = block->readPosition.load(std::memory_order_relaxed);
    uint32_t write = block->writePosition.load(std::memory_order_acquire);
    if (write == read)
    {
        // The producer may have linked the next block after this one was
        // emptied; it never writes to a block once it has linked the next,
        // so an empty block with a successor is finished.
        Block* next = block->next.load(std::memory_order_acquire);
        if (next == nullptr || block->writePosition.load(std::memory_order_acquire) != read)
            return false;
        m_TotalCapacity.fetch_sub(block->size);
        m_ReadBlock = next;
        FreeBlock(block);
        block = next;
        read = block->readPosition.load(std::memory_order_relaxed);
        write = block->writePosition.load(std::memory_order_acquire);
    }
    const uint32_t offset = read & (block->size - 1);
    const uint32_t available = std::min(block->size - offset, write - read);
    if (available < 4)
        return false;
    std::memcpy(&instanceID, block->data + offset, 4);
    block->readPosition.fetch_add(4, std::memory_order_release);
    m_QueuedBytes.fetch_sub(4);
    Block* next = block->next.load(std::memory_order_acquire);
    if (next != nullptr && block->readPosition.load() == block->writePosition.load())
    {
        m_TotalCapacity.fetch_sub(block->size);
        m_ReadBlock = next;
        FreeBlock(block);
    }
    return true;
}
