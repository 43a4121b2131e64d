#pragma once
#include "platform/physx/PxMath.h"
#include "platform/physx/PxFoundation.h"
#include "platform/physx/PxTask.h"
#include "platform/physx/PxScene.h"
#include <atomic>

// What the physics kit gets from the engine: memory under the physics label,
// the error report, the job system, and the task that tells the main thread a
// step is complete.

// Kit memory: engine allocations under the physics label, 16-byte aligned.
class NovodexAllocator : public physx::PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* ptr) override;
};

// Kit errors by code: debug and performance warnings are dropped, debug info
// is logged once as a plain message, everything else as an error carrying
// the kit's file and line.
class ErrorStream : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line) override;
};

// Kit tasks run as engine jobs: each submitted task is one job without
// dependencies that runs the task and then releases it. Nothing waits for
// the job itself; completion is seen through the task's continuation.
class PhysxJobDispatcher : public physx::PxCpuDispatcher
{
public:
    void submitTask(physx::PxBaseTask& task) override;
    physx::PxU32 getWorkerCount() const override;
};

// The continuation of a scene step: its release sets the done flag (release
// order), which the owner polls (acquire) while lending the main thread to
// pending jobs. The flag is set last, once the kit's release has dropped the
// continuation: the owner prepares the task again (or destroys it) as soon as
// it sees the flag, so no thread may touch the task after setting it.
class CompletionTask : public physx::PxLightCpuTask
{
public:
    void run() override {}
    void release() override
    {
        physx::PxLightCpuTask::release();
        m_Done.store(true, std::memory_order_release);
    }
    const char* getName() const override { return "Completion Task"; }
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }

    // Done false, reference count 1, the scene's task manager.
    void Prepare(physx::PxTaskManager& taskManager)
    {
        m_Done.store(false, std::memory_order_relaxed);
        setContinuation(taskManager, nullptr);
    }

private:
    std::atomic<bool> m_Done{false};
};

// Steps the scene once by dt and waits for it the engine's way: until the
// completion task reports done, run one pending job on this thread per poll;
// then fetch the results (the simulation events are delivered here).
void SimulateAndWait(physx::PxScene& scene, CompletionTask& completion, float dt);
