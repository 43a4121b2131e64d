#include "core/memory/AllocationPointerMap.h"
#include <cstdlib>
#include <new>

namespace
{
// Nodes come zeroed from the system heap.
template<class Node>
Node* NewNode()
{
    void* mem = malloc(sizeof(Node));
    return mem ? new (mem) Node() : nullptr;
}

template<class Node>
void DeleteNode(Node* node)
{
    if (node)
    {
        node->~Node();
        free(node);
    }
}
}

AllocationPointerMap::AllocationPointerMap()
    : m_FirstRegions()
    , m_FirstChunk(nullptr)
    , m_RegionCount(0)
    , m_NodeBytes(0)
{
}

AllocationPointerMap::~AllocationPointerMap()
{
    const uint32_t count = m_RegionCount.load(std::memory_order_acquire);
    RegionChunk* chunk = m_FirstChunk.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < count; ++i)
    {
        Root* root;
        if (i < kFirstChunkRegions)
            root = m_FirstRegions[i].root;
        else
        {
            const uint32_t index = (i - kFirstChunkRegions) % kChunkRegions;
            if (index == 0 && i != kFirstChunkRegions)
                chunk = chunk->next.load(std::memory_order_acquire);
            root = chunk->regions[index].root;
        }
        for (auto& c2 : root->children)
        {
            Node2* n2 = c2.load(std::memory_order_acquire);
            if (!n2)
                continue;
            for (auto& c3 : n2->children)
            {
                Node3* n3 = c3.load(std::memory_order_acquire);
                if (!n3)
                    continue;
                for (auto& leaf : n3->children)
                    DeleteNode(leaf.load(std::memory_order_acquire));
                DeleteNode(n3);
            }
            DeleteNode(n2);
        }
        DeleteNode(root);
    }
    chunk = m_FirstChunk.load(std::memory_order_acquire);
    while (chunk)
    {
        RegionChunk* next = chunk->next.load(std::memory_order_acquire);
        DeleteNode(chunk);
        chunk = next;
    }
}

AllocationPointerMap::Root* AllocationPointerMap::FindRoot(uint32_t high) const
{
    const uint32_t count = m_RegionCount.load(std::memory_order_acquire);
    const uint32_t inFirst = count < kFirstChunkRegions ? count : kFirstChunkRegions;
    for (uint32_t i = 0; i < inFirst; ++i)
        if (m_FirstRegions[i].high == high)
            return m_FirstRegions[i].root;
    uint32_t remaining = count - inFirst;
    const RegionChunk* chunk = m_FirstChunk.load(std::memory_order_acquire);
    while (remaining > 0 && chunk)
    {
        const uint32_t n = remaining < kChunkRegions ? remaining : kChunkRegions;
        for (uint32_t i = 0; i < n; ++i)
            if (chunk->regions[i].high == high)
                return chunk->regions[i].root;
        remaining -= n;
        chunk = chunk->next.load(std::memory_order_acquire);
    }
    return nullptr;
}

AllocationPointerMap::Root* AllocationPointerMap::FindOrAddRoot(uint32_t high)
{
    if (Root* root = FindRoot(high))
        return root;

    Mutex::AutoLock lock(m_RegionMutex);
    if (Root* root = FindRoot(high))
        return root;

    const uint32_t count = m_RegionCount.load(std::memory_order_relaxed);
    Region* slot;
    if (count < kFirstChunkRegions)
        slot = &m_FirstRegions[count];
    else
    {
        // Walk to the chunk that holds this index, appending one when needed.
        const uint32_t chunkIndex = (count - kFirstChunkRegions) / kChunkRegions;
        const uint32_t index = (count - kFirstChunkRegions) % kChunkRegions;
        std::atomic<RegionChunk*>* link = &m_FirstChunk;
        RegionChunk* chunk = nullptr;
        for (uint32_t c = 0; c <= chunkIndex; ++c)
        {
            chunk = link->load(std::memory_order_acquire);
            if (!chunk)
            {
                chunk = NewNode<RegionChunk>();
                if (!chunk)
                    return nullptr;
                m_NodeBytes.fetch_add(sizeof(RegionChunk), std::memory_order_relaxed);
                link->store(chunk, std::memory_order_release);
            }
            link = &chunk->next;
        }
        slot = &chunk->regions[index];
    }

    Root* root = NewNode<Root>();
    if (!root)
        return nullptr;
    m_NodeBytes.fetch_add(sizeof(Root), std::memory_order_relaxed);
    slot->high = high;
    slot->root = root;
    m_RegionCount.store(count + 1, std::memory_order_release);
    return root;
}

