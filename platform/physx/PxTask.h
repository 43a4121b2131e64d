#pragma once
// Tasks: the CPU dispatcher, the task manager and reference-counted tasks.
#include "platform/physx/PxMath.h"
#include <atomic>

namespace physx
{
class PxBaseTask;
class PxTaskManager;

class PxCpuDispatcher
{
public:
    virtual ~PxCpuDispatcher() = default;
    // Runs the task some time later (task.run(), then task.release()).
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
};

class PxTaskManager
{
public:
    PxCpuDispatcher* getCpuDispatcher() const { return m_Dispatcher; }
    void submit(PxBaseTask& task) { m_Dispatcher->submitTask(task); }
    PxCpuDispatcher* m_Dispatcher = nullptr;
};

class PxBaseTask
{
public:
    virtual ~PxBaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void addReference() = 0;
    virtual void removeReference() = 0;
    virtual PxI32 getReference() const = 0;
    // Called once the task has run.
    virtual void release() = 0;
    PxTaskManager* getTaskManager() const { return mTm; }

protected:
    PxTaskManager* mTm = nullptr;
};

// A task with a reference count and an optional continuation: when the count
// drops to zero the task is submitted to the task manager's dispatcher; once
// it has run, its release drops one reference of the continuation.
class PxLightCpuTask : public PxBaseTask
{
public:
    void setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
    {
        mRefCount = 1;
        mCont = continuation;
        mTm = &tm;
        if (mCont != nullptr)
            mCont->addReference();
    }
    void setContinuation(PxBaseTask* continuation)
    {
        setContinuation(*continuation->getTaskManager(), continuation);
    }
    PxBaseTask* getContinuation() const { return mCont; }
    void addReference() override { mRefCount.fetch_add(1, std::memory_order_acq_rel); }
    void removeReference() override
    {
        if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            mTm->submit(*this);
    }
    PxI32 getReference() const override { return mRefCount.load(std::memory_order_acquire); }
    void release() override
    {
        PxBaseTask* cont = mCont;
        mCont = nullptr;
        if (cont != nullptr)
            cont->removeReference();
    }

protected:
    PxBaseTask* mCont = nullptr;
    std::atomic<PxI32> mRefCount{0};
};
} // namespace physx
