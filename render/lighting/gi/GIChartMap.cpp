/*
 * Builds, reads and frees a chart map whose record and value array are two separate kMemGI
 * allocations. Create makes the record and, for a positive size, a zeroed array; Read swaps in an
 * array sized by the stream; Destroy releases both, so a map must end there and not in a plain
 * delete.
 */
#include "render/lighting/gi/GIChartMap.h"
#include "core/memory/MemoryMacros.h"
#include "platform/enlighten/GeoCore.h"
#include <cstring>
#include <new>

GIChartMap* GIChartMap::Create(int32_t width, int32_t height)
{
    void* memory = NewWithLabel(sizeof(GIChartMap), kMemGI, true, 16, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    GIChartMap* map = new (memory) GIChartMap();
    map->width = width;
    map->height = height;
    // Widened before multiplying, since 65536 x 65536 would overflow 32 bits.
    const int64_t count = static_cast<int64_t>(width) * height;
    if (width > 0 && height > 0 && count > 0)
    {
        map->values = static_cast<int32_t*>(
            AllocateWithLabel(static_cast<size_t>(count) * 4, 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (map->values == nullptr)
        {
            Destroy(map);
            return nullptr;
        }
        std::memset(map->values, 0, static_cast<size_t>(count) * 4);
    }
    return map;
}

void GIChartMap::Destroy(GIChartMap* map)
{
    if (map == nullptr)
        return;
    if (map->values != nullptr)
        FreeWithLabel(map->values, kMemGI);
    // Placement new built the record, so its destructor is called by hand before the memory goes
    // back.
    map->~GIChartMap();
    FreeWithLabel(map, kMemGI);
}

bool GIChartMap::Read(Geo::IGeoStream& stream, uint64_t bytesLeft)
{
    int32_t w = 0, h = 0;
    if (stream.Read(&w, 4, 1) != 1 || stream.Read(&h, 4, 1) != 1)
        return false;
    width = w;
    height = h;
    const int64_t count = static_cast<int64_t>(w) * h;
    if (w <= 0 || h <= 0 || count <= 0)
        return true; // empty (a product of 0 or less)
    // The 8 bytes are the two sizes just read. Dividing the rest avoids multiplying a count taken
    // from the file: a 4 x 3 map needs bytesLeft of at least 56, as (56 - 8) / 4 = 12.
    if (bytesLeft < 8 || static_cast<uint64_t>(count) > (bytesLeft - 8) / 4)
        return false;
    if (values != nullptr)
        FreeWithLabel(values, kMemGI);
    values = static_cast<int32_t*>(
        AllocateWithLabel(static_cast<size_t>(count) * 4, 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (values == nullptr)
        return false;
    return stream.Read(values, 4, static_cast<size_t>(count)) == static_cast<size_t>(count);
}
