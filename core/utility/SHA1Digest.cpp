/*
 * Computes SHA-1 by mixing the input, 64 bytes at a time, into five 32-bit state words.
 * ComputeSHA1 runs ProcessBlock over the whole blocks in place, then over a padded stack copy of
 * the remainder, and writes the state out high byte first. The state carries over from block to
 * block, so their order matters.
 */
#include "core/utility/SHA1Digest.h"
#include "core/utility/StringUtility.h"
#include <cstring>

namespace
{
// k must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit value.
inline uint32_t Rol(uint32_t x, int k)
{
    return (x << k) | (x >> (32 - k));
}

void ProcessBlock(uint32_t (&h)[5], const uint8_t* block)
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = ((uint32_t)block[4 * i] << 24) | ((uint32_t)block[4 * i + 1] << 16) |
               ((uint32_t)block[4 * i + 2] << 8) | (uint32_t)block[4 * i + 3];
    for (int i = 16; i < 80; ++i)
        w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i)
    {
        uint32_t f, k;
        if (i < 20)      { f = (b & c) | (~b & d);          k = 0x5A827999u; }
        else if (i < 40) { f = b ^ c ^ d;                   k = 0x6ED9EBA1u; }
        else if (i < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDCu; }
        else             { f = b ^ c ^ d;                   k = 0xCA62C1D6u; }
        uint32_t t = Rol(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rol(b, 30);
        b = a;
        a = t;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e;
}
}

void ComputeSHA1(const void* data, size_t length, uint8_t (&digest)[20])
{
    uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t whole = length / 64;
    for (size_t i = 0; i < whole; ++i)
        ProcessBlock(h, p + 64 * i);

    // Padding: 0x80, zeros, and the bit length as a big-endian 64-bit number.
    uint8_t tail[128] = {};
    size_t rest = length - whole * 64;
    // With nothing left over the copy is skipped, so a null data pointer with length 0 never
    // reaches memcpy.
    if (rest > 0)
        memcpy(tail, p + whole * 64, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and the length take 9 bytes: 55 left-over bytes still fit one block (55 + 9 =
    // 64), while 56 need a second.
    size_t tailLength = rest < 56 ? 64 : 128;
    uint64_t bits = (uint64_t)length * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailLength - 1 - i] = (uint8_t)(bits >> (8 * i));
    for (size_t off = 0; off < tailLength; off += 64)
        ProcessBlock(h, tail + off);

    for (int i = 0; i < 5; ++i)
    {
        digest[4 * i] = (uint8_t)(h[i] >> 24);
        digest[4 * i + 1] = (uint8_t)(h[i] >> 16);
        digest[4 * i + 2] = (uint8_t)(h[i] >> 8);
        digest[4 * i + 3] = (uint8_t)h[i];
    }
}

std::string ComputeSHA1Text(const void* data, size_t length)
{
    uint8_t digest[20];
    ComputeSHA1(data, length, digest);
    return BytesToHexString(digest, sizeof(digest));
}
