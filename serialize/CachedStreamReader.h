#pragma once
#include "serialize/CacheReaderBase.h"
#include <cstddef>
#include <cstdint>
#include <cstring>

// A bool stored as a byte other than 0 or 1 is damage: named with the source's
// file, the object being read and the field (serialize/StoredValueChecks.cpp);
// the field keeps the value it had, its class's default.
void ReportDamagedStoredBool(const CacheReaderBase* source, const char* field, unsigned stored);

// The read cursor over a block source. Basic values are copied inline from
// the locked block; the source is asked for another block only at a block
// boundary. The reader guards the range [start, end) it may read: a read that
// leaves it reports the data as corrupted once and yields zero bytes.
class CachedStreamReader
{
public:
    CachedStreamReader() {}
    ~CachedStreamReader();
    CachedStreamReader(const CachedStreamReader&) = delete;
    CachedStreamReader& operator=(const CachedStreamReader&) = delete;

    // Attaches to the source with the range [position, position + size).
    void Init(CacheReaderBase* source, size_t position, size_t size);
    // Moves the cursor to an absolute position, locking its block.
    void LockBlock(size_t position);

    // N bytes at the cursor.
    template<class T>
    void Read(T& value)
    {
        if (m_Offset + sizeof(T) <= m_BlockLength)
        {
            std::memcpy(&value, m_Begin + m_Offset, sizeof(T));
            m_Offset += sizeof(T);
        }
        else
            CachedStreamRead(&value, sizeof(T));
    }
    // N bytes at an absolute position; the cursor ends just after them.
    template<class T>
    void ReadAt(T& value, int64_t position)
    {
        const int64_t offset = position - int64_t(m_BlockIndex) * int64_t(m_BlockSize);
        if (m_BlockIndex >= 0 && offset >= 0 && size_t(offset) + sizeof(T) <= m_BlockLength)
        {
            std::memcpy(&value, m_Begin + offset, sizeof(T));
            m_Offset = size_t(offset) + sizeof(T);
        }
        else
            ReadSlowAt(&value, sizeof(T), position);
    }
    // The block-crossing read at the cursor (size at most one block).
    void CachedStreamRead(void* destination, size_t size);
    // The block-crossing read at an absolute position; a negative position
    // is out of range.
    void ReadSlowAt(void* destination, size_t size, int64_t position);
    // A bulk read: whole blocks go to the source directly.
    void ReadRaw(void* destination, size_t size);
    void Skip(size_t count);
    // Rounds the absolute position up to a multiple of 4.
    void Align4();
    // Checks the range at the position, unlocks the block and answers the
    // absolute position.
    size_t End();

    size_t GetPosition() const { return size_t(m_BlockIndex) * m_BlockSize + m_Offset; }
    // Bytes between the position and the end of the readable range (and of
    // the source); 0 when the position is past it.
    size_t BytesLeft() const;
    bool IsOutOfRange() const { return m_OutOfRange; }
    // Reports the data as corrupted (once) and sets the out-of-range flag:
    // used for stored counts that cannot fit in what is left.
    void ReportCorrupted();
    // The reader of an object of a file names the file's fault itself, with
    // the object and the field: a read out of range is then only reported
    // here, not noted as the file's fault (until the next Init).
    void LeaveFaultToObjectRead() { m_FaultNotedByObjectRead = true; }
    // The range check of every block-crossing read; answers false when the
    // out-of-range flag is set.
    bool CheckRange(int64_t position, size_t size);

    CacheReaderBase* GetSource() const { return m_Source; }
    size_t GetRangeStart() const { return m_RangeStart; }
    size_t GetRangeEnd() const { return m_RangeEnd; }

