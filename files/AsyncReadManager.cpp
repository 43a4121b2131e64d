#include "files/AsyncReadManager.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"

AsyncReadCommand::AsyncReadCommand()
    : buffer(nullptr), size(0), offset(0), status(kStatusIdle), kind(kKindRead), waiting(false)
{
}

AsyncReadCommand::~AsyncReadCommand()
{
}

AsyncReadFileCache::AsyncReadFileCache() : m_UseCounter(0)
{
}

AsyncReadFileCache::~AsyncReadFileCache()
{
    CloseAll();
}

File* AsyncReadFileCache::OpenForRead(const std::string& path)
{
    const uint32_t now = ++m_UseCounter;
    for (Slot& slot : m_Slots)
        if (!slot.path.empty() && slot.path == path)
        {
            slot.stamp = now;
            return &slot.file;
        }

    // The least recently used slot; free slots have stamp 0 and go first.
    Slot* victim = &m_Slots[0];
    for (int i = 1; i < kSlotCount; ++i)
        if (m_Slots[i].stamp < victim->stamp)
            victim = &m_Slots[i];
    if (victim->file.IsOpen())
        victim->file.Close();

    if (victim->file.Open(path.c_str(), kFileRead, 0))
    {
        victim->stamp = m_UseCounter;
        victim->path = path;
        return &victim->file;
    }
    ReportError(LogModeError, 54, "Could not open file %s for read", path.c_str());
    victim->stamp = 0;
    victim->path.clear();
    return nullptr;
}

void AsyncReadFileCache::CloseFile(const std::string& path)
{
    for (Slot& slot : m_Slots)
        if (!slot.path.empty() && slot.path == path)
        {
            slot.file.Close();
            slot.path.clear();
            slot.stamp = 0;
            return;
        }
}

void AsyncReadFileCache::CloseAll()
{
    for (Slot& slot : m_Slots)
        if (slot.file.IsOpen())
        {
            slot.file.Close();
            slot.path.clear();
            slot.stamp = 0;
        }
}

AsyncReadManager::AsyncReadManager()
    : m_Pending(kMemDynamicArray), m_ShuttingDown(false), m_Stopped(false)
{
    m_Pending.reserve(16);
    m_Thread.SetName("AsyncReadManager");
    m_Thread.Run(&ThreadMain, this, 0, -1);
}

AsyncReadManager::~AsyncReadManager()
{
    Shutdown();
}

int32_t AsyncReadManager::ReadResultStatus(uint64_t requested, uint64_t read)
{
    return read == requested ? AsyncReadCommand::kStatusDone : AsyncReadCommand::kStatusFailed;
}

void AsyncReadManager::Request(AsyncReadCommand* command)
{
    {
        Mutex::AutoLock lock(m_Lock);
        if (m_ShuttingDown)
        {
            command->status.store(AsyncReadCommand::kStatusFailed, std::memory_order_release);
            return;
        }
        command->status.store(AsyncReadCommand::kStatusQueued, std::memory_order_release);
        m_Pending.push_back(command);
    }
    m_WorkSemaphore.Signal();
}

void AsyncReadManager::WaitDone(AsyncReadCommand* command)
{
    if (command->status.load(std::memory_order_acquire) != AsyncReadCommand::kStatusQueued)
        return;
    m_Lock.Lock();
    if (command->status.load(std::memory_order_acquire) != AsyncReadCommand::kStatusQueued)
    {
        m_Lock.Unlock();
        return;
    }
    command->waiting = true;
    m_Lock.Unlock();
    command->doneSemaphore.WaitForSignal();
    Mutex::AutoLock lock(m_Lock);
    command->waiting = false;
}

void AsyncReadManager::CloseCachedFile(const std::string& path)
{
    AsyncReadCommand command;
    command.path = path;
    command.kind = AsyncReadCommand::kKindCloseFile;
    Request(&command);
    WaitDone(&command);
}

