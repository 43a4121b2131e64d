/*
 * Gives the GI kit a positioned binary stream over an engine file, using one buffer for both
 * reading and writing. The writing flag tells which use is current: a read first flushes collected
 * writes, and the first write after reads drops the cached bytes. The position is the stream's own
 * and is passed to each file call, so setting it costs no file access.
 */
#include "render/lighting/gi/QuarnGeoStream.h"
#include "files/FileAccessor.h"
#include <cstring>

QuarnGeoStream::QuarnGeoStream(FileAccessor* file)
    : m_File(file), m_Ok(true), m_SecondFlag(false), m_Writing(false), m_Position(0), m_BufferStart(0),
      m_BufferLength(0)
{
}

QuarnGeoStream::~QuarnGeoStream()
{
    FlushWrites();
}

bool QuarnGeoStream::FlushWrites()
{
    // Data cached by reads matches the file already, so there is nothing to send.
    if (!m_Writing || m_BufferLength == 0)
    {
        m_Writing = false;
        return true;
    }
    uint64_t written = 0;
    const bool ok = m_File != nullptr && m_File->WriteAt(m_BufferStart, m_BufferLength, m_Buffer, &written) &&
                    written == m_BufferLength;
    m_Writing = false;
    if (!ok)
    {
        m_Ok = false;
        return false;
    }
    m_BufferLength = 0;
    return true;
}

size_t QuarnGeoStream::Read(void* destination, size_t elementSize, size_t elementCount)
{
    const uint64_t n = static_cast<uint64_t>(elementSize) * elementCount;
    if (n == 0)
        return 0;
    if (m_File == nullptr)
    {
        m_Ok = false;
        return 0;
    }
    // Reads see what was written before them.
    if (m_Writing && !FlushWrites())
        return 0;
    auto buffered = [this, n] {
        // An empty buffer never satisfies this for a non-zero n, so setting the length to 0 is
        // enough to invalidate it.
        return m_Position >= m_BufferStart && m_Position + n <= m_BufferStart + m_BufferLength;
    };
    if (!buffered())
    {
        // Rounds down to a page start: position 5000 gives 4096. A 100-byte read there ends at
        // 5100 and fits the page; a 4000-byte read ends at 9000, past 8192, and skips the buffer.
        const uint64_t page = m_Position / kPageSize * kPageSize;
        if (m_Position + n <= page + kPageSize)
        {
            uint64_t got = 0;
            if (!m_File->ReadAt(page, kPageSize, m_Buffer, &got))
            {
                m_BufferLength = 0;
                m_Ok = false;
                return 0;
            }
            m_BufferStart = page;
            // Near the end of the file fewer bytes than a page may arrive; the second buffered()
            // test uses this real length.
            m_BufferLength = got;
        }
    }
    if (buffered())
    {
        std::memcpy(destination, m_Buffer + (m_Position - m_BufferStart), static_cast<size_t>(n));
    }
    else
    {
        uint64_t got = 0;
        const bool ok = m_File->ReadAt(m_Position, n, destination, &got);
        if (!ok || got < n)
        {
            m_Ok = false;
            // Counts whole elements only: 10 bytes of 4-byte elements return 2.
            return static_cast<size_t>((ok ? got : 0) / elementSize);
        }
    }
    m_Position += n;
    return elementCount;
}

size_t QuarnGeoStream::Write(const void* source, size_t elementSize, size_t elementCount)
{
    const uint64_t n = static_cast<uint64_t>(elementSize) * elementCount;
    if (n == 0)
        return 0;
    if (m_File == nullptr)
    {
        m_Ok = false;
        return 0;
    }
    if (!m_Writing)
    {
        // The buffer held read data: start collecting writes here.
        m_BufferStart = m_Position;
        m_BufferLength = 0;
        m_Writing = true;
    }
    // The new bytes must touch or overlap the collected range, because a gap would send stale
    // buffer bytes to the file. The range starts at the first write, not at a page boundary: from
    // 5000 it can reach 9096.
    if (m_Position < m_BufferStart || m_Position > m_BufferStart + m_BufferLength ||
        m_Position + n > m_BufferStart + kPageSize)
    {
        if (!FlushWrites())
            return 0;
        // FlushWrites turned the flag off, so it is set again for the range that starts here.
        m_Writing = true;
        m_BufferLength = 0;
        m_BufferStart = m_Position;
    }
    if (m_Position + n <= m_BufferStart + kPageSize)
    {
        std::memcpy(m_Buffer + (m_Position - m_BufferStart), source, static_cast<size_t>(n));
        const uint64_t end = m_Position + n - m_BufferStart;
        // Rewriting bytes inside the range must not shorten it: with 100 bytes held, 10 written at
        // offset 20 leave the length at 100.
        if (end > m_BufferLength)
            m_BufferLength = end;
        m_Position += n;
        return elementCount;
    }
    // Larger than the buffer: straight to the file.
    m_Writing = false;
    // The buffer is empty by now, so this direct write cannot be overwritten by older collected
    // bytes or hidden from a later read.
    uint64_t written = 0;
    if (!m_File->WriteAt(m_Position, n, source, &written) || written < n)
    {
        m_Ok = false;
        return 0;
    }
    m_Position += n;
    return elementCount;
}
