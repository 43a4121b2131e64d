/*
 * Exercises the allocators through allocate, reallocate and free, checking ownership answers,
 * reported sizes and counters along the way and usually that nothing is left at the end. Tests
 * built on HeapForm run once on mimalloc and once on the system heap. Data that has to survive a
 * move is written with Fill and checked with Check using the same seed. Many expectations are
 * exact byte counts, so a change to block overhead, pool limits or growth rules shows up here.
 * Threaded tests give each worker its own array elements and read the final results after joining.
 */
#include "core/memory/AllocationPointerMap.h"
#include "core/memory/DynamicHeapAllocator.h"
#include "core/memory/IphoneNewLabelAllocator.h"
#include "core/memory/LowLevelAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/MimallocHeap.h"
#include "core/memory/QuarnDefaultAllocator.h"
#include "core/memory/StackAllocator.h"
#include "core/memory/ThreadsafeLinearAllocator.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <latch>
#include <cstdlib>
#include <cstring>
#include <string>
#include <random>
#include <thread>
#include <vector>

namespace
{
typedef QuarnDefaultAllocator<LowLevelAllocator> DefaultHeap;
typedef DynamicHeapAllocator<LowLevelAllocator> PoolHeap;

// Byte i is seed + 7 * i modulo 256: seed 3 gives 3, 10, 17. As 7 is odd, 256 consecutive bytes
// all differ, so data moved by a few bytes does not pass Check.
void Fill(void* ptr, size_t size, unsigned char seed)
{
    unsigned char* p = static_cast<unsigned char*>(ptr);
    for (size_t i = 0; i < size; ++i)
        p[i] = static_cast<unsigned char>(seed + i * 7);
}

// The default heaps run on mimalloc when it is there and on the system heap
// otherwise: the heap tests run in both forms.
class HeapForm : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so the mimalloc form never goes
        // on with a null API.
        if (GetParam() && GetMimallocApi() == nullptr)
            GTEST_SKIP() << "mimalloc is not bound in this build";
    }
    // Null asks the heap under test for its system heap form.
    const MimallocApi* Mimalloc() const { return GetParam() ? GetMimallocApi() : nullptr; }
};
// The result becomes part of the test name, where only letters, digits and underscores are
// accepted.
std::string HeapFormName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Mimalloc" : "SystemHeap"; }

// The pattern depends only on the index and the seed, so the first part of a block can be checked
// after its size has changed.
bool Check(const void* ptr, size_t size, unsigned char seed)
{
    const unsigned char* p = static_cast<const unsigned char*>(ptr);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != static_cast<unsigned char>(seed + i * 7))
            return false;
    return true;
}
}

TEST(AllocationPointerMap, ManyRegionsAndExactBits)
{
    AllocationPointerMap map;
    // Addresses in 100 different 4 GiB regions, below 4 GiB included.
    std::vector<uintptr_t> addresses;
    // Region 0 stays below 4 GiB as 0x12345670, and region 1 is 0x135712345670. The low 32 bits
    // are the same everywhere, so only the upper part tells the entries apart. The addresses are
    // never dereferenced.
    for (uintptr_t region = 0; region < 100; ++region)
        addresses.push_back((region * 0x1357ull << 32) | 0x12345670u);
    for (uintptr_t a : addresses)
        ASSERT_TRUE(map.Set(reinterpret_cast<void*>(a)));
    for (uintptr_t a : addresses)
    {
        EXPECT_TRUE(map.Test(reinterpret_cast<void*>(a)));
        // Near misses: the neighboring 16-byte steps, an address between two steps that must not
        // be rounded down, and the same low bits in another region. No two regions in the list
        // differ by just bit 40, so the last one is never a real entry.
        EXPECT_FALSE(map.Test(reinterpret_cast<void*>(a + 16)));
        EXPECT_FALSE(map.Test(reinterpret_cast<void*>(a - 16)));
        EXPECT_FALSE(map.Test(reinterpret_cast<void*>(a + 8)));
        EXPECT_FALSE(map.Test(reinterpret_cast<void*>(a ^ (uintptr_t(1) << 40))));
    }
    EXPECT_FALSE(map.IsEmpty());
    EXPECT_GT(map.GetBookkeepingBytes(), 0u);
    for (uintptr_t a : addresses)
    {
        // Returns whether the bit was set before clearing it, so the repeated call reports false.
        EXPECT_TRUE(map.TestAndClear(reinterpret_cast<void*>(a)));
        EXPECT_FALSE(map.TestAndClear(reinterpret_cast<void*>(a)));
    }
    EXPECT_TRUE(map.IsEmpty());
}

