/*
 * Starts small thread functions that write what they observe into memory owned by the test, then
 * joins them before the plain, non-atomic results are compared; the join is what makes those reads
 * well ordered. Where a thread must not run ahead, a semaphore, a quit flag or an atomic sets the
 * order. Sleeps make one thread signal after another has probably begun to wait, and elapsed time
 * is compared with a lower bound alone, so a slow machine does not fail a test. The last test
 * checks the shared main thread record while a second thread keeps reading it.
 */
#include "core/threads/Mutex.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadID.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

namespace
{
struct NameProbe
{
    // Linux thread names take at most 16 bytes with the terminator. The larger buffer means that
    // any cut seen in the test comes from the name that was set, not from this read.
    char osName[64];
};

void* ReadOwnName(void* userData)
{
    NameProbe* probe = static_cast<NameProbe*>(userData);
    // Nothing here waits for the naming, so the expectation holds only if the name is in place
    // before the user function starts.
    pthread_getname_np(pthread_self(), probe->osName, sizeof(probe->osName));
    return nullptr;
}

TEST(Thread, NameIsCutToFifteenCharactersForTheSystemOnly)
{
    struct Case { const char* name; const char* osName; };
    // The second name has 20 characters and keeps its first 15, ending in the W of Worker. The
    // third has exactly 15 and must come through whole, which pins the limit from both sides.
    const Case cases[] = {
        {"QuarnWorker", "QuarnWorker"},
        {"QuarnGfxDeviceWorker", "QuarnGfxDeviceW"},
        {"ExactlyFifteen!", "ExactlyFifteen!"},
    };
    for (const Case& c : cases)
    {
        Thread thread;
        thread.SetName(c.name);
        // Zeroed, so that a failed name query compares as an empty string instead of reading
        // indeterminate characters.
        NameProbe probe = {};
        thread.Run(ReadOwnName, &probe);
        thread.WaitForExit();
        EXPECT_STREQ(c.osName, probe.osName);
        // The Thread object keeps the full text; the cut applies to the copy handed to the system.
        EXPECT_STREQ(c.name, thread.GetName());
    }
}

void* ReadStackSize(void* userData)
{
    pthread_attr_t attributes;
    // This call fills in the attributes of the running thread, including the stack it really got,
    // and may allocate for them, hence the destroy below.
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, static_cast<size_t*>(userData));
    pthread_attr_destroy(&attributes);
    return nullptr;
}

TEST(Thread, StackSizeZeroIsThePlatformDefault)
{
    // A thread created with default attributes, for comparison.
    size_t defaultSize = 0;
    // std::thread has no stack size parameter, so its thread shows the default. The join comes
    // before the size is read in the test.
    std::thread([&] { ReadStackSize(&defaultSize); }).join();

    size_t seen = 0;
    Thread thread;
    thread.Run(ReadStackSize, &seen, 262144);
    thread.WaitForExit();
#if defined(QUARN_SANITIZER_BUILD)
    EXPECT_GE(seen, 262144u);  // sanitizers enlarge small stacks
#else
    EXPECT_EQ(262144u, seen);
#endif

    // The same object runs a second time. The 262144 of the first run must not carry over: zero
    // has to give the same size as the std::thread above.
    thread.Run(ReadStackSize, &seen, 0);
    thread.WaitForExit();
    EXPECT_EQ(defaultSize, seen);
}

struct PriorityProbe
{
    // Holds the thread back until the test signals, which it does after Run has returned, so the
    // values read are those in force once Run is complete.
    Semaphore go;
    int policy = -1;
    int priority = -1;
};

void* ReadPriorityWhenTold(void* userData)
{
    PriorityProbe* probe = static_cast<PriorityProbe*>(userData);
    probe->go.WaitForSignal();
    sched_param parameters;
    // Policy and priority are read together, because a priority number has meaning only within the
    // range of its policy.
    pthread_getschedparam(pthread_self(), &probe->policy, &parameters);
    probe->priority = parameters.sched_priority;
    return nullptr;
}