    // Resource images of the file, and the one the next array transfer uses.
    void SetResourceImages(ResourceImage* const images[3]);
    ResourceImage* GetResourceImage(int index) const { return m_ResourceImages[index]; }
    void SetActiveResourceImage(ResourceImage* image) { m_ActiveResourceImage = image; }
    ResourceImage* GetActiveResourceImage() const { return m_ActiveResourceImage; }
    // Address of offset in the active image when [offset, offset + size)
    // lies inside it; otherwise reports and gives null.
    uint8_t* GetResourceImagePointer(size_t offset, size_t size);

private:
    void Unlock();
    void ZeroFill(void* destination, size_t size) { if (size != 0) std::memset(destination, 0, size); }

    uint8_t* m_Begin = nullptr;
    size_t m_BlockLength = 0;
    size_t m_Offset = 0;
    CacheReaderBase* m_Source = nullptr;
    int64_t m_BlockIndex = -1;
    size_t m_BlockSize = 1;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    bool m_OutOfRange = false;
    bool m_FaultNotedByObjectRead = false;
    size_t m_EndPosition = 0;
    ResourceImage* m_ActiveResourceImage = nullptr;
    ResourceImage* m_ResourceImages[3] = {nullptr, nullptr, nullptr};
};

// The write cursor over a block sink.
class CachedStreamWriter
{
public:
    CachedStreamWriter() {}
    CachedStreamWriter(const CachedStreamWriter&) = delete;
    CachedStreamWriter& operator=(const CachedStreamWriter&) = delete;

    void Init(CacheWriterBase* sink);

    template<class T>
    void Write(const T& value)
    {
        if (m_Offset + sizeof(T) < m_BlockLength)
        {
            std::memcpy(m_Begin + m_Offset, &value, sizeof(T));
            m_Offset += sizeof(T);
        }
        else
            CachedStreamWrite(&value, sizeof(T));
    }
    void WriteRaw(const void* source, size_t size);
    // Writes size bytes (at most one block) across the block boundary.
    void CachedStreamWrite(const void* source, size_t size);
    // Writes zero bytes until the position is a multiple of 4.
    void Align4();
    size_t GetPosition() const { return size_t(m_BlockIndex) * m_BlockSize + m_Offset; }
    // Unlocks and completes the sink with the final position.
    bool End();

private:
    void LockBlockIndex(int64_t block);

    uint8_t* m_Begin = nullptr;
    size_t m_BlockLength = 0;
    size_t m_Offset = 0;
    int64_t m_BlockIndex = -1;
    size_t m_BlockSize = 1;
    CacheWriterBase* m_Sink = nullptr;
};

// The shared primitives of the transfer back ends.
inline void CachedStreamReadUInt8(CachedStreamReader& reader, uint8_t* value) { reader.Read(*value); }
inline void CachedStreamReadChar(CachedStreamReader& reader, char* value) { reader.Read(*value); }
inline void CachedStreamWriteUInt8(CachedStreamWriter& writer, const uint8_t* value) { writer.Write(*value); }
inline void CachedStreamWriteChar(CachedStreamWriter& writer, const char* value) { writer.Write(*value); }
inline void CachedStreamReadAt8(CachedStreamReader& reader, void* value, int64_t position) { reader.ReadAt(*static_cast<uint8_t*>(value), position); }
inline void CachedStreamReadAt16(CachedStreamReader& reader, void* value, int64_t position) { reader.ReadAt(*static_cast<uint16_t*>(value), position); }
inline void CachedStreamReadAt32(CachedStreamReader& reader, void* value, int64_t position) { reader.ReadAt(*static_cast<uint32_t*>(value), position); }
inline void CachedStreamReadAt64(CachedStreamReader& reader, void* value, int64_t position) { reader.ReadAt(*static_cast<uint64_t*>(value), position); }

// Byte order reversal of 1-, 2-, 4- and 8-byte values.
template<class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
    if constexpr (sizeof(T) > 1)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T) / 2; ++i)
        {
            const uint8_t t = bytes[i];
            bytes[i] = bytes[sizeof(T) - 1 - i];
            bytes[sizeof(T) - 1 - i] = t;
        }
        std::memcpy(&value, bytes, sizeof(T));
    }
}
