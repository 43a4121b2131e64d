#pragma once
#include "core/memory/MemoryLabels.h"
#include <cstddef>
#include <cstdint>

// The Metal device's texture records: 16-byte records taken from 4 KB blocks
// of 255 each, in constant time. A block keeps its free records in a list
// threaded through their first byte (the index of the next free record, 255
// at the end), with the first free index and the free count after the
// records. Blocks live until the pool is destroyed. Not thread-safe: the
// device uses it from its own thread.
class NativeTexturePool
{
public:
    enum
    {
        kBlockBytes = 4096,
        kRecordSize = 16,
        kRecordsPerBlock = 255,
    };

    explicit NativeTexturePool(MemLabelIdentifier label = kMemGfxDevice);
    ~NativeTexturePool();
    NativeTexturePool(const NativeTexturePool&) = delete;
    NativeTexturePool& operator=(const NativeTexturePool&) = delete;

    // 16 bytes of raw storage, or null when no block can be had.
    void* Allocate();
    // Returns a record of this pool (null is ignored).
    void Deallocate(void* record);

    size_t GetBlockCount() const;
    size_t GetFreeCount() const;

private:
    struct Block
    {
        alignas(16) uint8_t records[kRecordsPerBlock * kRecordSize];
        Block* next;
        uint8_t firstFree;
        uint8_t freeCount;
    };
    static_assert(sizeof(Block) <= kBlockBytes, "a block fits in 4 KB");

    Block* NewBlock();
    Block* FindBlock(const void* record) const;
    static bool Holds(const Block* block, const void* record);

    Block* m_First = nullptr;
    Block* m_LastAllocated = nullptr;
    Block* m_LastFreed = nullptr;
    MemLabelIdentifier m_Label;
};

// The process's pool: made by the start-up step of the initialise-and-clean-up
// registry (or on first use before it) and destroyed by its clean-up step.
NativeTexturePool& GetNativeTexturePool();
