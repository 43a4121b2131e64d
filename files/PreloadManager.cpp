/*
 * Moves operations from a pending list, through the loading thread, to completion on the main
 * thread. The thread takes the pending operation of highest priority, puts it in the integration
 * list and performs it, while RunOneStep works on the front of that list. One mutex guards both
 * lists, one semaphore wakes the thread for work, and another releases it after an operation that
 * makes it wait. The reference taken in AddToQueue is given back after completion, or by Stop for
 * operations that never started.
 */
#include "files/PreloadManager.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include "render/textures/SubstanceSystem.h"
#include "render/textures/Texture2D.h"
#include "scripting/ScriptingRuntime.h"

namespace
{
// Null before first use and again after CleanupPreloadManager.
PreloadManager* s_PreloadManager = nullptr;
const size_t kLoadingThreadStackSize = 131072;
}

void* PreloadManagerOperation::operator new(size_t size)
{
    return QUARN_MALLOC(kMemFile, size);
}

void PreloadManagerOperation::operator delete(void* pointer)
{
    QUARN_FREE(kMemFile, pointer);
}

PreloadManager::PreloadManager() : m_Pending(kMemFile), m_Integration(kMemFile)
{
    m_Thread.SetName("QuarnPreload");
    m_Thread.SetPriority(kBelowNormalPriority);
    m_WorkSemaphore.Create();
    m_IntegrationDone.Create();
}

PreloadManager::~PreloadManager()
{
    // Must come first: the thread uses the lists and semaphores until it has ended.
    Stop();
    Mutex::AutoLock lock(m_Mutex);
    m_Pending.clear_dealloc();
    m_Integration.clear_dealloc();
}

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = QuarnNew<PreloadManager>(kMemFile);
    return *s_PreloadManager;
}

void CleanupPreloadManager()
{
    PreloadManager* manager = s_PreloadManager;
    s_PreloadManager = nullptr;
    QuarnDelete(manager, kMemFile);
}

void StopPreloadManager()
{
    if (s_PreloadManager != nullptr)
        s_PreloadManager->Stop();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    Mutex::AutoLock lock(m_Mutex);
    operation->Retain();
    m_Pending.push_back(operation);
    // One signal for each operation, matching the single operation the thread takes per wake-up.
    m_WorkSemaphore.Signal();
}

void PreloadManager::SetThreadPriority(int priority)
{
    m_Thread.SetPriority(priority);
}

int PreloadManager::BudgetForPriority(int priority)
{
    // Milliseconds per step. Priority 3 and unknown values get the same 4 as priority 1.
    switch (priority)
    {
    case 0: return 2;
    case 1: return 4;
    case 2: return 10;
    case 3: return 4;
    case 4: return 50;
    default: return 4;
    }
}

void PreloadManager::UpdatePreloading()
{
    // One operation in either list that needs immediate completion causes everything to be
    // drained.
    bool immediate = false;
    {
        Mutex::AutoLock lock(m_Mutex);
        for (PreloadManagerOperation* operation : m_Pending)
            immediate = immediate || operation->RequiresImmediateCompletion();
        for (PreloadManagerOperation* operation : m_Integration)
            immediate = immediate || operation->RequiresImmediateCompletion();
    }
    if (immediate)
        DrainQueue();
    else
        RunOneStep(0);
}

bool PreloadManager::IsLoadingOrQueued()
{
    Mutex::AutoLock lock(m_Mutex);
    return !m_Pending.empty() || !m_Integration.empty();
}

void PreloadManager::DrainQueue()
{
    // Raising the priority also changes the integration budget, which RunOneStep derives from it,
    // so the old value is put back afterwards.
    const int previous = m_Thread.GetPriority();
    SetThreadPriority(kHighPriority);
    while (IsLoadingOrQueued())
    {
        RunOneStep(kDraining);
        Thread::Sleep(0.010);
        Thread::Sleep(0.001);
    }
    SetThreadPriority(previous);
}

void PreloadManager::StartThreadIfNeeded(bool stopping)
{
    if (m_Thread.IsRunning() || stopping)
        return;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_Pending.empty())
            return;
    }
    // A thread that ended is joined before it is started again.
    m_Thread.WaitForExit();
    // Set while no thread is running; Run attaches to this domain and then clears the field.
    m_Domain = ScriptingDomainGet();
    m_Thread.Run(&PreloadManager::LoadingThreadEntry, this, kLoadingThreadStackSize);
}

void PreloadManager::RunOneStep(int flags)
{
    StartThreadIfNeeded((flags & kStopping) != 0);
    Texture2D::ProcessPendingList();
    if (SubstanceSystem* substances = GetSubstanceSystem())
        if (!substances->IsIdle())
            substances->Update((flags & kStopping) != 0);

    PreloadManagerOperation* operation = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_Integration.empty())
            return;
        // Only looked at, not removed. The loading thread appends at the back, so this is still
        // the front when it is erased below.
        operation = m_Integration.front();
    }
    // Read before integrating. If the thread finishes performing during the call below, the answer
    // may not cover its last work, so completion waits for another step.
    const int state = operation->GetState();
    const uint64_t start = GetAbsoluteTimeTicks();
    const bool done = operation->IntegrateWithinBudget(BudgetForPriority(m_Thread.GetPriority()));
    operation->AddIntegrationTicks(GetAbsoluteTimeTicks() - start);
    if (!done)
        return;
    if (state != PreloadManagerOperation::kPerformed)
        return;
    // An operation waiting for activation stays at the front and holds back those behind it,
    // unless stopping or draining.
    if ((flags & (kStopping | kDraining)) == 0 && !operation->GetAllowSceneActivation())
        return;
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Integration.erase(m_Integration.begin());
    }
    // Runs outside the lock, so completion code may queue further operations.
    operation->CompleteOnMainThread();
    if (!operation->LetsLoadingThreadContinue())
        m_IntegrationDone.Signal();
    // Set before the callback, so IsDone already answers true there.
    operation->SetState(PreloadManagerOperation::kComplete);
    operation->RunCompletionCallback();
    // Gives back the queue's reference; the operation may be gone after this.
    operation->Release();
}

