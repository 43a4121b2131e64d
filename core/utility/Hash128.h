#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A 128-bit content hash: two 64-bit words in memory order, as SpookyHash
// produces them.
struct Hash128
{
    union
    {
        uint8_t bytes[16];
        uint32_t u32[4];
        uint64_t u64[2];
    } hashData;

    Hash128() { Reset(); }
    Hash128(uint64_t h1, uint64_t h2) { hashData.u64[0] = h1; hashData.u64[1] = h2; }

    void Reset() { hashData.u64[0] = 0; hashData.u64[1] = 0; }
    bool operator==(const Hash128& o) const { return hashData.u64[0] == o.hashData.u64[0] && hashData.u64[1] == o.hashData.u64[1]; }
    bool operator!=(const Hash128& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "Hash128"; }
    // Sixteen "UInt8" fields "bytes[0]" to "bytes[15]"; in a stream, the
    // sixteen bytes in memory order.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]", "bytes[3]", "bytes[4]", "bytes[5]",
                                               "bytes[6]", "bytes[7]", "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(hashData.bytes[i], kNames[i]);
    }
};
static_assert(sizeof(Hash128) == 16, "Hash128 is 16 bytes");

// SpookyHash version 2. Both words are read as seeds and replaced by the
// hash, so pieces can be chained: the result of one is the seed of the next.
// Messages under 192 bytes take the short form.
void SpookyHash128(const void* bytes, size_t count, uint64_t* hash1, uint64_t* hash2);
void SpookyHashShort(const void* bytes, size_t count, uint64_t* hash1, uint64_t* hash2);

// The 16 bytes in memory order as 32 lower-case hex digits.
std::string Hash128ToString(const Hash128& hash);
