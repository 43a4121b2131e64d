/*
 * Exercises an allocator that works inside one caller-supplied memory range: smallest size,
 * rounding, alignment, merging, resizing and detection of damage. Each test takes its memory from
 * Pool, gets a handle from Create and then allocates, resizes and releases through it. Two checks
 * back the expectations: tlsf_verify returns 0 while the structure is consistent, and Walk lists
 * the blocks so that merging can be seen. The Pool must outlive its handle, since destroying it
 * frees the managed memory.
 */
#include "core/memory/TLSF.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
struct Block { void* ptr; size_t size; bool used; };

// The lambda captures nothing, so that it can be passed as a plain callback; the vector reaches it
// through the user pointer instead.
std::vector<Block> Walk(tlsf_t tlsf)
{
    std::vector<Block> blocks;
    tlsf_walk_blocks(tlsf, [](void* ptr, size_t size, int used, void* user) {
        static_cast<std::vector<Block>*>(user)->push_back({ptr, size, used != 0});
    }, &blocks);
    return blocks;
}

// A pool over page-aligned memory of the given size (block addresses are then
// the same on every run).
class Pool
{
public:
    // aligned_alloc is given a size rounded up to a multiple of its alignment, so 6575 bytes
    // reserve 8192. m_Bytes keeps the unrounded figure, which lets a test offer a pool that is one
    // byte too small.
    explicit Pool(size_t bytes) : m_Memory(static_cast<char*>(aligned_alloc(4096, (bytes + 4095) & ~size_t(4095)))), m_Bytes(bytes) {}
    ~Pool() { free(m_Memory); }
    tlsf_t Create() { return tlsf_create(m_Memory, m_Bytes); }
private:
    char* m_Memory;
    size_t m_Bytes;
};
}

TEST(TLSF, SmallestPool)
{
    Pool exact(kTlsfMinimumPoolSize);
    tlsf_t tlsf = exact.Create();
    ASSERT_NE(nullptr, tlsf);
    const std::vector<Block> blocks = Walk(tlsf);
    ASSERT_EQ(1u, blocks.size());
    EXPECT_EQ(24u, blocks[0].size);
    EXPECT_FALSE(blocks[0].used);
    EXPECT_EQ(0, tlsf_verify(tlsf));
    void* p = tlsf_alloc_aligned(tlsf, 8, 24);
    EXPECT_NE(nullptr, p);
    // The 24-byte allocation took the only block, so even 8 bytes can't be served.
    EXPECT_EQ(nullptr, tlsf_alloc_aligned(tlsf, 8, 8));
    tlsf_release(tlsf, p);
    EXPECT_EQ(0, tlsf_verify(tlsf));

    Pool tooSmall(kTlsfMinimumPoolSize - 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, tooSmall.Create());
    EXPECT_EQ("tlsf_create: Pool size must be at least 6576 bytes.\n", testing::internal::GetCapturedStdout());
}

TEST(TLSF, RequestSizes)
{
    Pool pool(65536);
    tlsf_t tlsf = pool.Create();
    struct Case { size_t request; size_t block; };
    // Sizes round up to a multiple of 8 and never go below 24: 25 becomes 32, 100 becomes 104, and
    // 1 becomes 24.
    const Case cases[] = {{1, 24}, {8, 24}, {24, 24}, {25, 32}, {100, 104}};
    for (const Case& c : cases)
    {
        void* p = tlsf_alloc_aligned(tlsf, 8, c.request);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(c.block, tlsf_usable_size(p)) << c.request;
    }
    EXPECT_EQ(nullptr, tlsf_alloc_aligned(tlsf, 8, 0));
    EXPECT_EQ(nullptr, tlsf_alloc_aligned(tlsf, 8, size_t(1) << 32));
    EXPECT_EQ(0u, tlsf_usable_size(nullptr));
    EXPECT_EQ(0, tlsf_verify(tlsf));
}

