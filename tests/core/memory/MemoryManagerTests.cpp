/*
 * Exercises the process-wide memory manager: a label picks the allocator for a new block, while a
 * free looks the owner up by address, so the two labels need not match. The tests share that one
 * manager and its running counters, so many of them read a baseline first and compare differences.
 * Threads get a temporary stack from ThreadInitialize and lose it in ThreadCleanup; on the main
 * thread ThreadCleanup also shuts the manager down. The tests that do this run in a forked child
 * and report through its exit code.
 */
#include "core/memory/BaseAllocator.h"
#include "core/memory/IphoneNewLabelAllocator.h"
#include "core/memory/LowLevelAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/MimallocHeap.h"
#include "core/memory/QuarnDefaultAllocator.h"
#include "core/memory/StackAllocator.h"
#include "core/memory/StripedAllocationCounters.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Made by static initialisers, before the manager is set up.
void* s_EarlyBlock = AllocateWithLabel(100, 16, kMemRenderer, 0, "", __LINE__);
// Both early pointers stay live until the set-up test frees them and sets them to null, which a
// repeated run in the same process uses to skip that test.
int* s_EarlyNew = new int(42);

// 2^50 is 1125899906842624 bytes, the figure the out-of-memory report must print. The tests rely
// on such a request failing.
const size_t kAbsurdSize = size_t(1) << 50;

std::string AllocatorName(const void* ptr)
{
    BaseAllocator* owner = GetMemoryManager().FindAllocator(ptr);
    // An address without an owner gives a readable name, so a failed comparison prints text where
    // a null owner would otherwise be dereferenced.
    return owner ? owner->GetName() : "(none)";
}

// The routing table the manager is held to, written with literal numbers so that it does not
// follow a renumbered identifier. Label 97 falls to the default case although it counts as a
// temporary label.
const char* ExpectedAllocatorName(int label)
{
    switch (label)
    {
        case 2: return "IOS new_delete";
        case 7: case 8: case 9: case 10: case 11: case 13: return "ALLOC_GFX";
        case 43: return "ALLOC_GAMEOBJECT";
        case 50: case 51: case 52: return "ALLOC_PROFILER";
        case 94: return "ALLOC_TEMP_THREAD";
        case 96: return "ALLOC_TEMP_JOB";
        default: return "ALLOC_DEFAULT";
    }
}
}

// The values are compared with literals, so adding a label in the middle, which shifts the later
// ones, fails here. Index 110, for which the manager has no allocator, must still yield a
// printable name.
TEST(MemoryLabels, FixedIdentifiersAndNames)
{
    EXPECT_EQ(0, kMemDefault);
    EXPECT_EQ(2, kMemNewDelete);
    EXPECT_EQ(6, kMemManager);
    EXPECT_EQ(43, kMemBaseObject);
    EXPECT_EQ(94, kMemTempAlloc);
    EXPECT_EQ(96, kMemTempJobAlloc);
    EXPECT_EQ(97, kMemTempOverflow);
    EXPECT_EQ(109, kMemSketchUp);
    EXPECT_STREQ("Default", GetMemoryLabelName(0));
    EXPECT_STREQ("TempAlloc", GetMemoryLabelName(94));
    EXPECT_STREQ("", GetMemoryLabelName(91));
    EXPECT_STREQ("SketchUp", GetMemoryLabelName(109));
    EXPECT_STREQ("Custom", GetMemoryLabelName(110));
}

// Start-up paths call the initialisation again, lazily, while engine threads
// already read the identifiers (the thread sanitizer checks that they only read).
TEST(MemoryLabels, InitializingAgainWhileThreadsReadLeavesTheIdentifiers)
{
    // Run once before the reader starts, so that the reader cannot see identifiers that are not
    // set yet and count them as wrong.
    InitializeMemoryLabelIDs();
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        // The identifiers are read without any lock. A repeated initialisation that stored even
        // the same values again would therefore be a data race.
        while (!stop.load())
            if (kMemManager != 6 || kMemTempAlloc != 94)
                wrong.fetch_add(1);
    });
    for (int i = 0; i < 1000; ++i)
        InitializeMemoryLabelIDs();
    stop = true;
    reader.join();
    // Read after the join, so the reader's last increment is included.
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(6, kMemManager);
}

TEST(MemoryManager, AllocationsMadeBeforeSetUpAreFreedByTheFallbackAfterIt)
{
    if (s_EarlyBlock == nullptr)
        GTEST_SKIP() << "the early blocks were freed by an earlier repetition";
    MemoryManager& manager = GetMemoryManager();
    ASSERT_TRUE(manager.IsInitialized());
    EXPECT_EQ(manager.GetFallbackAllocator(), manager.FindAllocator(s_EarlyBlock));
    EXPECT_EQ(manager.GetFallbackAllocator(), manager.FindAllocator(s_EarlyNew));
    EXPECT_EQ(42, *s_EarlyNew);

    // Freed with labels other than the one they were made with.
    BaseAllocator* fallback = manager.GetFallbackAllocator();
    // The fallback may hold other blocks from static initialisers, so the test compares against
    // these readings and not against zero.
    const int before = fallback->GetNumberOfAllocations();
    const size_t bytesBefore = fallback->GetAllocatedMemorySize();
    // The texture label routes to ALLOC_GFX and delete to the new_delete allocator, yet neither
    // made these blocks. Both frees must reach the fallback by address.
    FreeWithLabel(s_EarlyBlock, kMemTexture);
    delete s_EarlyNew;
    EXPECT_EQ(before - 2, fallback->GetNumberOfAllocations());
    EXPECT_LT(fallback->GetAllocatedMemorySize(), bytesBefore);
    s_EarlyBlock = nullptr;
    s_EarlyNew = nullptr;
}

