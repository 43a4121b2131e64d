#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

class Semaphore;

// A stream of values and data blocks from one writer thread to one reader
// thread through one byte buffer reused as a ring (mode 0). Both sides keep
// private positions and publish them only when they submit (writer) or release
// (reader), so reserving and copying takes no atomics or locks; a side that
// runs out of space or data spins for a while, then sleeps until the other
// side publishes progress. The same class records a stream into a growing
// buffer (mode 2) and replays a recorded stream read-only (mode 1), each from
// one thread at a time.
//
// Stream format: values are written back to back; an 8-byte value sits at the
// position rounded up to 8, smaller ones at the position itself, and every
// reservation keeps positions multiples of 4. The reader must read the same
// sequence of sizes; both sides then wrap at the same places without any
// marker in the buffer. Positions are 64-bit absolute byte counts, so a
// stream may carry any amount of traffic.
class StreamRingBuffer
{
public:
    enum Mode
    {
        kModeThreaded = 0,
        kModeReadOnly = 1,
        kModeGrowing = 2,
    };

    // Called by a side before it sleeps, with (1, total, total), and after it
    // woke, with (0, new total, previous total); totals are seconds waited.
    typedef void WaitCallback(int waiting, double totalSeconds, double previousTotalSeconds);

    StreamRingBuffer();
    StreamRingBuffer(int mode, size_t size);
    ~StreamRingBuffer();
    StreamRingBuffer(const StreamRingBuffer&) = delete;
    StreamRingBuffer& operator=(const StreamRingBuffer&) = delete;

    // Read-only view (mode 1) over the caller's recorded stream.
    void CreateReadOnly(const void* data, size_t size);
    // Starts a new recording in a growing buffer.
    void ResetGrowingBuffer();
    // Frees an owned buffer and the semaphores; back to the defaults.
    void Destroy();

    void* GetBuffer() const { return m_Buffer; }
    int GetMode() const { return m_Mode; }
    // Mode 2: the bytes recorded; else the buffer size.
    size_t GetCurrentSize() const;
    // Larger data blocks are streamed in chunks; smaller ones may be reserved whole.
    size_t GetMaxInlineSize() const { return m_Size / 2; }

    void SetSpinCount(int spinCount) { m_SpinCount = spinCount; }
    void SetGrowStep(size_t growStep) { m_GrowStep = growStep; }
    void SetWaitCallbacks(WaitCallback* reader, WaitCallback* writer)
    {
        m_ReaderWaitCallback = reader;
        m_WriterWaitCallback = writer;
    }
    // Seconds each side has spent blocked on the other since its total was
    // last reset; each side reads and resets its own total on its own thread.
    double GetReaderWaitTotal() const { return m_ReaderWaitTotal; }
    double GetWriterWaitTotal() const { return m_WriterWaitTotal; }
    void ResetReaderWaitTotal() { m_ReaderWaitTotal = 0.0; }
    void ResetWriterWaitTotal() { m_WriterWaitTotal = 0.0; }
    // Starts both sides at the given absolute byte count, at buffer offset 0.
    // Only while neither side is inside a call.
    void ResetPositions(uint64_t absolutePosition);

    // Writer side. A reservation gives the place of the next value or block,
    // or null when it can never be satisfied (it was reported).
    void* GetWriteDataPointer(size_t size, size_t alignment)
    {
        size_t start = AlignPosition(m_Writer.position, alignment);
        size_t end = start + RoundUp(size, 4);
        if (end > m_Writer.end && !HandleWriteOverflow(start, end))
            return nullptr;
        m_Writer.position = end;
        return m_Buffer + start;
    }
    template<class T>
    void WriteValueType(const T& value)
    {
        void* destination = GetWriteDataPointer(sizeof(T), ValueAlignment<T>());
        if (destination != nullptr)
            memcpy(destination, &value, sizeof(T));
    }
    // Publishes the writer's progress and wakes a waiting reader.
    void WriteSubmitData();
    // Length (int32), then chunks of at most chunkSize bytes, each at the
    // position rounded up to the alignment (above 4), padded to a multiple of
    // max(4, alignment) and followed by the int32 marker 1234; submits after
    // every chunk. False when a chunk could not be reserved.
    bool WriteStreamingData(const void* data, size_t size, size_t alignment, size_t chunkSize);

