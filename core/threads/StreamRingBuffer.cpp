/*
 * Moves bytes from one writer to one reader through a shared buffer and holds the slow paths
 * behind the header's inline reservations. Each side advances its own Side until a reservation
 * passes its end; the overflow handlers then wrap, grow, or spin and sleep until the other side's
 * published position makes room. WriteSubmitData and ReadReleaseData publish those positions and
 * wake a sleeper, so progress that is not published stays invisible to the other thread.
 */
#include "core/threads/StreamRingBuffer.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Semaphore.h"
#include <algorithm>
#include <ctime>

namespace
{
const int32_t kStreamingChunkMarker = 1234;

MemLabelIdentifier BufferLabel()
{
    GetMemoryManager();
    return kMemUtility;
}

uint64_t MachineNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

inline void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Clears a side's waiting flag and wakes it, unless someone else already did.
void WakeWaitingSide(std::atomic<int32_t>& flag, Semaphore* semaphore)
{
    if (flag.load(std::memory_order_seq_cst) != 1)
        return;
    int32_t expected = 1;
    // Only the thread that turns 1 into 0 signals, so one sleep gets one signal and no count is
    // left over to end a later wait early.
    if (flag.compare_exchange_strong(expected, 0, std::memory_order_seq_cst))
        semaphore->Signal();
}

// Usable end of a side's range in the buffer: the other side's absolute
// position, relative to this side's lap, within [0, size].
size_t ClampRangeEnd(int64_t end, size_t size)
{
    // Happens after a wrap the other side has not caught up with: size 64, writer base 128 and 40
    // released give 40 + 64 - 128 = -24, so nothing is usable yet.
    if (end < 0)
        return 0;
    return std::min(static_cast<size_t>(end), size);
}
}

StreamRingBuffer::StreamRingBuffer()
{
    SetDefaults();
}

StreamRingBuffer::StreamRingBuffer(int mode, size_t size)
{
    SetDefaults();
    StreamRingBufferCreate(*this, mode, size);
}

StreamRingBuffer::~StreamRingBuffer()
{
    Destroy();
}

void StreamRingBuffer::SetDefaults()
{
    m_Mode = kModeReadOnly;
    m_OwnsBuffer = false;
    m_Buffer = nullptr;
    m_Size = 0;
    m_GrowStep = 8192;
    m_SpinCount = 10000;
    m_ReaderSemaphore = nullptr;
    m_WriterSemaphore = nullptr;
    m_ReaderWaiting.store(0, std::memory_order_relaxed);
    m_WriterWaiting.store(0, std::memory_order_relaxed);
    m_ReaderWaitTotal = 0.0;
    m_WriterWaitTotal = 0.0;
    m_ReaderWaitCallback = nullptr;
    m_WriterWaitCallback = nullptr;
    m_SharedReadPosition.store(0, std::memory_order_relaxed);
    m_SharedWritePosition.store(0, std::memory_order_relaxed);
    m_Reader = Side{0, 0, 0};
    m_Writer = Side{0, 0, 0};
}

void StreamRingBufferCreate(StreamRingBuffer& buffer, int mode, size_t size)
{
    // Destroy also restores the default spin count, grow step and wait callbacks, so those must be
    // set after this call, not before.
    buffer.Destroy();
    buffer.m_Mode = mode;
    buffer.m_Size = size;
    if (size > 0)
    {
        buffer.m_Buffer = static_cast<char*>(QUARN_MALLOC_ALIGNED(BufferLabel(), size, 64));
        buffer.m_OwnsBuffer = true;
    }
    buffer.ResetPositions(0);
    if (mode == StreamRingBuffer::kModeThreaded)
    {
        buffer.m_ReaderSemaphore = QuarnNew<Semaphore>(BufferLabel());
        buffer.m_WriterSemaphore = QuarnNew<Semaphore>(BufferLabel());
    }
}

