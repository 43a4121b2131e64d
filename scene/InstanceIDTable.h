#pragma once
#include "core/memory/LabelledAllocator.h"
#include "core/memory/MemoryMacros.h"
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Starts fetching the cache line at the address, so that a loop over many
// scattered objects overlaps their cache misses. Changes nothing; any address
// may be passed (a prefetch never faults).
inline void PrefetchMemory(const void* address)
{
#if defined(__x86_64__) || defined(__i386__)
    // The optimiser drops __builtin_prefetch from loops it splits or
    // vectorises; the instruction itself stays.
    asm volatile("prefetcht0 (%0)" : : "r"(address));
#else
    __builtin_prefetch(address);
#endif
}

// Robert Jenkins' 32-bit integer hash of an instance ID.
struct InstanceIDHash
{
    size_t operator()(int instanceID) const
    {
        uint32_t a = uint32_t(instanceID);
        a = (a + 0x7ed55d16) + (a << 12);
        a = (a ^ 0xc761c23c) ^ (a >> 19);
        a = (a + 0x165667b1) + (a << 5);
        a = (a + 0xd3a2646c) ^ (a << 9);
        a = (a + 0xfd7046c5) + (a << 3);
        a = (a ^ 0xb55a4f09) ^ (a >> 16);
        return a;
    }
};

// Keys of every map keyed by instance ID: -1 marks empty buckets and -2
// erased ones, so neither ever names an object.
enum
{
    kInstanceIDMapEmptyKey = -1,
    kInstanceIDMapDeletedKey = -2,
    kInstanceIDMapInitialBuckets = 131072,
};

// The open-addressing table from instance ID to a value: power-of-two bucket
// counts (never fewer than 32 once it has grown or shrunk), the bucket of a
// key is its hash masked by the count, collisions probe on by 1, 2, 3...
// buckets, erasure only marks the bucket with the deleted key. It grows when
// an insertion would use more than half the buckets (empty or marked), and an
// insertion after an erasure first shrinks it when fewer than a fifth of the
// buckets hold live entries. Growth and shrinking, the bucket counts they
// pick and the order in which they place the entries again are those of the
// classic dense hash table, so every entry lies in the same bucket and a walk
// meets the entries in the same order as there.
//
// Each bucket is the key beside the value; a new table is filled with empty
// keys in one block fill and the live entries move into it in table order
// without any look-up, since every key is known to be new there. The table is taken
// under the standard-container label.
//
// Keys -1 and -2 are never stored; the callers keep them out.
template<class Value>
class InstanceIDTable
{
    static_assert(std::is_trivially_copyable_v<Value>, "the table moves its values as bytes");
    static_assert(kInstanceIDMapEmptyKey == -1, "an empty bucket is all one bits");

public:
    typedef int key_type;
    typedef Value data_type;
    typedef std::pair<int, Value> value_type;
    typedef size_t size_type;

    template<bool Const>
    class Iterator
    {
    public:
        typedef typename std::conditional<Const, const value_type, value_type>::type Entry;

        Iterator() = default;
        Iterator(Entry* position, Entry* end, bool skip) : m_Pos(position), m_End(end)
        {
            if (skip)
                SkipFree();
        }
        // An iterator converts to its read-only form.
        template<bool OtherConst, typename = typename std::enable_if<Const && !OtherConst>::type>
        Iterator(const Iterator<OtherConst>& other) : m_Pos(other.m_Pos), m_End(other.m_End)
        {
        }

        Entry& operator*() const { return *m_Pos; }
        Entry* operator->() const { return m_Pos; }
        Iterator& operator++()
        {
            ++m_Pos;
            SkipFree();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        template<bool OtherConst>
        bool operator==(const Iterator<OtherConst>& other) const { return m_Pos == other.m_Pos; }
        template<bool OtherConst>
        bool operator!=(const Iterator<OtherConst>& other) const { return m_Pos != other.m_Pos; }

    private:
        template<bool>
        friend class Iterator;
        friend class InstanceIDTable;

        void SkipFree()
        {
            while (m_Pos != m_End && IsFreeKey(m_Pos->first))
                ++m_Pos;
        }

        Entry* m_Pos = nullptr;
        Entry* m_End = nullptr;
    };
    typedef Iterator<false> iterator;
    typedef Iterator<true> const_iterator;

    // Sized for expected entries without growing (32 buckets for 0).
    explicit InstanceIDTable(size_t expectedEntries = 0, MemLabelIdentifier label = kMemSTL)
        : m_Allocator(label)
    {
        m_BucketCount = expectedEntries == 0 ? kStartingBuckets : MinBuckets(expectedEntries, 0);
        ResetThresholds();
        m_Table = NewTable(m_BucketCount);
    }
    ~InstanceIDTable() { m_Allocator.deallocate(m_Table, m_BucketCount); }
    InstanceIDTable(const InstanceIDTable&) = delete;
    InstanceIDTable& operator=(const InstanceIDTable&) = delete;

