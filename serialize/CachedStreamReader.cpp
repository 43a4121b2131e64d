/*
 * Moves a read cursor and a write cursor over data handed out one locked block at a time. Init
 * locks a first block, the inline Read and Write of the header work inside it, and accesses that
 * reach its end come here, where LockBlock or LockBlockIndex swaps the locked block. The position
 * is block index times block size plus offset, so it must be taken before the index is reset. The
 * first failed range check on the read side empties the block length, which sends later reads to
 * the slow path for zeros until the next Init.
 */
#include "serialize/CachedStreamReader.h"
#include "core/log/LogOutput.h"
#include "serialize/DataFaults.h"
#include <algorithm>
#include <string>

// A block still locked is given back here, so the source must outlive the reader unless End was
// called before.
CachedStreamReader::~CachedStreamReader()
{
    Unlock();
}

void CachedStreamReader::Unlock()
{
    if (m_Source != nullptr && m_BlockIndex >= 0)
        m_Source->UnlockCacheBlock(size_t(m_BlockIndex));
    // Index -1 means no block is held, so a second Unlock does nothing. The zero length sends the
    // inline Read to the slow path instead of to the null pointer.
    m_BlockIndex = -1;
    m_Begin = nullptr;
    m_BlockLength = 0;
    m_Offset = 0;
}

void CachedStreamReader::Init(CacheReaderBase* source, size_t position, size_t size)
{
    // The old block has to go back to the old source, so this comes before m_Source is replaced.
    Unlock();
    m_Source = source;
    // Positions are divided by this size, so a source must not answer 0; SingleBlockCacheReader
    // gives 1 for empty data for that reason.
    m_BlockSize = source->GetCacheSize();
    m_RangeStart = position;
    // The end stops at SIZE_MAX instead of wrapping, so a huge size means "up to the end of the
    // source"; CheckRange still compares with the file length.
    m_RangeEnd = size > SIZE_MAX - position ? SIZE_MAX : position + size;
    m_OutOfRange = false;
    m_FaultNotedByObjectRead = false;
    m_ActiveResourceImage = nullptr;

    m_BlockIndex = int64_t(position / m_BlockSize);
    uint8_t* begin;
    uint8_t* end;
    source->LockCacheBlock(size_t(m_BlockIndex), &begin, &end);
    m_Begin = begin;
    m_BlockLength = size_t(end - begin);
    // The first block ends at the range end.
    const size_t blockStart = size_t(m_BlockIndex) * m_BlockSize;
    // The inline Read looks only at the block length, not at the range. With 256-byte blocks,
    // position 300 and size 20, block 1 starts at 256 and its length is cut from 256 to 320 - 256
    // = 64; the cursor then starts at offset 44.
    if (blockStart + m_BlockLength > m_RangeEnd)
        m_BlockLength = m_RangeEnd > blockStart ? m_RangeEnd - blockStart : 0;
    m_Offset = 0;
    LockBlock(position);
}

void CachedStreamReader::LockBlock(size_t position)
{
    // Size 0 lets the cursor stand exactly at the range end. On failure the cursor and the locked
    // block stay as they were.
    if (!CheckRange(int64_t(position), 0))
        return;
    const int64_t block = int64_t(position / m_BlockSize);
    if (block != m_BlockIndex)
    {
        Unlock();
        uint8_t* begin;
        uint8_t* end;
        m_Source->LockCacheBlock(size_t(block), &begin, &end);
        m_BlockIndex = block;
        m_Begin = begin;
        m_BlockLength = size_t(end - begin);
    }
    m_Offset = position - size_t(m_BlockIndex) * m_BlockSize;
}

void CachedStreamReader::ReportCorrupted()
{
    if (m_OutOfRange)
        return;
    m_OutOfRange = true;
    // Every later read takes the slow path and yields zeros.
    m_BlockLength = 0;
    const std::string message = std::string("The file '") + (m_Source != nullptr ? m_Source->GetPathName() : "") +
                                "' is corrupted! Remove it and launch quarn again!\n[Position out of bounds!]";
    ReportError(LogModeCriticalError, 0, "%s", message.c_str());
    // Damage counts as a data file's fault only when the bytes come from a file, and only here
    // when no object read has taken over naming it.
    if (m_Source != nullptr && m_Source->ReadsAFile() && !m_FaultNotedByObjectRead)
        NoteDataFault(m_Source->GetPathName(), "is corrupted");
}