// A fixture type of its own lets these tests be instantiated separately from others built on
// HeapForm.
class QuarnDefaultAllocatorTest : public HeapForm
{
};
INSTANTIATE_TEST_SUITE_P(Forms, QuarnDefaultAllocatorTest, ::testing::Bool(), HeapFormName);

TEST_P(QuarnDefaultAllocatorTest, ContainsIsExactForLiveBlockStarts)
{
    DefaultHeap heap("TEST_DEFAULT", Mimalloc());
    char* p = static_cast<char*>(heap.Allocate(100, 16));
    ASSERT_NE(nullptr, p);
    int local = 0;
    EXPECT_TRUE(heap.Contains(p));
    EXPECT_FALSE(heap.Contains(p + 16));
    EXPECT_FALSE(heap.Contains(p + 1));
    EXPECT_FALSE(heap.Contains(&local));
    // The requested size is reported, not the rounded one. The reserved size is 23 bytes higher,
    // and the same in both heap forms.
    EXPECT_EQ(100u, heap.GetPtrSize(p));
    EXPECT_EQ(100u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(123u, heap.GetReservedMemorySize());
    EXPECT_EQ(1, heap.GetNumberOfAllocations());

    // A refused free must leave the block alive, which the successful free of p right after
    // depends on.
    EXPECT_FALSE(heap.TryDeallocate(p + 16));
    EXPECT_TRUE(heap.TryDeallocate(p));
    EXPECT_FALSE(heap.Contains(p));
    EXPECT_FALSE(heap.TryDeallocate(p));
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    // The peak stays at the highest total after everything has been freed.
    EXPECT_EQ(100u, heap.GetPeakAllocatedMemorySize());
    EXPECT_FALSE(heap.HasLiveAllocations());
}

TEST_P(QuarnDefaultAllocatorTest, AlignmentAndReallocationKeepData)
{
    DefaultHeap heap("TEST_DEFAULT", Mimalloc());
    const size_t alignments[] = {16, 32, 64, 256, 4096};
    for (size_t alignment : alignments)
    {
        SCOPED_TRACE(alignment);
        void* p = heap.Allocate(300, alignment);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % alignment);
        Fill(p, 300, 3);
        // Grow with another alignment, then shrink: padding changes move the data.
        for (size_t next : {size_t(16), size_t(128), size_t(32)})
        {
            // The old pointer must not be used after this call. Only the first 300 bytes were
            // filled, so only those are checked in the larger block.
            void* q = heap.Reallocate(p, 5000, next);
            ASSERT_NE(nullptr, q);
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(q) % next);
            EXPECT_TRUE(Check(q, 300, 3));
            p = heap.Reallocate(q, 300, alignment);
            ASSERT_NE(nullptr, p);
            EXPECT_TRUE(Check(p, 300, 3));
        }
        EXPECT_TRUE(heap.Contains(p));
        EXPECT_EQ(300u, heap.GetPtrSize(p));
        heap.Deallocate(p);
    }
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
}

TEST_P(QuarnDefaultAllocatorTest, CountersAddUpAcrossThreads)
{
    // More live threads than there are per-thread counter slots. Each frees
    // blocks of its own first (which opens its small-block cache when it holds
    // a slot, and only then), then keeps some that the main thread frees.
    DefaultHeap heap("TEST_DEFAULT", Mimalloc());
    const int threads = 40;
    const int perThread = 10;
    // Sized before the threads start and never resized; each worker writes only its own ten
    // elements, so no lock is needed.
    std::vector<void*> blocks(threads * perThread);
    // These hold char rather than bool because vector<bool> packs several flags into one word, and
    // workers writing neighboring flags would then race.
    std::vector<char> ownsStripe(threads), cacheOpen(threads);
    // The first latch tells the main thread that all blocks exist. The second keeps all workers
    // alive during the checks, so that none gives up a counter slot for another to take.
    std::latch allocated(threads);
    std::latch checked(1);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i)
                EXPECT_TRUE(heap.TryDeallocate(heap.Allocate(48, 16)));
            // Both variables belong to the running thread, so they have to be read here and handed
            // over through the arrays.
            ownsStripe[size_t(t)] = StripedAllocationCounters::IsOwnedOffset(t_StripedCounterOffset);
            cacheOpen[size_t(t)] = t_SmallBlockCache.state == SmallBlockCache::kOpen;
            for (int i = 0; i < perThread; ++i)
                blocks[size_t(t * perThread + i)] = heap.Allocate(100, 16);
            allocated.count_down();
            checked.wait();
        });
    }
    allocated.wait();
    // At least one worker must have been left without a slot. Use EXPECT rather than ASSERT until
    // the workers are joined: returning early would destroy running std::thread objects and end
    // the program.
    EXPECT_LT(std::count(ownsStripe.begin(), ownsStripe.end(), 1), threads);
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(Mimalloc() != nullptr && ownsStripe[size_t(t)], bool(cacheOpen[size_t(t)])) << "thread " << t;
    EXPECT_EQ(threads * perThread, heap.GetNumberOfAllocations());
    EXPECT_EQ(size_t(100 * threads * perThread), heap.GetAllocatedMemorySize());
    // Only a lower bound is asked of the peak: 1,000 bytes, what a single worker keeps.
    EXPECT_GE(heap.GetPeakAllocatedMemorySize(), size_t(100 * perThread));
    for (void* p : blocks)
        EXPECT_TRUE(heap.TryDeallocate(p));
    // Has to come before the joins, since the workers wait on this latch and would otherwise never
    // finish.
    checked.count_down();
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_FALSE(heap.HasLiveAllocations());
}

