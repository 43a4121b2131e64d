#pragma once
#include "files/FileEntry.h"
#include <string>

// An open file: its own entry and whether Open was called. The flag is set
// by Open whether or not the handler succeeded and is never cleared by Close,
// so the destructor always gives the handler its Close.
class FileAccessor
{
public:
    FileAccessor();
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    bool Open(const FileEntry& entry, FilePermission mode, uint32_t flags);
    bool Open(const char* path, FilePermission mode, uint32_t flags);

    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead);
    bool Write(uint64_t size, const void* data, uint64_t* bytesWritten);
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten);
    bool Seek(int64_t offset, FileOrigin origin);
    uint64_t Length();
    // True when never opened; otherwise the handler's Close.
    bool Close();

    bool IsOpenCalled() const { return m_Open; }
    FileEntry& Entry() { return m_Entry; }

private:
    FileEntry m_Entry;
    bool m_Open;
};

// Copies every byte of an open source into an open destination in pieces of
// at most 64 KiB, then closes the destination. False when a read or write
// fails, a read delivers nothing before the end, or the close fails.
bool CopyOpenFileBytes(FileAccessor& source, FileAccessor& destination);
// Copies every byte of an open source into a new copy of the local file at
// path (an absolute path) that replaces it whole once it is complete and
// synced (the device layer's atomic write): a copy that fails at any point
// leaves what was at the path as it was. The bytes stream through in pieces
// of at most 64 KiB, so a large file is never held whole.
bool CopyOpenFileBytesReplacing(FileAccessor& source, const std::string& path);
