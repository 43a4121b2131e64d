#include "core/memory/StripedAllocationCounters.h"

constinit thread_local int t_StripedCounterOffset = -1;

namespace
{
// The limit of a withdrawn stripe: below any live word, so every allocation
// reaches RaisePeak.
const int64_t kWithdrawnLimit = INT64_MIN;

// Which threads hold which slot. A thread that gives its slot back (when it
// ends) uses the shared stripe from then on, so that frees made by later
// thread-exit code never touch a slot another thread may have claimed.
std::atomic<bool> s_SlotTaken[StripedAllocationCounters::kOwnedStripes];
// Never lowered: a given-back slot keeps its counts for the next thread.
constinit std::atomic<int> s_SlotsEverClaimed{0};

struct SlotRelease
{
    int slot = -1;
    ~SlotRelease()
    {
        t_StripedCounterOffset = StripedAllocationCounters::kSharedOffset;
        if (slot >= 0)
            s_SlotTaken[slot].store(false, std::memory_order_release);
    }
};
thread_local SlotRelease t_SlotRelease;

int ClaimSlot()
{
    for (int i = 0; i < StripedAllocationCounters::kOwnedStripes; ++i)
    {
        bool expected = false;
        if (!s_SlotTaken[i].load(std::memory_order_relaxed) &&
            s_SlotTaken[i].compare_exchange_strong(expected, true, std::memory_order_acquire))
        {
            t_SlotRelease.slot = i;
            // Published before the first count lands in the slot.
            int used = s_SlotsEverClaimed.load(std::memory_order_relaxed);
            while (used < i + 1 && !s_SlotsEverClaimed.compare_exchange_weak(used, i + 1, std::memory_order_release))
            {
            }
            return i;
        }
    }
    return StripedAllocationCounters::kSharedStripe;
}
}

int StripedAllocationCounters::ClaimThreadSlot()
{
    // Marked shared first, so that an allocation made while the slot is
    // claimed (registering the thread-exit release may allocate) counts there
    // and does not claim again.
    t_StripedCounterOffset = kSharedOffset;
    const int slot = ClaimSlot();
    t_StripedCounterOffset = slot * int(kStripeBytes);
    return slot;
}

constinit StripedAllocationCounters::Stripe StripedAllocationCounters::s_NoStripe = {{}, {kCountBias}, {kWithdrawnLimit}, 0, 0};

uint64_t StripedAllocationCounters::Sum() const
{
    const int used = SlotsEverClaimed();
    uint64_t sum = uint64_t(m_Stripes[kSharedStripe].live.load(std::memory_order_relaxed)) - uint64_t(kCountBias);
    for (int i = 0; i < used; ++i)
        sum += uint64_t(m_Stripes[i].live.load(std::memory_order_relaxed)) - uint64_t(kCountBias);
    return sum;
}

int StripedAllocationCounters::SlotsEverClaimed()
{
    return s_SlotsEverClaimed.load(std::memory_order_acquire);
}

void StripedAllocationCounters::RaisePeak(Stripe& s, int64_t now, std::atomic<size_t>& peak)
{
    // The new high is the stripe's bytes now, with any count part. A raise
    // that meets Withdraw leaves the stripe withdrawn: either this store
    // comes first and Withdraw's overwrites it, or the flag is seen.
    s.limit.store(now | kCountMask, std::memory_order_seq_cst);
    if (m_Withdrawn.load(std::memory_order_seq_cst))
        s.limit.store(kWithdrawnLimit, std::memory_order_seq_cst);
    const size_t total = GetBytes();
    size_t old = peak.load(std::memory_order_relaxed);
    while (total > old && !peak.compare_exchange_weak(old, total, std::memory_order_relaxed))
    {
    }
}

void StripedAllocationCounters::Withdraw()
{
    m_Withdrawn.store(true, std::memory_order_seq_cst);
    for (Stripe& s : m_Stripes)
        s.limit.store(kWithdrawnLimit, std::memory_order_seq_cst);
}

void StripedAllocationCounters::AddShared(size_t size, std::atomic<size_t>& peak)
{
    if (IsOwnedOffset(ThreadOffset()))
    {
        Add(size, peak);
        return;
    }
    Stripe& s = m_Stripes[kSharedStripe];
    const int64_t now = int64_t(uint64_t(s.live.fetch_add(LiveOf(size), std::memory_order_relaxed)) + uint64_t(LiveOf(size)));
    if (now > s.limit.load(std::memory_order_relaxed))
        RaisePeak(s, now, peak);
}

void StripedAllocationCounters::RemoveShared(size_t size)
{
    if (IsOwnedOffset(ThreadOffset()))
    {
        Remove(size);
        return;
    }
    m_Stripes[kSharedStripe].live.fetch_sub(LiveOf(size), std::memory_order_relaxed);
}

constinit AllocationsMade::Slot AllocationsMade::s_Slots[StripedAllocationCounters::kStripes] = {};

uint64_t AllocationsMade::Total()
{
    uint64_t total = 0;
    for (const Slot& slot : s_Slots)
        total += slot.count.load(std::memory_order_relaxed);
    return total;
}

uint64_t AllocationsMade::JobBlocks()
{
    uint64_t total = 0;
    for (const Slot& slot : s_Slots)
        total += slot.jobBlocks.load(std::memory_order_relaxed);
    return total;
}
