#pragma once
#include <cstdint>

// Blends two packed RGBA words (r in the low byte) by f of 0..255 (f/256 of
// the way from c0 to c1), two byte lanes at a time in 32-bit unsigned
// arithmetic; the wrap-around of a negative difference cancels out within
// each lane.
inline uint32_t BlendColorWords(uint32_t c0, uint32_t c1, uint32_t f)
{
    const uint32_t low = ((c0 & 0x00FF00FFu) + ((((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu)) * f) >> 8)) & 0x00FF00FFu;
    const uint32_t high = ((c0 & 0xFF00FF00u) + f * (((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8))) & 0xFF00FF00u;
    return low | high;
}
