#pragma once
#include <pthread.h>

// The identity of threads and of the main thread. Start-up records the main
// thread once; the memory manager, its allocators and the log core compare
// against it on hot paths, so these stay a system call and a compare.
using ThreadID = pthread_t;

ThreadID GetCurrentThreadID();
void SetMainThreadID(ThreadID id);
ThreadID GetMainThreadID();
// True on the thread recorded by SetMainThreadID. Until start-up records one,
// the process's initial thread (taken before static initialisation) is the main thread.
bool CurrentThreadIsMainThread();
