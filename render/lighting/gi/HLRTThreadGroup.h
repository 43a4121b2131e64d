#pragma once
#include "core/memory/DynamicArray.h"
#include "core/threads/Semaphore.h"
#include "platform/enlighten/EnlightenInterfaces.h"

class Thread;

// One per worker thread, the thread's user data.
struct EnlightenWorkerRecord
{
    Thread* thread;
    Enlighten::IThreadGroup::WorkItem* workItem; // null while idle
    Semaphore startSemaphore;                    // group -> worker: one item, or wake to quit
    Semaphore doneSemaphore;                     // worker -> group: the item is done
};

// The thread group the engine gives the GI kit: a fixed number of
// "EnlightenWorker" threads, each fed one work item per phase through a pair
// of semaphores. Only the kit's update thread starts, feeds and stops it.
class HLRTThreadGroup : public Enlighten::IThreadGroup
{
public:
    // Runs the destructor and frees the group (label kMemGI).
    void Release() override;
    ~HLRTThreadGroup() override;
    // Stops any previous threads, then starts the workers (they idle on
    // their start semaphores). The context is the kit's and is ignored.
    void StartThreads(void* context) override;
    // Quits, joins and frees every worker; does nothing without workers.
    void StopThreads() override;
    int32_t GetNumThreads() const override { return m_ThreadCount; }
    // Item i goes to worker i; returns when every worker is done.
    void ProcessTasks(WorkItem* items, const wchar_t* phaseName) override;

    static void* WorkerThreadMain(void* record);
    static void RunWorkItem(WorkItem& item);

private:
    friend HLRTThreadGroup* CreateHLRTThreadGroup(int threadCount);
    explicit HLRTThreadGroup(int threadCount);

    int32_t m_ThreadCount;
    dynamic_array<Thread*> m_Threads;
    dynamic_array<EnlightenWorkerRecord*> m_Records;
};

// A group of threadCount workers (none running until StartThreads), allocated
// under kMemGI with 16-byte alignment.
HLRTThreadGroup* CreateHLRTThreadGroup(int threadCount);
// What Release does, for a group that may be null (null does nothing).
void ReleaseHLRTThreadGroup(HLRTThreadGroup* group);
