// The library's allocators: labelled, in-place and chained.
#include "animator/gaitwork/Allocator.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>

using namespace gaitwork::memory;

namespace
{
bool Aligned(const void* p, size_t alignment) { return reinterpret_cast<uintptr_t>(p) % alignment == 0; }

TEST(GaitworkAllocatorTest, ForwardsWithTheRequestedAlignment)
{
    GaitworkAllocator alloc(kMemAnimation);
    void* p = alloc.Allocate(40, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Aligned(p, 16));
    std::memset(p, 0xAB, 40);
    alloc.Deallocate(p);
    alloc.Deallocate(nullptr);
}

TEST(InPlaceAllocatorTest, CarvesAlignedPiecesAndRefusesWhatDoesNotFit)
{
    alignas(128) uint8_t block[64];
    InPlaceAllocator alloc(block, sizeof(block));
    uint8_t* a = static_cast<uint8_t*>(alloc.Allocate(3, 1));
    EXPECT_EQ(a, block);
    uint8_t* b = static_cast<uint8_t*>(alloc.Allocate(16, 16));
    EXPECT_EQ(b, block + 16);
    EXPECT_EQ(alloc.GetUsed(), 32u);
    // 33 bytes at 32 would pass the end: null, and the cursor stays.
    EXPECT_EQ(alloc.Allocate(33, 1), nullptr);
    EXPECT_EQ(alloc.GetUsed(), 32u);
    // An alignment that carries the start past the end fails the same way.
    EXPECT_EQ(alloc.Allocate(1, 128), nullptr);
    EXPECT_EQ(alloc.GetUsed(), 32u);
    // What remains can still be taken exactly.
    EXPECT_EQ(alloc.Allocate(32, 4), block + 32);
    EXPECT_EQ(alloc.GetUsed(), 64u);
    EXPECT_EQ(alloc.Allocate(1, 1), nullptr);
    EXPECT_NE(alloc.Allocate(0, 1), nullptr); // an empty piece at the very end fits
}

TEST(ChainedAllocatorTest, ResetWithoutBlocksDoesNothing)
{
    ChainedAllocator alloc(256);
    alloc.Reset();
    EXPECT_EQ(alloc.GetBlockCount(), 0u);
    void* p = alloc.Allocate(8, 8);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(alloc.GetBlockCount(), 1u);
    alloc.Reset();
    alloc.Reset();
    EXPECT_EQ(alloc.GetBlockCount(), 0u);
    EXPECT_NE(alloc.Allocate(8, 8), nullptr); // starts over with a fresh block
    EXPECT_EQ(alloc.GetBlockCount(), 1u);
}

TEST(ChainedAllocatorTest, AnAllocationLargerThanTheBlockSizeGetsABlockOfItsOwn)
{
    ChainedAllocator alloc(256);
    uint8_t* small = static_cast<uint8_t*>(alloc.Allocate(16, 16));
    ASSERT_NE(small, nullptr);
    uint8_t* large = static_cast<uint8_t*>(alloc.Allocate(1000, 16));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(alloc.GetBlockCount(), 2u);
    EXPECT_TRUE(Aligned(large, 16));
    std::memset(large, 0x5A, 1000); // the whole piece is usable
    std::memset(small, 0x11, 16);
    EXPECT_EQ(large[999], 0x5A);
}

// Allocations that fill blocks to the last byte they may hand out stay
// inside the block: the address sanitizer sees any byte written past it.
TEST(ChainedAllocatorTest, AllocationsThatFillABlockStayInsideIt)
{
    struct Case
    {
        size_t blockSize;
        size_t size;
        size_t alignment;
    };
    const Case cases[] = {{64, 1, 1}, {64, 3, 4}, {64, 16, 16}, {64, 100, 16}, {100, 7, 8}, {256, 250, 16}, {48, 48, 1}};
    for (const Case& c : cases)
    {
        ChainedAllocator alloc(c.blockSize);
        size_t blocks = 0;
        for (int i = 0; i < 200; ++i)
        {
            uint8_t* p = static_cast<uint8_t*>(alloc.Allocate(c.size, c.alignment));
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(Aligned(p, c.alignment));
            std::memset(p, i, c.size);
            blocks = alloc.GetBlockCount();
        }
        EXPECT_GE(blocks, 2u) << c.blockSize << " " << c.size; // the walk crossed into later blocks
    }
    // A first piece of exactly the block size fits the first block.
    ChainedAllocator exact(128);
    std::memset(exact.Allocate(128, 1), 1, 128);
    EXPECT_EQ(exact.GetBlockCount(), 1u);
    std::memset(exact.Allocate(16, 1), 1, 16);
    EXPECT_EQ(exact.GetBlockCount(), 2u);
}

TEST(ChainedAllocatorTest, AReservedBlockHoldsTheReservedBytes)
{
    ChainedAllocator alloc(64);
    alloc.ReserveBlock(0);
    EXPECT_EQ(alloc.GetBlockCount(), 0u);
    // The first reserved block is of the byte count, even below the block size.
    alloc.ReserveBlock(40);
    EXPECT_EQ(alloc.GetBlockCount(), 1u);
    std::memset(alloc.Allocate(40, 1), 7, 40);
    EXPECT_EQ(alloc.GetBlockCount(), 1u);
    // A later one is at least the block size, linked after the tail.
    alloc.ReserveBlock(10);
    EXPECT_EQ(alloc.GetBlockCount(), 2u);
    std::memset(alloc.Allocate(64, 1), 7, 64);
    EXPECT_EQ(alloc.GetBlockCount(), 2u);
    alloc.ReserveBlock(500);
    std::memset(alloc.Allocate(500, 1), 7, 500);
    EXPECT_EQ(alloc.GetBlockCount(), 3u);
}
} // namespace
