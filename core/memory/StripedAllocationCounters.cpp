#include "core/memory/StripedAllocationCounters.h"

constinit thread_local int t_StripedCounterOffset = -1;

namespace
{
// The high of a withdrawn stripe: below any count, so every allocation
// reaches RaisePeak.
const int64_t kWithdrawnHigh = INT64_MIN;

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

int StripedAllocationCounters::SlotsEverClaimed()
{
    return s_SlotsEverClaimed.load(std::memory_order_acquire);
}

void StripedAllocationCounters::RaisePeak(Stripe& s, int64_t now, std::atomic<size_t>& peak)
{
    // A raise that meets Withdraw leaves the stripe withdrawn: either this
    // store comes first and Withdraw's overwrites it, or the flag is seen.
    s.highWater.store(now, std::memory_order_seq_cst);
    if (m_Withdrawn.load(std::memory_order_seq_cst))
        s.highWater.store(kWithdrawnHigh, std::memory_order_seq_cst);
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
        s.highWater.store(kWithdrawnHigh, std::memory_order_seq_cst);
}

void StripedAllocationCounters::AddShared(size_t size, std::atomic<size_t>& peak)
{
    if (IsOwnedOffset(ThreadOffset()))
    {
        Add(size, peak);
        return;
    }
    Stripe& s = m_Stripes[kSharedStripe];
    const int64_t now = s.bytes.fetch_add(int64_t(size), std::memory_order_relaxed) + int64_t(size);
    s.count.fetch_add(1, std::memory_order_relaxed);
    if (now > s.highWater.load(std::memory_order_relaxed))
        RaisePeak(s, now, peak);
}

void StripedAllocationCounters::RemoveShared(size_t size)
{
    if (IsOwnedOffset(ThreadOffset()))
    {
        Remove(size);
        return;
    }
    Stripe& s = m_Stripes[kSharedStripe];
    s.bytes.fetch_sub(int64_t(size), std::memory_order_relaxed);
    s.count.fetch_sub(1, std::memory_order_relaxed);
}
