/*
 * Gives a block of memory the interface of a file: a position and an access mode over contents
 * that several files may share. Read and Write are ReadAt and WriteAt at the current position, and
 * both move it past the bytes handled. After Close the contents are gone, so transfers and seeks
 * fail and the length is 0.
 */
#include "files/MemoryFile.h"

MemoryFile::MemoryFile(MemoryFileData* contents, FilePermission mode, MemLabelIdentifier label)
    : m_Contents(contents), m_Mode(mode), m_Label(label), m_Position(0)
{
    // Shared contents gain a reference, which Close gives back; null contents are replaced by a
    // new store of this file's own.
    if (m_Contents != nullptr)
        m_Contents->AddRef();
    else
        m_Contents = QuarnNew<MultiBlocksMemoryFileData>(label, label, uint64_t(MultiBlocksMemoryFileData::kDefaultBlockSize));
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Contents != nullptr)
    {
        m_Contents->Release(m_Contents->GetMemoryLabel());
        m_Contents = nullptr;
    }
    return true;
}

// A short read still returns true, so bytesRead tells how much arrived. Reading 8 bytes at 100
// moves the position to 108.
bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (m_Contents == nullptr || (m_Mode != kFileRead && m_Mode != kFileReadWrite))
        return false;
    const uint64_t count = m_Contents->Read(position, size, buffer);
    m_Position = position + count;
    if (bytesRead != nullptr)
        *bytesRead = count;
    return true;
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    if (m_Contents == nullptr || m_Mode == kFileRead)
        return false;
    const uint64_t count = m_Contents->Write(position, size, data);
    m_Position = position + count;
    if (bytesWritten != nullptr)
        *bytesWritten = count;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    return WriteAt(m_Position, size, data, bytesWritten);
}

// The end itself is a valid target. With length 100 and position 10, -4 from the end gives 96,
// while -20 from the current position wraps and is refused, leaving the position at 10.
bool MemoryFile::Seek(int64_t offset, FileOrigin origin)
{
    if (m_Contents == nullptr)
        return false;
    const uint64_t length = m_Contents->Length();
    uint64_t target;
    if (origin == kFileOriginEnd)
        target = length + uint64_t(offset);
    else if (origin == kFileOriginCurrent)
        target = m_Position + uint64_t(offset);
    else
        target = uint64_t(offset);
    // Before the start wraps to a huge value and fails like one past the end.
    if (target > length)
        return false;
    m_Position = target;
    return true;
}

bool MemoryFile::SetLength(uint64_t length)
{
    if (m_Contents == nullptr || m_Mode == kFileRead)
        return false;
    return m_Contents->SetLength(length);
}

uint64_t MemoryFile::Length()
{
    return m_Contents != nullptr ? m_Contents->Length() : 0;
}