// The totals and the peak, counted in one word per stripe, stay exact for
// sizes up to the largest an allocator may hold and for stripes that hold
// more frees than allocations (blocks other threads allocated).
TEST(StripedAllocationCounters, TotalsAndPeakStayExactForHugeSizesAndNegativeStripes)
{
    StripedAllocationCounters counters;
    std::atomic<size_t> peak{0};
    const size_t GiB = size_t(1) << 30;
    // The last three fields are the totals expected after the step, not amounts to apply.
    struct Step { int thread; bool add; size_t size; size_t bytes; int count; size_t peak; };
    // The peak is reached at the fourth step, 40 GiB + 80 GiB + 1001, and must not move
    // afterwards. Thread 2 only frees, 40 GiB and 1,000 bytes that the main thread added, so its
    // own share is negative while the sum stays right.
    const Step steps[] = {
        {0, true, 1, 1, 1, 1},
        {0, true, 1000, 1001, 2, 1001},
        {0, true, 40 * GiB, 40 * GiB + 1001, 3, 40 * GiB + 1001},
        {1, true, 80 * GiB, 120 * GiB + 1001, 4, 120 * GiB + 1001},
        {0, false, 80 * GiB, 40 * GiB + 1001, 3, 120 * GiB + 1001},
        {2, false, 40 * GiB, 1001, 2, 120 * GiB + 1001},
        {2, false, 1000, 1, 1, 120 * GiB + 1001},
        {1, true, 7, 8, 2, 120 * GiB + 1001},
        {1, false, 7, 1, 1, 120 * GiB + 1001},
        {0, false, 1, 0, 0, 120 * GiB + 1001},
    };
    // Each step on a thread of its own kind: the main thread, or a thread
    // that ends after the step (its stripe keeps what it counted).
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.bytes);
        auto apply = [&] {
            if (step.add)
                counters.Add(step.size, peak);
            else
                counters.Remove(step.size);
        };
        // Joining at once keeps the steps in order, so the totals can be compared exactly after
        // each one.
        if (step.thread == 0)
            apply();
        else
            std::thread(apply).join();
        EXPECT_EQ(step.bytes, counters.GetBytes());
        EXPECT_EQ(step.count, counters.GetCount());
        EXPECT_EQ(step.peak, peak.load());
    }
    // Many blocks freed by a thread that allocated none.
    std::vector<size_t> sizes;
    // Sizes run from 1 to 1009 and repeat, so they do not add up to a round number that could hide
    // a lost carry between bytes and count.
    for (size_t i = 0; i < 5000; ++i)
        sizes.push_back(1 + i % 1009);
    size_t total = 0;
    for (size_t size : sizes)
    {
        counters.Add(size, peak);
        total += size;
    }
    EXPECT_EQ(total, counters.GetBytes());
    EXPECT_EQ(5000, counters.GetCount());
    // The main thread did all the adding and this one does all the removing, so zero comes out
    // only if the signed amounts cancel.
    std::thread([&] {
        for (size_t size : sizes)
            counters.Remove(size);
    }).join();
    EXPECT_EQ(0u, counters.GetBytes());
    EXPECT_EQ(0, counters.GetCount());
    EXPECT_EQ(120 * GiB + 1001, peak.load());
}

