#include "render/textures/blit/HalfFloat.h"

namespace blit
{
uint32_t g_HalfToFloatTable[65536];
uint16_t g_FloatToHalfBaseTable[512];

namespace
{
uint32_t HalfToFloatBits(uint32_t h)
{
    const uint32_t s = h >> 15;
    const uint32_t e = (h >> 10) & 31;
    uint32_t m = h & 0x3FF;
    if (e == 31)
        return s << 31 | 0x7F800000 | m << 13;
    if (e != 0)
        return s << 31 | (e + 112) << 23 | m << 13;
    if (m == 0)
        return s << 31;
    // Denormal: normalise the mantissa.
    uint32_t k = 0;
    while ((m & 0x400) == 0)
    {
        m <<= 1;
        ++k;
    }
    m &= ~0x400u;
    return s << 31 | (113 - k) << 23 | m << 13;
}

// Built before main, so every image operation sees complete tables.
[[maybe_unused]] const bool s_HalfTablesBuilt = (InitHalfTables(), true);
} // namespace

void InitHalfTables()
{
    for (uint32_t h = 0; h < 65536; ++h)
        g_HalfToFloatTable[h] = HalfToFloatBits(h);
    for (uint32_t e = 0; e < 256; ++e)
    {
        // Exponent 142 (half exponent 30) is left to the slow path, which
        // handles a rounding carry into infinity.
        const uint16_t base = e >= 113 && e <= 141 ? uint16_t((e - 112) << 10) : uint16_t(0);
        g_FloatToHalfBaseTable[e] = base;
        g_FloatToHalfBaseTable[e + 256] = base != 0 ? uint16_t(base | 0x8000) : uint16_t(0);
    }
}

uint16_t ConvertFloatToHalfSlow(uint32_t b)
{
    const uint32_t s = (b >> 16) & 0x8000;
    const int32_t exponent = int32_t((b >> 23) & 0xFF);
    int32_t e = exponent - 112;
    uint32_t m = b & 0x7FFFFF;
    if (e <= 0)
    {
        if (e < -10)
            return 0;   // below half the smallest denormal: positive zero
        m = (m | 0x800000) >> (113 - exponent);
        if (m & 0x1000)
            m += 0x2000;
        return uint16_t(s | (m >> 13));
    }
    if (exponent == 255)
        return uint16_t(s | 0x7C00 | (m >> 13));
    if (m & 0x1000)
    {
        m += 0x2000;
        if (m & 0x800000)
        {
            m = 0;
            ++e;
        }
    }
    if (e >= 31)
        return uint16_t(s | 0x7C00);
    return uint16_t(s | uint32_t(e) << 10 | m >> 13);
}
} // namespace blit