TEST(MemoryManager, LabelsRouteToTheirAllocators)
{
    MemoryManager& manager = GetMemoryManager();
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        SCOPED_TRACE(label);
        BaseAllocator* allocator = manager.GetAllocator(label);
        ASSERT_NE(nullptr, allocator);
        EXPECT_STREQ(ExpectedAllocatorName(label), allocator->GetName());
        // Being temporary is a property of the label, not of its allocator: 97 is temporary but
        // served by ALLOC_DEFAULT.
        EXPECT_EQ(label == 94 || label == 96 || label == 97, manager.IsTemporaryLabel(label));

        void* ptr = AllocateWithLabel(64, 16, label, 0, "", __LINE__);
        ASSERT_NE(nullptr, ptr);
        // Temporary blocks lie on the calling thread's own stack, so this label is checked against
        // that stack and the others against the owner lookup.
        if (label == kMemTempAlloc)
            EXPECT_TRUE(manager.GetThreadTempAllocator()->Contains(ptr));
        else
            EXPECT_EQ(allocator, manager.FindAllocator(ptr));
        memset(ptr, 0x5A, 64);
        FreeWithLabel(ptr, label);
        // After the free the allocator must no longer claim the address. The stack and job labels
        // are exempt from this check; 97 is not, as ALLOC_DEFAULT serves it.
        if (label != kMemTempAlloc && label != kMemTempJobAlloc)
        {
            EXPECT_FALSE(allocator->Contains(ptr));
        }
    }
    // One past the last label and a negative one give null here, while AllocateWithLabel serves an
    // invalid label from the default allocator.
    EXPECT_EQ(nullptr, manager.GetAllocator(110));
    EXPECT_EQ(nullptr, manager.GetAllocator(-1));
}

TEST(MemoryManager, RegisteredAllocatorsInOrder)
{
    MemoryManager& manager = GetMemoryManager();
    // The registration order is also the order of the rows in the out-of-memory report. The
    // fallback is reached through its own getter and does not count among the six.
    const char* expected[] = {"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"};
    ASSERT_EQ(6, manager.GetAllocatorCount());
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(expected[i], manager.GetRegisteredAllocator(i)->GetName());
    EXPECT_STREQ("ALLOC_FALLBACK", manager.GetFallbackAllocator()->GetName());
}

TEST(MemoryManager, DefaultHeapsRunOnMimallocOutsideSanitizerBuilds)
{
#if defined(QUARN_SANITIZER_BUILD)
    const bool expected = false;
#else
    const bool expected = true;
#endif
    // The API table and the heaps must agree: a heap reports mimalloc exactly when the table is
    // there.
    EXPECT_EQ(expected, GetMimallocApi() != nullptr);
    MemoryManager& manager = GetMemoryManager();
    for (int label : {int(kMemDefault), int(kMemBaseObject), int(kMemTexture), int(kMemProfiler)})
    {
        SCOPED_TRACE(label);
        // The cast gives null if a label is routed to another kind of allocator, and the assertion
        // then stops before the heap is used.
        auto* heap = dynamic_cast<QuarnDefaultAllocator<LowLevelAllocator>*>(manager.GetAllocator(label));
        ASSERT_NE(nullptr, heap);
        EXPECT_EQ(expected, heap->UsesMimalloc());
    }
}

TEST(MemoryManager, AlignmentIsRoundedUpToMultiplesOfSixteen)
{
    struct Case { size_t size; size_t alignment; size_t expectedAlignment; };
    // The last number is the alignment the address must have: 1 and 4 are raised to 16, 17 to 32,
    // and 33 to 64 rather than 48, so the result stays a power of two.
    const Case cases[] = {{0, 4, 16}, {24, 1, 16}, {24, 16, 16}, {24, 17, 32}, {24, 32, 32}, {100, 33, 64}, {100, 4096, 4096}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        // All 32 blocks stay live together, so they have different addresses. A single block could
        // meet a large alignment by chance.
        std::vector<void*> blocks;
        for (int i = 0; i < 32; ++i)
        {
            void* ptr = AllocateWithLabel(c.size, c.alignment, kMemDefault, 0, "", __LINE__);
            ASSERT_NE(nullptr, ptr);
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(ptr) % c.expectedAlignment);
            // The reported size is the requested one, not a rounded one, except that 0 bytes are
            // served as 1.
            EXPECT_EQ(c.size == 0 ? 1 : c.size, GetMemoryManager().FindAllocator(ptr)->GetPtrSize(ptr));
            blocks.push_back(ptr);
        }
        for (void* ptr : blocks)
            FreeWithLabel(ptr, kMemDefault);
    }
}