void StreamRingBuffer::CreateReadOnly(const void* data, size_t size)
{
    Destroy();
    m_Mode = kModeReadOnly;
    // The caller keeps ownership: m_OwnsBuffer is false after Destroy, so this memory is not freed
    // here and must outlive the stream.
    m_Buffer = static_cast<char*>(const_cast<void*>(data));
    m_Size = size;
    ResetPositions(0);
}

void StreamRingBuffer::ResetGrowingBuffer()
{
    ResetPositions(0);
}

void StreamRingBuffer::ResetPositions(uint64_t absolutePosition)
{
    // A read-only stream is all written already.
    size_t written = m_Mode == kModeReadOnly ? m_Size : 0;
    // Threaded and growing streams begin with nothing to read and m_Size bytes to write, so a new
    // recording reuses the memory the growing buffer already has.
    m_Reader = Side{0, written, absolutePosition};
    m_Writer = Side{written, m_Size, absolutePosition};
    m_SharedReadPosition.store(absolutePosition, std::memory_order_seq_cst);
    m_SharedWritePosition.store(absolutePosition + written, std::memory_order_seq_cst);
}

void StreamRingBuffer::Destroy()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        QUARN_FREE(BufferLabel(), m_Buffer);
    QuarnDelete(m_ReaderSemaphore, BufferLabel());
    QuarnDelete(m_WriterSemaphore, BufferLabel());
    SetDefaults();
}

size_t StreamRingBuffer::GetCurrentSize() const
{
    // In a growing buffer m_Size is the capacity; the writer's position is the recorded length,
    // submitted or not.
    return m_Mode == kModeGrowing ? m_Writer.position : m_Size;
}

void StreamRingBuffer::WriteSubmitData()
{
    // The position must be stored before the flag is checked. WaitForOtherSide raises its flag and
    // then rereads the position, so in sequentially consistent order at least one thread notices
    // the other and no wake-up is lost.
    m_SharedWritePosition.store(m_Writer.base + m_Writer.position, std::memory_order_seq_cst);
    if (m_ReaderSemaphore != nullptr)
        WakeWaitingSide(m_ReaderWaiting, m_ReaderSemaphore);
}

void StreamRingBuffer::ReadReleaseData()
{
    // In a threaded stream this hands everything read so far back to the writer, so pointers from
    // GetReadDataPointer must not be used afterwards.
    m_SharedReadPosition.store(m_Reader.base + m_Reader.position, std::memory_order_seq_cst);
    if (m_WriterSemaphore != nullptr)
        WakeWaitingSide(m_WriterWaiting, m_WriterSemaphore);
}

void StreamRingBuffer::WaitForOtherSide(Semaphore* semaphore, std::atomic<int32_t>& ownFlag,
                                        std::atomic<uint64_t>& otherPosition, uint64_t seenPosition,
                                        std::atomic<int32_t>& otherFlag, Semaphore* otherSemaphore,
                                        WaitCallback* callback, double& total)
{
    ownFlag.fetch_add(1, std::memory_order_seq_cst);
    // Progress published since the last look: release ourselves so that the
    // wait below returns at once instead of missing it.
    if (otherPosition.load(std::memory_order_seq_cst) != seenPosition)
        WakeWaitingSide(ownFlag, semaphore);
    // Never let both sides sleep at once.
    WakeWaitingSide(otherFlag, otherSemaphore);
    if (callback != nullptr)
        callback(1, total, total);
    uint64_t start = MachineNanoseconds();
    // Waking does not prove progress: the other side also wakes this one when it is about to sleep
    // itself, so the callers check the position again.
    semaphore->WaitForSignal();
    float waited = static_cast<float>(static_cast<double>(MachineNanoseconds() - start) * 1e-9);
    double previous = total;
    total += waited;
    if (callback != nullptr)
        callback(0, total, previous);
}

