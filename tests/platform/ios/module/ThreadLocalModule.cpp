// A module loaded at run time with a thread-local of 24 bytes, as the GL
// driver's LLVM has: each thread's block of it is allocated through malloc on
// the thread's first use.
#include <cstdlib>

namespace
{
struct Held
{
    void* block = nullptr;
    long uses = 0;
    long spare = 0;
};
thread_local Held tHeld;
}

// Keeps a new heap block that only this thread's thread-local points to, and
// answers where the thread's block of thread-locals lies.
extern "C" void* QuarnHoldInThreadLocal()
{
    tHeld.block = malloc(1000);
    ++tHeld.uses;
    return &tHeld;
}