TEST(Thread, PriorityBeforeRunIsAppliedAtCreation)
{
    PriorityProbe probe;
    Thread thread;
    thread.SetPriority(kHighPriority);
    thread.Run(ReadPriorityWhenTold, &probe);
    probe.go.Signal();
    thread.WaitForExit();
    EXPECT_EQ(kHighPriority, thread.GetPriority());
    // The limit is looked up for the policy the thread reported. Under Linux's default SCHED_OTHER
    // the range is 0 to 0, so the comparison then holds with 0.
    EXPECT_EQ(sched_get_priority_max(probe.policy), probe.priority);

    // The mapping onto a policy's range (min 1, max 99, created at 50).
    struct Case { int priority; int expected; };
    // High gives the top of the range and normal gives the creation value, 50. Below normal gives
    // 25, which is halfway between 1 and 50 rounded down. Low gives the minimum, and so does the
    // plain number 3.
    const Case cases[] = {{kHighPriority, 99}, {kNormalPriority, 50}, {kBelowNormalPriority, 25}, {kLowPriority, 1}, {3, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Thread::PlatformPriority(c.priority, 50, 1, 99)) << c.priority;
}

void* LoopUntilQuit(void* userData)
{
    // The thread gets its own Thread object as user data and polls the quit flag there; nothing
    // else ends the loop.
    Thread* self = static_cast<Thread*>(userData);
    while (!self->IsQuitSignaled())
        Thread::Sleep(0.0001);
    return nullptr;
}

TEST(Thread, QuitRequestEndsTheLoopAndTheThreadCanRunAgain)
{
    Thread thread;
    // The second round shows that Run clears the flag left set by the first. If it stayed set, the
    // loop would end at once and the checks after Run would fail.
    for (int round = 0; round < 2; ++round)
    {
        thread.Run(LoopUntilQuit, &thread);
        // Safe from a race with the thread's end, because the loop cannot finish before quit is
        // requested below.
        EXPECT_TRUE(thread.IsRunning());
        EXPECT_FALSE(thread.IsQuitSignaled());  // cleared by Run
        // The argument true requests quit before joining. Without the request the loop would go on
        // and the join would not return.
        thread.WaitForExit(true);
        EXPECT_FALSE(thread.IsRunning());
        EXPECT_TRUE(thread.IsQuitSignaled());   // stays until the next Run
    }
}

TEST(Thread, WaitForExitOnANeverStartedThreadDoesNothing)
{
    Thread thread;
    // Output is captured so that a report about a failed join would show up as a non-empty string.
    testing::internal::CaptureStdout();
    thread.WaitForExit(true);
    thread.WaitForExit(false);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(thread.IsRunning());
}

void* JoinSelf(void* userData)
{
    // Runs on the very thread it tries to join, which pthreads can answer with EDEADLK instead of
    // blocking.
    static_cast<Thread*>(userData)->WaitForExit();
    return nullptr;
}

TEST(Thread, JoiningItselfIsReportedAndReturns)
{
    // The thread detaches itself and may still touch its object after the
    // test returns, so the object lives as long as the process.
    static Thread thread;
    thread.SetName("SelfJoiner");
    testing::internal::CaptureStdout();
    thread.Run(JoinSelf, &thread);
    // Polls rather than joins, since the thread has detached itself and leaves no handle to wait
    // on.
    while (thread.IsRunning())
        Thread::Sleep(0.0001);
    thread.WaitForExit();  // the handle is gone: nothing to join, nothing reported
    // Capture has to last until the thread has stopped running, because the messages are printed
    // by that thread.
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, output.find("***Thread 'SelfJoiner' tried to join itself!***"));
    // The line numbers are compared as text, so whatever changes them in the output must change 97
    // and 104 here as well.
    EXPECT_NE(std::string::npos, output.find("Line: 97"));
    EXPECT_NE(std::string::npos, output.find("Error joining threads: " + std::to_string(EDEADLK)));
    EXPECT_NE(std::string::npos, output.find("Line: 104"));
}

TEST(Thread, SleepDurationHasMicrosecondResolution)
{
    struct Case { double seconds; long wholeSeconds; long nanoseconds; };
    // 0.0015 s is 1500 microseconds, or 1500000 ns. 0.0000004 s is 0.4 microseconds and drops to
    // zero. Whole seconds move to their own field, since nanosleep accepts less than one billion
    // nanoseconds.
    const Case cases[] = {{0.0015, 0, 1500000}, {2.5, 2, 500000000}, {0.0000004, 0, 0}, {1.0, 1, 0}};
    for (const Case& c : cases)
    {
        timespec duration = Thread::SleepDuration(c.seconds);
        EXPECT_EQ(c.wholeSeconds, duration.tv_sec) << c.seconds;
        EXPECT_EQ(c.nanoseconds, duration.tv_nsec) << c.seconds;
    }
}

TEST(Thread, TimeSinceStartupNeverDecreasesAndCoversASleep)
{
    double first = GetTimeSinceStartup();
    EXPECT_GE(first, 0.0);
    double previous = first;
    for (int i = 0; i < 1000; ++i)
    {
        double now = GetTimeSinceStartup();
        EXPECT_GE(now, previous);
        previous = now;
    }
    double before = GetTimeSinceStartup();
    Thread::Sleep(0.002);
    // Only the lower bound is checked, as the scheduler may wake the thread much later than asked.
    EXPECT_GE(GetTimeSinceStartup() - before, 0.002);
    EXPECT_FALSE(ContinueAfterFatalError());
}

