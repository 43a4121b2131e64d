/*
 * Compacts the position array in place in a single pass, using a chained hash table to find an
 * equal earlier vertex. Each vertex's new index goes into remap, through which the triangle
 * indices are rewritten at the end.
 */
#include "scene/MergeDuplicateVertices.h"
#include "core/memory/MemoryManager.h"
#include <cstring>

namespace
{
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

uint32_t HashPosition(const Vector3f& p)
{
    // Equal positions must hash alike. +0 and -0 differ only in the top bit, and odd multipliers
    // keep that difference there, so the mask removes it.
    const uint32_t h = (FloatBits(p.x) + 11u * FloatBits(p.y) - 17u * FloatBits(p.z)) & 0x7FFFFFFFu;
    return h ^ (h >> 12) ^ (h >> 22);
}
} // namespace

bool MergeDuplicateVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& triangles,
                            dynamic_array<uint16_t>& remap)
{
    const size_t n = positions.size();
    // 16-bit indices name at most 65,536 vertices; a larger array cannot be
    // remapped through them and is left alone.
    if (n == 0 || n > 65536)
        return false;
    remap.resize_initialized(n, 0);
    size_t buckets = 1;
    while (buckets < n)
        buckets <<= 1;

    // Bucket heads, then one chain link per surviving vertex.
    dynamic_array<int32_t> table(kMemTempAlloc);
    // For n = 5 there are 8 buckets, so the table holds 8 heads and 5 links.
    table.resize_initialized(buckets + n, -1);
    int32_t* heads = table.data();
    int32_t* next = table.data() + buckets;

    size_t k = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f p = positions[i];
        const uint32_t bucket = HashPosition(p) & uint32_t(buckets - 1);
        int32_t match = -1;
        for (int32_t j = heads[bucket]; j != -1; j = next[j])
        {
            const Vector3f& q = positions[j];
            if (q.x == p.x && q.y == p.y && q.z == p.z)
            {
                match = j;
                break;
            }
        }
        if (match != -1)
        {
            remap[i] = uint16_t(match);
            continue;
        }
        remap[i] = uint16_t(k);
        // k never exceeds i, so this overwrites no unread vertex. Positions A, B, A, C give remap
        // 0, 1, 0, 2 and k = 3.
        positions[k] = p;
        next[k] = heads[bucket];
        heads[bucket] = int32_t(k);
        ++k;
    }

    if (k == n)
        return false;
    positions.resize_uninitialized(k);
    for (uint16_t& index : triangles)
        if (index < n)
            index = remap[index];
    return true;
}