bool CachedStreamReader::CheckRange(int64_t position, size_t size)
{
    if (m_OutOfRange)
        return false;
    // The three checks in order; each one that holds reports. The report
    // itself sets the flag, so it is made for the first failing check.
    const bool negative = position < 0;
    // A negative position is checked as 0 and a sum that would overflow as SIZE_MAX, so neither
    // can wrap into a value that looks valid. For the range [100, 200), 8 bytes at 196 give last =
    // 204 and fail, while 0 bytes at 200 pass.
    const size_t p = negative ? 0 : size_t(position);
    const bool overflow = size > SIZE_MAX - p;
    const size_t last = overflow ? SIZE_MAX : p + size;
    if (negative || overflow || last > m_Source->GetFileLength() || last > m_RangeEnd || p < m_RangeStart)
    {
        ReportCorrupted();
        return false;
    }
    return true;
}

size_t CachedStreamReader::BytesLeft() const
{
    if (m_OutOfRange || m_Source == nullptr)
        return 0;
    // The range end may lie past the data, up to SIZE_MAX, so the nearer of the two ends counts.
    const size_t end = std::min(m_RangeEnd, m_Source->GetFileLength());
    const size_t position = GetPosition();
    return position < end ? end - position : 0;
}

void CachedStreamReader::CachedStreamRead(void* destination, size_t size)
{
    ReadSlowAt(destination, size, int64_t(GetPosition()));
}