TEST(MemoryManager, OperatorNewGoesThroughTheManager)
{
    MemoryManager& manager = GetMemoryManager();
    void* zero = ::operator new(0);
    EXPECT_EQ("IOS new_delete", AllocatorName(zero));
    // C++ requires a usable, non-null pointer for a zero-size new. This path reports 4 bytes for
    // it, where the labelled calls report 1.
    EXPECT_EQ(4u, manager.FindAllocator(zero)->GetPtrSize(zero));
    ::operator delete(zero);
    EXPECT_FALSE(manager.GetAllocator(kMemNewDelete)->Contains(zero));

    auto* values = new std::vector<int>(100, 7);
    EXPECT_EQ("IOS new_delete", AllocatorName(values));
    // The vector object comes from the new expression and its elements from std::allocator, which
    // calls operator new as well, so both must have the same owner.
    EXPECT_EQ("IOS new_delete", AllocatorName(values->data()));
    delete values;

    // An alignment above the default for new makes the compiler call the overloads that take an
    // alignment. This checks those overloads in their single and array forms.
    struct alignas(256) Wide { char bytes[256]; };
    Wide* wide = new Wide;
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(wide) % 256);
    EXPECT_EQ("IOS new_delete", AllocatorName(wide));
    delete wide;
    Wide* wides = new Wide[3];
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(wides) % 256);
    delete[] wides;

    void* nothrow = ::operator new(32, std::nothrow);
    EXPECT_EQ("IOS new_delete", AllocatorName(nothrow));
    ::operator delete(nothrow, std::nothrow);
}

// Every entry point counts what it hands out, on every thread; blocks of the
// thread's temporary stack and frees do not count, and the job allocator's
// blocks count apart from the heaps'.
TEST(MemoryManager, AllocationsMadeCountEveryEntryPointButTheTemporaryAllocators)
{
    // A running total that frees do not lower, so the checks below use differences.
    const uint64_t start = AllocationsMade::Total();
    void* labelled = AllocateWithLabel(40, 16, kMemRenderer, 0, "", __LINE__);
    void* wide = AllocateWithLabel(40, 64, kMemDefault, 0, "", __LINE__);
    void* grown = ReallocateWithLabel(labelled, 4000, 16, kMemRenderer, 0, "", __LINE__);
    int* plain = new int(3);
    void* large = ::operator new(1 << 20);
    // Two labelled allocations, one reallocation and two calls of operator new make five. The
    // reallocation counts once, even if it has to move the block.
    EXPECT_EQ(AllocationsMade::Total() - start, 5u);

    const uint64_t beforeFrees = AllocationsMade::Total();
    FreeWithLabel(grown, kMemRenderer);
    FreeWithLabel(wide, kMemDefault);
    delete plain;
    ::operator delete(large);
    void* temporary = AllocateWithLabel(64, 16, kMemTempAlloc, 0, "", __LINE__);
    FreeWithLabel(temporary, kMemTempAlloc);
    // Equality is exact, so nothing else in the process may allocate between the two readings.
    EXPECT_EQ(AllocationsMade::Total(), beforeFrees);

    const uint64_t jobBlocks = AllocationsMade::JobBlocks();
    void* job = AllocateWithLabel(64, 16, kMemTempJobAlloc, 0, "", __LINE__);
    void* jobGrown = ReallocateWithLabel(job, 128, 16, kMemTempJobAlloc, 0, "", __LINE__);
    FreeWithLabel(jobGrown, kMemTempJobAlloc);
    EXPECT_EQ(AllocationsMade::Total(), beforeFrees);
    // The first job block and its reallocation count one each, and the free adds nothing.
    EXPECT_EQ(AllocationsMade::JobBlocks() - jobBlocks, 2u);

    // Threads count in their own slots, which keep their counts when they end.
    const uint64_t beforeThreads = AllocationsMade::Total();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i)
                delete new int(i);
        });
    for (std::thread& thread : threads)
        thread.join();
    // The loops alone make 4 * 100 = 400 allocations. Starting threads and growing the vector
    // allocate too, so this is a lower bound.
    EXPECT_GE(AllocationsMade::Total() - beforeThreads, 400u);
}