// Two heaps over the same mimalloc: neither takes the other's blocks, nor
// blocks of the system heap, nor freed, huge or over-aligned ones wrongly.
TEST_P(QuarnDefaultAllocatorTest, OwnershipStaysExactBetweenHeapsAndAfterFree)
{
    DefaultHeap a("TEST_A", Mimalloc());
    DefaultHeap b("TEST_B", Mimalloc());
    // A block neither heap handed out; asking about it must give false, not a wrong match.
    void* system = malloc(64);
    struct Case { size_t size; size_t alignment; };
    // From one byte to 40 MiB, with alignments up to 4096, to pass through small, large and
    // strongly aligned blocks.
    const Case cases[] = {{1, 16}, {40, 16}, {256, 16}, {5000, 64}, {70000, 4096}, {size_t(40) << 20, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        char* p = static_cast<char*>(a.Allocate(c.size, c.alignment));
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % c.alignment);
        p[0] = 1;
        // Touches the last byte as well as the first; for size 1 both writes hit the same byte.
        p[c.size - 1] = 2;
        EXPECT_TRUE(a.Contains(p));
        EXPECT_FALSE(b.Contains(p));
        EXPECT_FALSE(b.TryDeallocate(p));
        EXPECT_FALSE(a.Contains(p + 16));
        EXPECT_FALSE(a.Contains(system));
        EXPECT_EQ(c.size, a.GetPtrSize(p));
        EXPECT_TRUE(a.TryDeallocate(p));
        // Freed: no longer owned, so a second free is refused, not repeated.
        EXPECT_FALSE(a.Contains(p));
        EXPECT_FALSE(a.TryDeallocate(p));
    }
    EXPECT_EQ(0, a.GetNumberOfAllocations());
    // Each block is freed before the next is allocated, so the peak is the largest single request
    // and not a sum.
    EXPECT_EQ(size_t(40) << 20, a.GetPeakAllocatedMemorySize());
    free(system);
}

TEST(SmallBlockCache, FreedSmallBlocksAreTakenAgainByTheThreadAndStayExactlyOwned)
{
    if (GetMimallocApi() == nullptr)
        GTEST_SKIP() << "mimalloc is not bound in this build";
    // A thread of its own, so that the cache starts empty and its end can be checked.
    std::thread([] {
        DefaultHeap a("TEST_A", GetMimallocApi());
        DefaultHeap b("TEST_B", GetMimallocApi());
        void* p = a.Allocate(100, 16);
        ASSERT_TRUE(a.TryDeallocate(p));
        // The cache counts the block's full 128 bytes, not the 100 requested.
        EXPECT_EQ(128u, t_SmallBlockCache.Bytes());
        // The same raw size comes back from the cache, now another heap's block.
        void* q = b.Allocate(97, 16);
        // Both requests lead to the same 128-byte block size, so the block just freed is the one
        // handed out. Ownership has to follow the new heap although the address once belonged to
        // the other.
        EXPECT_EQ(p, q);
        EXPECT_EQ(0u, t_SmallBlockCache.Bytes());
        EXPECT_FALSE(a.Contains(q));
        EXPECT_FALSE(a.TryDeallocate(q));
        EXPECT_TRUE(b.Contains(q));
        EXPECT_EQ(97u, b.GetPtrSize(q));
        EXPECT_EQ(0, a.GetNumberOfAllocations());
        EXPECT_EQ(1, b.GetNumberOfAllocations());
        ASSERT_TRUE(b.TryDeallocate(q));

        // The cache holds at most kMaxBytes; the rest goes back to mimalloc.
        std::vector<void*> blocks;
        // At about 512 bytes a block this is roughly twice what the cache may hold, so some of the
        // frees must pass it by.
        for (size_t i = 0; i < 2 * SmallBlockCache::kMaxBytes / 512; ++i)
            blocks.push_back(a.Allocate(500, 16));
        for (void* block : blocks)
            ASSERT_TRUE(a.TryDeallocate(block));
        EXPECT_LE(t_SmallBlockCache.Bytes(), size_t(SmallBlockCache::kMaxBytes));
        // Together with the upper bound: the cache fills until less than 512 bytes of room remain.
        EXPECT_GT(t_SmallBlockCache.Bytes(), size_t(SmallBlockCache::kMaxBytes) - 512);

        // Releasing (as the thread's end does) gives everything back and
        // closes the cache: later frees go straight to mimalloc.
        t_SmallBlockCache.Release();
        EXPECT_EQ(0u, t_SmallBlockCache.Bytes());
        for (char* list : t_SmallBlockCache.head)
            EXPECT_EQ(nullptr, list);
        void* r = a.Allocate(100, 16);
        ASSERT_TRUE(a.TryDeallocate(r));
        EXPECT_EQ(0u, t_SmallBlockCache.Bytes());
        EXPECT_EQ(0, a.GetNumberOfAllocations());
    }).join();
}

