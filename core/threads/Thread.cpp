#include "core/threads/Thread.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <sched.h>

namespace
{
// The Thread object whose body runs on this thread, if any.
thread_local Thread* t_CurrentThread = nullptr;

// Longest thread name the operating system accepts (without the terminator).
const size_t kPlatformThreadNameLength = 15;

typedef int SetThreadNameFunction(pthread_t thread, const char* name);

void SetCurrentThreadPlatformName(const char* name)
{
    // Looked up at run time: a C library without it leaves threads unnamed.
    static SetThreadNameFunction* setName =
        reinterpret_cast<SetThreadNameFunction*>(dlsym(RTLD_DEFAULT, "pthread_setname_np"));
    if (setName == nullptr)
        return;
    char shortName[kPlatformThreadNameLength + 1];
    strncpy(shortName, name, kPlatformThreadNameLength);
    shortName[kPlatformThreadNameLength] = '\0';
    setName(pthread_self(), shortName);
}
}

Thread::Thread()
    : m_Thread()
    , m_HasHandle(false)
    , m_CreationPriority(0)
    , m_ProcessorMask(-1)
    , m_UserData(nullptr)
    , m_EntryPoint(nullptr)
    , m_Running(false)
    , m_QuitRequested(false)
    , m_Priority(kNormalPriority)
    , m_Name(nullptr)
{
}

Thread::~Thread()
{
}

// Sets a running thread's platform priority for an engine priority.
static void ApplyPlatformPriority(pthread_t thread, int priority, int creationPriority)
{
    int policy;
    sched_param parameters;
    if (pthread_getschedparam(thread, &policy, &parameters) != 0)
        return;
    int minPriority = sched_get_priority_min(policy);
    int maxPriority = sched_get_priority_max(policy);
    int wanted = Thread::PlatformPriority(priority, creationPriority, minPriority, maxPriority);
    if (wanted == parameters.sched_priority)
        return;
    parameters.sched_priority = wanted;
    pthread_setschedparam(thread, policy, &parameters);
}

void Thread::Run(EntryFunction* entry, void* userData, size_t stackSize, int processorMask)
{
    m_QuitRequested.store(false, std::memory_order_seq_cst);
    m_UserData = userData;
    m_EntryPoint = entry;
    m_Running.store(true, std::memory_order_seq_cst);
    m_ProcessorMask = processorMask;
    m_CreationPriority = 0;

    pthread_attr_t attributes;
    pthread_attr_t* useAttributes = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stackSize);
        useAttributes = &attributes;
    }
    // A new thread inherits the creator's scheduling, so its creation
    // priority is known before it runs (the thread may set its own priority
    // at once, which reads it).
    {
        int policy;
        sched_param parameters;
        if (pthread_getschedparam(pthread_self(), &policy, &parameters) == 0)
            m_CreationPriority = parameters.sched_priority;
    }
    // Read before the thread runs: it may set its own priority at once.
    const int priority = m_Priority;
    const int creationPriority = m_CreationPriority;
    // Marked before the thread exists: the thread itself may clear it (a
    // thread that tries to join itself) before pthread_create returns.
    m_HasHandle.store(true, std::memory_order_seq_cst);
    int result = pthread_create(&m_Thread, useAttributes, RunThreadWrapper, this);
    if (useAttributes != nullptr)
        pthread_attr_destroy(useAttributes);
    if (result != 0)
    {
        m_HasHandle.store(false, std::memory_order_seq_cst);
        m_Running.store(false, std::memory_order_seq_cst);
        ReportError(LogModeError, __LINE__, "Failed to create thread '%s': %d", m_Name ? m_Name : "", result);
        return;
    }

    if (priority != kNormalPriority)
        ApplyPlatformPriority(m_Thread, priority, creationPriority);
}

void* Thread::RunThreadWrapper(void* self)
{
    Thread* thread = static_cast<Thread*>(self);
    t_CurrentThread = thread;
    GetMemoryManager().ThreadInitialize(0);
    // The processor mask is not honoured on this platform.
    if (thread->m_Name != nullptr)
        SetCurrentThreadPlatformName(thread->m_Name);
    void* result = thread->m_EntryPoint(thread->m_UserData);
    thread->m_Running.store(false, std::memory_order_seq_cst);
    GetMemoryManager().ThreadCleanup();
    return result;
}

void Thread::WaitForExit(bool signalQuit)
{
    if (m_Running.load(std::memory_order_seq_cst) && signalQuit)
        SignalQuit();

    if (t_CurrentThread == this && m_HasHandle.load(std::memory_order_seq_cst))
    {
        // Joining oneself can only fail with a deadlock error. The thread is
        // detached instead, so the system reclaims it when it ends; nobody can
        // join it once its handle is cleared.
        ReportError(LogModeError, 97, "***Thread '%s' tried to join itself!***", m_Name ? m_Name : "");
        ReportError(LogModeError, 104, "Error joining threads: %d", EDEADLK);
        pthread_detach(pthread_self());
        m_HasHandle.store(false, std::memory_order_seq_cst);
    }
    else if (m_HasHandle.load(std::memory_order_seq_cst))
    {
        int result = pthread_join(m_Thread, nullptr);
        if (result != 0)
            ReportError(LogModeError, 104, "Error joining threads: %d", result);
        m_HasHandle.store(false, std::memory_order_seq_cst);
        m_Thread = pthread_t();
    }
    m_Running.store(false, std::memory_order_seq_cst);
}

void Thread::SignalQuit()
{
    m_QuitRequested.store(true, std::memory_order_seq_cst);
}

void Thread::SetPriority(int priority)
{
    if (m_Priority == priority)
        return;
    m_Priority = priority;
    if (m_HasHandle.load(std::memory_order_seq_cst) && m_Running.load(std::memory_order_seq_cst))
        ApplyPriority();
}

int Thread::PlatformPriority(int priority, int creationPriority, int minPriority, int maxPriority)
{
    switch (priority)
    {
    case kHighPriority: return maxPriority;
    case kNormalPriority: return creationPriority;
    case kBelowNormalPriority: return minPriority + (creationPriority - minPriority) / 2;
    default: return minPriority;
    }
}

void Thread::ApplyPriority()
{
    ApplyPlatformPriority(m_Thread, m_Priority, m_CreationPriority);
}


timespec Thread::SleepDuration(double seconds)
{
    float whole = std::floor(static_cast<float>(seconds));
    timespec duration;
    duration.tv_sec = static_cast<time_t>(whole);
    duration.tv_nsec = static_cast<long>((seconds - whole) * 1000000.0) * 1000;
    return duration;
}

void Thread::Sleep(double seconds)
{
    timespec duration = SleepDuration(seconds);
    timespec remaining;
    // A signal handler interrupting the sleep does not shorten it.
    while (nanosleep(&duration, &remaining) != 0 && errno == EINTR)
        duration = remaining;
}

double GetTimeSinceStartup()
{
    static std::once_flag started;
    static timespec start;
    bool first = false;
    std::call_once(started, [&] {
        clock_gettime(CLOCK_MONOTONIC, &start);
        first = true;
    });
    if (first)
        return 0.0;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) * 1e-9;
}

bool ContinueAfterFatalError()
{
    return false;
}

uint64_t GetAbsoluteTimeTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    // The monotonic clock counts nanoseconds: the timebase is 1 / 1.
    return ticks;
}
