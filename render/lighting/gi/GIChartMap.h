#pragma once
#include <cstdint>

namespace Geo { class IGeoStream; }

// A system's chart map: one int32 per texel of the albedo render target;
// dilation mixes only texels of equal value. File form, little-endian:
// int32 width, int32 height, then width x height int32 values.
struct GIChartMap
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t* values = nullptr; // kMemGI, 16-byte aligned; null when empty

    // A map of width x height values (zeroed), no values when the product is
    // 0 or less; null when the allocation fails.
    static GIChartMap* Create(int32_t width, int32_t height);
    static void Destroy(GIChartMap* map);
    // Reads the map. bytesLeft is what the file holds after the position the
    // read starts at: a product of width and height that does not fit in it
    // fails before anything is allocated. A product of 0 or less is a valid
    // empty map.
    bool Read(Geo::IGeoStream& stream, uint64_t bytesLeft);
};
