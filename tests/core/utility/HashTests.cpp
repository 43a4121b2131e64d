/*
 * Compares the hash functions and their text forms with fixed reference values. Inputs are chosen
 * around the places where an algorithm changes its path, such as split feeds, block limits and
 * bytes from 0x80 up. Further checks cover chaining through seeds, the digit order of the two ID
 * types and the marker bits of random GUIDs.
 */
#include "core/utility/GUID.h"
#include "core/utility/Hash128.h"
#include "core/utility/Hashing.h"
#include "core/utility/MD5Digest.h"
#include "core/utility/StringUtility.h"
#include "core/utility/SHA1Digest.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

TEST(Hashing, CRC32)
{
    struct Case
    {
        std::string text;
        uint32_t crc;
    } cases[] = {
        {"", 0},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {"a", 0xE8B7BE43u},
    };
    for (const Case& c : cases)
    {
        // The state starts with all bits set, and an unfed state must finish as 0, the value
        // expected for the first case.
        EXPECT_EQ(CRCDone(CRCFeed(CRCBegin(), c.text.data(), c.text.size())), c.crc) << c.text;
        // Fed in pieces, with an empty feed between them.
        uint32_t state = CRCBegin();
        // Nine characters split into 4 and 5. A single character gives an empty first piece, which
        // must leave the state unchanged.
        size_t half = c.text.size() / 2;
        state = CRCFeed(state, c.text.data(), half);
        state = CRCFeed(state, c.text.data(), 0);
        state = CRCFeed(state, c.text.data() + half, c.text.size() - half);
        EXPECT_EQ(CRCDone(state), c.crc) << c.text;
    }
    EXPECT_EQ(CRCBegin(), 0xFFFFFFFFu);
}

namespace
{
// The published verification of 32- and 64-bit hashes: keys {}, {0}, {0,1},
// ... of lengths 0 to 255 hashed with seed 256 - length, then the array of
// results hashed with seed 0; the first four bytes, little-endian.
template<class Hash>
uint32_t VerificationValue(Hash hash, size_t hashBytes)
{
    // The results are packed one after another, so the last hash runs over 1024 bytes for a 4-byte
    // hash and 2048 for an 8-byte one.
    std::vector<uint8_t> key(256), hashes(256 * hashBytes), final(hashBytes);
    for (int i = 0; i < 256; ++i)
    {
        key[i] = (uint8_t)i;
        // Hashes i bytes, so the byte just stored is used from the next round on, and round 0
        // hashes an empty key.
        hash(key.data(), i, 256 - i, &hashes[i * hashBytes]);
    }
    hash(hashes.data(), (int)hashes.size(), 0, final.data());
    // The last byte is cast before the shift, because a value from 0x80 up moved by 24 bits would
    // not fit in a signed int.
    return final[0] | (final[1] << 8) | (final[2] << 16) | ((uint32_t)final[3] << 24);
}
}

TEST(Hashing, MurmurHashes)
{
    // Gives the hash the common signature that the verification calls. The result is stored in the
    // machine's byte order, so the expected values assume little-endian.
    auto murmur2A = [](const void* key, int len, uint32_t seed, void* out) {
        uint32_t h = ComputeMurmurHash2A(key, len, seed);
        memcpy(out, &h, 4);
    };
    auto murmur64A = [](const void* key, int len, uint32_t seed, void* out) {
        uint64_t h = ComputeMurmurHash64A(key, len, seed);
        memcpy(out, &h, 8);
    };
    EXPECT_EQ(VerificationValue(murmur2A, 4), 0x7FBD4396u);
    EXPECT_EQ(VerificationValue(murmur64A, 8), 0x1F0D3804u);
    EXPECT_EQ(ComputeMurmurHash2A("", 0, 0), 0u);
    // The particle collision cache's empty and deleted keys differ.
    int32_t cellMax[3] = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, cellZero[3] = {0, 0, 0};
    // The length of 12 covers the three 32-bit cell coordinates.
    EXPECT_NE(ComputeMurmurHash64A(cellMax, 12, 0xDEADBEEF186726FEull), ComputeMurmurHash64A(cellZero, 12, 0xDEADBEEF186726FEull));
}

