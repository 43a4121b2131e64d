#pragma once
#include "core/memory/DynamicArray.h"
#include "core/threads/Mutex.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include "files/File.h"
#include <atomic>
#include <cstdint>
#include <string>

// One read (or close) request. The caller owns it and must not destroy it
// while it is queued. The status moves idle -> queued -> done or failed; a
// command may be queued again once it is done or failed.
struct AsyncReadCommand
{
    enum Status : int32_t
    {
        kStatusDone = 0,
        kStatusQueued = 1,
        kStatusFailed = 2,
        kStatusIdle = 3,
    };
    enum Kind : int32_t
    {
        kKindRead = 0,
        kKindCloseFile = 1, // close the cached file named by path
    };

    AsyncReadCommand();
    ~AsyncReadCommand();
    AsyncReadCommand(const AsyncReadCommand&) = delete;
    AsyncReadCommand& operator=(const AsyncReadCommand&) = delete;

    std::string path;
    void* buffer;
    uint64_t size;
    uint64_t offset;
    // Written by the manager under its lock; read without it by WaitDone's
    // first test and by callers polling for completion.
    std::atomic<int32_t> status;
    int32_t kind;
    // Guarded by the manager's lock.
    bool waiting;
    Semaphore doneSemaphore;
};

// Up to five files held open for the read thread, the least recently used
// one closed when a sixth is needed. Used only by the read thread.
class AsyncReadFileCache
{
public:
    enum { kSlotCount = 5 };

    AsyncReadFileCache();
    ~AsyncReadFileCache();

    // The open file for the path (opened now when needed), or null after
    // reporting "Could not open file %s for read".
    File* OpenForRead(const std::string& path);
    void CloseFile(const std::string& path);
    void CloseAll();

private:
    struct Slot
    {
        File file;
        std::string path;
        uint32_t stamp = 0;
    };

    Slot m_Slots[kSlotCount];
    uint32_t m_UseCounter;
};

// Serves file reads on its own thread, "AsyncReadManager", strictly in the
// order they were queued. Requesters queue a command under the manager's
// lock and wait on the command's own semaphore.
class AsyncReadManager
{
public:
    // Starts the thread.
    AsyncReadManager();
    // Shuts down (see Shutdown).
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // Queues the command (status 1). After shut-down began nothing serves it
    // any more: it fails at once (status 2).
    void Request(AsyncReadCommand* command);
    // Returns when the command is no longer queued.
    void WaitDone(AsyncReadCommand* command);
    // Makes the read thread close the cached file of the path; returns once
    // it has.
    void CloseCachedFile(const std::string& path);

    // Stops the thread after the batch it holds, fails every command still
    // queued (their waiters wake) and closes the cached files. Requests made
    // afterwards fail at once.
    void Shutdown();

    // The status of a read of `requested` bytes that delivered `read`.
    static int32_t ReadResultStatus(uint64_t requested, uint64_t read);

private:
    static void* ThreadMain(void* manager);
    void Complete(AsyncReadCommand* command, int32_t status);
    void Serve(AsyncReadCommand* command);

    dynamic_array<AsyncReadCommand*> m_Pending;
    Mutex m_Lock;
    Thread m_Thread;
    Semaphore m_WorkSemaphore;
    AsyncReadFileCache m_FileCache;
    bool m_ShuttingDown; // guarded by m_Lock
    bool m_Stopped;
};

// The process-wide manager.
void CreateAsyncReadManager();
void DestroyAsyncReadManager();
AsyncReadManager* GetAsyncReadManager();

// Forms on the process-wide manager. Without a manager a request fails at
// once and a close does nothing.
void AsyncReadRequest(AsyncReadCommand* command);
void AsyncReadWaitDone(AsyncReadCommand* command);
void AsyncReadCloseCachedFile(const std::string& path);
