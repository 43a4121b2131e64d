#pragma once
#include "files/FileSystemHandler.h"
#include "files/MemoryFileData.h"

// An open file of the engine's own file objects.
class IFile
{
public:
    IFile() {}
    virtual ~IFile() {}
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;

    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Seek(int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Length() = 0;
    virtual bool Flush() = 0;
};

// An open memory file: a reference to the contents, the open mode and a
// position. It has no lock: its position belongs to one user at a time.
class MemoryFile : public IFile
{
public:
    // Adds a reference to the contents; without contents, makes new empty
    // block contents under the label.
    MemoryFile(MemoryFileData* contents, FilePermission mode, MemLabelIdentifier label);
    ~MemoryFile() override;

    bool IsOpen() override { return m_Contents != nullptr; }
    bool Close() override;
    // Modes 0 and 2 read; every mode but 0 writes.
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten) override;
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten) override;
    // The target is offset from the start, the position + offset, or the
    // length + offset from the end; a target beyond the length fails and
    // leaves the position.
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t Length() override;
    bool Flush() override { return true; }

    MemoryFileData* Contents() const { return m_Contents; }
    FilePermission Mode() const { return m_Mode; }

private:
    MemoryFileData* m_Contents;
    FilePermission m_Mode;
    MemLabelIdentifier m_Label;
    uint64_t m_Position;
};
