#pragma once
#include "core/memory/DynamicArray.h"
#include "core/threads/Mutex.h"
#include "core/threads/Semaphore.h"
#include "core/threads/StreamRingBuffer.h"
#include "gfx/device/GfxDeviceStats.h"
#include "gfx/device/GfxDeviceTypes.h"
#include <atomic>
#include <cstdint>

class GfxDevice;
class Thread;
class ThreadedDisplayList;

// The reading end of the graphics command stream. It owns the real device
// and, when the device runs threaded, the thread "QuarnGfxDeviceWorker" that
// reads commands from the client's live stream and runs each on the real
// device. It also replays recorded display lists, nested up to a fixed depth,
// and runs a list at once for a client without a thread.
class GfxDeviceWorker
{
public:
    GfxDeviceWorker(int levelCount, StreamRingBuffer* liveStream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // Reports an id the stream cannot carry. The stream can then no longer be
    // read (the payload's layout is unknown), so the process ends.
    virtual void HandleUnknownCommand(int lastCommand, int id, StreamRingBuffer& reader);
    virtual int GetThreadProcessor() const { return -1; }
    virtual int GetThreadPriority() const { return 2; }
    // Runs commands from the current reader until the quit command.
    virtual void Run();

    // Creates the real device and, when asked, starts the worker thread.
    // Null when the device could not be created.
    GfxDevice* Startup(GfxDeviceRenderer renderer, bool startThread, bool deviceOption);

    // Reads one command id at the reader's position and runs the command.
    void RunCommand(StreamRingBuffer& reader);
    // The bytes of a data block written by GfxCommandWriter::WriteBufferData.
    const void* ReadDataBlock(StreamRingBuffer& reader, uint32_t size, bool byReference);
    // Runs a display list on the calling thread at once.
    void CallImmediate(ThreadedDisplayList* list);

    void WaitForSignal() { m_ReplySemaphore.WaitForSignal(); }
    void WaitForPresent() { m_PresentSemaphore.WaitForSignal(); }
    // Returns once the worker has run that many fence commands.
    void WaitForCPUFence(uint32_t fence);
    uint32_t GetPassedFence() const { return m_PassedFence.load(std::memory_order_acquire); }
    // The statistics published at the last synchronisation.
    void GetLastFrameStats(GfxDeviceStats& out);

    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    bool HasThread() const { return m_Thread != nullptr; }
    int GetDepth() const { return m_Depth; }
    bool IsQuitting() const { return m_Quit; }

private:
    static void* ThreadEntry(void* worker);
    void Execute(uint32_t id, StreamRingBuffer& reader);
    void ExecuteEndWrite(StreamRingBuffer& reader, bool indices);
    // The commands of GfxDeviceWorkerSlots.cpp; false for an id it does not run.
    bool ExecuteResourceCommand(uint32_t id, StreamRingBuffer& reader);
    // Streamed data read into the temporary data buffer, grown to size.
    uint8_t* ReadStreamingIntoTemp(StreamRingBuffer& reader, size_t size);
    // The count of a fixed table of the stream; a larger one breaks it.
    int ReadTableCount(StreamRingBuffer& reader, int limit);
    void OpenDisplayListLevel(ThreadedDisplayList* list);
    void CloseDisplayListLevel();
    // Ends the process: the stream carries something its writer never
    // produces, so what follows cannot be read.
    [[noreturn]] void BrokenStream(const char* what, int value);

    dynamic_array<uint8_t> m_TempBuffer;
    Semaphore m_PresentSemaphore;
    Semaphore m_FenceSemaphore;
    Semaphore m_ReplySemaphore;
    Mutex m_StatsLock;
    GfxDeviceStats m_PublishedStats;
    GfxDevice* m_RealDevice;
    Thread* m_Thread;
    StreamRingBuffer* m_CurrentReader;
    StreamRingBuffer* m_LiveStream;
    StreamRingBuffer* m_Readers;
    ThreadedDisplayList** m_DisplayLists;
    int m_Depth;
    int m_Count;
    // Written by the worker, read by waiting threads.
    std::atomic<uint32_t> m_PassedFence;
    bool m_Quit;
};
