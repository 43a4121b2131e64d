#include "core/threads/ThreadID.h"
#include <atomic>

namespace
{
// Atomic: start-up (and tests) record the main thread while threads that were
// started earlier may be asking whether they are it.
std::atomic<bool> s_MainThreadSet{false};
std::atomic<ThreadID> s_MainThread{};
static_assert(std::atomic<ThreadID>::is_always_lock_free, "a thread ID is read on hot paths");

void EnsureMainThread()
{
    if (!s_MainThreadSet.load(std::memory_order_acquire))
    {
        s_MainThread.store(pthread_self(), std::memory_order_release);
        s_MainThreadSet.store(true, std::memory_order_release);
    }
}
}

// The process's initial thread is the main thread until start-up records one.
// Recording it before any static initialiser runs means no other thread can be
// taken for the main thread by asking first (worker threads only exist later).
__attribute__((constructor(101))) void RecordInitialThread()
{
    EnsureMainThread();
}

ThreadID GetCurrentThreadID() { return pthread_self(); }

void SetMainThreadID(ThreadID id)
{
    s_MainThread.store(id, std::memory_order_release);
    s_MainThreadSet.store(true, std::memory_order_release);
}

ThreadID GetMainThreadID()
{
    EnsureMainThread();
    return s_MainThread.load(std::memory_order_acquire);
}

bool CurrentThreadIsMainThread()
{
    EnsureMainThread();
    return pthread_equal(s_MainThread.load(std::memory_order_acquire), pthread_self()) != 0;
}