TEST(MemoryManager, FailedAllocationWritesTheOutOfMemoryReport)
{
    testing::internal::CaptureStdout();
    void* ptr = AllocateWithLabel(kAbsurdSize, 16, kMemTexture, 0, "ReportTest.cpp", 77);
    // The capture ends before the first assertion, so that a failure message still reaches the
    // real output.
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, ptr);

    // The size, label, line and file name must be those passed to the call: 2^50 bytes, Texture,
    // 77 and ReportTest.cpp.
    const std::string head =
        "Could not allocate memory: System out of memory!\n"
        "Trying to allocate: 1125899906842624B with 16 alignment. MemoryLabel: Texture\n"
        "Allocation happend at: Line:77 in ReportTest.cpp\n"
        "Memory overview\n\n";
    // The report is searched for rather than expected at the start, so other output may come
    // before it.
    const size_t at = output.find(head);
    ASSERT_NE(std::string::npos, at) << output;
    const std::string overview = output.substr(at + head.size());
    // Use varies from run to run, so the figures match any digits. The new_delete row must show
    // zeros although the program has live blocks from operator new: the report carries no byte
    // totals for that allocator. The final pattern accepts further rows, as it also matches line
    // breaks, which a plain dot would not.
    const std::regex lines(
        "\\[ ALLOC_DEFAULT \\] used: \\d+B \\| peak: \\d+B \\| reserved: \\d+B \n"
        "\\[ ALLOC_TEMP_JOB \\] used: \\d+B \\| peak: \\d+B \\| reserved: \\d+B \n"
        "\\[ IOS new_delete \\] used: 0B \\| peak: 0B \\| reserved: 0B \n"
        "\\[ ALLOC_GAMEOBJECT \\] used: \\d+B \\| peak: \\d+B \\| reserved: \\d+B \n"
        "\\[ ALLOC_GFX \\] used: \\d+B \\| peak: \\d+B \\| reserved: \\d+B \n"
        "\\[ ALLOC_PROFILER \\] used: \\d+B \\| peak: \\d+B \\| reserved: \\d+B \n"
        "[^]*");
    EXPECT_TRUE(std::regex_match(overview, lines)) << overview;
}

TEST(MemoryManager, FailedAllocationThatMayFailIsSilent)
{
    testing::internal::CaptureStdout();
    // The option turns a failure into a plain null result. The caller then has to check for it,
    // since nothing is printed.
    void* ptr = AllocateWithLabel(kAbsurdSize, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "", 1);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, ptr);
    EXPECT_EQ("", output);
}

TEST(MemoryManager, ThrowingOperatorNewReportsAndThrows)
{
    testing::internal::CaptureStdout();
    bool threw = false;
    try
    {
        // The volatile pointer keeps the compiler from dropping the new and delete as an unused
        // pair, which would also drop the exception.
        void* volatile ptr = ::operator new(kAbsurdSize);
        ::operator delete(ptr);
    }
    catch (const std::bad_alloc&)
    {
        threw = true;
    }
    void* volatile nothrow = ::operator new(kAbsurdSize, std::nothrow);
    void* volatile nothrowArray = ::operator new[](kAbsurdSize, std::nothrow);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(threw);
    EXPECT_EQ(nullptr, nothrow);
    EXPECT_EQ(nullptr, nothrowArray);
    // The newline after "New" keeps this from matching the array form.
    EXPECT_NE(std::string::npos, output.find("MemoryLabel: NewDelete\nAllocation happend at: Line:0 in Overloaded New\n"));
    // The only array call here is the one with std::nothrow, so this text proves that the nothrow
    // form also reports before it returns null.
    EXPECT_NE(std::string::npos, output.find("Allocation happend at: Line:0 in Overloaded New[]\n"));
}

TEST(MemoryManager, FreeingWithAnotherLabelFindsTheOwner)
{
    MemoryManager& manager = GetMemoryManager();
    void* gfx = AllocateWithLabel(128, 16, kMemTexture, 0, "", __LINE__);
    void* object = AllocateWithLabel(128, 16, kMemBaseObject, 0, "", __LINE__);
    // Both labels name an allocator that does not own the block. Trusting the label would hand a
    // block to the wrong heap.
    FreeWithLabel(gfx, kMemDefault);
    FreeWithLabel(object, kMemTempJobAlloc);
    EXPECT_FALSE(manager.GetAllocator(kMemTexture)->Contains(gfx));
    EXPECT_FALSE(manager.GetAllocator(kMemBaseObject)->Contains(object));
}

TEST(MemoryManager, PointerNoAllocatorOwnsGoesToTheSystemHeap)
{
    // Taken straight from the C library, so the lookup by address finds no owner and the block has
    // to go back to the system's free.
    void* foreign = malloc(48);
    testing::internal::CaptureStdout();
    FreeWithLabel(foreign, kMemDefault);
    const std::string output = testing::internal::GetCapturedStdout();
#if defined(QUARN_DEBUG)
    EXPECT_NE(std::string::npos, output.find("no allocator owns")) << output;
#else
    EXPECT_EQ("", output);
#endif
}

TEST(MemoryManager, InvalidLabelIsReportedAndServedAsDefault)
{
    testing::internal::CaptureStdout();
    void* ptr = AllocateWithLabel(32, 16, 5000, 0, "", __LINE__);
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, ptr);
    EXPECT_NE(std::string::npos, output.find("Invalid memory label 5000"));
    EXPECT_EQ("ALLOC_DEFAULT", AllocatorName(ptr));
    // The free takes the same invalid label. It must still find the block's owner, or the block
    // would stay in ALLOC_DEFAULT.
    FreeWithLabel(ptr, 5000);
    EXPECT_FALSE(GetMemoryManager().GetAllocator(kMemDefault)->Contains(ptr));
}

