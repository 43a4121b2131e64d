#pragma once
#include "core/math/Plane.h"
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include <cstdint>

// Planes found by earlier world raycasts of one collision module, keyed by
// the cell of the ray's start and the main axis and sign of its direction.
// Cells are voxelSize wide along x and z and four times that along y. An
// open-addressing map from the 64-bit key: 32 buckets at first, doubled when
// more than half are in use, halved (down to 32) when fewer than a fifth
// hold entries after removals. Removed entries leave a marker that keeps
// the probe chains of later keys intact until the next rehash.
// A voxel size that is not a positive finite number, or a cell outside the
// int32 range, gives no key: nothing is stored and nothing found.
class ParticleCollisionCache
{
public:
    struct Entry
    {
        Plane plane;
        int32_t colliderInstanceID;
        int32_t bodyInstanceID;
    };

    ParticleCollisionCache();

    // False when the position and voxel size give no key.
    static bool ComputeKey(const Vector3f& position, const Vector3f& direction, float voxelSize, uint64_t& key);

    void Insert(const Vector3f& position, const Vector3f& direction, const Plane& plane, int32_t colliderInstanceID,
                int32_t bodyInstanceID, float voxelSize);
    // Copies the stored entry and answers true when the key is present.
    bool Find(const Vector3f& position, const Vector3f& direction, float voxelSize, Entry& entry) const;
    // Removes the entry of the key; false when there was none.
    bool Erase(const Vector3f& position, const Vector3f& direction, float voxelSize);

    size_t GetCount() const { return m_Count; }
    size_t GetBucketCount() const { return m_Buckets.size(); }

private:
    enum BucketState : uint8_t
    {
        kBucketEmpty,
        kBucketUsed,
        kBucketDeleted,
    };
    struct Bucket
    {
        uint64_t key;
        Entry entry;
        BucketState state;
    };
    // The bucket holding the key, or -1.
    ptrdiff_t FindBucket(uint64_t key) const;
    void InsertKey(uint64_t key, const Entry& entry);
    void Rehash(size_t bucketCount);

    dynamic_array<Bucket> m_Buckets;
    size_t m_Count = 0;   // buckets holding entries
    size_t m_Deleted = 0; // buckets holding removal markers
};
