#pragma once
#include "core/memory/DynamicArray.h"
#include "core/threads/Mutex.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include "files/AsyncOperation.h"
#include "scripting/ScriptingTypes.h"
#include <atomic>
#include <cstdint>

// An operation of the preload manager: performed once on the loading thread,
// then integrated on the main thread within a time budget per step until it
// reports done, then completed once on the main thread.
class PreloadManagerOperation : public AsyncOperation
{
public:
    enum State { kQueued = 0, kPerformed = 1, kComplete = 2 };

    bool IsDone() override { return m_State.load() == kComplete; }
    float GetProgress() override { return m_Progress.load(std::memory_order_relaxed); }
    int GetPriority() override { return m_Priority; }
    void SetPriority(int priority) override { m_Priority = priority; }

    virtual void PerformOnLoadingThread() = 0;
    // Answers true when the main-thread share is done.
    virtual bool IntegrateWithinBudget(int budgetMilliseconds) { (void)budgetMilliseconds; return true; }
    virtual void CompleteOnMainThread() {}
    // True makes the next player-loop step finish every queued operation.
    virtual bool RequiresImmediateCompletion() { return false; }
    // False makes the loading thread wait for this operation's completion
    // before it starts the next one.
    virtual bool LetsLoadingThreadContinue() { return true; }

    int GetState() const { return m_State.load(); }
    void SetState(int state)
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_State.store(state);
    }
    uint64_t GetIntegrationTicks() const { return m_IntegrationTicks; }
    void AddIntegrationTicks(uint64_t ticks) { m_IntegrationTicks += ticks; }

    // Operations live in the file label.
    static void* operator new(size_t size);
    static void operator delete(void* pointer);

protected:
    std::atomic<int32_t> m_State{kQueued};
    uint64_t m_IntegrationTicks = 0;
    int32_t m_Priority = 0;
    // Written on the loading thread, read on the main thread.
    std::atomic<float> m_Progress{0.0f};
};

// Runs asynchronous loading operations on one background thread,
// "QuarnPreload", and finishes them on the main thread inside the player loop
// with a bounded number of milliseconds per frame. Operations complete in the
// order the thread started them, at most one per step.
class PreloadManager
{
public:
    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Retains the operation and queues it; does not start the thread.
    void AddToQueue(PreloadManagerOperation* operation);
    // The loading thread's priority, which also selects the time budget.
    void SetThreadPriority(int priority);
    int GetThreadPriority() const { return m_Thread.GetPriority(); }
    // Once per frame from the player loop.
    void UpdatePreloading();
    // Finishes every queued operation at high priority, ignoring activation.
    void DrainQueue();
    bool IsLoadingOrQueued();
    // True when the loading thread has nothing to do now: no operation is
    // being performed on it, and none is queued for it unless it is not
    // running or waits for an operation's completion on the main thread.
    bool IsLoadingThreadSettled();
    // Waits (at most the given wall seconds) until the loading thread has
    // settled, so that on virtual time a load takes no frames of its own and
    // a run loads at the same frames every time. False when the time ran out.
    bool WaitForLoadingThreadToSettle(double maxSeconds);
    // The main-thread step. Flag 1: stopping (do not start the thread, force
    // completion); flag 2: draining (force completion).
    enum { kStopping = 1, kDraining = 2 };
    void RunOneStep(int flags);
    // Completes what was started, drops what never started (without
    // completion callbacks); the thread may be started again later.
    void Stop();

    // The main-thread budget for a loading-thread priority.
    static int BudgetForPriority(int priority);
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }

private:
    static void* LoadingThreadEntry(void* self);
    void Run();
    void StartThreadIfNeeded(bool stopping);
    PreloadManagerOperation* PopNextOperation();
    void ProcessNextOperation();
    // How long the loading thread waits for work after an operation before
    // it collects the memory other threads freed (see Run).
    static const int kIdleCollectMilliseconds = 1000;

    Thread m_Thread;
    Semaphore m_WorkSemaphore;
    Semaphore m_IntegrationDone;
    Mutex m_Mutex;
    dynamic_array<PreloadManagerOperation*> m_Pending;
    dynamic_array<PreloadManagerOperation*> m_Integration;
    ScriptingDomainPtr m_Domain = nullptr;
    std::atomic<bool> m_Performing{false};
    std::atomic<bool> m_WaitingForIntegration{false};
};

// The process-wide manager, constructed on first use.
PreloadManager& GetPreloadManager();
// Stops and destroys it (nothing when it does not exist).
void CleanupPreloadManager();
// Stops it when it exists (the quit path).
void StopPreloadManager();