void* PreloadManager::LoadingThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->Run();
    return nullptr;
}

void PreloadManager::Run()
{
    GetMemoryManager().SetTempAllocatorSize(256 * 1024);
    ScriptingThreadPtr attached = nullptr;
    if (m_Domain != nullptr)
        attached = ScriptingThreadAttach(m_Domain);
    m_Domain = nullptr;
    // What is loaded here is mostly freed on the main thread: the file data
    // once an operation is integrated, the pixels handed to the device in the
    // frames after. mimalloc gives such blocks' pages back only when their
    // own thread allocates or collects, and this thread then sits waiting:
    // once it has had no work for a moment after an operation, it collects.
    bool collectWhenIdle = false;
    for (;;)
    {
        // After work, a wait of 1000 ms without a signal leads to one collection, then an
        // unlimited wait.
        if (!collectWhenIdle)
            m_WorkSemaphore.WaitForSignal();
        else if (!m_WorkSemaphore.WaitForSignal(kIdleCollectMilliseconds))
        {
            GetMemoryManager().CollectThreadFreedMemory();
            m_WorkSemaphore.WaitForSignal();
        }
        // Stop signals this same semaphore, so a wake-up may mean quitting and not work.
        if (m_Thread.IsQuitSignaled())
            break;
        ProcessNextOperation();
        GetMemoryManager().ThreadFrameMaintenance();
        collectWhenIdle = true;
    }
    if (attached != nullptr)
        ScriptingThreadDetach(attached);
}

PreloadManagerOperation* PreloadManager::PopNextOperation()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Pending.empty())
        return nullptr;
    size_t best = 0;
    // The strict comparison keeps the earliest of equals: priorities 1, 5, 5 pick index 1.
    for (size_t i = 1; i < m_Pending.size(); ++i)
        if (m_Pending[i]->GetPriority() > m_Pending[best]->GetPriority())
            best = i;
    PreloadManagerOperation* operation = m_Pending[best];
    m_Pending.erase(m_Pending.begin() + long(best));
    // Moved under one lock, so IsLoadingOrQueued cannot miss it. Integration may therefore begin
    // before the operation has been performed.
    m_Integration.push_back(operation);
    m_Performing.store(true);
    return operation;
}

void PreloadManager::ProcessNextOperation()
{
    PreloadManagerOperation* operation = PopNextOperation();
    if (operation == nullptr)
        return;
    operation->PerformOnLoadingThread();
    // Asked before kPerformed is set, since the main thread may complete and release the operation
    // from then on.
    const bool continues = operation->LetsLoadingThreadContinue();
    // Set before m_Performing is cleared, so there is no moment when the thread looks neither busy
    // nor waiting.
    if (!continues)
        m_WaitingForIntegration.store(true);
    operation->SetState(PreloadManagerOperation::kPerformed);
    m_Performing.store(false);
    if (!continues)
    {
        m_IntegrationDone.WaitForSignal();
        m_WaitingForIntegration.store(false);
    }
}

bool PreloadManager::IsLoadingThreadSettled()
{
    if (m_Performing.load())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    return m_Pending.empty() || !m_Thread.IsRunning() || m_WaitingForIntegration.load();
}

bool PreloadManager::WaitForLoadingThreadToSettle(double maxSeconds)
{
    const double start = GetTimeSinceStartup();
    while (!IsLoadingThreadSettled())
    {
        // Checked after the settled test, so a limit of 0 still succeeds when the thread is
        // already settled.
        if (GetTimeSinceStartup() - start >= maxSeconds)
            return false;
        Thread::Sleep(0.001);
    }
    return true;
}

void PreloadManager::Stop()
{
    // The quit flag goes up before the signal, so the woken thread sees it.
    m_Thread.SignalQuit();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_WorkSemaphore.Signal();
    for (;;)
    {
        bool integrating = false;
        {
            Mutex::AutoLock lock(m_Mutex);
            integrating = !m_Integration.empty();
        }
        if (!m_Thread.IsRunning() && !integrating)
            break;
        // Stepping continues until the thread ends because it may be waiting for a completion that
        // only RunOneStep signals; joining at once could hang.
        RunOneStep(kStopping);
        Thread::Sleep(0.010);
    }
    m_Thread.WaitForExit();
    // Drops signals left by operations that never started, so a restarted thread does not wake for
    // them.
    m_WorkSemaphore.Reset();

    Mutex::AutoLock lock(m_Mutex);
    for (PreloadManagerOperation* operation : m_Pending)
    {
        operation->CancelCompletionCallback();
        operation->Release();
    }
    m_Pending.clear_dealloc();
    m_Domain = nullptr;
}
