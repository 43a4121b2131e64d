#pragma once
#include "core/memory/MemoryLabels.h"
#include <atomic>
#include <cstdint>

// A lock-free single-producer, single-consumer queue of instance IDs in a
// chain of ring blocks. The loading thread pushes the IDs of objects it has
// read; the main thread pops them to integrate. The queue grows by doubling
// (a new block linked behind the full one) and is never copied; a drained
// block is freed by the consumer once the producer has moved on.
class LoadedIDQueue
{
public:
    enum { kInitialBlockSize = 4096 };

    explicit LoadedIDQueue(MemLabelIdentifier label, uint32_t maximumBytes = 0xFFFFFFFFu);
    ~LoadedIDQueue();
    LoadedIDQueue(const LoadedIDQueue&) = delete;
    LoadedIDQueue& operator=(const LoadedIDQueue&) = delete;

    // Producer. False when the maximum is reached.
    bool Push(int32_t instanceID);
    // Consumer. False when empty.
    bool Pop(int32_t& instanceID);
    uint32_t GetQueuedBytes() const { return m_QueuedBytes.load(); }
    uint32_t GetTotalCapacity() const { return m_TotalCapacity.load(); }
    // Frees every block (no thread may use the queue); the queue starts again
    // with one block.
    void Reset();

private:
    struct Block
    {
        uint8_t* data;
        bool ownsData;
        MemLabelIdentifier label;
        uint32_t size;
        std::atomic<uint32_t> readPosition;
        std::atomic<uint32_t> writePosition;
        std::atomic<Block*> next;
    };
    Block* NewBlock(uint32_t size);
    void FreeBlock(Block* block);
    void FreeAll();

    uint32_t m_MaximumBytes;
    MemLabelIdentifier m_Label;
    std::atomic<uint32_t> m_TotalCapacity{0};
    std::atomic<uint32_t> m_QueuedBytes{0};
    Block* m_ReadBlock = nullptr;
    Block* m_WriteBlock = nullptr;
};