TEST_P(QuarnDefaultAllocatorTest, BlocksFreedByTheHundredAreRefusedAgain)
{
    // Enough blocks of each size to fill and empty whole mimalloc segments, so
    // that a second free also meets memory mimalloc has taken back.
    DefaultHeap heap("TEST_HEAP", Mimalloc());
    for (size_t size : {size_t(2000), size_t(30000), size_t(200000), size_t(900000), size_t(3) << 20})
    {
        SCOPED_TRACE(size);
        // About 96 MiB for each size: 50,331 blocks of 2,000 bytes, but 32 of 3 MiB. The minimum
        // of 16 would matter only above 6 MiB.
        const size_t count = std::max<size_t>(16, (size_t(96) << 20) / size);
        std::vector<void*> blocks;
        for (size_t i = 0; i < count; ++i)
            blocks.push_back(heap.Allocate(size, 16));
        for (void* block : blocks)
            ASSERT_TRUE(heap.TryDeallocate(block));
        // Runs after all the frees and with no allocation from this heap in between; otherwise an
        // address could be in use again and rightly be accepted.
        for (void* block : blocks)
        {
            ASSERT_FALSE(heap.Contains(block));
            ASSERT_FALSE(heap.TryDeallocate(block));
        }
    }
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
}

TEST(QuarnDefaultAllocator, SanitizerBuildsKeepTheSystemHeap)
{
#if defined(QUARN_SANITIZER_BUILD)
    // Blocks taken from mimalloc would bypass the sanitizer's own malloc, and with it the checks
    // made on each block.
    EXPECT_EQ(nullptr, GetMimallocApi());
#else
    GTEST_SKIP() << "not a sanitizer build";
#endif
}

class IphoneNewLabelAllocatorTest : public HeapForm
{
};
INSTANTIATE_TEST_SUITE_P(Forms, IphoneNewLabelAllocatorTest, ::testing::Bool(), HeapFormName);

TEST_P(IphoneNewLabelAllocatorTest, OwnsOnlyItsOwnBlockStarts)
{
    IphoneNewLabelAllocator news("TEST_NEW", Mimalloc());
    DefaultHeap heap("TEST_DEFAULT", Mimalloc());
    void* other = heap.Allocate(64, 16);
    char* p = static_cast<char*>(news.Allocate(64, 16));
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(news.Contains(p));
    EXPECT_FALSE(news.Contains(p + 16));
    EXPECT_FALSE(news.Contains(other));
    EXPECT_FALSE(news.TryDeallocate(other));
    EXPECT_EQ(64u, news.GetPtrSize(p));
    // This allocator reports 0 bytes even while a block is live. Use HasLiveAllocations to find
    // out whether something is still held.
    EXPECT_EQ(0u, news.GetAllocatedMemorySize());
    Fill(p, 64, 9);
    char* q = static_cast<char*>(news.Reallocate(p, 4000, 64));
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(q) % 64);
    EXPECT_TRUE(Check(q, 64, 9));
    // If the block moved, the old address must no longer be owned. If it grew in place, p is still
    // live, so null is asked about instead and must give false.
    EXPECT_FALSE(news.Contains(p == q ? nullptr : p));
    EXPECT_TRUE(news.HasLiveAllocations());
    EXPECT_TRUE(news.TryDeallocate(q));
    EXPECT_FALSE(news.HasLiveAllocations());
    heap.Deallocate(other);
}

TEST(DynamicHeapAllocator, PoolsAndLargeAllocations)
{
    // With pools of 1,048,576 bytes a quarter is 262,144, so the 300,000-byte requests below lie
    // just above it.
    PoolHeap heap(1048576, 0, true, 0, "TEST_DYNAMIC");
    // Above a quarter of the pool size with no pool: a large allocation.
    void* large = heap.Allocate(300000, 16);
    ASSERT_NE(nullptr, large);
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(300000u, heap.GetReservedMemorySize());
    EXPECT_TRUE(heap.Contains(large));
    EXPECT_FALSE(heap.Contains(static_cast<char*>(large) + 16));
    EXPECT_EQ(300000u, heap.GetPtrSize(large));

    // A small request creates a pool on first use.
    void* small = heap.Allocate(1000, 16);
    ASSERT_NE(nullptr, small);
    EXPECT_EQ(1, heap.GetPoolCount());
    EXPECT_EQ(300000u + 1048576u, heap.GetReservedMemorySize());
    EXPECT_TRUE(heap.Contains(small));

    // Now 300,000 bytes fit the most recently used pool, three times; the fourth
    // does not and becomes a large allocation (no new pool above a quarter).
    std::vector<void*> inPool;
    for (int i = 0; i < 3; ++i)
    {
        // The pool then holds 1,000 + 3 * 300,000 = 901,000 bytes plus overhead; a fourth block
        // would need more than the pool has.
        inPool.push_back(heap.Allocate(300000, 16));
        ASSERT_NE(nullptr, inPool.back());
    }
    EXPECT_EQ(300000u + 1048576u, heap.GetReservedMemorySize());
    void* secondLarge = heap.Allocate(300000, 16);
    ASSERT_NE(nullptr, secondLarge);
    EXPECT_EQ(1, heap.GetPoolCount());
    EXPECT_EQ(600000u + 1048576u, heap.GetReservedMemorySize());
    EXPECT_TRUE(heap.VerifyIntegrity());

    // Freeing the pool's last block returns the pool to the system.
    for (void* p : inPool)
        heap.Deallocate(p);
    EXPECT_EQ(1, heap.GetPoolCount());
    heap.Deallocate(small);
    EXPECT_EQ(0, heap.GetPoolCount());
    heap.Deallocate(large);
    heap.Deallocate(secondLarge);
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
}