// Reached when a reservation ends past m_Writer.end. A wrap changes start and end, and growing may
// move m_Buffer, so callers must compute the address after this call, and pointers from before a
// growth are stale.
bool StreamRingBuffer::HandleWriteOverflow(size_t& start, size_t& end)
{
    if (m_Mode == kModeGrowing)
    {
        size_t newSize = m_Size + std::max(m_GrowStep, end - start);
        newSize = std::max(newSize, end);
        void* grown = m_Buffer == nullptr
            ? AllocateWithLabel(newSize, 16, BufferLabel(), kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__)
            : ReallocateWithLabel(m_Buffer, newSize, 16, BufferLabel(), kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
        if (grown == nullptr)
        {
            ReportError(LogModeError, __LINE__, "StreamRingBuffer: could not grow the buffer to %zu bytes", newSize);
            return false;
        }
        m_Buffer = static_cast<char*>(grown);
        m_OwnsBuffer = true;
        m_Size = newSize;
        m_Writer.end = newSize;
        return true;
    }
    if (m_Mode != kModeThreaded)
    {
        ReportError(LogModeError, __LINE__, "StreamRingBuffer: cannot write to a read-only stream");
        return false;
    }
    if (!FitOrWrap(m_Writer, start, end))
        return false;
    // The budget covers the whole call and is not refilled after a sleep, so once it is used up
    // each failed check sleeps at once.
    int spins = m_SpinCount;
    for (;;)
    {
        uint64_t released = m_SharedReadPosition.load(std::memory_order_seq_cst);
        // A byte is free once the reader has released the one m_Size before it. With size 64,
        // writer base 64 and 40 released, 40 + 64 - 64 = 40, so offsets 0 to 39 can be written.
        size_t writableEnd = ClampRangeEnd(static_cast<int64_t>(released + m_Size - m_Writer.base), m_Size);
        if (writableEnd >= end)
        {
            m_Writer.end = writableEnd;
            return true;
        }
        if (spins-- > 0)
        {
            SpinPause();
            continue;
        }
        WaitForOtherSide(m_WriterSemaphore, m_WriterWaiting, m_SharedReadPosition, released, m_ReaderWaiting,
                         m_ReaderSemaphore, m_WriterWaitCallback, m_WriterWaitTotal);
    }
}

bool StreamRingBuffer::FitOrWrap(Side& side, size_t& start, size_t& end)
{
    if (end - start > m_Size)
    {
        // Waiting could never make room for it.
        ReportError(LogModeError, __LINE__,
                    "StreamRingBuffer: reservation of %zu bytes does not fit in the %zu-byte buffer; stream large data in chunks",
                    end - start, m_Size);
        return false;
    }
    if (end > m_Size)
    {
        // Wrap: the rest of this lap is skipped, by the writer and the reader alike.
        end -= start;
        // With size 64 and position 60, an 8-byte value aligns to 64..72 and becomes 0..8 of the
        // next lap; base + position goes from 60 to 64, so the 4 skipped bytes count as used.
        start = 0;
        side.position = 0;
        side.base += m_Size;
    }
    return true;
}

bool StreamRingBuffer::HandleReadOverflow(size_t& start, size_t& end)
{
    if (m_Mode != kModeThreaded)
    {
        // A recorded stream has no writer to wait for.
        size_t readableEnd = ClampRangeEnd(
            static_cast<int64_t>(m_SharedWritePosition.load(std::memory_order_seq_cst) - m_Reader.base), m_Size);
        // A growing stream can be read here too, but only up to the last WriteSubmitData.
        if (end <= readableEnd)
        {
            m_Reader.end = readableEnd;
            return true;
        }
        ReportError(LogModeError, __LINE__, "StreamRingBuffer: read of %zu bytes at offset %zu past the end of the stream (%zu bytes)",
                    end - start, start, readableEnd);
        return false;
    }
    if (!FitOrWrap(m_Reader, start, end))
        return false;
    int spins = m_SpinCount;
    for (;;)
    {
        uint64_t submitted = m_SharedWritePosition.load(std::memory_order_seq_cst);
        size_t readableEnd = ClampRangeEnd(static_cast<int64_t>(submitted - m_Reader.base), m_Size);
        if (readableEnd >= end)
        {
            m_Reader.end = readableEnd;
            return true;
        }
        if (spins-- > 0)
        {
            SpinPause();
            continue;
        }
        WaitForOtherSide(m_ReaderSemaphore, m_ReaderWaiting, m_SharedWritePosition, submitted, m_WriterWaiting,
                         m_WriterSemaphore, m_ReaderWaitCallback, m_ReaderWaitTotal);
    }
}

bool StreamRingBuffer::WriteStreamingData(const void* data, size_t size, size_t alignment, size_t chunkSize)
{
    if (size > 0x7fffffff)
    {
        ReportError(LogModeError, __LINE__, "StreamRingBuffer: data block of %zu bytes is too large to stream", size);
        return false;
    }
    WriteValueType<int32_t>(static_cast<int32_t>(size));
    // A zero chunk would never advance the loop. The length is already in the stream and is still
    // submitted, because the reader consumes it before its own check.
    if (chunkSize == 0)
    {
        ReportError(LogModeError, __LINE__, "StreamRingBuffer: chunk size 0");
        WriteSubmitData();
        return false;
    }
    size_t padding = std::max<size_t>(4, alignment);
    const char* source = static_cast<const char*>(data);
    for (size_t done = 0; done < size;)
    {
        size_t chunk = std::min(chunkSize, size - done);
        size_t start = AlignPosition(m_Writer.position, alignment);
        // For 10 bytes in chunks of 8 with alignment 4, the chunks take 8 + 4 and 4 + 4 bytes
        // including their markers, 24 in all with the length.
        size_t end = start + RoundUp(chunk, padding);
        if (end > m_Writer.end && !HandleWriteOverflow(start, end))
        {
            // The reader fails at the same chunk once it has the length.
            WriteSubmitData();
            return false;
        }
        m_Writer.position = end;
        memcpy(m_Buffer + start, source + done, chunk);
        memset(m_Buffer + start + chunk, 0, end - start - chunk);
        WriteValueType<int32_t>(kStreamingChunkMarker);
        // Submitting per chunk lets the reader drain the block while it is being written, so a
        // block may be larger than the whole buffer.
        WriteSubmitData();
        done += chunk;
    }
    // For a size of 0 the loop never runs, and this call is what publishes the length.
    WriteSubmitData();
    return true;
}

bool StreamRingBuffer::ReadStreamingData(void* destination, size_t size, size_t alignment, size_t chunkSize)
{
    if (size > 0x7fffffff)
    {
        ReportError(LogModeError, __LINE__, "StreamRingBuffer: data block of %zu bytes is too large to stream", size);
        return false;
    }
    // Only steps over the stored length. Size, alignment and chunk size must match the writer's,
    // or the two sides' positions drift apart.
    ReadValueType<int32_t>();
    if (chunkSize == 0)
    {
        ReportError(LogModeError, __LINE__, "StreamRingBuffer: chunk size 0");
        return false;
    }
    size_t padding = std::max<size_t>(4, alignment);
    char* target = static_cast<char*>(destination);
    for (size_t done = 0; done < size;)
    {
        size_t chunk = std::min(chunkSize, size - done);
        size_t start = AlignPosition(m_Reader.position, alignment);
        size_t end = start + RoundUp(chunk, padding);
        if (end > m_Reader.end && !HandleReadOverflow(start, end))
            return false;
        m_Reader.position = end;
        if (target != nullptr)
            memcpy(target + done, m_Buffer + start, chunk);
        ReadValueType<int32_t>();
        // Comes after the copy, since the writer may overwrite the chunk from here on.
        ReadReleaseData();
        done += chunk;
    }
    return true;
}