TEST(MemoryManager, Reallocate)
{
    MemoryManager& manager = GetMemoryManager();
    // A null pointer allocates; size 0 frees.
    char* ptr = static_cast<char*>(ReallocateWithLabel(nullptr, 100, 16, kMemDefault, 0, "", __LINE__));
    ASSERT_NE(nullptr, ptr);
    // A pattern that must survive both the growth and the move to another allocator.
    for (int i = 0; i < 100; ++i)
        ptr[i] = char(i);

    // Grows under its own label.
    ptr = static_cast<char*>(ReallocateWithLabel(ptr, 5000, 64, kMemDefault, 0, "", __LINE__));
    ASSERT_NE(nullptr, ptr);
    // The first request asked for 16, so the new alignment has to be met even if the block could
    // have grown where it was.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(ptr) % 64);
    EXPECT_EQ("ALLOC_DEFAULT", AllocatorName(ptr));

    // Under a label whose allocator does not own it: moved, old block freed.
    char* moved = static_cast<char*>(ReallocateWithLabel(ptr, 200, 16, kMemTexture, 0, "", __LINE__));
    ASSERT_NE(nullptr, moved);
    EXPECT_EQ("ALLOC_GFX", AllocatorName(moved));
    EXPECT_FALSE(manager.GetAllocator(kMemDefault)->Contains(ptr));
    // Only the first 100 bytes were written. Going from 5000 to 200 bytes keeps them, as at least
    // the smaller of the two sizes is copied.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(char(i), moved[i]);

    // Null is the normal result for size 0 and does not mean failure: the old block is gone and
    // must not be freed again.
    EXPECT_EQ(nullptr, ReallocateWithLabel(moved, 0, 16, kMemTexture, 0, "", __LINE__));
    EXPECT_FALSE(manager.GetAllocator(kMemTexture)->Contains(moved));
}

TEST(MemoryManager, TempAllocOnTheMainThreadUsesItsStack)
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* stack = manager.GetThreadTempAllocator();
    ASSERT_NE(nullptr, stack);
    char* a = static_cast<char*>(AllocateWithLabel(256, 16, kMemTempAlloc, 0, "", __LINE__));
    ASSERT_TRUE(stack->Contains(a));
    memset(a, 1, 256);
    // The top grows in place.
    char* grown = static_cast<char*>(ReallocateWithLabel(a, 1024, 16, kMemTempAlloc, 0, "", __LINE__));
    // Nothing was allocated on this stack after the block, so going from 256 to 1024 bytes needs
    // no copy and the address stays the same.
    EXPECT_EQ(a, grown);
    FreeWithLabel(grown, kMemTempAlloc);
    // Zero holds only if no earlier code on this thread left a temporary block behind.
    EXPECT_EQ(0u, stack->GetAllocatedMemorySize());

    // A Default block freed with TempAlloc is not taken for a stack overflow block.
    void* other = AllocateWithLabel(64, 16, kMemDefault, 0, "", __LINE__);
    FreeWithLabel(other, kMemTempAlloc);
    EXPECT_FALSE(manager.GetAllocator(kMemDefault)->Contains(other));
}

TEST(MemoryManager, TempAllocWithoutThreadStackIsServedAsDefault)
{
    std::string owner;
    bool freed = false;
    // This thread never calls ThreadInitialize, so it has no stack to serve the temporary label
    // from.
    std::thread worker([&] {
        void* ptr = AllocateWithLabel(64, 16, kMemTempAlloc, 0, "", __LINE__);
        owner = AllocatorName(ptr);
        FreeWithLabel(ptr, kMemTempAlloc);
        // Checked on the worker right after the free, before any later allocation could be given
        // the same address. The results are read after the join.
        freed = !GetMemoryManager().GetAllocator(kMemDefault)->Contains(ptr);
    });
    worker.join();
    EXPECT_EQ("ALLOC_DEFAULT", owner);
    EXPECT_TRUE(freed);
}

TEST(MemoryManager, ThreadStacksLiveFromThreadInitializeToThreadCleanup)
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* temp = manager.GetAllocator(kMemTempAlloc);
    const size_t reservedBefore = temp->GetReservedMemorySize();
    size_t reservedInside = 0;
    bool hadStack = false, stackAfterCleanup = true;
    std::thread worker([&] {
        manager.ThreadInitialize(0);
        hadStack = manager.GetThreadTempAllocator() != nullptr;
        // Read while the worker's stack exists. The later comparison expects exactly one more
        // stack, so no other thread may start or end its own in the meantime.
        reservedInside = temp->GetReservedMemorySize();
        manager.ThreadCleanup();
        stackAfterCleanup = manager.GetThreadTempAllocator() != nullptr;
    });
    worker.join();
    EXPECT_TRUE(hadStack);
    EXPECT_FALSE(stackAfterCleanup);
    EXPECT_EQ(reservedBefore + size_t(MemoryManager::kThreadStackSize), reservedInside);
    EXPECT_EQ(reservedBefore, temp->GetReservedMemorySize());
    // Cleanup on a worker gives up that thread's stack and leaves the manager running. On the main
    // thread the same call shuts it down.
    EXPECT_TRUE(manager.IsInitialized());
}

