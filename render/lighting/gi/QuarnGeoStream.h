#pragma once
#include "platform/enlighten/GeoCore.h"
#include <cstdint>

class FileAccessor;

// The kit's binary stream over an open engine file, buffered in one
// 4,096-byte page: small reads are served from the page, a read that is not
// buffered and crosses a page boundary goes to the file directly. Writes
// collect in the same buffer and go out when a write needs the buffer, and
// when the stream is destroyed. The file is not owned: the caller opens and
// closes it. Any failed read or write clears the ok flag for good.
class QuarnGeoStream : public Geo::IGeoStream
{
public:
    enum { kPageSize = 4096 };

    explicit QuarnGeoStream(FileAccessor* file);
    // Writes out bytes still held from writes (nothing is lost).
    ~QuarnGeoStream() override;

    size_t Write(const void* source, size_t elementSize, size_t elementCount) override;
    size_t Read(void* destination, size_t elementSize, size_t elementCount) override;
    uint64_t GetPosition() const override { return m_Position; }
    // Sets the position; nothing is read or checked.
    bool SetPosition(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return m_SecondFlag; }
    bool IsOk() const override { return m_Ok; }

private:
    bool FlushWrites();

    FileAccessor* m_File;
    bool m_Ok;
    bool m_SecondFlag;
    bool m_Writing; // the buffer holds bytes not yet written
    uint64_t m_Position;
    uint64_t m_BufferStart;
    uint64_t m_BufferLength;
    uint8_t m_Buffer[kPageSize];
};