void AsyncReadManager::Complete(AsyncReadCommand* command, int32_t status)
{
    Mutex::AutoLock lock(m_Lock);
    // Once the status is stored, a requester that did not wait may return and
    // destroy the command: decide about the wake-up before that. A waiter
    // stays until it has been signalled and has taken the lock again.
    const bool wake = command->waiting;
    command->status.store(status, std::memory_order_release);
    if (wake)
        command->doneSemaphore.Signal();
}

void AsyncReadManager::Serve(AsyncReadCommand* command)
{
    if (command->kind == AsyncReadCommand::kKindCloseFile)
    {
        m_FileCache.CloseFile(command->path);
        Complete(command, AsyncReadCommand::kStatusDone);
        return;
    }
    File* file = m_FileCache.OpenForRead(command->path);
    if (file == nullptr)
    {
        Complete(command, AsyncReadCommand::kStatusFailed);
        return;
    }
    const uint64_t read = file->ReadAt(command->offset, command->buffer, command->size);
    Complete(command, ReadResultStatus(command->size, read));
}

void* AsyncReadManager::ThreadMain(void* argument)
{
    AsyncReadManager* manager = static_cast<AsyncReadManager*>(argument);
    dynamic_array<AsyncReadCommand*> batch(kMemDynamicArray);
    batch.reserve(16);
    while (!manager->m_Thread.IsQuitSignaled())
    {
        manager->m_WorkSemaphore.WaitForSignal();
        {
            Mutex::AutoLock lock(manager->m_Lock);
            batch.assign(manager->m_Pending.begin(), manager->m_Pending.end());
            manager->m_Pending.clear();
        }
        for (AsyncReadCommand* command : batch)
            manager->Serve(command);
        batch.clear();
    }
    return nullptr;
}

void AsyncReadManager::Shutdown()
{
    if (m_Stopped)
        return;
    // Quit first: once a request is refused, the thread takes no new batch.
    m_Thread.SignalQuit();
    {
        Mutex::AutoLock lock(m_Lock);
        m_ShuttingDown = true;
    }
    m_WorkSemaphore.Signal();
    m_Thread.WaitForExit(false);
    m_Stopped = true;

    // Whatever the thread did not take is never served: its waiters wake
    // with a failure instead of waiting for ever.
    dynamic_array<AsyncReadCommand*> unserved(kMemDynamicArray);
    {
        Mutex::AutoLock lock(m_Lock);
        unserved.swap(m_Pending);
    }
    for (AsyncReadCommand* command : unserved)
        Complete(command, AsyncReadCommand::kStatusFailed);
    m_FileCache.CloseAll();
}

namespace
{
std::atomic<AsyncReadManager*> g_AsyncReadManager{nullptr};
}

void CreateAsyncReadManager()
{
    if (g_AsyncReadManager.load() != nullptr)
        return;
    AsyncReadManager* manager = QuarnNew<AsyncReadManager>(kMemFile);
    AsyncReadManager* expected = nullptr;
    if (!g_AsyncReadManager.compare_exchange_strong(expected, manager))
        QuarnDelete(manager, kMemFile);
}

void DestroyAsyncReadManager()
{
    AsyncReadManager* manager = g_AsyncReadManager.exchange(nullptr);
    QuarnDelete(manager, kMemFile);
}

AsyncReadManager* GetAsyncReadManager()
{
    return g_AsyncReadManager.load(std::memory_order_acquire);
}

void AsyncReadRequest(AsyncReadCommand* command)
{
    if (AsyncReadManager* manager = GetAsyncReadManager())
        manager->Request(command);
    else
        command->status.store(AsyncReadCommand::kStatusFailed, std::memory_order_release);
}

void AsyncReadWaitDone(AsyncReadCommand* command)
{
    if (AsyncReadManager* manager = GetAsyncReadManager())
        manager->WaitDone(command);
}

void AsyncReadCloseCachedFile(const std::string& path)
{
    if (AsyncReadManager* manager = GetAsyncReadManager())
        manager->CloseCachedFile(path);
}
