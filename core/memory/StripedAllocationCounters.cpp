#include "core/memory/StripedAllocationCounters.h"

namespace
{
// Which threads hold which slot. A thread that gives its slot back (when it
// ends) uses the shared stripe from then on, so that frees made by later
// thread-exit code never touch a slot another thread may have claimed.
std::atomic<bool> s_SlotTaken[StripedAllocationCounters::kOwnedStripes];
// Never lowered: a given-back slot keeps its counts for the next thread.
constinit std::atomic<int> s_SlotsEverClaimed{0};

enum SlotState { kSlotNone, kSlotOwned, kSlotGivenBack };
constinit thread_local int t_Slot = StripedAllocationCounters::kSharedStripe;
constinit thread_local int t_SlotState = kSlotNone;

struct SlotRelease
{
    int slot = -1;
    ~SlotRelease()
    {
        t_SlotState = kSlotGivenBack;
        t_Slot = StripedAllocationCounters::kSharedStripe;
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

int StripedAllocationCounters::ThreadSlot()
{
    if (__builtin_expect(t_SlotState == kSlotNone, 0))
    {
        t_SlotState = kSlotOwned;
        t_Slot = ClaimSlot();
    }
    return t_Slot;
}

int StripedAllocationCounters::SlotsEverClaimed()
{
    return s_SlotsEverClaimed.load(std::memory_order_acquire);
}

void StripedAllocationCounters::RaisePeak(Stripe& s, int64_t now, std::atomic<size_t>& peak)
{
    s.highWater.store(now, std::memory_order_relaxed);
    const size_t total = GetBytes();
    size_t old = peak.load(std::memory_order_relaxed);
    while (total > old && !peak.compare_exchange_weak(old, total, std::memory_order_relaxed))
    {
    }
}