void CachedStreamReader::ReadSlowAt(void* destination, size_t size, int64_t position)
{
    if (!CheckRange(position, size))
    {
        ZeroFill(destination, size);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t p = size_t(position);
    size_t remaining = size;
    // Copies block by block. With 256-byte blocks, 4 bytes at 254 take 2 from block 0, lock block
    // 1 at offset 0 and take 2 more, which leaves the position at 258.
    LockBlock(p);
    while (remaining != 0)
    {
        const size_t available = m_Offset < m_BlockLength ? m_BlockLength - m_Offset : 0;
        if (available == 0)
        {
            // The source gave less than its length promised.
            ReportCorrupted();
            ZeroFill(out, remaining);
            return;
        }
        const size_t count = std::min(available, remaining);
        std::memcpy(out, m_Begin + m_Offset, count);
        out += count;
        remaining -= count;
        p += count;
        if (remaining == 0)
        {
            // A read that ends exactly at the block end keeps this block locked; the next one is
            // fetched only when a later read needs it.
            m_Offset += count;
            break;
        }
        LockBlock(p);
    }
}

void CachedStreamReader::ReadRaw(void* destination, size_t size)
{
    if (size == 0)
        return;
    if (m_Offset + size <= m_BlockLength && m_Offset <= m_BlockLength)
    {
        std::memcpy(destination, m_Begin + m_Offset, size);
        m_Offset += size;
        return;
    }
    size_t p = GetPosition();
    if (!CheckRange(int64_t(p), size))
    {
        ZeroFill(destination, size);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t remaining = size;
    // Splits the read into a head up to the next block boundary, whole blocks and a tail. With
    // 256-byte blocks, 1000 bytes at 250 become a head of 6, then 3 blocks (768 bytes) read
    // directly from 256, then a tail of 226 at 1024.
    if (p % m_BlockSize != 0)
    {
        const size_t head = std::min(remaining, m_BlockSize - p % m_BlockSize);
        ReadSlowAt(out, head, int64_t(p));
        out += head;
        remaining -= head;
        p += head;
    }
    const size_t limit = std::min(m_Source->GetFileLength(), p + remaining);
    const size_t blocks = limit > p ? (limit - p) / m_BlockSize : 0;
    if (blocks > 0)
    {
        const size_t bytes = blocks * m_BlockSize;
        m_Source->DirectRead(out, p, bytes);
        out += bytes;
        remaining -= bytes;
        p += bytes;
        // DirectRead does not move the cursor, so it is set behind the copied blocks here, which
        // also matters when no tail follows.
        LockBlock(p);
    }
    while (remaining != 0)
    {
        const size_t piece = std::min(remaining, m_BlockSize);
        ReadSlowAt(out, piece, int64_t(p));
        out += piece;
        remaining -= piece;
        p += piece;
    }
}

// Stays in the block when the target is at most its end; otherwise LockBlock checks the new
// position and reports one that is out of range.
void CachedStreamReader::Skip(size_t count)
{
    const size_t offset = m_Offset + count;
    if (offset <= m_BlockLength)
        m_Offset = offset;
    else
        LockBlock(GetPosition() + count);
}

void CachedStreamReader::Align4()
{
    // Blocks start at multiples of the block size, which is a multiple of 4
    // for every source, so rounding the offset rounds the position. The
    // offset may pass the block end; the next read then crosses over.
    if (m_BlockSize % 4 == 0)
        m_Offset = (m_Offset + 3) & ~size_t(3);
    else
    {
        // A source whose block is its whole data can have a block size of any value, so the
        // absolute position is rounded: position 5 gives 8 and adds 3 to the offset.
        const size_t position = GetPosition();
        m_Offset += ((position + 3) & ~size_t(3)) - position;
    }
}

size_t CachedStreamReader::End()
{
    // Ending twice (or without Init) answers the first end position.
    if (m_Source == nullptr || m_BlockIndex < 0)
        return m_EndPosition;
    // Taken before Unlock, which resets the index and offset it is computed from. The check after
    // it catches a cursor that Align4 moved past the end.
    const size_t position = GetPosition();
    m_EndPosition = position;
    CheckRange(int64_t(position), 0);
    Unlock();
    return position;
}

// Copies three pointers without taking ownership; the active image stays as it is.
void CachedStreamReader::SetResourceImages(ResourceImage* const images[3])
{
    for (int i = 0; i < 3; ++i)
        m_ResourceImages[i] = images[i];
}

uint8_t* CachedStreamReader::GetResourceImagePointer(size_t offset, size_t size)
{
    ResourceImage* image = m_ActiveResourceImage;
    if (image == nullptr || image->GetData() == nullptr)
    {
        const std::string message = std::string("Resource image for '") +
                                    (m_Source != nullptr ? m_Source->GetPathName() : "") + "' couldn't be loaded!";
        ReportError(LogModeError, 0, "%s", message.c_str());
        return nullptr;
    }
    // Comparing size with what is left after offset avoids a sum that could overflow. In an image
    // of 100 bytes, offset 90 with size 20 fails because 20 > 10.
    if (offset > image->GetSize() || size > image->GetSize() - offset)
    {
        ReportError(LogModeError, 0, "Resource image for '%s' is out of range (offset %zu, size %zu, image size %zu)",
                    image->GetPath(), offset, size, image->GetSize());
        return nullptr;
    }
    return image->GetData() + offset;
}

void CachedStreamWriter::Init(CacheWriterBase* sink)
{
    m_Sink = sink;
    m_BlockSize = sink->GetCacheSize();
    LockBlockIndex(0);
}

void CachedStreamWriter::LockBlockIndex(int64_t block)
{
    if (m_BlockIndex >= 0)
        m_Sink->UnlockCacheBlock(size_t(m_BlockIndex));
    uint8_t* begin;
    uint8_t* end;
    m_Sink->LockCacheBlock(size_t(block), &begin, &end);
    m_BlockIndex = block;
    m_Begin = begin;
    m_BlockLength = size_t(end - begin);
    m_Offset = 0;
}

// Size may be at most one block, so that whatever does not fit here fits in the next block; a
// larger write copies nothing.
void CachedStreamWriter::CachedStreamWrite(const void* source, size_t size)
{
    if (size > m_BlockSize)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const size_t first = std::min(size, m_BlockLength - std::min(m_Offset, m_BlockLength));
    if (first != 0)
        std::memcpy(m_Begin + m_Offset, in, first);
    m_Offset += first;
    // A block filled to its last byte is left at once, so the offset stays below the block length
    // between writes. With 256-byte blocks, 4 bytes at 252 fill block 0 and lock block 1 at offset
    // 0; at 254 they split 2 and 2.
    if (m_Offset < m_BlockLength)
        return;
    // Reached the block end: continue in the next block.
    LockBlockIndex(m_BlockIndex + 1);
    const size_t rest = size - first;
    if (rest != 0)
        std::memcpy(m_Begin, in + first, rest);
    m_Offset = rest;
}

void CachedStreamWriter::WriteRaw(const void* source, size_t size)
{
    if (m_Offset + size < m_BlockLength)
    {
        if (size != 0)
            std::memcpy(m_Begin + m_Offset, source, size);
        m_Offset += size;
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    while (size != 0)
    {
        const size_t piece = std::min(size, m_BlockSize);
        CachedStreamWrite(in, piece);
        in += piece;
        size -= piece;
    }
}

void CachedStreamWriter::Align4()
{
    const uint8_t zero = 0;
    while (GetPosition() % 4 != 0)
        Write(zero);
}

bool CachedStreamWriter::End()
{
    // The position is the final size and must be computed before the index is reset. The block is
    // unlocked before the sink is told to complete.
    const size_t position = GetPosition();
    if (m_BlockIndex >= 0)
        m_Sink->UnlockCacheBlock(size_t(m_BlockIndex));
    m_BlockIndex = -1;
    m_Begin = nullptr;
    m_BlockLength = 0;
    m_Offset = 0;
    return m_Sink->CompleteWriting(position);
}