TEST(DynamicHeapAllocator, RandomSequencesStayConsistent)
{
    // A quarter of this pool size is 65,536, so the larger sizes drawn below fall on both sides of
    // the limit for creating a pool.
    PoolHeap heap(262144, 0, true, 0, "TEST_DYNAMIC");
    // A fixed seed repeats the same sequence in each run, so a failure can be reproduced.
    std::mt19937 random(7);
    struct Live { void* ptr; size_t size; unsigned char seed; };
    std::vector<Live> live;
    for (int i = 0; i < 4000; ++i)
    {
        // Five in ten actions allocate, two reallocate and three free; with nothing live, the
        // action is always an allocation.
        const int action = int(random() % 10);
        if (action < 5 || live.empty())
        {
            // One request in eight is 20,000 to 119,999 bytes, the rest are 1 to 2,000.
            const size_t size = random() % 8 == 0 ? 20000 + random() % 100000 : 1 + random() % 2000;
            const size_t alignment = size_t(16) << (random() % 3);
            void* p = heap.Allocate(size, alignment);
            ASSERT_NE(nullptr, p);
            ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(p) % alignment);
            Fill(p, size, static_cast<unsigned char>(i));
            live.push_back({p, size, static_cast<unsigned char>(i)});
        }
        else
        {
            const size_t index = random() % live.size();
            // A reference into the vector: it ends with the erase below and must not be used after
            // it.
            Live& l = live[index];
            ASSERT_TRUE(heap.Contains(l.ptr));
            ASSERT_TRUE(Check(l.ptr, l.size, l.seed));
            if (action < 7)
            {
                const size_t size = 1 + random() % 6000;
                void* q = heap.Reallocate(l.ptr, size, 16);
                ASSERT_NE(nullptr, q);
                // Only the smaller of the old and new sizes carries over. The refill that follows
                // extends the pattern, so the next check can cover the whole new size.
                ASSERT_TRUE(Check(q, size < l.size ? size : l.size, l.seed));
                Fill(q, size, l.seed);
                l.ptr = q;
                l.size = size;
            }
            else
            {
                heap.Deallocate(l.ptr);
                live.erase(live.begin() + long(index));
            }
        }
        if (i % 500 == 0)
        {
            ASSERT_TRUE(heap.VerifyIntegrity());
        }
    }
    for (const Live& l : live)
        heap.Deallocate(l.ptr);
    EXPECT_EQ(0, heap.GetPoolCount());
    EXPECT_EQ(0u, heap.GetReservedMemorySize());
}

