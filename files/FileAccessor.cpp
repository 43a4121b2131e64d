/*
 * Forwards file operations to the handler bound to the accessor's own entry, and builds two
 * whole-file copies on top. Open stores a private copy of the caller's entry, and the other calls
 * pass that copy to the handler, which keeps its open file in it. Both copy functions stream
 * through CopyBlocks and differ in where the blocks go.
 */
#include "files/FileAccessor.h"
#include "core/memory/MemoryMacros.h"
#include "platform/ios/FileManager.h"

FileAccessor::FileAccessor() : m_Open(false)
{
}

FileAccessor::~FileAccessor()
{
    // This runs after an explicit Close too, so a handler's Close must accept an entry it has
    // already closed.
    if (m_Open && m_Entry.AccessorHandler() != nullptr)
        m_Entry.AccessorHandler()->Close(m_Entry);
}

bool FileAccessor::Open(const FileEntry& entry, FilePermission mode, uint32_t flags)
{
    // A second open of the same accessor first gives up the file it holds.
    if (m_Open && m_Entry.OpenFile() != nullptr && m_Entry.AccessorHandler() != nullptr)
        m_Entry.AccessorHandler()->Close(m_Entry);
    // CopyFrom clears the stored open file, so the previous file has to be closed before this line
    // or its handle would be lost.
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
    // Without a handler the byte count is left untouched, so callers set it to 0 first. The same
    // holds for ReadAt, Write and WriteAt.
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
    // A result of 0 can mean an empty file or an entry without a handler.
    return handler != nullptr ? handler->Length(m_Entry) : 0;
}

bool FileAccessor::Close()
{
    if (!m_Open)
        return true;
    FileAccessorHandler* handler = m_Entry.AccessorHandler();
    // An accessor whose Open found no handler counts as opened, so its Close answers false.
    return handler != nullptr && handler->Close(m_Entry);
}

namespace
{
// Reads the source's length bytes in blocks and hands each to put. A read
// that delivers nothing before the expected end (the source shrank) fails
// the copy instead of looping.
template <class Put>
bool CopyBlocks(FileAccessor& source, uint64_t length, Put&& put)
{
    if (length == 0)
        return true;
    // Small files get a buffer of their own size. With 150000 bytes the buffer is 65536, and full
    // reads deliver 65536, 65536 and then 18928 bytes.
    const uint64_t bufferSize = length < 65536 ? length : 65536;
    void* buffer = QUARN_MALLOC(kMemFile, bufferSize);
    if (buffer == nullptr)
        return false;
    bool ok = true;
    for (uint64_t copied = 0; ok && copied < length;)
    {
        uint64_t bytesRead = 0;
        // The order matters: put runs just for a successful read that delivered something.
        ok = source.Read(bufferSize, buffer, &bytesRead) && bytesRead != 0 && put(buffer, bytesRead);
        copied += bytesRead;
    }
    QUARN_FREE(kMemFile, buffer);
    return ok;
}
} // namespace

bool CopyOpenFileBytes(FileAccessor& source, FileAccessor& destination)
{
    const uint64_t length = source.Length();
    if (length == 0)
        return true;
    const bool ok = CopyBlocks(source, length, [&](const void* data, uint64_t size) {
        uint64_t bytesWritten = 0;
        // A short write counts as a failure even when the handler reports success.
        return destination.Write(size, data, &bytesWritten) && bytesWritten == size;
    });
    // The destination is closed on every path; its failure fails the copy.
    const bool closed = destination.Close();
    return ok && closed;
}

bool CopyOpenFileBytesReplacing(FileAccessor& source, const std::string& path)
{
    const uint64_t length = source.Length();
    auto copy = [&](int fd, const std::string& temporary, std::string* error) {
        // For an empty source CopyBlocks succeeds without a write, so the atomic write still goes
        // through and the target becomes an empty file.
        return CopyBlocks(source, length,
                          [&](const void* data, uint64_t size) { return ios::WriteAll(fd, data, size_t(size), temporary, error); });
    };
    std::string reason;
    return ios::WriteFileAtomically(path, copy, ios::AtomicWriteOptions(), &reason);
}
