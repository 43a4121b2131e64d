#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>

// A pointer with a 64-bit version, read and written as one 16-byte unit. The
// version guards compare-and-swap loops against a node that was taken away and
// put back between the read and the swap.
struct alignas(16) TaggedPointer
{
    void* pointer;
    uint64_t version;
};

#if defined(__x86_64__)
#define QUARN_CAS16_TARGET __attribute__((target("cx16")))
#else
#define QUARN_CAS16_TARGET
#endif

class AtomicTaggedPointer
{
public:
    constexpr AtomicTaggedPointer() : m_Value{nullptr, 0} {}
    constexpr explicit AtomicTaggedPointer(TaggedPointer value) : m_Value(value) {}
    AtomicTaggedPointer(const AtomicTaggedPointer&) = delete;
    AtomicTaggedPointer& operator=(const AtomicTaggedPointer&) = delete;

    // Full-barrier 16-byte read.
    QUARN_CAS16_TARGET TaggedPointer Load() const
    {
        unsigned __int128 zero = 0;
        unsigned __int128 value = __sync_val_compare_and_swap(Word(), zero, zero);
        return FromWord(value);
    }

    // Full-barrier compare-and-swap; on failure expected receives the current value.
    QUARN_CAS16_TARGET bool CompareExchange(TaggedPointer& expected, TaggedPointer desired)
    {
        unsigned __int128 expectedWord = ToWord(expected);
        unsigned __int128 old = __sync_val_compare_and_swap(Word(), expectedWord, ToWord(desired));
        if (old == expectedWord)
            return true;
        expected = FromWord(old);
        return false;
    }

    // Read of the pointer half alone, for polling: no write to the cache
    // line. Decisions are made with Load and CompareExchange.
    void* PeekPointer() const { return __atomic_load_n(&m_Value.pointer, __ATOMIC_SEQ_CST); }

    void Store(TaggedPointer value)
    {
        TaggedPointer current = Load();
        while (!CompareExchange(current, value))
        {
        }
    }

private:
    unsigned __int128* Word() const { return reinterpret_cast<unsigned __int128*>(&m_Value); }
    static unsigned __int128 ToWord(TaggedPointer value)
    {
        unsigned __int128 word;
        memcpy(&word, &value, sizeof(word));
        return word;
    }
    static TaggedPointer FromWord(unsigned __int128 word)
    {
        TaggedPointer value;
        memcpy(&value, &word, sizeof(value));
        return value;
    }

    mutable TaggedPointer m_Value;
};

// Lock-free LIFO stack of intrusive nodes (T has `std::atomic<T*> next`).
// Nodes must stay allocated while any thread may still read them; the users
// pool their nodes and never free them while the stack is in use.
template<class T>
class LockFreeStack
{
public:
    constexpr LockFreeStack() = default;

    void Push(T* node) { PushChain(node, node); }

    // Pushes the chain first..last (already linked through next) at once.
    void PushChain(T* first, T* last)
    {
        TaggedPointer head = m_Head.Load();
        for (;;)
        {
            last->next.store(static_cast<T*>(head.pointer), std::memory_order_relaxed);
            if (m_Head.CompareExchange(head, TaggedPointer{first, head.version + 1}))
                return;
        }
    }

    T* Pop()
    {
        TaggedPointer head = m_Head.Load();
        for (;;)
        {
            T* node = static_cast<T*>(head.pointer);
            if (node == nullptr)
                return nullptr;
            T* next = node->next.load(std::memory_order_relaxed);
            if (m_Head.CompareExchange(head, TaggedPointer{next, head.version + 1}))
                return node;
        }
    }

    bool LooksEmpty() const { return m_Head.PeekPointer() == nullptr; }

    // Takes the whole stack; the nodes stay linked through next.
    T* PopAll()
    {
        TaggedPointer head = m_Head.Load();
        for (;;)
        {
            if (head.pointer == nullptr)
                return nullptr;
            if (m_Head.CompareExchange(head, TaggedPointer{nullptr, head.version + 1}))
                return static_cast<T*>(head.pointer);
        }
    }

private:
    AtomicTaggedPointer m_Head;
};
