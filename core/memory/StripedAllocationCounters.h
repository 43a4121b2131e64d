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
// The byte offset of the calling thread's stripe in a stripe array: negative
// until the thread first counts, that of the shared stripe once it has none.
extern constinit thread_local int t_StripedCounterOffset;

class StripedAllocationCounters
{
public:
    enum { kOwnedStripes = 31, kSharedStripe = kOwnedStripes, kStripes = kOwnedStripes + 1 };
    enum { kStripeBytes = 128, kOwnedBytes = kOwnedStripes * kStripeBytes, kSharedOffset = kSharedStripe * kStripeBytes };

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
    void RemoveOwned(size_t offset, size_t size) { RemoveFrom(StripeAt(offset), size); }
    void RaisePeakOwned(size_t offset, std::atomic<size_t>& peak)
    {
        Stripe& s = StripeAt(offset);
        RaisePeak(s, s.bytes.load(std::memory_order_relaxed), peak);
    }

    // A stripe is two cache lines, the counters in the second. Processors
    // fetch lines in aligned pairs; either way a pair holds the counters of
    // at most one stripe, next to an unused line, so that no thread's reads
    // (of the allocator's fields in front of the stripes, or of its own
    // stripe) pull in a line that another thread keeps writing. Every stripe
    // also holds the same key of its owner (see SetOwnerKey), so that a
    // thread that has found its stripe reads the key from the line it counts in.
    struct alignas(64) Stripe
    {
        char unused[64];
        std::atomic<int64_t> bytes{0};
        std::atomic<int64_t> count{0};
        std::atomic<int64_t> highWater{0};
        uintptr_t ownerKey = 0;
    };

    Stripe& StripeAt(size_t offset) { return *reinterpret_cast<Stripe*>(reinterpret_cast<char*>(m_Stripes) + offset); }
    // Stores the owner's key in every stripe, before any thread counts.
    void SetOwnerKey(uintptr_t key)
    {
        for (Stripe& s : m_Stripes)
            s.ownerKey = key;
    }

    // Whether an allocation of size keeps the calling thread's own stripe s
    // at or below its high: then CountOwnedAllocation may count it without
    // touching the peak. Otherwise the allocation is counted with Add, which
    // raises the peak. Withdrawn counters never pass.
    static bool StaysBelowHigh(const Stripe& s, size_t size, int64_t& now)
    {
        now = s.bytes.load(std::memory_order_relaxed) + int64_t(size);
        return now <= s.highWater.load(std::memory_order_relaxed);
    }
    static void CountOwnedAllocation(Stripe& s, int64_t now)
    {
        s.bytes.store(now, std::memory_order_relaxed);
        s.count.store(s.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    static void RemoveFrom(Stripe& s, size_t size)
    {
        s.bytes.store(s.bytes.load(std::memory_order_relaxed) - int64_t(size), std::memory_order_relaxed);
        s.count.store(s.count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    }
    // From now on no stripe passes StaysBelowHigh: threads that still hold a
    // stripe of these counters (see SmallBlockCache::route) take the general
    // path for every allocation. Counting and the peak go on as before.
    void Withdraw();

    // Sums over the slots ever claimed (threads take the lowest free slot, so
    // these are few) and the shared stripe.
    size_t GetBytes() const
    {
        const int used = SlotsEverClaimed();
        int64_t total = m_Stripes[kSharedStripe].bytes.load(std::memory_order_relaxed);
        for (int i = 0; i < used; ++i)
            total += m_Stripes[i].bytes.load(std::memory_order_relaxed);
        return total > 0 ? size_t(total) : 0;
    }

    int GetCount() const
    {
        const int used = SlotsEverClaimed();
        int64_t total = m_Stripes[kSharedStripe].count.load(std::memory_order_relaxed);
        for (int i = 0; i < used; ++i)
            total += m_Stripes[i].count.load(std::memory_order_relaxed);
        return total > 0 ? int(total) : 0;
    }

private:
    static bool AddTo(Stripe& s, size_t size)
    {
        const int64_t now = s.bytes.load(std::memory_order_relaxed) + int64_t(size);
        s.bytes.store(now, std::memory_order_relaxed);
        s.count.store(s.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return now > s.highWater.load(std::memory_order_relaxed);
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
