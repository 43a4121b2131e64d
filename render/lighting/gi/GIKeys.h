#pragma once
#include "core/memory/DynamicArray.h"
#include "core/memory/MemoryLabels.h"
#include "core/utility/Hash128.h"
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

// The order of the GI runtime's Hash128 keys: the first 64-bit word, then the
// second, both unsigned.
inline bool GIKeyLess(const Hash128& a, const Hash128& b)
{
    if (a.hashData.u64[0] != b.hashData.u64[0])
        return a.hashData.u64[0] < b.hashData.u64[0];
    return a.hashData.u64[1] < b.hashData.u64[1];
}

struct GIKeyCompare
{
    bool operator()(const Hash128& a, const Hash128& b) const { return GIKeyLess(a, b); }
};

// The key of an element record: its first 16 bytes.
template<class T>
inline Hash128 GIElementKey(const T& element)
{
    static_assert(std::is_trivially_copyable<T>::value && sizeof(T) >= sizeof(Hash128),
                  "an element starts with its Hash128 key");
    Hash128 key;
    std::memcpy(static_cast<void*>(&key), static_cast<const void*>(&element), sizeof key);
    return key;
}

// What Diff found: elements of the wanted set to add, and of this set to remove.
template<class TWanted, class TThis>
struct SortedHashSetDiff
{
    dynamic_array<TWanted> toAdd;
    dynamic_array<TThis> toRemove;
};

// An array of records keyed by their first 16 bytes, sorted only when next
// read: appends are cheap, and a cached content hash of the keys lets owners
// skip comparisons when nothing changed. Used on its owner's thread only.
template<class T>
class SortedHashSet
{
public:
    explicit SortedHashSet(MemLabelIdentifier label = kMemDefault) : m_Elements(label) {}

    // Appends; the order is repaired by the next sorted use.
    void Add(const T& element)
    {
        m_Elements.push_back(element);
        MarkChanged();
    }

    // Sorts by key and drops every element whose key equals its predecessor's.
    void EnsureSorted()
    {
        if (m_NeedsSort && m_Elements.size() >= 2)
        {
            std::sort(m_Elements.begin(), m_Elements.end(),
                      [](const T& a, const T& b) { return GIKeyLess(GIElementKey(a), GIElementKey(b)); });
            T* end = std::unique(m_Elements.begin(), m_Elements.end(),
                                 [](const T& a, const T& b) { return GIElementKey(a) == GIElementKey(b); });
            m_Elements.resize_uninitialized(static_cast<size_t>(end - m_Elements.begin()));
        }
        m_NeedsSort = false;
    }

    // Position of the first element whose key is not less than the key.
    size_t Find(const Hash128& key)
    {
        EnsureSorted();
        const T* it = std::lower_bound(m_Elements.begin(), m_Elements.end(), key,
                                       [](const T& e, const Hash128& k) { return GIKeyLess(GIElementKey(e), k); });
        return static_cast<size_t>(it - m_Elements.begin());
    }

    bool Contains(const Hash128& key)
    {
        size_t i = Find(key);
        return i < m_Elements.size() && GIElementKey(m_Elements[i]) == key;
    }

    // Removes the element with the key by moving the last one into its place.
    void EraseKey(const Hash128& key)
    {
        size_t i = Find(key);
        if (i >= m_Elements.size() || GIElementKey(m_Elements[i]) != key)
            return;
        m_Elements[i] = m_Elements[m_Elements.size() - 1];
        m_Elements.resize_uninitialized(m_Elements.size() - 1);
        MarkChanged();
    }

    // Chained SpookyHash of the keys in key order; (0, 0) when empty.
    Hash128 GetContentHash()
    {
        if (m_ContentHashDirty)
        {
            uint64_t h1 = 0, h2 = 0;
            EnsureSorted();
            for (const T& element : m_Elements)
            {
                Hash128 key = GIElementKey(element);
                SpookyHash128(key.hashData.bytes, sizeof key.hashData.bytes, &h1, &h2);
            }
            m_ContentHash = Hash128(h1, h2);
            m_ContentHashDirty = false;
        }
        return m_ContentHash;
    }

    template<class U>
    bool ContentEquals(SortedHashSet<U>& other)
    {
        return GetContentHash() == other.GetContentHash();
    }

    // What to add to this set and remove from it to get the wanted keys; the
    // number of changes.
    template<class U>
    size_t Diff(SortedHashSet<U>& wanted, SortedHashSetDiff<U, T>& output)
    {
        if (ContentEquals(wanted))
            return 0;
        EnsureSorted();
        wanted.EnsureSorted();
        const size_t before = output.toAdd.size() + output.toRemove.size();
        size_t i = 0, j = 0;
        const size_t mine = m_Elements.size(), theirs = wanted.size();
        while (i < mine && j < theirs)
        {
            Hash128 a = GIElementKey(m_Elements[i]);
            Hash128 b = GIElementKey(wanted.data()[j]);
            if (a == b)
            {
                ++i;
                ++j;
            }
            else if (GIKeyLess(b, a))
                output.toAdd.push_back(wanted.data()[j++]);
            else
                output.toRemove.push_back(m_Elements[i++]);
        }
        for (; j < theirs; ++j)
            output.toAdd.push_back(wanted.data()[j]);
        for (; i < mine; ++i)
            output.toRemove.push_back(m_Elements[i]);
        return output.toAdd.size() + output.toRemove.size() - before;
    }

    // Empties the set (keeping its storage) and marks it changed.
    void Clear()
    {
        m_Elements.clear();
        MarkChanged();
    }
    // Empties the set, frees its storage and marks it changed.
    void ClearAndFree()
    {
        m_Elements.clear_dealloc();
        MarkChanged();
    }

    // Sorted access.
    T* begin() { EnsureSorted(); return m_Elements.begin(); }
    T* end() { EnsureSorted(); return m_Elements.end(); }
    T& operator[](size_t i) { EnsureSorted(); return m_Elements[i]; }
    // The elements as they are stored (unsorted while NeedsSort).
    T* data() { return m_Elements.begin(); }
    size_t size() const { return m_Elements.size(); }
    bool empty() const { return m_Elements.size() == 0; }

    bool NeedsSort() const { return m_NeedsSort; }
    bool IsContentHashDirty() const { return m_ContentHashDirty; }

private:
    void MarkChanged()
    {
        m_NeedsSort = true;
        m_ContentHashDirty = true;
    }

    dynamic_array<T> m_Elements;
    bool m_NeedsSort = false;
    Hash128 m_ContentHash;
    bool m_ContentHashDirty = false;
};

// A growable array of keys kept sorted and free of duplicates (label kMemGI,
// 16-byte aligned storage, doubling growth).
typedef dynamic_array<Hash128, 16> SortedKeyVector;

inline SortedKeyVector MakeSortedKeyVector() { return SortedKeyVector(kMemGI); }

// Inserts the key at its place unless it is there already: (position, inserted).
inline std::pair<size_t, bool> InsertSortedUniqueKey(SortedKeyVector& keys, const Hash128& key)
{
    Hash128* it = std::lower_bound(keys.begin(), keys.end(), key, GIKeyCompare());
    size_t position = static_cast<size_t>(it - keys.begin());
    if (it != keys.end() && *it == key)
        return std::make_pair(position, false);
    keys.insert(keys.begin() + position, key);
    return std::make_pair(position, true);
}
