#include "files/FileAccessor.h"
#include "core/memory/MemoryMacros.h"
#include "platform/ios/FileManager.h"
#include <cerrno>
#include <unistd.h>

FileAccessor::FileAccessor() : m_Open(false)
{
}

FileAccessor::~FileAccessor()
{
    if (m_Open && m_Entry.AccessorHandler() != nullptr)
        m_Entry.AccessorHandler()->Close(m_Entry);
}

bool FileAccessor::Open(const FileEntry& entry, FilePermission mode, uint32_t flags)
{
    // A second open of the same accessor first gives up the file it holds.
    if (m_Open && m_Entry.OpenFile() != nullptr && m_Entry.AccessorHandler() != nullptr)
        m_Entry.AccessorHandler()->Close(m_Entry);
    m_Entry.CopyFrom(entry);
    m_Entry.SetOpenFile(nullptr);
    m_Open = true;
    if (m_Entry.AccessorHandler() == nullptr)
        return false;
    return m_Entry.AccessorHandler()->Open(m_Entry, mode, flags);
}

bool FileAccessor::Open(const char* path, FilePermission mode, uint32_t flags)
{
    FileEntry entry(path);
    return Open(entry, mode, flags);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FileAccessorHandler* handler = m_Entry.AccessorHandler();
    return handler != nullptr && handler->Read(m_Entry, size, buffer, bytesRead);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FileAccessorHandler* handler = m_Entry.AccessorHandler();
    return handler != nullptr && handler->ReadAt(m_Entry, position, size, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    FileAccessorHandler* handler = m_Entry.AccessorHandler();
    return handler != nullptr && handler->Write(m_Entry, size, data, bytesWritten);
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    FileAccessorHandler* handler = m_Entry.AccessorHandler();
    return handler != nullptr && handler->WriteAt(m_Entry, position, size, data, bytesWritten);
}

bool FileAccessor::Seek(int64_t offset, FileOrigin origin)
{
    FileAccessorHandler* handler = m_Entry.AccessorHandler();
    return handler != nullptr && handler->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::Length()
{
    FileAccessorHandler* handler = m_Entry.AccessorHandler();
    return handler != nullptr ? handler->Length(m_Entry) : 0;
}

bool FileAccessor::Close()
{
    if (!m_Open)
        return true;
    FileAccessorHandler* handler = m_Entry.AccessorHandler();
    return handler != nullptr && handler->Close(m_Entry);
}

bool CopyOpenFileBytes(FileAccessor& source, FileAccessor& destination)
{
    const uint64_t length = source.Length();
    if (length == 0)
        return true;
    const uint64_t bufferSize = length < 65536 ? length : 65536;
    void* buffer = QUARN_MALLOC(kMemFile, bufferSize);
    if (buffer == nullptr)
        return false;
    uint64_t written = 0;
    bool ok = true;
    while (written < length)
    {
        uint64_t bytesRead = 0;
        // A read that delivers nothing before the expected end (the source
        // shrank) ends the copy as a failure instead of looping.
        if (!source.Read(bufferSize, buffer, &bytesRead) || bytesRead == 0)
        {
            ok = false;
            break;
        }
        uint64_t bytesWritten = 0;
        if (!destination.Write(bytesRead, buffer, &bytesWritten) || bytesWritten != bytesRead)
        {
            ok = false;
            break;
        }
        written += bytesWritten;
    }
    QUARN_FREE(kMemFile, buffer);
    // The destination is closed on every path; its failure fails the copy.
    const bool closed = destination.Close();
    return ok && closed;
}

bool CopyOpenFileBytesReplacing(FileAccessor& source, const std::string& path)
{
    const uint64_t length = source.Length();
    auto copy = [&](int fd, const std::string&, std::string*)
    {
        if (length == 0)
            return true;
        const uint64_t bufferSize = length < 65536 ? length : 65536;
        char* buffer = static_cast<char*>(QUARN_MALLOC(kMemFile, bufferSize));
        if (buffer == nullptr)
            return false;
        uint64_t copied = 0;
        bool ok = true;
        while (ok && copied < length)
        {
            uint64_t bytesRead = 0;
            // A read that delivers nothing before the expected end (the
            // source shrank) fails the copy instead of looping.
            if (!source.Read(bufferSize, buffer, &bytesRead) || bytesRead == 0)
            {
                ok = false;
                break;
            }
            for (uint64_t at = 0; ok && at < bytesRead;)
            {
                const ssize_t written = ::write(fd, buffer + at, size_t(bytesRead - at));
                if (written < 0 && errno == EINTR)
                    continue;
                if (written <= 0)
                    ok = false;
                else
                    at += uint64_t(written);
            }
            copied += bytesRead;
        }
        QUARN_FREE(kMemFile, buffer);
        return ok;
    };
    std::string reason;
    return ios::WriteFileAtomically(path, copy, ios::AtomicWriteOptions(), &reason);
}
