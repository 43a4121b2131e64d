#pragma once
#include "files/FileAccessor.h"

// A file with a running position and retrying open, used by the streaming
// readers and writers and the asynchronous reader.
class File
{
public:
    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes what the file held, then opens. With kFileOpenRetry in flags a
    // failed open is tried 5 times in all, 0.2 seconds apart. A failed open
    // ends with Close.
    bool Open(const FileEntry& entry, FilePermission mode, uint32_t flags);
    bool Open(const char* path, FilePermission mode, uint32_t flags);
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }

    // Bytes read; the position moves past them.
    uint64_t Read(void* buffer, uint64_t size);
    uint64_t ReadAt(uint64_t position, void* buffer, uint64_t size);
    // True when the handler reported success and every byte was written.
    bool Write(const void* data, uint64_t size);
    bool WriteAt(uint64_t position, const void* data, uint64_t size);
    // Reports "Closing file <path>" when the handler's close fails.
    bool Close();

    uint64_t GetPosition() const { return m_Position; }
    const char* GetPath() const { return m_Entry ? m_Entry->Path() : ""; }

    // The pause between open attempts; tests install their own clock.
    typedef void (*SleepFunction)(double seconds);
    static void SetRetrySleepFunction(SleepFunction sleep);

private:
    bool OpenEntry(const FileEntry& entry, FilePermission mode, uint32_t flags);

    FileEntry* m_Entry;
    FileAccessor* m_Accessor;
    uint64_t m_Position;
};
