/*
 * Connects the physics kit to the engine's allocator, log and job system, and drives one blocking
 * scene step. During a step the kit hands its tasks to submitTask, which turns them into engine
 * jobs. SimulateAndWait helps to run such jobs until the completion task reports done.
 */
#include "physics/PhysxGlue.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/JobScheduler.h"
#include <cstdio>

using namespace physx;

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int line)
{
    return AllocateWithLabel(size, 16, kMemPhysics, 0, "", line);
}

void NovodexAllocator::deallocate(void* ptr)
{
    if (ptr != nullptr)
        FreeWithLabel(ptr, kMemPhysics);
}

void ErrorStream::reportError(PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    switch (code)
    {
    case PxErrorCode::eDEBUG_WARNING:
    case PxErrorCode::ePERF_WARNING:
        return;
    case PxErrorCode::eDEBUG_INFO:
        LogOutputOnce(message, LogModeLog, 0);
        return;
    default:
        LogOutput(message, 0, file != nullptr ? file : "", line, LogModeError, 0, 0);
        return;
    }
}

namespace
{
void RunKitTask(void* userData)
{
    PxBaseTask* task = static_cast<PxBaseTask*>(userData);
    // The release must follow the run, because it is what lets the task's continuation proceed;
    // the task may not be touched afterwards.
    task->run();
    task->release();
}
} // namespace

void PhysxJobDispatcher::submitTask(PxBaseTask& task)
{
    JobFence fence;
    ScheduleJobNoDepends(fence, &RunKitTask, &task, kJobFlagsNoDependency);
}

PxU32 PhysxJobDispatcher::getWorkerCount() const { return PxU32(GetJobWorkerCount()); }

void SimulateAndWait(PxScene& scene, CompletionTask& completion, float dt)
{
    completion.Prepare(*scene.getTaskManager());
    scene.simulate(dt, &completion);
    // Prepare left one reference held by this function. Unless it is dropped after simulate has
    // taken its own, the count never reaches zero and the loop below never ends.
    completion.removeReference();
    while (!completion.IsDone())
        ExecuteOneJobOrGroup();
    scene.fetchResults(true);
}
