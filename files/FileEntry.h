#pragma once
#include "files/FileSystemHandler.h"
#include <string>

// A path bound to the handler that serves it. Entries keep the path in a
// fixed buffer, so they live on the stack without allocation. Every
// operation answers false, 0 or does nothing when the entry has no handler
// (no file system exists).
class FileEntry
{
public:
    FileEntry();
    explicit FileEntry(const char* path);
    explicit FileEntry(const std::string& path) : FileEntry(path.c_str()) {}
    ~FileEntry();
    FileEntry(const FileEntry&) = delete;
    FileEntry& operator=(const FileEntry&) = delete;

    // Resets the entry, stores the path (cut to 1039 characters, '\' turned
    // into '/') and binds it to the handler that claims the text as given.
    void SetPath(const char* path);
    // Copies path and handlers of another entry, clears the open file and the
    // last error, and lets the handler attach this entry.
    void CopyFrom(const FileEntry& other);

    const char* Path() const { return m_Path; }
    // The part after the last '/' or else after the last '\', or the whole path.
    const char* FileName() const;

    bool Exists();
    bool IsDirectory();
    bool IsExistingDirectory();
    bool IsLocked();
    bool CreateAsFile();
    bool CreateAsDirectory();
    bool SetFileFlags(uint32_t mask, uint32_t value);
    uint64_t Length();
    // Deletes; unmounts the memory file system when this leaves it empty.
    bool Delete(bool recursive);
    // Replaces what is at the destination with a copy of this file or tree.
    bool Copy(FileEntry& destination);
    // Renames within a handler, else copies and deletes the source.
    bool Move(FileEntry& destination);

    // For handlers: binding, the open file and the last error.
    FileSystemHandler* Handler() const { return m_Handler; }
    FileAccessorHandler* AccessorHandler() const { return m_AccessorHandler; }
    void Bind(FileSystemHandler* handler) { m_Handler = handler; m_AccessorHandler = handler; }
    void* OpenFile() const { return m_OpenFile; }
    void SetOpenFile(void* file) { m_OpenFile = file; }
    int32_t LastError() const { return m_LastError; }
    void SetLastError(int32_t error) { m_LastError = error; }
    // Replaces the stored path only (cut to 1039 characters); the binding stays.
    void SetPathText(const char* path);

private:
    void Reset();

    char m_Path[kFilePathBufferSize];
    FileSystemHandler* m_Handler;
    FileAccessorHandler* m_AccessorHandler;
    void* m_OpenFile;
    int32_t m_LastError;
};
