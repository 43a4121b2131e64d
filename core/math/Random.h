#pragma once
#include <cstdint>

// Xorshift generator with 128 bits of state (x, y, z, w).
struct Xorshift128
{
    uint32_t x, y, z, w;

    // x = seed, then each word is the previous one times 1812433253 plus 1 (mod 2^32).
    constexpr void Seed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    uint32_t Next()
    {
        const uint32_t s = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ s ^ (s >> 8);
        return w;
    }
};

// The engine-wide generator, seeded from the calendar time during static
// initialisation and never re-seeded afterwards. It takes no lock: it is for
// the main thread, where the scripting API's random functions run.
extern Xorshift128 GlobalRandom;
Xorshift128* GetGlobalRandom();
// Seeds GlobalRandom with the current calendar time in seconds (truncated to 32 bits).
void SeedGlobalRandomFromTime();