    iterator begin() { return iterator(m_Table, m_Table + m_BucketCount, true); }
    iterator end() { return iterator(m_Table + m_BucketCount, m_Table + m_BucketCount, false); }
    const_iterator begin() const { return const_iterator(m_Table, m_Table + m_BucketCount, true); }
    const_iterator end() const { return const_iterator(m_Table + m_BucketCount, m_Table + m_BucketCount, false); }

    size_t size() const { return m_Used - m_Deleted; }
    bool empty() const { return size() == 0; }
    size_t bucket_count() const { return m_BucketCount; }
    int empty_key() const { return kInstanceIDMapEmptyKey; }
    int deleted_key() const { return kInstanceIDMapDeletedKey; }

    iterator find(int key) { return iterator(FindEntry(key), m_Table + m_BucketCount, false); }
    const_iterator find(int key) const
    {
        return const_iterator(FindEntry(key), m_Table + m_BucketCount, false);
    }

    // Inserts when the key is new; answers the key's entry and whether it
    // was inserted. May grow (or, after an erasure, shrink) the table first,
    // even when the key is there already.
    std::pair<iterator, bool> insert(const value_type& entry)
    {
        ResizeFor(1);
        const Position position = Locate(entry.first);
        if (position.found != kNoBucket)
            return std::make_pair(At(position.found), false);
        return std::make_pair(At(InsertAt(position.free, entry)), true);
    }

    // The key's value, inserted as a default value when the key is new (the
    // table is resized only then).
    Value& operator[](int key)
    {
        const Position position = Locate(key);
        if (position.found != kNoBucket)
            return m_Table[position.found].second;
        if (ResizeFor(1))
            return m_Table[InsertAt(Locate(key).free, value_type(key, Value()))].second;
        return m_Table[InsertAt(position.free, value_type(key, Value()))].second;
    }

    // Makes room for that many new keys at once (shrinking or growing the
    // table now, as an insertion of them would), so that inserting them
    // then rebuilds the table at most once instead of at every doubling.
    void ReserveFor(size_t more) { ResizeFor(more); }

    // Marks the key's bucket erased; answers 1 when the key was there.
    size_t erase(int key)
    {
        value_type* entry = FindEntry(key);
        if (entry == m_Table + m_BucketCount)
            return 0;
        entry->first = kInstanceIDMapDeletedKey;
        ++m_Deleted;
        m_ConsiderShrink = true;
        return 1;
    }

    // The same for the entry of a key just found, without looking it up again.
    void erase(iterator position)
    {
        position.m_Pos->first = kInstanceIDMapDeletedKey;
        ++m_Deleted;
        m_ConsiderShrink = true;
    }

    // Where the buckets lie: valid until the table grows, shrinks or is
    // destroyed. A stale view only makes PrefetchBucket useless (a prefetch
    // never faults), so a thread may keep one without the map's lock.
    struct Buckets
    {
        const value_type* table = nullptr;
        size_t count = 0;
    };
    Buckets GetBuckets() const { return Buckets{m_Table, m_BucketCount}; }

    // Starts fetching the bucket where a look-up of the key begins, so that a
    // loop over many keys overlaps their cache misses instead of waiting for
    // each bucket in turn. Changes nothing.
    static void PrefetchBucket(const Buckets& buckets, int key)
    {
        if (buckets.count == 0)
            return;
        PrefetchMemory(buckets.table + (InstanceIDHash()(key) & (buckets.count - 1)));
    }
    void PrefetchBucket(int key) const { PrefetchBucket(GetBuckets(), key); }

private:
    static constexpr size_t kNoBucket = ~size_t(0);
    static constexpr size_t kMinBuckets = 4;
    static constexpr size_t kStartingBuckets = 32;
    // The load limits as floats, and every threshold computed from them in
    // float, as the classic table does.
    static constexpr float kGrowFactor = 50 / 100.0f;
    static constexpr float kShrinkFactor = 20 / 100.0f;

    struct Position
    {
        size_t found; // the key's bucket, or kNoBucket
        size_t free;  // where it would go: the first erased bucket on its way, else the empty one ending it
    };

    static bool IsFreeKey(int key) { return key == kInstanceIDMapEmptyKey || key == kInstanceIDMapDeletedKey; }

    static size_t GrowSize(size_t buckets) { return static_cast<size_t>(buckets * kGrowFactor); }
    static size_t ShrinkSize(size_t buckets) { return static_cast<size_t>(buckets * kShrinkFactor); }

    // The fewest buckets (a power of two, at least wanted) that hold the
    // entries below the growth limit.
    static size_t MinBuckets(size_t entries, size_t wanted)
    {
        size_t count = kMinBuckets;
        while (count < wanted || entries >= static_cast<size_t>(count * kGrowFactor))
            count *= 2;
        return count;
    }

