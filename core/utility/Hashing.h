#pragma once
#include <cstddef>
#include <cstdint>

// CRC-32 (reflected, polynomial 0xEDB88320, as zlib and IEEE 802.3):
// CRCDone(CRCFeed(CRCBegin(), data, n)).
uint32_t CRCBegin();
uint32_t CRCFeed(uint32_t state, const void* bytes, size_t count);
uint32_t CRCDone(uint32_t state);

// MurmurHash2A (32-bit, length mixed in at the end).
uint32_t ComputeMurmurHash2A(const void* bytes, uint32_t count, uint32_t seed);
// MurmurHash64A.
uint64_t ComputeMurmurHash64A(const void* bytes, uint32_t count, uint64_t seed);
// FNV-1a over the characters as signed bytes, with a final mix; keys names.
uint32_t ComputeStringHash(const char* text);
