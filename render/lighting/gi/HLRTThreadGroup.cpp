/*
 * Runs the GI kit's work items on a fixed set of threads. StartThreads makes a thread and a record
 * for each worker; ProcessTasks puts one item in each record, signals its start semaphore and then
 * waits on its done semaphore. The record is the one place where the two sides meet, and the
 * semaphores decide whose turn it is to touch its work item. Stopping wakes the idle workers,
 * joins them and then frees their records.
 */
#include "render/lighting/gi/HLRTThreadGroup.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Thread.h"
#include <new>

namespace
{
template<class T>
T* NewGIObject()
{
    // Memory taken under this label is given back by an explicit destructor call and FreeWithLabel
    // with the same label, not by delete.
    void* memory = NewWithLabel(sizeof(T), kMemGI, true, 16, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) T() : nullptr;
}
} // namespace

HLRTThreadGroup* CreateHLRTThreadGroup(int threadCount)
{
    void* memory = NewWithLabel(sizeof(HLRTThreadGroup), kMemGI, true, 16, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) HLRTThreadGroup(threadCount) : nullptr;
}

HLRTThreadGroup::HLRTThreadGroup(int threadCount)
    : m_ThreadCount(threadCount), m_Threads(kMemDynamicArray), m_Records(kMemDynamicArray)
{
}

void HLRTThreadGroup::Release()
{
    ReleaseHLRTThreadGroup(this);
}

void ReleaseHLRTThreadGroup(HLRTThreadGroup* group)
{
    if (group == nullptr)
        return;
    group->~HLRTThreadGroup();
    FreeWithLabel(group, kMemGI);
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    StopThreads();
    m_Threads.clear_dealloc();
    m_Records.clear_dealloc();
}

void HLRTThreadGroup::StartThreads(void*)
{
    StopThreads();
    // A negative count is treated as zero, so the arrays stay empty and the loops below do
    // nothing.
    const size_t count = m_ThreadCount > 0 ? static_cast<size_t>(m_ThreadCount) : 0;
    m_Threads.resize_initialized(count, nullptr);
    m_Records.resize_initialized(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        m_Threads[i] = NewGIObject<Thread>();
        EnlightenWorkerRecord* record = NewGIObject<EnlightenWorkerRecord>();
        if (record != nullptr)
        {
            record->startSemaphore.Create();
            record->doneSemaphore.Create();
        }
        m_Records[i] = record;
    }
    PrintConsole("Setting up %d worker threads for Enlighten.\n", GetNumThreads());
    for (int32_t i = 0; i < GetNumThreads(); ++i)
    {
        EnlightenWorkerRecord* record = m_Records[i];
        // The record must be complete before Run, because the new thread reads its thread pointer
        // at once.
        record->workItem = nullptr;
        record->thread = m_Threads[i];
        record->startSemaphore.Reset();
        m_Threads[i]->SetName("EnlightenWorker");
        m_Threads[i]->Run(&HLRTThreadGroup::WorkerThreadMain, record, 0, -1);
    }
}

void* HLRTThreadGroup::WorkerThreadMain(void* userData)
{
    EnlightenWorkerRecord* record = static_cast<EnlightenWorkerRecord*>(userData);
    Thread* thread = record->thread;
    thread->SetPriority(kBelowNormalPriority);
    PrintConsole("  Thread -> id: %lx -> priority: %d \n", static_cast<unsigned long>(Thread::GetCurrentThreadID()),
                 static_cast<int>(kBelowNormalPriority));
    while (!thread->IsQuitSignaled())
    {
        record->startSemaphore.WaitForSignal();
        // The wake-up may be a request to quit instead of work, so the flag is tested again after
        // the wait.
        if (thread->IsQuitSignaled())
            break;
        if (record->workItem != nullptr)
            RunWorkItem(*record->workItem);
        record->workItem = nullptr;
        // The reset must precede the done signal. Once done is signalled the group may post the
        // next item, and a later reset could wipe out that start signal and leave both sides
        // waiting.
        record->startSemaphore.Reset();
        record->doneSemaphore.Signal();
    }
    return nullptr;
}

void HLRTThreadGroup::RunWorkItem(WorkItem& item)
{
    for (;;)
    {
        // A result of 1 means another task may follow; anything else ends this item.
        int32_t ran = item.m_Worker->RunNextTask(item.m_ThreadIndex);
        if (ran != 1)
            break;
        // The limiter is asked after a task has run, so each item attempts at least one task even
        // when the limit is already reached.
        if (item.m_Limiter != nullptr && item.m_Limiter->ShouldStop())
            break;
    }
}

void HLRTThreadGroup::ProcessTasks(WorkItem* items, const wchar_t*)
{
    for (int32_t i = 0; i < GetNumThreads(); ++i)
    {
        EnlightenWorkerRecord* record = m_Records[i];
        // The items array needs at least GetNumThreads entries, and it must stay alive until this
        // method returns because workers hold pointers into it.
        record->workItem = &items[i];
        // Clearing done before the start signal keeps a fast worker's completion from being
        // erased.
        record->doneSemaphore.Reset();
        record->startSemaphore.Signal();
    }
    // Waiting in a second loop lets the workers run in parallel; waiting inside the first would
    // run them one after another.
    for (int32_t i = 0; i < GetNumThreads(); ++i)
        m_Records[i]->doneSemaphore.WaitForSignal();
}

void HLRTThreadGroup::StopThreads()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        Thread* thread = m_Threads[i];
        if (thread == nullptr)
            continue;
        // Quit is flagged before the wake-up, so a worker that leaves its wait sees the flag and
        // exits.
        thread->SignalQuit();
        if (i < m_Records.size() && m_Records[i] != nullptr)
            m_Records[i]->startSemaphore.Signal();
        thread->WaitForExit(true);
    }
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (m_Threads[i] != nullptr)
        {
            m_Threads[i]->~Thread();
            FreeWithLabel(m_Threads[i], kMemGI);
        }
        // Null entries make a second call harmless, as when StartThreads or the destructor stops a
        // group that has already been stopped.
        m_Threads[i] = nullptr;
    }
    // Records are freed only after the joins above, since a running worker still uses its
    // semaphores.
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        EnlightenWorkerRecord* record = m_Records[i];
        if (record == nullptr)
            continue;
        record->doneSemaphore.Destroy();
        record->startSemaphore.Destroy();
        record->~EnlightenWorkerRecord();
        FreeWithLabel(record, kMemGI);
        m_Records[i] = nullptr;
    }
}