TEST(StackAllocator, FreeingTheTopDropsPastFreedAllocations)
{
    StackAllocator stack(4096, "TEST_STACK");
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(200, 16);
    void* c = stack.Allocate(300, 16);
    ASSERT_TRUE(stack.InBlock(a) && stack.InBlock(b) && stack.InBlock(c));
    EXPECT_EQ(600u, stack.GetAllocatedMemorySize());
    // The byte count drops at once, but the space under the top stays taken until the blocks above
    // it are freed.
    stack.Deallocate(b);
    EXPECT_EQ(400u, stack.GetAllocatedMemorySize());
    stack.Deallocate(c);
    // The top is A again: the next allocation takes B's place.
    void* d = stack.Allocate(200, 16);
    EXPECT_EQ(b, d);
    stack.Deallocate(d);
    stack.Deallocate(a);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(0u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(0, stack.GetNumberOfAllocations());
}

TEST(StackAllocator, AlignmentReallocationAndForeignPointers)
{
    StackAllocator stack(8192, "TEST_STACK");
    void* a = stack.Allocate(10, 64);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a) % 64);
    Fill(a, 10, 1);
    // The top grows in place; a lower block that grows moves.
    EXPECT_EQ(a, stack.Reallocate(a, 500, 16));
    void* b = stack.Allocate(16, 16);
    void* moved = stack.Reallocate(a, 1000, 16);
    ASSERT_NE(a, moved);
    EXPECT_TRUE(Check(moved, 10, 1));
    EXPECT_EQ(1000u, stack.GetPtrSize(moved));
    // A pointer of another allocator is left alone.
    void* foreign = AllocateWithLabel(32, 16, kMemDefault, 0, "", __LINE__);
    EXPECT_FALSE(stack.TryDeallocate(foreign));
    EXPECT_FALSE(stack.Contains(foreign));
    FreeWithLabel(foreign, kMemDefault);
    // The move left the old place of a as a freed entry under b. Freeing the top block and then b
    // drops past it, which is why the stack ends up empty.
    stack.Deallocate(moved);
    stack.Deallocate(b);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(StackAllocator, GrowsToFitThePeakOverflow)
{
    struct Case { size_t blockSize; size_t overflow; size_t grown; };
    // The grown size has to exceed block and overflow together: 165,536 bytes lead to 262,144, and
    // 2,548,576 lead to 3,145,728.
    const Case cases[] = {{65536, 100000, 262144}, {1048576, 1500000, 3145728}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blockSize);
        StackAllocator stack(c.blockSize, "TEST_STACK");
        // Keeps the stack from being empty when the big block is freed, so the first maintenance
        // call must leave the block as it is.
        void* keep = stack.Allocate(64, 16);
        void* big = stack.Allocate(c.overflow, 16);
        ASSERT_NE(nullptr, big);
        // The request lies outside the main block but still belongs to the stack, so InBlock and
        // Contains answer differently.
        EXPECT_FALSE(stack.InBlock(big));
        EXPECT_TRUE(stack.Contains(big));
        EXPECT_EQ(c.overflow, stack.GetOverflowBytes());
        memset(big, 7, c.overflow);
        stack.Deallocate(big);
        EXPECT_EQ(0u, stack.GetOverflowBytes());
        EXPECT_EQ(c.overflow, stack.GetPeakOverflowBytes());

        // Not while the stack holds an allocation.
        stack.FrameMaintenance(false);
        EXPECT_EQ(c.blockSize, stack.GetBlockSize());
        stack.Deallocate(keep);
        // The remembered peak survived the earlier call and is used now that the stack is empty.
        // It is then set back to 0, so one overflow causes growth only once.
        stack.FrameMaintenance(false);
        EXPECT_EQ(c.grown, stack.GetBlockSize());
        EXPECT_EQ(c.grown, stack.GetReservedMemorySize());
        EXPECT_EQ(0u, stack.GetPeakOverflowBytes());
        void* fits = stack.Allocate(c.overflow, 16);
        EXPECT_TRUE(stack.InBlock(fits));
        stack.Deallocate(fits);
    }
}

TEST(StackAllocator, ResizingTheBlockNeedsAnEmptyStack)
{
    StackAllocator stack(65536, "TEST_STACK");
    void* a = stack.Allocate(16, 16);
    // Replacing the block now would leave a pointing into released memory, so the call must refuse
    // and change nothing.
    EXPECT_FALSE(stack.SetBlockSize(262144));
    EXPECT_EQ(65536u, stack.GetBlockSize());
    stack.Deallocate(a);
    EXPECT_TRUE(stack.SetBlockSize(262144));
    EXPECT_EQ(262144u, stack.GetBlockSize());
    EXPECT_EQ(262144u, stack.GetReservedMemorySize());
}

TEST(ThreadsafeLinearAllocator, RequestsTooLargeForABlockOverflow)
{
    ThreadsafeLinearAllocator linear(262144, 64, "TEST_LINEAR");
    // Leaves 32 bytes of the block for alignment and bookkeeping. A request for all 262,144 bytes
    // has no such room and must go to overflow.
    void* fits = linear.Allocate(262144 - 32, 16);
    ASSERT_NE(nullptr, fits);
    EXPECT_FALSE(ThreadsafeLinearAllocator::IsOverflowAllocation(fits));
    void* over = linear.Allocate(262144, 16);
    ASSERT_NE(nullptr, over);
    EXPECT_TRUE(ThreadsafeLinearAllocator::IsOverflowAllocation(over));
    EXPECT_TRUE(linear.Contains(over));
    EXPECT_TRUE(linear.Contains(fits));
    EXPECT_EQ(262144u, linear.GetPtrSize(over));
    memset(over, 1, 262144);
    memset(fits, 2, 262144 - 32);
    linear.Deallocate(over);
    EXPECT_FALSE(linear.Contains(over));
    linear.Deallocate(fits);
    EXPECT_FALSE(linear.HasLiveAllocations());
    // The one block stays reserved when empty, while the freed overflow memory no longer counts.
    EXPECT_EQ(262144u, linear.GetReservedMemorySize());
}

