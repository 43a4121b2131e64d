/*
 * Maps 32-bit texture ids to 64-bit values in one flat bucket array. Lookup and insertion start
 * from the same hash and take the same probe steps, which is what lets an entry be found again;
 * removal goes through the lookup. Insertion may first rebuild the array and removal may shrink it
 * afterwards, so a value pointer handed out earlier must not be relied on after either.
 */
#include "gfx/device/TextureIdMap.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include <utility>

// The bucket is taken from the low bits of this hash, so the shifts fold the key's high bits down
// into them. Unsigned arithmetic keeps the wraparound of the multiplications defined.
static size_t HashTextureKey(int32_t key)
{
    uint32_t h = static_cast<uint32_t>(key);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

TextureIdMap::TextureIdMap(MemLabelIdentifier label)
    : m_Buckets(nullptr), m_BucketCount(0), m_Count(0), m_Deleted(0), m_Label(label)
{
    Allocate(kMinBucketCount);
}

TextureIdMap::~TextureIdMap()
{
    FreeWithLabel(m_Buckets, m_Label);
}

bool TextureIdMap::Allocate(size_t bucketCount)
{
    Bucket* buckets = static_cast<Bucket*>(AllocateWithLabel(bucketCount * sizeof(Bucket), 16, m_Label, 0, "", __LINE__));
    if (buckets == nullptr)
        return false;
    for (size_t i = 0; i < bucketCount; ++i)
        buckets[i] = Bucket{kEmptyKey, 0};
    // The old table goes only once the new one exists, so a failed allocation leaves buckets and
    // counters as they were.
    FreeWithLabel(m_Buckets, m_Label);
    m_Buckets = buckets;
    m_BucketCount = bucketCount;
    m_Count = 0;
    m_Deleted = 0;
    return true;
}

bool TextureIdMap::Rehash(size_t bucketCount)
{
    Bucket* old = m_Buckets;
    const size_t oldCount = m_BucketCount;
    // Detached so that Allocate does not free the old entries before they are copied. If it fails,
    // the counters are untouched and putting the pointer back restores the map.
    m_Buckets = nullptr;
    if (!Allocate(bucketCount))
    {
        m_Buckets = old;
        return false;
    }
    const size_t mask = m_BucketCount - 1;
    for (size_t i = 0; i < oldCount; ++i)
    {
        if (old[i].key == kEmptyKey || old[i].key == kDeletedKey)
            continue;
        size_t bucket = HashTextureKey(old[i].key) & mask;
        for (size_t probe = 1; m_Buckets[bucket].key != kEmptyKey; ++probe)
            bucket = (bucket + probe) & mask;
        m_Buckets[bucket] = old[i];
        ++m_Count;
    }
    FreeWithLabel(old, m_Label);
    return true;
}

size_t TextureIdMap::FindBucket(int32_t key) const
{
    if (key == kEmptyKey || key == kDeletedKey || m_Buckets == nullptr)
        return m_BucketCount;
    const size_t mask = m_BucketCount - 1;
    size_t bucket = HashTextureKey(key) & mask;
    // Triangular steps visit every bucket of a power-of-two table once.
    for (size_t probe = 1; probe <= m_BucketCount; ++probe)
    {
        const int32_t stored = m_Buckets[bucket].key;
        if (stored == key)
            return bucket;
        // Only an empty bucket proves the key absent; a deleted one is stepped over because the
        // key may lie beyond it.
        if (stored == kEmptyKey)
            return m_BucketCount;
        bucket = (bucket + probe) & mask;
    }
    return m_BucketCount;
}

uint64_t* TextureIdMap::Find(int32_t key)
{
    const size_t bucket = FindBucket(key);
    return bucket == m_BucketCount ? nullptr : &m_Buckets[bucket].value;
}

const uint64_t* TextureIdMap::Find(int32_t key) const
{
    const size_t bucket = FindBucket(key);
    return bucket == m_BucketCount ? nullptr : &m_Buckets[bucket].value;
}

uint64_t* TextureIdMap::InsertOrFind(int32_t key)
{
    if (key == kEmptyKey || key == kDeletedKey)
    {
        ReportError(LogModeError, __LINE__, "Texture id %d is reserved and cannot be registered", key);
        return nullptr;
    }
    if (uint64_t* existing = Find(key))
        return existing;

    // Keep at most half of the buckets in use, counting deleted ones.
    if ((m_Count + m_Deleted + 1) * 2 > m_BucketCount)
    {
        // With 32 buckets, 16 live entries give 17 * 2 = 34 and the size doubles to 64. With 10
        // live and 6 deleted the result is 22, so the table is rebuilt at 32 just to drop the
        // deleted marks.
        size_t newCount = m_BucketCount;
        while ((m_Count + 1) * 2 > newCount)
            newCount *= 2;
        if (!Rehash(newCount))
            return nullptr;
    }

    const size_t mask = m_BucketCount - 1;
    size_t bucket = HashTextureKey(key) & mask;
    // Find has already ruled the key out, so the first deleted bucket can be reused without
    // creating a duplicate.
    for (size_t probe = 1; m_Buckets[bucket].key != kEmptyKey && m_Buckets[bucket].key != kDeletedKey; ++probe)
        bucket = (bucket + probe) & mask;
    if (m_Buckets[bucket].key == kDeletedKey)
        --m_Deleted;
    m_Buckets[bucket] = Bucket{key, 0};
    ++m_Count;
    return &m_Buckets[bucket].value;
}

int TextureIdMap::Remove(int32_t key)
{
    const size_t bucket = FindBucket(key);
    if (bucket == m_BucketCount)
        return 0;
    // An empty mark here would cut short the walk to keys placed beyond this bucket.
    m_Buckets[bucket].key = kDeletedKey;
    m_Buckets[bucket].value = 0;
    --m_Count;
    ++m_Deleted;
    ShrinkIfSparse();
    return 1;
}

void TextureIdMap::ShrinkIfSparse()
{
    if (m_BucketCount <= kMinBucketCount || m_Count * 5 >= m_BucketCount)
        return;
    // With 12 live entries in 128 buckets, 60 is below both 128 and 64, so the size halves twice
    // and stops at 32.
    size_t newCount = m_BucketCount;
    while (newCount > kMinBucketCount && m_Count * 5 < newCount)
        newCount /= 2;
    Rehash(newCount);
}

void TextureIdMap::Swap(TextureIdMap& other)
{
    std::swap(m_Buckets, other.m_Buckets);
    std::swap(m_BucketCount, other.m_BucketCount);
    std::swap(m_Count, other.m_Count);
    std::swap(m_Deleted, other.m_Deleted);
    // The label goes along because the buckets are freed under it.
    std::swap(m_Label, other.m_Label);
}

void TextureIdMap::Clear()
{
    if (m_BucketCount != kMinBucketCount || m_Count != 0 || m_Deleted != 0)
        Allocate(kMinBucketCount);
}
