#include "core/threads/ThreadID.h"
#include <atomic>

namespace
{
std::atomic<bool> s_MainThreadSet{false};
ThreadID s_MainThread;

void EnsureMainThread()
{
    if (!s_MainThreadSet.load(std::memory_order_acquire))
    {
        s_MainThread = pthread_self();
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
    s_MainThread = id;
    s_MainThreadSet.store(true, std::memory_order_release);
}

ThreadID GetMainThreadID()
{
    EnsureMainThread();
    return s_MainThread;
}

bool CurrentThreadIsMainThread()
{
    EnsureMainThread();
    return pthread_equal(s_MainThread, pthread_self()) != 0;
}
