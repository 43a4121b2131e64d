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
class StripedAllocationCounters
{
public:
    enum { kOwnedStripes = 31, kSharedStripe = kOwnedStripes, kStripes = kOwnedStripes + 1 };

    void Add(size_t size, std::atomic<size_t>& peak)
    {
        const int slot = ThreadSlot();
        Stripe& s = m_Stripes[slot];
        int64_t now;
        if (slot != kSharedStripe)
        {
            now = s.bytes.load(std::memory_order_relaxed) + int64_t(size);
            s.bytes.store(now, std::memory_order_relaxed);
            s.count.store(s.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        }
        else
        {
            now = s.bytes.fetch_add(int64_t(size), std::memory_order_relaxed) + int64_t(size);
            s.count.fetch_add(1, std::memory_order_relaxed);
        }
        if (now > s.highWater.load(std::memory_order_relaxed))
            RaisePeak(s, now, peak);
    }

    void Remove(size_t size)
    {
        const int slot = ThreadSlot();
        Stripe& s = m_Stripes[slot];
        if (slot != kSharedStripe)
        {
            s.bytes.store(s.bytes.load(std::memory_order_relaxed) - int64_t(size), std::memory_order_relaxed);
            s.count.store(s.count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        }
        else
        {
            s.bytes.fetch_sub(int64_t(size), std::memory_order_relaxed);
            s.count.fetch_sub(1, std::memory_order_relaxed);
        }
    }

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
    struct alignas(64) Stripe
    {
        std::atomic<int64_t> bytes{0};
        std::atomic<int64_t> count{0};
        std::atomic<int64_t> highWater{0};
    };

    void RaisePeak(Stripe& s, int64_t now, std::atomic<size_t>& peak);
    // The calling thread's stripe: its own slot, or the shared stripe.
    static int ThreadSlot();
    // One more than the highest slot any thread has claimed so far.
    static int SlotsEverClaimed();

    Stripe m_Stripes[kStripes];
};
