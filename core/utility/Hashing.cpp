/*
 * Computes checksums and non-cryptographic hashes of byte buffers and strings. CRC-32 is split
 * into begin, feed and done steps, with the caller carrying the state between them, while the
 * Murmur and string hashes take their whole input in one call. The Murmur functions assemble words
 * byte by byte, so an input hashes alike on hosts of either byte order and needs no alignment.
 */
#include "core/utility/Hashing.h"
#include <cstring>

namespace
{
struct CRCTable
{
    uint32_t entries[256];
    constexpr CRCTable() : entries()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
    }
};

// Built at compile time, so static initialisers can use the CRC functions in any order.
constexpr CRCTable kCRCTable;

inline uint32_t ReadLE32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

inline uint64_t ReadLE64(const uint8_t* p)
{
    return (uint64_t)ReadLE32(p) | ((uint64_t)ReadLE32(p + 4) << 32);
}
}

uint32_t CRCBegin()
{
    return 0xFFFFFFFFu;
}

uint32_t CRCFeed(uint32_t state, const void* bytes, size_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // Feeding data in pieces gives the same state as feeding it whole, and a count of 0 leaves the
    // state as it was.
    for (size_t i = 0; i < count; ++i)
        state = kCRCTable.entries[(state ^ p[i]) & 0xFF] ^ (state >> 8);
    return state;
}

uint32_t CRCDone(uint32_t state)
{
    return ~state;
}

uint32_t ComputeMurmurHash2A(const void* bytes, uint32_t count, uint32_t seed)
{
    const uint32_t m = 0x5BD1E995u;
    const int r = 24;
    auto mix = [&](uint32_t& h, uint32_t k) {
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
    };
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint32_t h = seed;
    uint32_t remaining = count;
    while (remaining >= 4)
    {
        mix(h, ReadLE32(p));
        p += 4;
        remaining -= 4;
    }
    uint32_t t = 0;
    switch (remaining)
    {
        case 3: t ^= (uint32_t)p[2] << 16; [[fallthrough]];
        case 2: t ^= (uint32_t)p[1] << 8; [[fallthrough]];
        case 1: t ^= (uint32_t)p[0];
    }
    // Mixed in even when no bytes remain and t is 0, unlike the 64-bit function, which skips an
    // empty tail.
    mix(h, t);
    mix(h, count);
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

uint64_t ComputeMurmurHash64A(const void* bytes, uint32_t count, uint64_t seed)
{
    const uint64_t m = 0xC6A4A7935BD1E995ull;
    const int r = 47;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint64_t h = seed ^ ((uint64_t)count * m);
    uint32_t words = count / 8;
    for (uint32_t i = 0; i < words; ++i, p += 8)
    {
        uint64_t k = ReadLE64(p);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    uint32_t tail = count & 7;
    if (tail != 0)
    {
        for (uint32_t i = 0; i < tail; ++i)
            h ^= (uint64_t)p[i] << (8 * i);
        h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

// The text must be non-null and zero-terminated. An empty string skips the loop but still goes
// through the final mix.
uint32_t ComputeStringHash(const char* text)
{
    uint32_t h = 0x811C9DC5u;
    for (const char* p = text; *p != '\0'; ++p)
    {
        // Bytes from 0x80 are widened as signed: 0xC3 becomes 0xFFFFFFC3.
        h = (h ^ (uint32_t)(int32_t)(signed char)*p) * 0x01000193u;
    }
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}