TEST(ThreadsafeLinearAllocator, OverflowModeUntilABlockDrains)
{
    ThreadsafeLinearAllocator linear(4096, 4, "TEST_LINEAR");
    // Each 1,000-byte request needs 1,031 bytes: three per block.
    std::vector<std::vector<char*>> byBlock(4);
    // Three requests take 3,093 of 4,096 bytes and a fourth would need 4,124. Twelve requests
    // therefore fill the four allowed blocks in order, and i / 3 names the block.
    for (int i = 0; i < 12; ++i)
    {
        char* p = static_cast<char*>(linear.Allocate(1000, 16));
        ASSERT_NE(nullptr, p);
        EXPECT_FALSE(ThreadsafeLinearAllocator::IsOverflowAllocation(p));
        byBlock[size_t(i / 3)].push_back(p);
    }
    EXPECT_EQ(4, linear.GetBlockCount());
    // Thirteenth request: no block has room and no further block may be created, so it overflows.
    char* over = static_cast<char*>(linear.Allocate(1000, 16));
    ASSERT_NE(nullptr, over);
    EXPECT_TRUE(ThreadsafeLinearAllocator::IsOverflowAllocation(over));
    EXPECT_TRUE(linear.IsInOverflowMode());

    // Freeing the last allocation of block 1 makes it current again.
    char* lowest = byBlock[1][0];
    for (char* p : byBlock[1])
        linear.Deallocate(p);
    EXPECT_FALSE(linear.IsInOverflowMode());
    char* reused = static_cast<char*>(linear.Allocate(1000, 16));
    EXPECT_FALSE(ThreadsafeLinearAllocator::IsOverflowAllocation(reused));
    // The new block need not start exactly where the first one did, so the check allows 64 bytes
    // below it and one block size above.
    EXPECT_TRUE(reused >= lowest - 64 && reused < lowest + 4096);
    EXPECT_EQ(4, linear.GetBlockCount());

    linear.Deallocate(reused);
    // Freed after overflow mode has ended: an overflow allocation must be recognized from the
    // pointer, not from the current mode.
    linear.Deallocate(over);
    for (size_t b : {size_t(0), size_t(2), size_t(3)})
        for (char* p : byBlock[b])
            linear.Deallocate(p);
    EXPECT_FALSE(linear.HasLiveAllocations());
}

TEST(ThreadsafeLinearAllocator, ReallocateKeepsOrMovesData)
{
    ThreadsafeLinearAllocator linear(65536, 4, "TEST_LINEAR");
    void* p = linear.Allocate(100, 16);
    Fill(p, 100, 5);
    // Shrinking returns the same pointer; growing afterwards must move the data.
    EXPECT_EQ(p, linear.Reallocate(p, 50, 16));
    void* q = linear.Reallocate(p, 400, 16);
    ASSERT_NE(p, q);
    // All 100 bytes are expected, not just the 50 left by the shrink, so the first call must not
    // cut the data short.
    EXPECT_TRUE(Check(q, 100, 5));
    linear.Deallocate(q);
    EXPECT_FALSE(linear.HasLiveAllocations());
}

TEST(ThreadsafeLinearAllocator, ConcurrentAllocationsDoNotOverlap)
{
    ThreadsafeLinearAllocator linear(16384, 6, "TEST_LINEAR");
    const int threads = 4;
    std::vector<int> failures(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back([&, t] {
            // One generator for each thread: sharing one would be a data race.
            std::mt19937 random(unsigned(t) + 11);
            std::vector<std::pair<unsigned char*, size_t>> live;
            for (int i = 0; i < 4000; ++i)
            {
                const size_t size = 16 + random() % 3000;
                unsigned char* p = static_cast<unsigned char*>(linear.Allocate(size, 16));
                if (!p) { ++failures[t]; continue; }
                // The fill value is the thread's own, so an overlap with another thread's block
                // shows up as a foreign byte when the block is checked before its free.
                memset(p, t + 1, size);
                live.push_back({p, size});
                // At most nine blocks are live per thread, with sizes from 16 to 3,015 bytes. Four
                // threads together can ask for more than the six 16,384-byte blocks hold, so
                // overflow may be reached too.
                if (live.size() > 8 || random() % 2)
                {
                    const size_t index = random() % live.size();
                    // Copies the pointer and size, so they stay valid when the entry is erased.
                    auto [q, n] = live[index];
                    // Samples each 13th byte and stops at the first wrong one, so a damaged block
                    // counts as one failure.
                    for (size_t b = 0; b < n; b += 13)
                        if (q[b] != t + 1) { ++failures[t]; break; }
                    linear.Deallocate(q);
                    live.erase(live.begin() + long(index));
                }
            }
            for (auto& [q, n] : live)
                linear.Deallocate(q);
        });
    }
    for (std::thread& w : workers)
        w.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(0, failures[t]);
    EXPECT_FALSE(linear.HasLiveAllocations());
    // Six is the limit given to the constructor; threads that need a new block at the same moment
    // must not go past it.
    EXPECT_LE(linear.GetBlockCount(), 6);
}