TEST(Semaphore, CountsSignalsAndResetDropsThem)
{
    Semaphore semaphore;
    for (int i = 0; i < 3; ++i)
        semaphore.Signal();
    for (int i = 0; i < 3; ++i)
        semaphore.WaitForSignal();  // given before the wait: not lost

    // A fourth wait blocks until another thread signals.
    std::atomic<bool> signalled{false};
    std::thread signaller([&] {
        Thread::Sleep(0.005);
        // The flag is set before the signal. A wait that returned without this signal would most
        // likely find it still false.
        signalled = true;
        semaphore.Signal();
    });
    semaphore.WaitForSignal();
    EXPECT_TRUE(signalled);
    signaller.join();

    // Reset drops a pending signal.
    semaphore.Signal();
    // If the pending signal survived, the wait below would return at once, well before the late
    // thread has slept its 5 ms and set the flag.
    semaphore.Reset();
    signalled = false;
    std::thread late([&] {
        Thread::Sleep(0.005);
        signalled = true;
        semaphore.Signal();
    });
    semaphore.WaitForSignal();
    EXPECT_TRUE(signalled);
    late.join();
}

// The timed wait takes a signal given before or during it, and answers false
// when none comes in time (no duration is asserted).
TEST(Semaphore, TimedWaitTakesASignalOrTimesOut)
{
    Semaphore semaphore;
    EXPECT_FALSE(semaphore.WaitForSignal(0)) << "no signal";
    EXPECT_FALSE(semaphore.WaitForSignal(-5)) << "a negative time is none";
    EXPECT_FALSE(semaphore.WaitForSignal(2));

    semaphore.Signal();
    EXPECT_TRUE(semaphore.WaitForSignal(0)) << "given before the wait";
    EXPECT_FALSE(semaphore.WaitForSignal(0)) << "taken once";

    std::thread signaller([&] {
        Thread::Sleep(0.005);
        semaphore.Signal();
    });
    // 60000 is a limit, not a delay: the signal sent after about 5 ms ends the wait with true.
    EXPECT_TRUE(semaphore.WaitForSignal(60000));
    signaller.join();

    semaphore.Destroy();
    EXPECT_TRUE(semaphore.WaitForSignal(60000)) << "a destroyed semaphore does not wait";
}

TEST(Mutex, HandleFunctionsMakeARecursiveLock)
{
    pthread_mutex_t handle;
    MutexCreate(handle);
    MutexLock(handle);
    // The second lock by the same thread is the point of the test; a plain mutex would deadlock
    // here.
    MutexLock(handle);
    bool takenElsewhere = true;
    // The attempt has to come from another thread, since the owner of a recursive mutex succeeds
    // with trylock.
    std::thread([&] { takenElsewhere = pthread_mutex_trylock(&handle) == 0; }).join();
    EXPECT_FALSE(takenElsewhere);
    // Two locks need two unlocks before another thread can take the mutex.
    MutexUnlock(handle);
    MutexUnlock(handle);
    std::thread([&] {
        // The thread that takes the mutex must also release it, because ownership is per thread
        // and destroying a locked mutex is undefined.
        takenElsewhere = pthread_mutex_trylock(&handle) == 0;
        if (takenElsewhere)
            pthread_mutex_unlock(&handle);
    }).join();
    EXPECT_TRUE(takenElsewhere);
    MutexDestroy(handle);
}
}

// Start-up records the main thread while threads started earlier ask whether
// they are it (the thread sanitizer checks the record is shared safely).
TEST(ThreadID, MainThreadIsRecordedWhileOtherThreadsAsk)
{
    // The test expects to run on the main thread, whose ID it stores again and again below.
    const ThreadID self = GetCurrentThreadID();
    std::atomic<bool> stop{false};
    std::atomic<int> claimed{0};
    std::thread asker([&] {
        // The answer for this thread must be no at every moment, so a single count shows a wrong
        // or half-written record.
        while (!stop.load())
            if (CurrentThreadIsMainThread())
                claimed.fetch_add(1);
    });
    for (int i = 0; i < 1000; ++i)
        SetMainThreadID(self);
    stop = true;
    asker.join();
    EXPECT_EQ(0, claimed.load());
    EXPECT_TRUE(CurrentThreadIsMainThread());
    // pthread_t is an opaque type, so IDs are compared with pthread_equal rather than with ==.
    EXPECT_TRUE(pthread_equal(GetMainThreadID(), self));
}
