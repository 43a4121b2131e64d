#pragma once
#include "core/memory/MemoryLabels.h"
#include <cstddef>
#include <cstdint>
#include <new>

namespace gaitwork
{
namespace memory
{
// Every block and constant of the library is created through an allocator
// that the caller hands in and destroyed through the same one.
class Allocator
{
public:
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* p) = 0;

    template<class T>
    T* Construct(size_t count = 1)
    {
        return static_cast<T*>(Allocate(sizeof(T) * count, alignof(T)));
    }

protected:
    ~Allocator() = default;
};

// Value-initialised items of T from the allocator, aligned to at least T's
// own alignment; null for no items or when the allocation fails.
template<class T>
T* NewZeroedArray(Allocator& alloc, size_t count, size_t alignment = alignof(T))
{
    if (count == 0)
        return nullptr;
    void* memory = alloc.Allocate(sizeof(T) * count, alignment > alignof(T) ? alignment : alignof(T));
    if (memory == nullptr)
        return nullptr;
    T* items = static_cast<T*>(memory);
    for (size_t i = 0; i < count; ++i)
        new (&items[i]) T();
    return items;
}

// Forwards to the engine's labelled allocation.
class GaitworkAllocator final : public Allocator
{
public:
    explicit GaitworkAllocator(MemLabelIdentifier label) : m_Label(label) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* p) override;

private:
    MemLabelIdentifier m_Label;
};

// Carves allocations out of one block the caller owns; frees nothing.
class InPlaceAllocator final : public Allocator
{
public:
    InPlaceAllocator(void* base, size_t size)
        : m_Cursor(static_cast<uint8_t*>(base)), m_Base(static_cast<uint8_t*>(base)), m_Size(size) {}
    // Null, with the cursor unchanged, when the aligned request does not fit.
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}

    size_t GetUsed() const { return size_t(m_Cursor - m_Base); }

private:
    uint8_t* m_Cursor;
    uint8_t* m_Base;
    size_t m_Size;
};

// Chains large blocks under the animation label and frees them all at once
// (Reset, or destruction). No per-allocation bookkeeping.
class ChainedAllocator final : public Allocator
{
public:
    explicit ChainedAllocator(size_t blockSize) : m_BlockSize(blockSize) {}
    ~ChainedAllocator() { Reset(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}

    // Frees every block; the allocator starts empty again.
    void Reset();
    // Reserves one block able to hold byteCount bytes up front (the first
    // block, or one more after the tail, of at least the block size).
    void ReserveBlock(size_t byteCount);

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBlockCount() const;

private:
    struct Block
    {
        Block* next;
        uint8_t* dataStart;
        // Bytes usable from dataStart: always inside the block.
        size_t capacity;
    };
    Block* NewBlock(size_t capacity);
    void Append(Block* block);

    Block* m_Head = nullptr;
    Block* m_Tail = nullptr;
    uint8_t* m_Cursor = nullptr;
    size_t m_BlockSize;
};
} // namespace memory
} // namespace gaitwork