TEST(TLSF, AlignedRequestsLeaveTheGapFree)
{
    Pool pool(65536);
    tlsf_t tlsf = pool.Create();
    // The blocks are kept allocated, so each stricter alignment has to be met in what the earlier
    // ones left.
    for (size_t alignment : {size_t(16), size_t(64), size_t(256), size_t(4096)})
    {
        void* p = tlsf_alloc_aligned(tlsf, alignment, 100);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % alignment);
        EXPECT_EQ(0, tlsf_verify(tlsf));
    }
    // Every gap in front of an aligned block is either absent or a free block
    // of at least the minimum size.
    for (const Block& b : Walk(tlsf))
    {
        if (!b.used)
        {
            EXPECT_GE(b.size, 24u);
        }
    }
}

TEST(TLSF, FreeingAdjacentBlocksInAnyOrderMerges)
{
    // next_permutation visits all six orders only when it starts from the sorted one.
    int order[] = {0, 1, 2};
    do
    {
        Pool pool(16384);
        tlsf_t tlsf = pool.Create();
        void* blocks[3];
        for (void*& b : blocks)
            b = tlsf_alloc_aligned(tlsf, 8, 200);
        for (int i : order)
        {
            tlsf_release(tlsf, blocks[i]);
            ASSERT_EQ(0, tlsf_verify(tlsf));
        }
        const std::vector<Block> walk = Walk(tlsf);
        // A single free block shows that the three merged with each other and also with the free
        // tail behind them.
        ASSERT_EQ(1u, walk.size());
        EXPECT_FALSE(walk[0].used);
    } while (std::next_permutation(order, order + 3));
}

TEST(TLSF, ResizeInPlaceOrMove)
{
    Pool pool(16384);
    tlsf_t tlsf = pool.Create();
    char* a = static_cast<char*>(tlsf_alloc_aligned(tlsf, 8, 100));
    memset(a, 0x11, 100);
    // The last block before the free tail grows in place.
    char* grown = static_cast<char*>(tlsf_resize(tlsf, a, 8, 2000));
    EXPECT_EQ(a, grown);
    EXPECT_GE(tlsf_usable_size(grown), 2000u);
    EXPECT_EQ(0, tlsf_verify(tlsf));
    // Shrinking trims the tail in place.
    EXPECT_EQ(a, tlsf_resize(tlsf, a, 8, 50));
    EXPECT_EQ(0, tlsf_verify(tlsf));

    // A new alignment the pointer does not meet moves it.
    const uintptr_t address = reinterpret_cast<uintptr_t>(a);
    // The AND keeps the lowest set bit, the largest power of two that divides the address;
    // doubling it gives an alignment the address can't meet. An address ending in 0xb0 yields 16,
    // hence 32.
    const size_t alignment = size_t(address & (0 - address)) * 2;
    char* moved = static_cast<char*>(tlsf_resize(tlsf, a, alignment, 50));
    ASSERT_NE(nullptr, moved);
    EXPECT_NE(a, moved);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(moved) % alignment);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(0x11, moved[i]);
    EXPECT_EQ(0, tlsf_verify(tlsf));

    // No room: null, and the block stays as it was.
    EXPECT_EQ(nullptr, tlsf_resize(tlsf, moved, 8, 100000));
    EXPECT_EQ(0x11, moved[0]);
    // Resizing to zero releases the block and returns null. The walk below then finds one block,
    // so the place left by the earlier move was freed too.
    EXPECT_EQ(nullptr, tlsf_resize(tlsf, moved, 8, 0));
    EXPECT_EQ(0, tlsf_verify(tlsf));
    ASSERT_EQ(1u, Walk(tlsf).size());
}