TEST(MemoryManager, ConcurrentLabelledAllocationsOnEngineThreads)
{
    MemoryManager& manager = GetMemoryManager();
    BaseAllocator* job = manager.GetAllocator(kMemTempJobAlloc);
    const int threads = 4;
    const int rounds = 3000;
    // Workers write to separate elements, so no lock is needed; the main thread reads them after
    // the joins.
    std::vector<int> failures(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back([&, t] {
            manager.ThreadInitialize(0);
            const MemLabelIdentifier labels[] = {kMemDefault, kMemNewDelete, kMemTempAlloc, kMemTempJobAlloc, kMemTexture};
            struct Live { unsigned char* ptr; size_t size; MemLabelIdentifier label; unsigned char fill; };
            std::vector<Live> live;
            live.reserve(64);
            unsigned seed = 1234u + unsigned(t);
            for (int i = 0; i < rounds; ++i)
            {
                // A linear congruential generator with a fixed seed for each thread, so the
                // sequence of requests is the same in every run. Unsigned overflow wraps and is
                // wanted here.
                seed = seed * 1103515245u + 12345u;
                const MemLabelIdentifier label = labels[(seed >> 8) % 5];
                // Now and then a large temporary block, so that stacks overflow.
                const size_t size = (seed >> 16) % 97 == 0 ? 40000 : 16 + (seed >> 12) % 500;
                // Sizes lie between 16 and 515 bytes, or are 40000 for roughly one request in 97.
                unsigned char* ptr = static_cast<unsigned char*>(AllocateWithLabel(size, 16, label, 0, "", __LINE__));
                if (!ptr) { ++failures[t]; continue; }
                // The low byte of the round number marks the block, so blocks made close together
                // carry different fills.
                const unsigned char fill = static_cast<unsigned char>(i);
                memset(ptr, fill, size);
                live.push_back({ptr, size, label, fill});
                // At 64 live blocks every round frees one; below that about one round in four
                // does. The list thus stays within its reserved room and blocks live for varying
                // times.
                if (live.size() == 64 || (seed & 3) == 0)
                {
                    // Free from the top most of the time, sometimes out of order.
                    const size_t index = (seed & 16) ? live.size() - 1 : (seed >> 20) % live.size();
                    Live l = live[index];
                    live.erase(live.begin() + long(index));
                    // Every 61st byte is sampled. A different value means that something else
                    // wrote into the block while it was live, and the break counts a damaged block
                    // once.
                    for (size_t b = 0; b < l.size; b += 61)
                        if (l.ptr[b] != l.fill) { ++failures[t]; break; }
                    FreeWithLabel(l.ptr, l.label);
                }
            }
            // The remaining blocks go first, because ThreadCleanup takes away the stack on which
            // some of them lie.
            for (const Live& l : live)
                FreeWithLabel(l.ptr, l.label);
            manager.ThreadFrameMaintenance();
            manager.ThreadCleanup();
        });
    }
    for (std::thread& w : workers)
        w.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(0, failures[t]) << "thread " << t;
    // The job allocator is shared by all threads, so this covers the four workers together and
    // also needs earlier tests to have freed their job blocks.
    EXPECT_FALSE(job->HasLiveAllocations());
}