    // Reader side, mirroring the writer.
    const void* GetReadDataPointer(size_t size, size_t alignment)
    {
        size_t start = AlignPosition(m_Reader.position, alignment);
        size_t end = start + RoundUp(size, 4);
        if (end > m_Reader.end && !HandleReadOverflow(start, end))
            return nullptr;
        m_Reader.position = end;
        return m_Buffer + start;
    }
    // A value written by WriteValueType; a value-initialised T when the
    // reservation failed.
    template<class T>
    T ReadValueType()
    {
        T value{};
        const void* source = GetReadDataPointer(sizeof(T), ValueAlignment<T>());
        if (source != nullptr)
            memcpy(&value, source, sizeof(T));
        return value;
    }
    // Publishes the reader's progress and wakes a waiting writer.
    void ReadReleaseData();
    // Reads a block written by WriteStreamingData (size as the caller read it
    // before; the length in the stream is skipped). A null destination skips it.
    bool ReadStreamingData(void* destination, size_t size, size_t alignment, size_t chunkSize);

    // Make [start, end) writable / readable: wrap, grow or wait. False when
    // that can never happen (reported): too large for the buffer, past the end
    // of a recorded stream, or no memory to grow.
    bool HandleWriteOverflow(size_t& start, size_t& end);
    bool HandleReadOverflow(size_t& start, size_t& end);

private:
    friend void StreamRingBufferCreate(StreamRingBuffer& buffer, int mode, size_t size);

    struct alignas(64) Side
    {
        size_t position;  // in the buffer
        size_t end;       // end of the usable range in the buffer
        uint64_t base;    // absolute count at the start of the current lap
    };
    // Refuses a reservation larger than the buffer (report, false); moves a
    // reservation that runs past the end of the buffer to the next lap.
    bool FitOrWrap(Side& side, size_t& start, size_t& end);

    template<class T>
    static constexpr size_t ValueAlignment()
    {
        return (sizeof(T) == 8 || alignof(T) >= 8) ? 8 : 4;
    }
    static size_t RoundUp(size_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }
    static size_t AlignPosition(size_t position, size_t alignment)
    {
        return alignment > 4 ? RoundUp(position, alignment) : position;
    }
    void SetDefaults();
    void WaitForOtherSide(Semaphore* semaphore, std::atomic<int32_t>& ownFlag, std::atomic<uint64_t>& otherPosition,
                          uint64_t seenPosition, std::atomic<int32_t>& otherFlag, Semaphore* otherSemaphore,
                          WaitCallback* callback, double& total);

    // Configuration.
    int m_Mode;
    bool m_OwnsBuffer;
    char* m_Buffer;
    size_t m_Size;
    size_t m_GrowStep;
    int m_SpinCount;
    Semaphore* m_ReaderSemaphore;
    Semaphore* m_WriterSemaphore;
    std::atomic<int32_t> m_ReaderWaiting;
    std::atomic<int32_t> m_WriterWaiting;
    double m_ReaderWaitTotal;
    double m_WriterWaitTotal;
    WaitCallback* m_ReaderWaitCallback;
    WaitCallback* m_WriterWaitCallback;

    // Shared positions, each on its own cache line.
    alignas(64) std::atomic<uint64_t> m_SharedReadPosition;
    alignas(64) std::atomic<uint64_t> m_SharedWritePosition;

    Side m_Reader;
    Side m_Writer;
};

// Allocates the buffer when size > 0 (owned, label Utility, 64-byte aligned),
// resets all positions, and in mode 0 creates the two semaphores.
void StreamRingBufferCreate(StreamRingBuffer& buffer, int mode, size_t size);
