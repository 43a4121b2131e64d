/*
 * Keeps raycast planes in a hash map, so that a later lookup from the same cell with the same main
 * direction gets the stored plane back. Insert, Find and Erase first turn position, direction and
 * voxel size into one key and then work on that key alone. Lookups probe linearly through a
 * power-of-two table and stop at an empty bucket, which the load check in InsertKey keeps
 * available.
 */
#include "particles/ParticleCollisionCache.h"
#include "core/utility/Hashing.h"
#include <cmath>

namespace
{
const uint64_t kCellHashSeed = 0xdeadbeef186726feull;
const size_t kMinBucketCount = 32;

// Rounds down, so -0.5 falls in cell -1 and not in cell 0. The negated range test also rejects
// NaN, and it must precede the cast, which is undefined outside the int32 range.
bool CellCoordinate(float value, int32_t& cell)
{
    const double c = std::floor(double(value));
    if (!(c >= -2147483648.0 && c <= 2147483647.0))
        return false;
    cell = int32_t(c);
    return true;
}

// 0/1 for +x/-x, 2/3 for +y/-y, 4/5 for +z/-z: the axis of the largest
// component and its sign.
uint64_t DirectionClass(const Vector3f& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax >= ay && ax >= az)
        return d.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return d.y > 0.0f ? 2 : 3;
    return d.z > 0.0f ? 4 : 5;
}
} // namespace

ParticleCollisionCache::ParticleCollisionCache() : m_Buckets(kMemParticles)
{
    Rehash(kMinBucketCount);
}

bool ParticleCollisionCache::ComputeKey(const Vector3f& position, const Vector3f& direction, float voxelSize, uint64_t& key)
{
    if (!(voxelSize > 0.0f) || !std::isfinite(voxelSize))
        return false;
    int32_t cell[3];
    if (!CellCoordinate(position.x / voxelSize, cell[0]) || !CellCoordinate(position.y / (4.0f * voxelSize), cell[1]) ||
        !CellCoordinate(position.z / voxelSize, cell[2]))
        return false;
    // The class changes the low three bits alone, so the directions of one cell get different keys
    // that start probing within the same group of eight buckets.
    key = ComputeMurmurHash64A(cell, sizeof(cell), kCellHashSeed) ^ DirectionClass(direction);
    return true;
}

void ParticleCollisionCache::Insert(const Vector3f& position, const Vector3f& direction, const Plane& plane,
                                    int32_t colliderInstanceID, int32_t bodyInstanceID, float voxelSize)
{
    uint64_t key;
    if (!ComputeKey(position, direction, voxelSize, key))
        return;
    InsertKey(key, Entry{plane, colliderInstanceID, bodyInstanceID});
}

bool ParticleCollisionCache::Find(const Vector3f& position, const Vector3f& direction, float voxelSize, Entry& entry) const
{
    uint64_t key;
    if (!ComputeKey(position, direction, voxelSize, key))
        return false;
    const ptrdiff_t i = FindBucket(key);
    if (i < 0)
        return false;
    entry = m_Buckets[size_t(i)].entry;
    return true;
}

bool ParticleCollisionCache::Erase(const Vector3f& position, const Vector3f& direction, float voxelSize)
{
    uint64_t key;
    if (!ComputeKey(position, direction, voxelSize, key))
        return false;
    const ptrdiff_t i = FindBucket(key);
    if (i < 0)
        return false;
    m_Buckets[size_t(i)].state = kBucketDeleted;
    --m_Count;
    ++m_Deleted;
    size_t bucketCount = m_Buckets.size();
    // With 128 buckets and 25 entries left, 125 < 128 halves to 64 and 125 < 64 fails, so the
    // table ends at 64.
    while (bucketCount > kMinBucketCount && m_Count * 5 < bucketCount)
        bucketCount /= 2;
    if (bucketCount != m_Buckets.size())
        Rehash(bucketCount);
    return true;
}

ptrdiff_t ParticleCollisionCache::FindBucket(uint64_t key) const
{
    // At least one bucket is always empty, so every probe ends.
    const size_t mask = m_Buckets.size() - 1;
    for (size_t i = size_t(key) & mask;; i = (i + 1) & mask)
    {
        const Bucket& bucket = m_Buckets[i];
        if (bucket.state == kBucketEmpty)
            return -1;
        if (bucket.state == kBucketUsed && bucket.key == key)
            return ptrdiff_t(i);
    }
}

void ParticleCollisionCache::InsertKey(uint64_t key, const Entry& entry)
{
    // The whole chain is searched first: a marker may precede the key, and filling it at once
    // would store the key twice.
    const ptrdiff_t found = FindBucket(key);
    if (found >= 0)
    {
        m_Buckets[size_t(found)].entry = entry;
        return;
    }
    const size_t mask = m_Buckets.size() - 1;
    for (size_t i = size_t(key) & mask;; i = (i + 1) & mask)
    {
        Bucket& bucket = m_Buckets[i];
        if (bucket.state == kBucketUsed)
            continue;
        if (bucket.state == kBucketDeleted)
            --m_Deleted;
        bucket = Bucket{key, entry, kBucketUsed};
        // In 32 buckets a 17th entry doubles the table (34 > 32), while 10 entries with 7 markers
        // rebuild it at the same size, which drops the markers.
        ++m_Count;
        break;
    }
    // Markers count towards the load: they lengthen probes as entries do.
    if ((m_Count + m_Deleted) * 2 > m_Buckets.size())
        Rehash(m_Count * 2 > m_Buckets.size() ? m_Buckets.size() * 2 : m_Buckets.size());
}

// InsertKey counts the entries anew, so both counters must be zero first. The sizes the callers
// choose leave the new table at most half full, so these inserts start no further rehash.
void ParticleCollisionCache::Rehash(size_t bucketCount)
{
    dynamic_array<Bucket> old(kMemParticles);
    old.swap(m_Buckets);
    m_Buckets.resize_initialized(bucketCount, Bucket{0, Entry{Plane(0, 1, 0, 0), 0, 0}, kBucketEmpty});
    m_Count = 0;
    m_Deleted = 0;
    for (const Bucket& bucket : old)
        if (bucket.state == kBucketUsed)
            InsertKey(bucket.key, bucket.entry);
}
