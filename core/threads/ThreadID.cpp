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
