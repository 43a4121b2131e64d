#pragma once
#include "core/threads/Mutex.h"
#include "core/utility/ThreadSharedObject.h"
#include "core/memory/DynamicArray.h"
#include <cstdint>

// The shared, reference-counted contents of a memory file. A node of the
// memory file system and every open MemoryFile hold a reference; the last
// release destroys the contents on whichever thread releases it. Every
// operation takes the data's own lock, so reads and writes from several
// threads are serialised; Lock keeps it until Unlock.
//
// Bytes below the length that were never written read as zero.
class MemoryFileData : public ThreadSharedObject
{
public:
    explicit MemoryFileData(MemLabelIdentifier label) : ThreadSharedObject(label) {}

    // Takes the lock and yields the whole contents as one contiguous buffer
    // (null when the length is 0). Always true.
    virtual bool Lock(void** contents) = 0;
    // Frees a buffer Lock allocated and releases the lock.
    virtual void Unlock(void* contents) = 0;
    // Bytes delivered, clamped to the length.
    virtual uint64_t Read(uint64_t position, uint64_t size, void* destination) = 0;
    // Bytes written; the length grows as needed.
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* source) = 0;
    // False (unchanged) when the memory for a longer file cannot be had.
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Length() = 0;

protected:
    Mutex m_Lock;
};

// One contiguous buffer. It may wrap memory the caller keeps (never written
// past its end, never freed), or memory it was given to own.
class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With data and a size: wraps the buffer without a copy (length =
    // capacity = size); with takeOwnership the buffer was allocated under the
    // label and is freed under it. Without data: an owned, empty buffer of
    // the given capacity.
    SingleBlockMemoryFileData(MemLabelIdentifier label, void* data, uint64_t size, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    bool Lock(void** contents) override;
    void Unlock(void* contents) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    bool SetLength(uint64_t length) override;
    uint64_t Length() override;

    uint64_t Capacity();
    bool OwnsBuffer();

private:
    bool MoveToOwnedBuffer(uint64_t capacity);

    uint8_t* m_Bytes;
    uint64_t m_Length;
    uint64_t m_Capacity;
    bool m_Owned;
};

// Fixed-size blocks, allocated on the first write that reaches them; bytes
// never move once written. A block never written reads as zeros.
class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    enum { kDefaultBlockSize = 4096, kReservedBlocks = 64 };

    MultiBlocksMemoryFileData(MemLabelIdentifier label, uint64_t blockSize = kDefaultBlockSize);
    ~MultiBlocksMemoryFileData() override;

    bool Lock(void** contents) override;
    void Unlock(void* contents) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    bool SetLength(uint64_t length) override;
    uint64_t Length() override;

    // The block array: one entry per block, null for a block never written.
    size_t BlockCount();
    bool IsBlockAllocated(size_t index);

private:
    uint8_t* AllocateBlock();

    uint64_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Length;
};