    void ResetThresholds()
    {
        m_GrowThreshold = GrowSize(m_BucketCount);
        m_ShrinkThreshold = ShrinkSize(m_BucketCount);
        m_ConsiderShrink = false;
    }

    iterator At(size_t bucket) { return iterator(m_Table + bucket, m_Table + m_BucketCount, false); }

    // A table of empty buckets. Every byte is set to 0xFF, which makes each
    // key -1 in one pass at the speed of a block fill; the value of an empty
    // bucket is never read (each insertion writes the whole bucket).
    value_type* NewTable(size_t count)
    {
        value_type* table = m_Allocator.allocate(count);
        std::memset(static_cast<void*>(table), 0xFF, count * sizeof(value_type));
        return table;
    }

    // The key's entry, or the end of the table.
    value_type* FindEntry(int key) const
    {
        value_type* const end = m_Table + m_BucketCount;
        if (size() == 0)
            return end;
        const size_t mask = m_BucketCount - 1;
        size_t bucket = InstanceIDHash()(key) & mask;
        for (size_t probes = 1;; ++probes)
        {
            const int stored = m_Table[bucket].first;
            if (stored == key)
                return m_Table + bucket;
            if (stored == kInstanceIDMapEmptyKey)
                return end;
            bucket = (bucket + probes) & mask;
        }
    }

    Position Locate(int key) const
    {
        const size_t mask = m_BucketCount - 1;
        size_t bucket = InstanceIDHash()(key) & mask;
        size_t free = kNoBucket;
        for (size_t probes = 1;; ++probes)
        {
            const int stored = m_Table[bucket].first;
            if (stored == kInstanceIDMapEmptyKey)
                return Position{kNoBucket, free != kNoBucket ? free : bucket};
            if (stored == kInstanceIDMapDeletedKey)
            {
                if (free == kNoBucket)
                    free = bucket;
            }
            else if (stored == key)
                return Position{bucket, kNoBucket};
            bucket = (bucket + probes) & mask;
        }
    }

    size_t InsertAt(size_t bucket, const value_type& entry)
    {
        if (m_Table[bucket].first == kInstanceIDMapDeletedKey)
            --m_Deleted;
        else
            ++m_Used;
        m_Table[bucket] = entry;
        return bucket;
    }

    // Shrinks when erasures left fewer than a fifth of the buckets live:
    // halving while the entries stay below a fifth, never below 32 buckets.
    bool MaybeShrink()
    {
        bool shrunk = false;
        const size_t live = m_Used - m_Deleted;
        if (m_ShrinkThreshold > 0 && live < m_ShrinkThreshold && m_BucketCount > kStartingBuckets)
        {
            size_t count = m_BucketCount / 2;
            while (count > kStartingBuckets && live < count * kShrinkFactor)
                count /= 2;
            Rebuild(count);
            shrunk = true;
        }
        m_ConsiderShrink = false;
        return shrunk;
    }

    // Makes room for more entries; true when the table was rebuilt.
    bool ResizeFor(size_t more)
    {
        bool rebuilt = false;
        if (m_ConsiderShrink && MaybeShrink())
            rebuilt = true;
        if (m_BucketCount >= kMinBuckets && m_Used + more <= m_GrowThreshold)
            return rebuilt;
        const size_t needed = MinBuckets(m_Used + more, 0);
        if (needed <= m_BucketCount)
            return rebuilt;
        const size_t live = m_Used - m_Deleted;
        size_t count = MinBuckets(live + more, m_BucketCount);
        if (count < needed && count < SIZE_MAX / 2 && live + more >= ShrinkSize(count * 2))
            count *= 2;
        Rebuild(count);
        return true;
    }

    // Moves the live entries, in table order, into a new table of at least
    // wanted buckets (more when they need it), then frees the old one.
    void Rebuild(size_t wanted)
    {
        const size_t count = MinBuckets(size(), wanted);
        value_type* table = NewTable(count);
        const size_t mask = count - 1;
        for (const value_type* entry = m_Table; entry != m_Table + m_BucketCount; ++entry)
        {
            if (IsFreeKey(entry->first))
                continue;
            size_t bucket = InstanceIDHash()(entry->first) & mask;
            for (size_t probes = 1; table[bucket].first != kInstanceIDMapEmptyKey; ++probes)
                bucket = (bucket + probes) & mask;
            table[bucket] = *entry;
        }
        m_Allocator.deallocate(m_Table, m_BucketCount);
        m_Table = table;
        m_Used = size();
        m_Deleted = 0;
        m_BucketCount = count;
        ResetThresholds();
    }

    LabelledAllocator<value_type> m_Allocator;
    value_type* m_Table = nullptr;
    size_t m_BucketCount = 0;
    size_t m_Used = 0;    // live and erased entries
    size_t m_Deleted = 0; // erased entries
    size_t m_GrowThreshold = 0;
    size_t m_ShrinkThreshold = 0;
    bool m_ConsiderShrink = false;
};
