/*
 * Checks a pool that serves fixed-size blocks carved from larger bubbles: size rounding, address
 * order, growth, refusal of oversized requests, reuse order and release of the backing memory.
 * Tests that count allocations take a starting number from the label's allocator and compare
 * against it, so they depend on nothing else allocating under that label in between.
 */
#include "core/memory/MemoryManager.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/BaseAllocator.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(MemoryPool, BlockAndBubbleSizes)
{
    // The 4-byte block size is raised to 8 and the 5000-byte bubble to 8192, giving 8192 / 8 =
    // 1024 blocks.
    MemoryPool small(false, "test", 4, 5000, kMemPoolAlloc);
    EXPECT_EQ(8, small.GetBlockSize());
    EXPECT_EQ(8192, small.GetBubbleSize());
    EXPECT_EQ(1024, small.GetBlocksPerBubble());

    // Only whole blocks count: 99 * 328 = 32472, and the 296 bytes left over are too few for
    // another. No bubble exists until the first Allocate.
    MemoryPool pool(false, "test", 328, 32768, kMemPoolAlloc);
    EXPECT_EQ(99, pool.GetBlocksPerBubble());
    EXPECT_EQ(0u, pool.GetBubbleCount());
}

TEST(MemoryPool, BlocksInAddressOrderAndANewBubbleWhenEmpty)
{
    MemoryPool pool(false, "test", 328, 32768, kMemPoolAlloc);
    std::vector<char*> blocks;
    for (int i = 0; i < 99; ++i)
        blocks.push_back(static_cast<char*>(pool.Allocate()));
    EXPECT_EQ(1u, pool.GetBubbleCount());
    for (int i = 1; i < 99; ++i)
        ASSERT_EQ(blocks[0] + 328 * i, blocks[size_t(i)]);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(blocks[0]) % 16);

    char* hundredth = static_cast<char*>(pool.Allocate(328));
    EXPECT_EQ(2u, pool.GetBubbleCount());
    // The second bubble may lie on either side of the first, so only the first bubble's range is
    // excluded.
    EXPECT_TRUE(hundredth < blocks[0] || hundredth >= blocks[0] + 32768);
    EXPECT_EQ(hundredth + 328, pool.Allocate());
}

TEST(MemoryPool, OversizedRequestIsReportedAndLeavesTheFreeList)
{
    MemoryPool pool(false, "test", 328, 32768, kMemPoolAlloc);
    char* first = static_cast<char*>(pool.Allocate());
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, pool.Allocate(329));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, output.find("requested larger amount than block size! requested: 329, blocksize: 328"));
    // The refused request must not use up a block, so the next one still directly follows the
    // first.
    EXPECT_EQ(first + 328, pool.Allocate());
}

TEST(MemoryPool, FreedBlocksComeBackLastFreedFirst)
{
    MemoryPool pool(false, "test", 24, 4096, kMemPoolAlloc);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    void* c = pool.Allocate();
    pool.Deallocate(a);
    pool.Deallocate(c);
    pool.Deallocate(nullptr);
    EXPECT_EQ(c, pool.Allocate());
    EXPECT_EQ(a, pool.Allocate());
    // a and c are both handed out again and b was never freed, so the pool has to supply a
    // different block.
    EXPECT_NE(b, pool.Allocate());
}

TEST(MemoryPool, BubblesUseThePoolLabelAndAreReleasedWithThePool)
{
    BaseAllocator* gfx = GetMemoryManager().GetAllocator(kMemTexture);
    const int before = gfx->GetNumberOfAllocations();
    {
        MemoryPool pool(false, "test", 64, 4096, kMemTexture);
        void* block = pool.Allocate();
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(before + 2, gfx->GetNumberOfAllocations()); // the bubble and the bubble list
    }
    EXPECT_EQ(before, gfx->GetNumberOfAllocations());
}

TEST(MemoryPool, RegistryDestroysRegisteredPools)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemPoolAlloc);
    const int before = allocator->GetNumberOfAllocations();
    MemoryPool::StaticInitialize();
    // The pool object is allocated under the same label as its bubbles, so the final count matches
    // only if StaticDestroy frees the object as well as its memory.
    MemoryPool* pool = QuarnNew<MemoryPool>(kMemPoolAlloc, false, "mempoolalloc", 64, 32768, kMemPoolAlloc, 16);
    RegisterMemoryPool(pool);
    ASSERT_NE(nullptr, pool->Allocate());
    EXPECT_GT(allocator->GetNumberOfAllocations(), before);
    MemoryPool::StaticDestroy();
    EXPECT_EQ(before, allocator->GetNumberOfAllocations());
}
