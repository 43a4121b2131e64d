#include "scene/BatchDelete.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Semaphore.h"
#include "core/threads/StreamRingBuffer.h"
#include "core/threads/Thread.h"
#include "scene/Object.h"
#include "scene/ObjectRegistry.h"
#include <algorithm>
#include <atomic>

// Deletion thread protocol: a batch in the ring is an int32 count, then
// (8-byte aligned) that many object pointers; a count of 0 ends the thread.
// Objects in the ring have been through the destruction prelude on the main
// thread, so they are out of the instance-ID map and nothing else reaches them:
// the thread only runs destructors (see the rule in the header) and frees.

namespace
{
const size_t kRingBufferSize = 1024 * 1024;

StreamRingBuffer* s_Ring = nullptr;
Thread* s_Thread = nullptr;
std::atomic<uint64_t> s_BatchesCommitted{0};
std::atomic<uint64_t> s_BatchesDeleted{0};
BatchDeleteCommitObserver s_Observer = nullptr;

void DeleteAfterPrelude(Object* object)
{
    // The label must be read before the destructor runs.
    const MemLabelIdentifier label = object->GetMemoryLabel();
    object->~Object();
    FreeWithLabel(object, label);
}

void* BatchDeleteThreadMain(void*)
{
    for (;;)
    {
        const int32_t count = s_Ring->ReadValueType<int32_t>();
        if (count <= 0)
        {
            s_Ring->ReadReleaseData();
            break;
        }
        Object* const* objects =
            static_cast<Object* const*>(s_Ring->GetReadDataPointer(sizeof(Object*) * size_t(count), 8));
        if (objects != nullptr)
            for (int32_t i = 0; i < count; ++i)
                if (objects[i] != nullptr)
                    DeleteAfterPrelude(objects[i]);
        s_Ring->ReadReleaseData();
        s_BatchesDeleted.fetch_add(1, std::memory_order_release);
    }
    return nullptr;
}

void PublishToThread(Object* const* objects, int capacity)
{
    s_Ring->WriteValueType<int32_t>(int32_t(capacity));
    if (capacity > 0)
    {
        void* slots = s_Ring->GetWriteDataPointer(sizeof(Object*) * size_t(capacity), 8);
        if (slots != nullptr)
            std::copy(objects, objects + capacity, static_cast<Object**>(slots));
    }
    s_BatchesCommitted.fetch_add(1, std::memory_order_relaxed);
    s_Ring->WriteSubmitData();
}
} // namespace

BatchDelete CreateBatchDelete(int objectCount)
{
    BatchDelete batch;
    batch.capacity = std::clamp(objectCount, 1, int(kMaxBatchDeleteObjects));
    batch.count = 0;
    batch.objects = static_cast<Object**>(
        AllocateWithLabel(sizeof(Object*) * size_t(batch.capacity), 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    std::fill(batch.objects, batch.objects + batch.capacity, nullptr);
    return batch;
}

void CommitBatchDelete(BatchDelete& batch)
{
    if (batch.objects == nullptr)
        return;
    const int count = std::min(batch.count, batch.capacity);
    if (count <= 0)
    {
        FreeWithLabel(batch.objects, kMemTempAlloc);
        batch.objects = nullptr;
        batch.count = batch.capacity = 0;
        return;
    }
    std::fill(batch.objects + count, batch.objects + batch.capacity, nullptr);
    if (s_Observer != nullptr)
        s_Observer(count, batch.capacity);
    {
        ObjectCreationLock lock;
        for (int i = 0; i < count; ++i)
            if (batch.objects[i] != nullptr)
                batch.objects[i]->ReleaseInstanceBeforeDelete();
    }
    // The objects are out of the instance-ID map now. Publishing may wait for
    // room in the ring, so it happens without the object lock.
    if (s_Thread != nullptr)
        PublishToThread(batch.objects, batch.capacity);
    else
    {
        ObjectCreationLock lock;
        for (int i = 0; i < count; ++i)
            if (batch.objects[i] != nullptr)
                DeleteAfterPrelude(batch.objects[i]);
    }
    FreeWithLabel(batch.objects, kMemTempAlloc);
    batch.objects = nullptr;
    batch.count = batch.capacity = 0;
}

void BatchDeleteObjects(const int* instanceIDs, int count)
{
    for (int start = 0; start < count; start += kMaxBatchDeleteObjects)
    {
        const int size = std::min(count - start, int(kMaxBatchDeleteObjects));
        BatchDelete batch = CreateBatchDelete(size);
        for (int i = 0; i < size; ++i)
            batch.objects[i] = FindObjectInInstanceIDMap(instanceIDs[start + i]);
        batch.count = size;
        CommitBatchDelete(batch);
    }
}

void StartBatchDeleteThread()
{
    if (s_Thread != nullptr)
        return;
    s_Ring = QuarnNew<StreamRingBuffer>(kMemThread, 0, kRingBufferSize);
    s_Thread = QuarnNew<Thread>(kMemThread);
    s_Thread->SetName("BatchDeleteObjects");
    s_Thread->Run(&BatchDeleteThreadMain, nullptr);
}

void StopBatchDeleteThread()
{
    if (s_Thread == nullptr)
        return;
    PublishToThread(nullptr, 0);
    s_Thread->WaitForExit();
    QuarnDelete(s_Thread, kMemThread);
    s_Thread = nullptr;
    QuarnDelete(s_Ring, kMemThread);
    s_Ring = nullptr;
    s_BatchesCommitted.store(0);
    s_BatchesDeleted.store(0);
}

bool IsBatchDeleteThreadRunning()
{
    return s_Thread != nullptr;
}

void WaitForBatchDeleteIdle()
{
    if (s_Thread == nullptr)
        return;
    const uint64_t target = s_BatchesCommitted.load(std::memory_order_relaxed);
    while (s_BatchesDeleted.load(std::memory_order_acquire) < target)
        Thread::Sleep(0.0005);
}

void SetBatchDeleteCommitObserver(BatchDeleteCommitObserver observer)
{
    s_Observer = observer;
}
