#include "particles/ParticleCollisionCache.h"
#include "core/utility/Hashing.h"
#include <cmath>

namespace
{
const uint64_t kCellHashSeed = 0xdeadbeef186726feull;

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
    Rehash(32);
}

bool ParticleCollisionCache::ComputeKey(const Vector3f& position, const Vector3f& direction, float voxelSize, uint64_t& key)
{
    if (!(voxelSize > 0.0f) || !std::isfinite(voxelSize))
        return false;
    int32_t cell[3];
    if (!CellCoordinate(position.x / voxelSize, cell[0]) || !CellCoordinate(position.y / (4.0f * voxelSize), cell[1]) ||
        !CellCoordinate(position.z / voxelSize, cell[2]))
        return false;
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
    const size_t mask = m_Buckets.size() - 1;
    for (size_t i = size_t(key) & mask;; i = (i + 1) & mask)
    {
        const Bucket& bucket = m_Buckets[i];
        if (!bucket.used)
            return false;
        if (bucket.key == key)
        {
            entry = bucket.entry;
            return true;
        }
    }
}

void ParticleCollisionCache::InsertKey(uint64_t key, const Entry& entry)
{
    const size_t mask = m_Buckets.size() - 1;
    for (size_t i = size_t(key) & mask;; i = (i + 1) & mask)
    {
        Bucket& bucket = m_Buckets[i];
        if (bucket.used && bucket.key != key)
            continue;
        if (!bucket.used)
        {
            bucket.used = true;
            bucket.key = key;
            ++m_Count;
        }
        bucket.entry = entry;
        break;
    }
    if (m_Count * 2 > m_Buckets.size())
        Rehash(m_Buckets.size() * 2);
}

void ParticleCollisionCache::Rehash(size_t bucketCount)
{
    dynamic_array<Bucket> old(kMemParticles);
    old.swap(m_Buckets);
    m_Buckets.resize_initialized(bucketCount, Bucket{0, Entry{Plane(0, 1, 0, 0), 0, 0}, false});
    m_Count = 0;
    for (const Bucket& bucket : old)
        if (bucket.used)
            InsertKey(bucket.key, bucket.entry);
}
