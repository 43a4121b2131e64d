#pragma once
#include "core/memory/MemoryLabels.h"
#include <cstddef>
#include <cstdint>

// Open-addressing hash map from a texture id (32-bit key) to a 64-bit value:
// the back end's texture record, or a native texture registered from outside.
// Quadratic probing over a power-of-two bucket count starting at 32; the key
// -1 marks an empty bucket and -2 a deleted one, so neither can be stored.
// The table grows when more than half of it is in use (live or deleted
// entries) and shrinks when fewer than a fifth of its buckets hold live
// entries, never below 32 buckets.
class TextureIdMap
{
public:
    enum : int32_t { kEmptyKey = -1, kDeletedKey = -2 };
    enum { kMinBucketCount = 32 };

    explicit TextureIdMap(MemLabelIdentifier label = kMemGfxDevice);
    ~TextureIdMap();
    TextureIdMap(const TextureIdMap&) = delete;
    TextureIdMap& operator=(const TextureIdMap&) = delete;

    // The value stored for the key, or null (the end) when it is not there.
    uint64_t* Find(int32_t key);
    const uint64_t* Find(int32_t key) const;
    // The value of the key, inserted as 0 when new. Null for the reserved keys
    // -1 and -2 (reported) or when no memory could be had.
    uint64_t* InsertOrFind(int32_t key);
    // 1 when the key was there and is now marked deleted, 0 otherwise.
    int Remove(int32_t key);
    void Swap(TextureIdMap& other);
    void Clear();

    size_t GetCount() const { return m_Count; }
    size_t GetDeletedCount() const { return m_Deleted; }
    size_t GetBucketCount() const { return m_BucketCount; }

private:
    struct Bucket
    {
        int32_t key;
        uint64_t value;
    };

    bool Allocate(size_t bucketCount);
    // Moves the live entries into a fresh table of the given size.
    bool Rehash(size_t bucketCount);
    size_t FindBucket(int32_t key) const;   // m_BucketCount when absent
    void ShrinkIfSparse();

    Bucket* m_Buckets;
    size_t m_BucketCount;
    size_t m_Count;      // live entries
    size_t m_Deleted;    // buckets marked deleted
    MemLabelIdentifier m_Label;
};
