#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// Live bytes and live count of a heap allocator that many threads use at once.
// The counters are spread over cache-line stripes. A thread claims one stripe
// slot for itself on first use (the same slot in every allocator) and updates
// it with plain stores; it gives the slot back when it ends. Threads beyond
// the slot count share one more stripe, updated with atomic adds. Totals are
// the sums over the stripes. The peak is raised whenever a stripe reaches a
// new high of its own: with one thread that is exact, with several it can miss
// a peak that no single stripe saw.
//
// A stripe keeps bytes and count in one word, bytes times 2^kCountBits plus
// count, so that an allocation or a free updates one word. Sums are taken
// modulo 2^64 and split again afterwards, which is exact while an
// allocator's live count stays below 2^(kCountBits - 1) (33,554,432 blocks)
// and its live bytes below 2^(63 - kCountBits) (128 GiB), whatever each
// stripe holds on its own.
//
// The byte offset of the calling thread's stripe in a stripe array: negative
// until the thread first counts, that of the shared stripe once it has none.
extern constinit thread_local int t_StripedCounterOffset;

class StripedAllocationCounters
{
public:
    enum { kOwnedStripes = 31, kSharedStripe = kOwnedStripes, kStripes = kOwnedStripes + 1 };
    enum { kStripeBytes = 128, kOwnedBytes = kOwnedStripes * kStripeBytes, kSharedOffset = kSharedStripe * kStripeBytes };
    static const int kCountBits = 26;
    // Every stripe starts at this count, so that its own count part stays
    // within the kCountBits bits while what it holds (frees of blocks other
    // threads allocated make it negative) is within 2^(kCountBits - 1).
    static const int64_t kCountBias = int64_t(1) << (kCountBits - 1);
    static const int64_t kCountMask = (int64_t(1) << kCountBits) - 1;

    void Add(size_t size, std::atomic<size_t>& peak)
    {
        const int offset = t_StripedCounterOffset;
        if (__builtin_expect(IsOwnedOffset(offset), 1))
        {
            if (__builtin_expect(AddOwned(size_t(offset), size), 0))
                RaisePeakOwned(size_t(offset), peak);
        }
        else
            AddShared(size, peak);
    }

    void Remove(size_t size)
    {
        const int offset = t_StripedCounterOffset;
        if (__builtin_expect(IsOwnedOffset(offset), 1))
            RemoveOwned(size_t(offset), size);
        else
            RemoveShared(size);
    }

    // The calls for a thread that owns a stripe: offset is its
    // t_StripedCounterOffset, for which IsOwnedOffset holds. AddOwned answers
    // whether the stripe reached a new high (RaisePeakOwned then updates the peak).
    static bool IsOwnedOffset(int offset) { return unsigned(offset) < unsigned(kOwnedBytes); }
    // The calling thread's offset, claiming a slot first if it has none yet.
    static int ThreadOffset()
    {
        if (t_StripedCounterOffset < 0)
            ClaimThreadSlot();
        return t_StripedCounterOffset;
    }
    bool AddOwned(size_t offset, size_t size) { return AddTo(StripeAt(offset), size); }
    void RemoveOwned(size_t offset, size_t size) { CountOwnedFree(StripeAt(offset), SizeWord(size)); }
    void RaisePeakOwned(size_t offset, std::atomic<size_t>& peak)
    {
        Stripe& s = StripeAt(offset);
        RaisePeak(s, s.live.load(std::memory_order_relaxed), peak);
    }

    // A stripe is two cache lines, the counters in the second. Processors
    // fetch lines in aligned pairs; either way a pair holds the counters of
    // at most one stripe, next to an unused line, so that no thread's reads
    // (of the allocator's fields in front of the stripes, or of its own
    // stripe) pull in a line that another thread keeps writing. Every stripe
    // also holds the same two words of its owner (see SetOwnerWords), so
    // that a thread that has found its stripe reads them from the line it
    // counts in.
    struct alignas(64) Stripe
    {
        char unused[64];
        // Bytes times 2^kCountBits plus count plus kCountBias.
        std::atomic<int64_t> live{kCountBias};
        // The live word up to which allocations leave the peak alone: the
        // stripe's high in bytes times 2^kCountBits plus kCountMask.
        std::atomic<int64_t> limit{kCountMask};
        uintptr_t ownerKey = 0;
        uintptr_t ownerMask = 0;
    };

    Stripe& StripeAt(size_t offset) { return *reinterpret_cast<Stripe*>(reinterpret_cast<char*>(m_Stripes) + offset); }
    // Stores the owner's words in every stripe, before any thread counts.
    void SetOwnerWords(uintptr_t key, uintptr_t mask)
    {
        for (Stripe& s : m_Stripes)
        {
            s.ownerKey = key;
            s.ownerMask = mask;
        }
    }
    // A stripe that belongs to no counters, for threads to hold where they
    // have none: its owner words are 0, and no allocation passes
    // StaysBelowHigh on it. Nothing ever changes it.
    static Stripe s_NoStripe;