// Runs a mix of allocations, resizes and releases against a list of live blocks. Each block is
// filled with one byte value that is checked before the block is touched again, so overlapping
// blocks or a bad copy would show up as a wrong byte.
TEST(TLSF, RandomSequencesVerifyClean)
{
    for (unsigned seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(seed);
        Pool pool(1 << 20);
        tlsf_t tlsf = pool.Create();
        std::mt19937 random(seed);
        struct Live { unsigned char* ptr; size_t size; unsigned char fill; };
        std::vector<Live> live;
        for (int i = 0; i < 5000; ++i)
        {
            const int action = int(random() % 3);
            // An empty list forces an allocation, because the other branch takes a remainder by
            // live.size().
            if (action == 0 || live.empty())
            {
                // About one request in four is drawn from 1 to 20000 bytes and the rest from 1 to
                // 300, mixing large and small blocks.
                const size_t size = 1 + random() % (random() % 4 == 0 ? 20000 : 300);
                // Gives 8, 16, 32, 64 or 128.
                const size_t alignment = size_t(8) << (random() % 5);
                unsigned char* p = static_cast<unsigned char*>(tlsf_alloc_aligned(tlsf, alignment, size));
                if (p)
                {
                    ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(p) % alignment);
                    memset(p, i & 0xFF, size);
                    live.push_back({p, size, static_cast<unsigned char>(i)});
                }
            }
            else
            {
                const size_t index = random() % live.size();
                Live& l = live[index];
                for (size_t b = 0; b < l.size; ++b)
                    ASSERT_EQ(l.fill, l.ptr[b]);
                if (action == 1)
                {
                    const size_t size = 1 + random() % 4000;
                    unsigned char* q = static_cast<unsigned char*>(tlsf_resize(tlsf, l.ptr, 8, size));
                    // On null the old block is still valid and its entry stays unchanged.
                    if (q)
                    {
                        // Only the smaller of the two sizes is preserved: going from 300 to 120
                        // bytes, 120 are compared. The refill then covers any bytes gained, so the
                        // next check can span the whole block.
                        for (size_t b = 0; b < std::min(size, l.size); ++b)
                            ASSERT_EQ(l.fill, q[b]);
                        memset(q, l.fill, size);
                        l.ptr = q;
                        l.size = size;
                    }
                }
                else
                {
                    tlsf_release(tlsf, l.ptr);
                    live.erase(live.begin() + long(index));
                }
            }
            if (i % 100 == 0)
            {
                ASSERT_EQ(0, tlsf_verify(tlsf)) << "step " << i;
            }
        }
        for (const Live& l : live)
            tlsf_release(tlsf, l.ptr);
        EXPECT_EQ(0, tlsf_verify(tlsf));
        EXPECT_EQ(1u, Walk(tlsf).size());
    }
}

TEST(TLSF, VerifyFindsCorruption)
{
    Pool pool(16384);
    tlsf_t tlsf = pool.Create();
    char* a = static_cast<char*>(tlsf_alloc_aligned(tlsf, 8, 64));
    // b stays allocated so that a, once released, does not merge with the free tail.
    char* b = static_cast<char*>(tlsf_alloc_aligned(tlsf, 8, 64));
    tlsf_release(tlsf, a);
    ASSERT_EQ(0, tlsf_verify(tlsf));
    // Clear the free bit of the freed block: lists and blocks disagree.
    size_t size;
    // The size word sits 8 bytes before the user pointer. Sizes are multiples of 8, which leaves
    // its low bits for flags.
    memcpy(&size, a - 8, sizeof(size));
    size &= ~size_t(1);
    memcpy(a - 8, &size, sizeof(size));
    EXPECT_LT(tlsf_verify(tlsf), 0);
    (void)b;
}

TEST(TLSF, WalkWithoutWalkerPrintsEachBlock)
{
    Pool pool(16384);
    tlsf_t tlsf = pool.Create();
    void* p = tlsf_alloc_aligned(tlsf, 8, 40);
    testing::internal::CaptureStdout();
    tlsf_walk_blocks(tlsf, nullptr, nullptr);
    const std::string output = testing::internal::GetCapturedStdout();
    char expected[64];
    // The size is printed in hexadecimal, so 40 appears as 28, and the block itself starts 16
    // bytes before the user pointer.
    snprintf(expected, sizeof(expected), "\t%p used size: 28 (%p)\n", p, static_cast<void*>(static_cast<char*>(p) - 16));
    EXPECT_EQ(0u, output.find(expected)) << output;
    EXPECT_NE(std::string::npos, output.find(" free size: "));
}
