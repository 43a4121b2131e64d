#pragma once
// Input data for the benchmarks.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// count bytes from a fixed random sequence (the same bytes in every run).
inline std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed = 1)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}