    // The heaps' block size word of a size (see AllocationHeader).
    static int64_t SizeWord(size_t size) { return int64_t(size) << 1; }
    // What one block of a size (or of a size word) adds to a live word.
    static int64_t LiveOf(size_t size) { return int64_t(uint64_t(size) << kCountBits) + 1; }
    static int64_t LiveOfSizeWord(int64_t sizeWord) { return int64_t(uint64_t(sizeWord) << (kCountBits - 1)) + 1; }

    // Whether an allocation of size keeps the calling thread's own stripe s
    // at or below its high: then CountOwnedAllocation may count it without
    // touching the peak. Otherwise the allocation is counted with Add, which
    // raises the peak. Withdrawn counters (and s_NoStripe) never pass.
    static bool StaysBelowHigh(const Stripe& s, size_t size, int64_t& now)
    {
        now = int64_t(uint64_t(s.live.load(std::memory_order_relaxed)) + uint64_t(LiveOf(size)));
        return now <= s.limit.load(std::memory_order_relaxed);
    }
    static void CountOwnedAllocation(Stripe& s, int64_t now) { s.live.store(now, std::memory_order_relaxed); }
    static void CountOwnedFree(Stripe& s, int64_t sizeWord)
    {
        s.live.store(int64_t(uint64_t(s.live.load(std::memory_order_relaxed)) - uint64_t(LiveOfSizeWord(sizeWord))),
                     std::memory_order_relaxed);
    }
    // From now on no stripe passes StaysBelowHigh: threads that still hold a
    // stripe of these counters (see SmallBlockCache::route) take the general
    // path for every allocation. Counting and the peak go on as before.
    void Withdraw();

    // Sums over the slots ever claimed (threads take the lowest free slot, so
    // these are few) and the shared stripe.
    size_t GetBytes() const
    {
        const int64_t bytes = SplitBytes(Sum());
        return bytes > 0 ? size_t(bytes) : 0;
    }
    int GetCount() const
    {
        const int64_t count = SplitCount(Sum());
        return count > 0 ? int(count) : 0;
    }

private:
    // The sum of the stripes' live words without their biases (modulo 2^64),
    // and its parts.
    uint64_t Sum() const;
    static int64_t SplitCount(uint64_t sum) { return int64_t((sum + uint64_t(kCountBias)) & uint64_t(kCountMask)) - kCountBias; }
    static int64_t SplitBytes(uint64_t sum) { return int64_t(sum - uint64_t(SplitCount(sum))) >> kCountBits; }

    static bool AddTo(Stripe& s, size_t size)
    {
        int64_t now;
        const bool below = StaysBelowHigh(s, size, now);
        CountOwnedAllocation(s, now);
        return !below;
    }
    void RaisePeak(Stripe& s, int64_t now, std::atomic<size_t>& peak);
    // A thread that has no slot yet claims one first; one without (all taken,
    // or given back) counts on the shared stripe with atomic adds.
    void AddShared(size_t size, std::atomic<size_t>& peak);
    void RemoveShared(size_t size);
    static int ClaimThreadSlot();
    // One more than the highest slot any thread has claimed so far.
    static int SlotsEverClaimed();

    Stripe m_Stripes[kStripes];
    std::atomic<bool> m_Withdrawn{false};
    static_assert(sizeof(Stripe) == kStripeBytes, "one stripe a pair of cache lines");
};

// How many allocations the process has made so far, on every thread: the
// memory manager's entry points count each one. Heap allocations count in
// Total(); blocks of the temporary allocators are not heap allocations and
// count apart: those of the job allocator (a bump in its current block) in
// JobBlocks(), those of the threads' temporary stacks not at all. A block
// that overflows a temporary allocator is taken from the heaps under its
// overflow label and counts as a heap allocation too. Each thread counts in
// its own slot of the striped counters (plain stores on a line no other
// thread writes); threads without a slot count in the shared one with atomic
// adds. A slot keeps its counts when its thread ends, so the totals never go
// down: the difference of two totals is what was allocated in between (a
// benchmark's frames, say).
class AllocationsMade
{
public:
    static void Count() { Add(&Slot::count); }
    static void CountJobBlock() { Add(&Slot::jobBlocks); }
    static uint64_t Total();
    static uint64_t JobBlocks();

private:
    struct alignas(64) Slot
    {
        std::atomic<uint64_t> count{0};
        std::atomic<uint64_t> jobBlocks{0};
    };
    static void Add(std::atomic<uint64_t> Slot::*counter)
    {
        const int offset = t_StripedCounterOffset;
        if (__builtin_expect(StripedAllocationCounters::IsOwnedOffset(offset), 1))
        {
            std::atomic<uint64_t>& count =
                s_Slots[unsigned(offset) / unsigned(StripedAllocationCounters::kStripeBytes)].*counter;
            count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        }
        else
            (s_Slots[StripedAllocationCounters::kSharedStripe].*counter).fetch_add(1, std::memory_order_relaxed);
    }
    static Slot s_Slots[StripedAllocationCounters::kStripes];
};
