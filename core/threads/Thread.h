#pragma once
#include "core/threads/ThreadID.h"
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>

// Thread priorities understood by Thread::SetPriority.
enum ThreadPriority
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

// A named POSIX thread with a stack size, a priority and a cooperative quit
// request. The body runs inside the memory manager's per-thread set-up, so it
// has its own temporary allocator.
//
// The name is not copied: it must outlive the thread and be set before Run.
// The operating system limits thread names to 15 characters on Linux; longer
// names are cut for the system only, GetName keeps the full name.
class Thread
{
public:
    typedef void* EntryFunction(void* userData);

    Thread();
    // A thread must have been joined (WaitForExit) before its object goes away.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread. stackSize 0 uses the platform default. The processor
    // mask is accepted and ignored on this platform.
    void Run(EntryFunction* entry, void* userData, size_t stackSize = 0, int processorMask = -1);
    // Optionally requests quit, then joins. Does nothing on a thread that was
    // never started or is already joined.
    void WaitForExit(bool signalQuit = false);
    // Sets the quit request that the thread's own loop polls.
    void SignalQuit();
    bool IsQuitSignaled() const { return m_QuitRequested.load(std::memory_order_seq_cst); }
    bool IsRunning() const { return m_Running.load(std::memory_order_seq_cst); }

    // Stores the priority; a running thread gets it at once when it changed.
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }

    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    // Sleeps the calling thread, with a resolution of one microsecond.
    static void Sleep(double seconds);
    // The interval Sleep waits for: whole seconds rounded down, the rest in
    // whole microseconds.
    static timespec SleepDuration(double seconds);
    static ThreadID GetCurrentThreadID() { return pthread_self(); }

    // The platform priority a thread gets for an engine priority, given the
    // priority it had at creation and the bounds of its scheduling policy.
    static int PlatformPriority(int priority, int creationPriority, int minPriority, int maxPriority);

private:
    static void* RunThreadWrapper(void* self);
    void ApplyPriority();

    // Platform thread record.
    pthread_t m_Thread;
    std::atomic<bool> m_HasHandle;
    int m_CreationPriority;
    int m_ProcessorMask;

    void* m_UserData;
    EntryFunction* m_EntryPoint;
    std::atomic<bool> m_Running;
    std::atomic<bool> m_QuitRequested;
    int m_Priority;
    const char* m_Name;
};

// Seconds since the first call (which returns 0), from the monotonic clock.
double GetTimeSinceStartup();
// The machine's absolute time in ticks (monotonic), and ticks converted to
// nanoseconds through the platform timebase (read once).
uint64_t GetAbsoluteTimeTicks();
uint64_t TicksToNanoseconds(uint64_t ticks);

// Whether execution may go on after a fatal programming error was reported.
// Never on this platform: such errors are reported, then the process stops.
bool ContinueAfterFatalError();
