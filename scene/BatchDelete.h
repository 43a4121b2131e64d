#pragma once
#include <cstddef>

class Object;

// Deleting many objects at once: the destruction prelude runs on the calling
// thread under the object lock, and the destructors and the freeing of memory
// run on the "BatchDeleteObjects" thread, fed through a 1 MiB ring buffer.
//
// Rule for every class: a destructor may run on that thread, so it must not
// touch state that belongs to the main thread (graphics resources, managed
// objects, manager lists, other objects). Such releases go into
// ReleaseBeforeDelete, which the prelude runs on the deleting caller's thread
// (the main thread) before the object is handed over.

enum
{
    kMaxBatchDeleteObjects = 256,
};

// A batch being filled: the caller stores objects into the slots and sets
// count, at most capacity.
struct BatchDelete
{
    int capacity;
    int count;
    Object** objects;
};

// A batch with room for the number of objects, at most 256.
BatchDelete CreateBatchDelete(int objectCount);
// Under the object lock: the destruction prelude of every non-null object;
// then the batch goes to the deleting thread (waiting while the ring is full).
// Without a running thread the objects are deleted here. Batches are committed
// from the main thread only: it is the ring's one writer.
void CommitBatchDelete(BatchDelete& batch);
// Deletes the objects of those IDs that exist, in batches of at most 256.
void BatchDeleteObjects(const int* instanceIDs, int count);

// Start-up and shut-down of the deleting thread and its ring buffer. Stopping
// waits until every committed batch has been deleted.
void StartBatchDeleteThread();
void StopBatchDeleteThread();
bool IsBatchDeleteThreadRunning();
// Waits until the deleting thread has deleted every batch committed so far.
void WaitForBatchDeleteIdle();

// Called with (count, capacity) of every committed batch, on the committing
// thread; null to stop. For diagnostics and tests.
typedef void (*BatchDeleteCommitObserver)(int count, int capacity);
void SetBatchDeleteCommitObserver(BatchDeleteCommitObserver observer);