template<class Node>
Node* AllocationPointerMap::GetOrCreate(std::atomic<Node*>& slot)
{
    Node* node = slot.load(std::memory_order_acquire);
    if (node)
        return node;
    Node* created = NewNode<Node>();
    if (!created)
        return nullptr;
    if (slot.compare_exchange_strong(node, created, std::memory_order_acq_rel, std::memory_order_acquire))
    {
        m_NodeBytes.fetch_add(sizeof(Node), std::memory_order_relaxed);
        return created;
    }
    DeleteNode(created);
    return node;
}

bool AllocationPointerMap::Set(const void* ptr)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
    Root* root = FindOrAddRoot(uint32_t(uint64_t(a) >> 32));
    if (!root)
        return false;
    Node2* n2 = GetOrCreate(root->children[(a >> 25) & 127]);
    if (!n2)
        return false;
    Node3* n3 = GetOrCreate(n2->children[(a >> 18) & 127]);
    if (!n3)
        return false;
    Leaf* leaf = GetOrCreate(n3->children[(a >> 13) & 31]);
    if (!leaf)
        return false;
    leaf->bits[(a >> 9) & 15].fetch_or(1u << ((a >> 4) & 31), std::memory_order_acq_rel);
    return true;
}

std::atomic<uint32_t>* AllocationPointerMap::FindWord(uintptr_t a) const
{
    Root* root = FindRoot(uint32_t(uint64_t(a) >> 32));
    if (!root)
        return nullptr;
    Node2* n2 = root->children[(a >> 25) & 127].load(std::memory_order_acquire);
    if (!n2)
        return nullptr;
    Node3* n3 = n2->children[(a >> 18) & 127].load(std::memory_order_acquire);
    if (!n3)
        return nullptr;
    Leaf* leaf = n3->children[(a >> 13) & 31].load(std::memory_order_acquire);
    if (!leaf)
        return nullptr;
    return &leaf->bits[(a >> 9) & 15];
}

bool AllocationPointerMap::Test(const void* ptr) const
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
    if (a & 15)
        return false;
    std::atomic<uint32_t>* word = FindWord(a);
    return word && (word->load(std::memory_order_acquire) & (1u << ((a >> 4) & 31))) != 0;
}

bool AllocationPointerMap::TestAndClear(const void* ptr)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
    if (a & 15)
        return false;
    std::atomic<uint32_t>* word = FindWord(a);
    if (!word)
        return false;
    const uint32_t bit = 1u << ((a >> 4) & 31);
    if ((word->load(std::memory_order_relaxed) & bit) == 0)
        return false;
    return (word->fetch_and(~bit, std::memory_order_acq_rel) & bit) != 0;
}

bool AllocationPointerMap::IsEmpty() const
{
    const uint32_t count = m_RegionCount.load(std::memory_order_acquire);
    const RegionChunk* chunk = m_FirstChunk.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Root* root;
        if (i < kFirstChunkRegions)
            root = m_FirstRegions[i].root;
        else
        {
            const uint32_t index = (i - kFirstChunkRegions) % kChunkRegions;
            if (index == 0 && i != kFirstChunkRegions)
                chunk = chunk->next.load(std::memory_order_acquire);
            root = chunk->regions[index].root;
        }
        for (const auto& c2 : root->children)
        {
            const Node2* n2 = c2.load(std::memory_order_acquire);
            if (!n2)
                continue;
            for (const auto& c3 : n2->children)
            {
                const Node3* n3 = c3.load(std::memory_order_acquire);
                if (!n3)
                    continue;
                for (const auto& l : n3->children)
                {
                    const Leaf* leaf = l.load(std::memory_order_acquire);
                    if (!leaf)
                        continue;
                    for (const auto& word : leaf->bits)
                        if (word.load(std::memory_order_acquire) != 0)
                            return false;
                }
            }
        }
    }
    return true;
}
