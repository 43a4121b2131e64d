#pragma once
#include "core/threads/Mutex.h"
#include <atomic>
#include <cstddef>
#include <cstdint>

// Records the start of every live block of a heap allocator, so that
// ownership of any pointer is decided without reading memory in front of it.
// A radix tree over the address: regions keyed by the high 32 bits (as many as
// the process needs), then nodes on bits 25-31 (128), 18-24 (128), 13-17 (32)
// and a leaf of 16 32-bit words, word by bits 9-12 and bit by bits 4-8: one
// bit per 16-byte granule (every recorded pointer is 16-byte aligned).
//
// Set, Test and TestAndClear are lock-free: nodes are published by
// compare-and-swap and bits change by atomic or/and. Nodes stay until the map
// is destroyed, so a reader never meets a freed node. Region creation, which
// happens a handful of times per process, takes the map's mutex.
class AllocationPointerMap
{
public:
    AllocationPointerMap();
    ~AllocationPointerMap();
    AllocationPointerMap(const AllocationPointerMap&) = delete;
    AllocationPointerMap& operator=(const AllocationPointerMap&) = delete;

    // Records a pointer; false when a node could not be allocated (the pointer is
    // then not recorded).
    bool Set(const void* ptr);
    bool Test(const void* ptr) const;
    // Clears the pointer's bit and answers whether it was set.
    bool TestAndClear(const void* ptr);
    // True when no pointer is recorded.
    bool IsEmpty() const;
    // Bytes taken by the nodes and region tables.
    size_t GetBookkeepingBytes() const { return m_NodeBytes.load(std::memory_order_relaxed); }

private:
    struct Leaf { std::atomic<uint32_t> bits[16]; };
    struct Node3 { std::atomic<Leaf*> children[32]; };
    struct Node2 { std::atomic<Node3*> children[128]; };
    struct Root { std::atomic<Node2*> children[128]; };
    struct Region { uint32_t high; Root* root; };
    static constexpr uint32_t kFirstChunkRegions = 8;
    static constexpr uint32_t kChunkRegions = 32;
    struct RegionChunk { std::atomic<RegionChunk*> next; Region regions[kChunkRegions]; };

    Root* FindRoot(uint32_t high) const;
    Root* FindOrAddRoot(uint32_t high);
    template<class Node> Node* GetOrCreate(std::atomic<Node*>& slot);
    std::atomic<uint32_t>* FindWord(uintptr_t address) const;

    Region m_FirstRegions[kFirstChunkRegions];
    std::atomic<RegionChunk*> m_FirstChunk;
    std::atomic<uint32_t> m_RegionCount;
    std::atomic<size_t> m_NodeBytes;
    Mutex m_RegionMutex;
};