TEST(Hashing, SpookyHashV2)
{
    // Message bytes i + 128, both seeds 0: the reference results.
    uint8_t message[512];
    // The cast wraps, so the message starts at 0x80, reaches 0xFF at index 127 and goes on with 0
    // at index 128.
    for (int i = 0; i < 512; ++i)
        message[i] = (uint8_t)(i + 128);
    struct Case
    {
        size_t length;
        uint64_t h1, h2;
    } cases[] = {
        {0, 0x232706fc6bf50919ull, 0x8b72ee65b4e851c7ull},
        {1, 0xa3bf77d970de1d26ull, 0x7585c07813503b1bull},
        {15, 0x68e09c3383ec01f9ull, 0x03fc84b7e6beb112ull},
        {16, 0x8d4789b8f274736cull, 0x571fc8b06e34f05dull},
        {31, 0xf99c41b7027bca7cull, 0xb7f22776b43a1e77ull},
        {32, 0x8382f14fe5cfc8b6ull, 0x97bee62a5b8d415eull},
        {191, 0x57067b56e13d9e19ull, 0x2f4af0dc8be304d6ull},
        {192, 0x246ed6ee77e012bdull, 0xd3aeed226839e477ull},
        {300, 0x5442ec1537e2b1daull, 0x6df5ca2601f64e63ull},
        {511, 0x7195ceb7cc1c8250ull, 0x2e1729409b8fd713ull},
    };
    for (const Case& c : cases)
    {
        // The two variables carry the seeds in and the hash out, so they must be set to zero again
        // for each case.
        uint64_t h1 = 0, h2 = 0;
        SpookyHash128(message, c.length, &h1, &h2);
        EXPECT_EQ(h1, c.h1) << c.length;
        EXPECT_EQ(h2, c.h2) << c.length;
    }

    // 191 bytes take the short form, 192 the block form.
    uint64_t a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    // The short form agrees with the main function at 191 bytes and differs at 192, which fixes
    // where the main function switches.
    SpookyHashShort(message, 191, &a1, &a2);
    EXPECT_EQ(a1, 0x57067b56e13d9e19ull);
    SpookyHashShort(message, 192, &b1, &b2);
    EXPECT_NE(b1, 0x246ed6ee77e012bdull);

    // Chaining: the first result seeds the second piece; differs from one call.
    Hash128 chained;
    SpookyHash128(message, 100, &chained.hashData.u64[0], &chained.hashData.u64[1]);
    // The result of the first 100 bytes is still in place and acts as the seeds of this call.
    SpookyHash128(message + 100, 100, &chained.hashData.u64[0], &chained.hashData.u64[1]);
    Hash128 whole;
    SpookyHash128(message, 200, &whole.hashData.u64[0], &whole.hashData.u64[1]);
    EXPECT_NE(chained, whole);
    whole.Reset();
    EXPECT_EQ(whole, Hash128());
}

TEST(Hashing, StringHashIsFnv1aOverSignedBytesWithFinalMix)
{
    // The final mix is repeated here so that plain FNV-1a values can serve as the reference. The
    // arithmetic wraps at 32 bits, which unsigned integers guarantee.
    auto mix = [](uint32_t h) {
        h += h << 13;
        h ^= h >> 7;
        h += h << 3;
        h ^= h >> 17;
        h += h << 5;
        return h;
    };
    // Published FNV-1a (32-bit) values of ASCII texts.
    EXPECT_EQ(ComputeStringHash(""), mix(0x811C9DC5u));
    EXPECT_EQ(ComputeStringHash("a"), mix(0xE40C292Cu));
    EXPECT_EQ(ComputeStringHash("foobar"), mix(0xBF9CF968u));
    // A byte from 0x80 is widened as a signed value.
    EXPECT_EQ(ComputeStringHash("\xC3"), mix((0x811C9DC5u ^ 0xFFFFFFC3u) * 0x01000193u));
    // As a signed byte 0xC3 becomes 0xFFFFFFC3, which also flips the upper 24 bits of the state.
    // Changing the widening would change the hash of every text containing such a byte once.
    EXPECT_NE(ComputeStringHash("\xC3"), mix((0x811C9DC5u ^ 0xC3u) * 0x01000193u));
}

TEST(Hashing, TextForms)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.hashData.bytes[i] = (uint8_t)i;
    // The bytes are written in order, high digit first, so byte 0x0A reads 0a.
    EXPECT_EQ(Hash128ToString(hash), "000102030405060708090a0b0c0d0e0f");
    hash.hashData.bytes[15] = 0xAB;
    EXPECT_EQ(Hash128ToString(hash).substr(30), "ab");

    GUID guid = {{0, 1, 0xF, 0x10}};
    // Each 32-bit word is written lowest digit first, the reverse of normal hexadecimal: 0x10
    // reads 01000000 and 0x12345678 reads 87654321.
    EXPECT_EQ(GUIDToString(guid), "00000000" "10000000" "f0000000" "01000000");
    GUID ordered = {{0x12345678, 0xFEDCBA98, 0, 0xFFFFFFFF}};
    EXPECT_EQ(GUIDToString(ordered), "87654321" "89abcdef" "00000000" "ffffffff");

    GUID a, b;
    // Stops the test on failure, since the comparisons below need both values to be filled in.
    ASSERT_TRUE(GenerateGUID(a));
    ASSERT_TRUE(GenerateGUID(b));
    EXPECT_NE(GUIDToString(a), GUIDToString(b));
    // The marker bits are checked in the raw bytes, because the text form reverses the digits of
    // each word.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&a);
    EXPECT_EQ(bytes[6] >> 4, 4);       // random UUID version
    EXPECT_EQ(bytes[8] & 0xC0, 0x80);  // its variant
}

TEST(Hashing, SHA1Text)
{
    // The lengths exercise the padding. 56 bytes leave too little of a 64-byte block for the end
    // mark and length, so a second block is needed. One million bytes are exactly 15625 blocks, so
    // the padding fills a block of its own.
    struct Case
    {
        std::string data;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases)
    {
        std::string text = ComputeSHA1Text(c.data.data(), c.data.size());
        // The message is cut to 20 characters so that a failure does not print the million-byte
        // input.
        EXPECT_EQ(text, c.digest) << c.data.substr(0, 20);
        EXPECT_EQ(text.size(), 40u);
    }
}

TEST(Hashing, MD5OfTheRFC1321TestSuite)
{
    // The text of 62 characters leaves no room for the padding in its 64-byte block, and the one
    // of 80 characters is itself longer than a block.
    const struct
    {
        std::string data;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
    {
        uint8_t digest[16];
        EXPECT_TRUE(ComputeMD5(c.data.data(), c.data.size(), digest));
        // The raw digest is turned into lower-case hexadecimal, so this comparison depends on
        // BytesToHexString as well.
        EXPECT_EQ(BytesToHexString(digest, 16), c.digest) << c.data;
    }
}