// The labelled calls count small blocks on the calling thread's own counters
// (also when the thread's block cache serves them, and when another thread
// frees them): the allocator's used bytes and count stay exact at every step,
// and its peak keeps the highest use after the blocks are gone.
TEST(MemoryManager, LabelledBlocksKeepTheirAllocatorsCountsExactOnEveryThread)
{
    // This is the one label routed to ALLOC_GAMEOBJECT, so the vectors and the test framework,
    // which use operator new, do not disturb its counts.
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemBaseObject);
    const size_t usedBefore = allocator->GetAllocatedMemorySize();
    const int countBefore = allocator->GetNumberOfAllocations();
    // Sizes on both sides of the small-block limits, and 0 (served as 1).
    const size_t sizes[] = {0, 1, 15, 16, 17, 100, 1007, 1008, 1009, 4096, 70000};
    // The size the allocator accounts for, with a 0-byte request counted as 1.
    auto served = [](size_t size) { return size == 0 ? size_t(1) : size; };
    std::vector<void*> kept;
    size_t keptBytes = 0;
    std::thread([&] {
        std::vector<void*> blocks;
        size_t used = usedBefore;
        int count = countBefore;
        // Several rounds: the later ones take blocks the earlier ones freed.
        for (int round = 0; round < 4; ++round)
            for (size_t size : sizes)
            {
                SCOPED_TRACE(size);
                void* p = AllocateWithLabel(size, 16, kMemBaseObject, 0, "", __LINE__);
                // A failed assertion leaves just the lambda. The thread is still joined and the
                // checks after it run.
                ASSERT_NE(nullptr, p);
                EXPECT_EQ(allocator, GetMemoryManager().FindAllocator(p));
                EXPECT_EQ(served(size), allocator->GetPtrSize(p));
                used += served(size);
                ++count;
                // The totals are read straight after each call, so counts still held by this
                // thread must already be part of them.
                EXPECT_EQ(used, allocator->GetAllocatedMemorySize());
                EXPECT_EQ(count, allocator->GetNumberOfAllocations());
                // Rounds 0 and 2 free at once and rounds 1 and 3 keep their blocks, so the counts
                // are checked both after a return to the old level and while blocks pile up.
                if (round % 2 == 0)
                {
                    FreeWithLabel(p, kMemBaseObject);
                    used -= served(size);
                    --count;
                    EXPECT_EQ(used, allocator->GetAllocatedMemorySize());
                    EXPECT_EQ(count, allocator->GetNumberOfAllocations());
                }
                else
                    blocks.push_back(p);
            }
        // Eight megabytes of small blocks at once: above any earlier use of
        // this allocator in this program, so it is the new peak.
        const size_t many = 8192;
        for (size_t i = 0; i < many; ++i)
            blocks.push_back(AllocateWithLabel(1000, 16, kMemBaseObject, 0, "", __LINE__));
        // Accounted as requested, 8192 * 1000 = 8192000 bytes, without any rounding to a block
        // size.
        used += many * 1000;
        EXPECT_EQ(used, allocator->GetAllocatedMemorySize());
        EXPECT_EQ(used, allocator->GetPeakAllocatedMemorySize());
        // The main thread frees the last few.
        for (size_t i = 0; i < 10; ++i)
        {
            // Taken from the end, so these are ten of the 1000-byte blocks. They outlive the
            // thread that made and counted them.
            kept.push_back(blocks.back());
            keptBytes += allocator->GetPtrSize(blocks.back());
            blocks.pop_back();
        }
        for (void* p : blocks)
            FreeWithLabel(p, kMemBaseObject);
    }).join();
    // The worker has ended, so what it counted must have outlived it: 10000 bytes in ten blocks
    // remain above the baseline.
    EXPECT_EQ(usedBefore + keptBytes, allocator->GetAllocatedMemorySize());
    EXPECT_EQ(countBefore + 10, allocator->GetNumberOfAllocations());
    EXPECT_GE(allocator->GetPeakAllocatedMemorySize(), usedBefore + 8192 * 1000);
    for (void* p : kept)
        FreeWithLabel(p, kMemBaseObject);
    // Another thread's counters take these frees, and the sum must still return to the starting
    // values.
    EXPECT_EQ(usedBefore, allocator->GetAllocatedMemorySize());
    EXPECT_EQ(countBefore, allocator->GetNumberOfAllocations());
}

