#pragma once
// Holds the batch-delete thread still: a batch of one object whose destructor
// waits until the holder lets it go. Between Hold and Release, objects handed
// to the thread stay as the destroying thread left them after their
// destruction prelude, so a test can look at what the prelude released.
#include "core/memory/MemoryManager.h"
#include "core/threads/Semaphore.h"
#include "scene/BatchDelete.h"
#include "scene/ClassRegistry.h"
#include "scene/Object.h"
#include <new>

namespace testsupport
{
class HeldOnDelete : public Object
{
public:
    static constexpr int kClassID = 249;
    HeldOnDelete(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    ~HeldOnDelete() override
    {
        Entered().Signal();
        Released().WaitForSignal();
    }
    int GetClassID() const override { return kClassID; }

    static Object* Produce(MemLabelIdentifier label, ObjectCreationMode mode)
    {
        void* storage = AllocateWithLabel(sizeof(HeldOnDelete), 16, label, 0, "", __LINE__);
        return new (storage) HeldOnDelete(label, mode);
    }
    static Semaphore& Entered()
    {
        static Semaphore semaphore;
        return semaphore;
    }
    static Semaphore& Released()
    {
        static Semaphore semaphore;
        return semaphore;
    }
};

// Starts the batch-delete thread (the class registry must be built) and
// holds it until Release, or until the holder goes; then waits until the
// thread has deleted everything and stops it.
class HeldBatchDelete
{
public:
    HeldBatchDelete()
    {
        RegisterEngineClass(HeldOnDelete::kClassID, ClassID::Object, "HeldOnDelete", sizeof(HeldOnDelete),
                            &HeldOnDelete::Produce, false);
        BuildClassRegistry();
        HeldOnDelete::Entered().Create();
        HeldOnDelete::Released().Create();
        StartBatchDeleteThread();
        Object* held = ProduceObject(HeldOnDelete::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        const int heldID = held->GetInstanceID();
        BatchDeleteObjects(&heldID, 1);
        HeldOnDelete::Entered().WaitForSignal();
    }
    ~HeldBatchDelete() { Release(); }
    HeldBatchDelete(const HeldBatchDelete&) = delete;
    HeldBatchDelete& operator=(const HeldBatchDelete&) = delete;

    void Release()
    {
        if (m_Released)
            return;
        m_Released = true;
        HeldOnDelete::Released().Signal();
        WaitForBatchDeleteIdle();
        StopBatchDeleteThread();
    }

private:
    bool m_Released = false;
};
} // namespace testsupport
