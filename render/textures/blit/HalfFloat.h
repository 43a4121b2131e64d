#pragma once
#include <cstdint>
#include <cstring>

// Float <-> half-float conversion of the image blitters. Float to half ROUNDS
// half up on the magnitude and flushes the smallest values to positive zero;
// this is deliberately not the math library's truncating converter
// (math::FloatToHalf): 65520.0 gives 0x7C00 here and 0x7BFF there.
namespace blit
{
// Half bits -> float bits (65536 entries) and float sign+exponent -> half base
// (512 entries). Built by a static initialiser before main runs, read-only after.
extern uint32_t g_HalfToFloatTable[65536];
extern uint16_t g_FloatToHalfBaseTable[512];

// Fills both tables. Runs once at static initialisation; idempotent.
void InitHalfTables();

// The exact rules for the inputs the base table leaves open (zero base).
uint16_t ConvertFloatToHalfSlow(uint32_t floatBits);

inline float ConvertHalfToFloat(uint16_t half)
{
    float result;
    std::memcpy(&result, &g_HalfToFloatTable[half], sizeof(result));
    return result;
}

inline uint16_t ConvertFloatToHalf(float value)
{
    if (value == 0.0f)
        return 0;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const uint32_t base = g_FloatToHalfBaseTable[bits >> 23];
    if (base != 0)
        return uint16_t(base + (((bits & 0x7FFFFF) + 0x1000) >> 13));
    return ConvertFloatToHalfSlow(bits);
}
} // namespace blit