TEST(MemoryManager, ShutdownReturnsToTheFallbackAndStillFreesLiveBlocks)
{
    // Shutdown is for good, so it runs in a child process.
    const pid_t pid = fork();
    // Parent and child both continue from here, and pid tells them apart: the child sees 0, the
    // parent the child's id.
    ASSERT_NE(-1, pid);
    if (pid == 0)
    {
        MemoryManager& manager = GetMemoryManager();
        // One block from each of three allocators, plus a plain new, made before shutdown and
        // freed after it.
        void* before = AllocateWithLabel(64, 16, kMemDefault, 0, "", __LINE__);
        int* object = new int(5);
        void* newDeleteBlock = AllocateWithLabel(32, 16, kMemNewDelete, 0, "", __LINE__);
        void* gfx = AllocateWithLabel(64, 16, kMemTexture, 0, "", __LINE__);
        manager.FrameMaintenance(true);
        // On the main thread this is the shutdown itself.
        manager.ThreadCleanup();

        // Holds the number of the first check that failed. Later checks run only while it is 0, so
        // the exit status names the step that broke.
        int code = 0;
        // After shutdown no allocator is registered and the thread has no stack, yet a label still
        // resolves, to the fallback, so late requests can be served.
        if (manager.IsInitialized() || manager.GetAllocatorCount() != 0 || manager.GetThreadTempAllocator())
            code = 1;
        else if (manager.GetAllocator(kMemTexture) != manager.GetFallbackAllocator())
            code = 2;
        void* after = AllocateWithLabel(64, 16, kMemTexture, 0, "", __LINE__);
        if (code == 0 && manager.FindAllocator(after) != manager.GetFallbackAllocator())
            code = 3;
        // Blocks made before shutdown are still freed by their own allocators.
        if (code == 0 && (manager.FindAllocator(before) == nullptr || manager.FindAllocator(gfx) == nullptr ||
                          manager.FindAllocator(newDeleteBlock) == nullptr))
            code = 4;
        FreeWithLabel(before, kMemDefault);
        FreeWithLabel(gfx, kMemTexture);
        FreeWithLabel(newDeleteBlock, kMemNewDelete);
        delete object;
        // The freed pointers are used only as addresses to look up. An owner found now would mean
        // that the free went elsewhere or was lost.
        if (code == 0 && (manager.FindAllocator(before) || manager.FindAllocator(gfx) || manager.FindAllocator(newDeleteBlock)))
            code = 5;
        FreeWithLabel(after, kMemTexture);
        // The default allocators are not made a second time.
        manager.ThreadInitialize(0);
        if (code == 0 && manager.IsInitialized())
            code = 6;
        // Ends the child without static destructors or the rest of the test run, which belong to
        // the parent.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    // A child killed by a signal, such as a crash in a late free, fails here, before its exit code
    // is looked at.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

// Requests of no small size class (0 bytes, served as 1; sizes so large
// that their class wraps round) never take a block from the thread's cache,
// also after a 0-byte block made by the allocator itself was freed there.
TEST(MemoryManager, RequestsOfNoSmallClassNeverComeFromTheThreadCache)
{
    // A new thread starts with a block cache of its own, so the lists checked below hold nothing
    // from earlier tests.
    std::thread([] {
        BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemDefault);
        for (int round = 0; round < 3; ++round)
        {
            // Blocks of 1 and 1008 bytes come through the label and the 0-byte one directly from
            // the allocator; all three are then freed through the label. Three rounds let later
            // requests meet what earlier frees left.
            void* blocks[] = {AllocateWithLabel(1, 16, kMemDefault, 0, "", __LINE__),
                              AllocateWithLabel(1008, 16, kMemDefault, 0, "", __LINE__),
                              allocator->Allocate(0, 16)};
            for (void* p : blocks)
            {
                ASSERT_NE(nullptr, p);
                FreeWithLabel(p, kMemDefault);
            }
        }
        // Neither of the first two lists may hold a block after those frees. A request whose class
        // wrongly came out as 0 or 1 would otherwise be handed one.
        for (size_t list = 0; list < 2; ++list)
            EXPECT_EQ(nullptr, t_SmallBlockCache.head[list]) << list;
        void* empty = AllocateWithLabel(0, 16, kMemDefault, 0, "", __LINE__);
        ASSERT_NE(nullptr, empty);
        EXPECT_EQ(1u, allocator->GetPtrSize(empty));
        FreeWithLabel(empty, kMemDefault);
        // Adding a small amount to the first four wraps round: size_t(-16) plus 16 is 0 and
        // size_t(-31) plus 32 is 1, which would pass for tiny requests. 2^62 does not wrap that
        // way but cannot be served either.
        for (size_t size : {size_t(-1), size_t(-16), size_t(-31), size_t(-32), size_t(1) << 62})
        {
            SCOPED_TRACE(size);
            EXPECT_EQ(nullptr, AllocateWithLabel(size, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
        }
    }).join();
}

// A thread that has been allocating and freeing small blocks through the
// labels when the main thread shuts the manager down: from then on its
// requests are served by the fallback, and its earlier blocks are still freed
// by their own allocator.
TEST(MemoryManager, ThreadsRunningAtShutdownAllocateFromTheFallbackAfterIt)
{
    const pid_t pid = fork();
    ASSERT_NE(-1, pid);
    if (pid == 0)
    {
        MemoryManager& manager = GetMemoryManager();
        // Orders the two threads: 1 means that the worker has made its blocks, 2 that the shutdown
        // is done. The plain variable code is shared without a lock because these steps keep its
        // accesses apart.
        std::atomic<int> step{0};
        int code = 0;
        std::thread worker([&] {
            void* earlier = nullptr;
            for (int i = 0; i < 100; ++i)
            {
                // The new block is taken before the previous one is freed, so two are live at a
                // time and freed ones come round again. The first pass frees a null pointer.
                void* p = AllocateWithLabel(48, 16, kMemDefault, 0, "", __LINE__);
                FreeWithLabel(earlier, kMemDefault);
                earlier = p;
            }
            // Noted before the shutdown, to be compared with the owner found after it.
            BaseAllocator* owner = manager.FindAllocator(earlier);
            step.store(1);
            while (step.load() != 2)
                std::this_thread::yield();
            for (size_t size : {size_t(1), size_t(48), size_t(1008), size_t(5000)})
            {
                // The worker has just freed many 48-byte blocks. If one of them were still handed
                // out after shutdown, its owner would not be the fallback.
                void* after = AllocateWithLabel(size, 16, kMemDefault, 0, "", __LINE__);
                if (code == 0 && manager.FindAllocator(after) != manager.GetFallbackAllocator())
                    code = 2;
                FreeWithLabel(after, kMemDefault);
            }
            if (code == 0 && manager.FindAllocator(earlier) != owner)
                code = 3;
            FreeWithLabel(earlier, kMemDefault);
            // The block just freed was the last one its allocator held in this process, so the
            // count must be exactly 0, including what this thread counted before the shutdown.
            if (code == 0 && (owner->GetNumberOfAllocations() != 0 || manager.FindAllocator(earlier) != nullptr))
                code = 4;
        });
        while (step.load() != 1)
            std::this_thread::yield();
        // Shuts the manager down while the worker is alive but only waiting, so no allocation runs
        // at the same time.
        manager.ThreadCleanup();
        if (manager.IsInitialized())
            code = 1;
        step.store(2);
        // The join comes before the exit, so a failure found by the worker is in code when the
        // child ends.
        worker.join();
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}
