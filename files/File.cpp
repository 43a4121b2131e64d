/*
 * Wraps a FileAccessor in a file object that owns its entry and accessor on the heap and tallies a
 * position. Both Open overloads end in OpenEntry, which drops the old pair, builds a new one and
 * retries if asked. Reads and writes go to the accessor and then update the tally. Close frees the
 * pair even when the handler's close fails.
 */
#include "files/File.h"
#include "files/FileSystemHandler.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Thread.h"
#include <atomic>

namespace
{
void SleepSeconds(double seconds)
{
    Thread::Sleep(seconds);
}

// Atomic, so the function can be swapped while another thread is in the retry loop. It is never
// null, which lets OpenEntry call it unchecked.
std::atomic<File::SleepFunction> g_RetrySleep{&SleepSeconds};

const int kRetryAttempts = 5;
const double kRetryPause = 0.2;
}

void File::SetRetrySleepFunction(SleepFunction sleep)
{
    g_RetrySleep.store(sleep != nullptr ? sleep : &SleepSeconds);
}

File::File() : m_Entry(nullptr), m_Accessor(nullptr), m_Position(0)
{
}

File::~File()
{
    Close();
}

bool File::Open(const FileEntry& entry, FilePermission mode, uint32_t flags)
{
    return OpenEntry(entry, mode, flags);
}

bool File::Open(const char* path, FilePermission mode, uint32_t flags)
{
    // The entry is built before OpenEntry deletes the old one, so passing this file's own
    // GetPath() works.
    FileEntry entry(path);
    return OpenEntry(entry, mode, flags);
}

bool File::OpenEntry(const FileEntry& entry, FilePermission mode, uint32_t flags)
{
    if (m_Entry != nullptr)
    {
        QuarnDelete(m_Entry, kMemFile);
        m_Entry = nullptr;
    }
    if (m_Accessor != nullptr)
    {
        m_Accessor->Close();
        QuarnDelete(m_Accessor, kMemFile);
        m_Accessor = nullptr;
    }
    m_Position = 0;
    m_Entry = QuarnNew<FileEntry>(kMemFile);
    m_Accessor = QuarnNew<FileAccessor>(kMemFile);
    if (m_Entry == nullptr || m_Accessor == nullptr)
    {
        // Close deletes whichever of the two was allocated.
        Close();
        return false;
    }
    m_Entry->CopyFrom(entry);

    const int attempts = (flags & kFileOpenRetry) ? kRetryAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (m_Accessor->Open(*m_Entry, mode, flags & kFileOpenNewFile))
            return true;
        // No pause follows the last attempt: five attempts wait four times, 0.8 seconds in all.
        if (attempt + 1 < attempts)
            g_RetrySleep.load()(kRetryPause);
    }
    Close();
    return false;
}

uint64_t File::Read(void* buffer, uint64_t size)
{
    uint64_t bytesRead = 0;
    if (m_Accessor != nullptr)
        m_Accessor->Read(size, buffer, &bytesRead);
    // The tally counts what was delivered even if the handler reported failure; the caller sees
    // just a short count.
    m_Position += bytesRead;
    return bytesRead;
}

uint64_t File::ReadAt(uint64_t position, void* buffer, uint64_t size)
{
    uint64_t bytesRead = 0;
    if (m_Accessor != nullptr)
        m_Accessor->ReadAt(position, size, buffer, &bytesRead);
    // Position 100 with 30 bytes delivered gives 130.
    m_Position = position + bytesRead;
    return bytesRead;
}

bool File::Write(const void* data, uint64_t size)
{
    uint64_t bytesWritten = 0;
    const bool ok = m_Accessor != nullptr && m_Accessor->Write(size, data, &bytesWritten);
    m_Position += bytesWritten;
    return ok && bytesWritten == size;
}

bool File::WriteAt(uint64_t position, const void* data, uint64_t size)
{
    uint64_t bytesWritten = 0;
    const bool ok = m_Accessor != nullptr && m_Accessor->WriteAt(position, size, data, &bytesWritten);
    m_Position = position + bytesWritten;
    return ok && bytesWritten == size;
}

bool File::Close()
{
    bool result = true;
    if (m_Accessor != nullptr && !m_Accessor->Close())
    {
        // The path must be reported before the entry holding it is deleted below.
        ReportError(LogModeError, 407, "Closing file %s", m_Entry != nullptr ? m_Entry->Path() : "");
        result = false;
    }
    if (m_Entry != nullptr)
    {
        QuarnDelete(m_Entry, kMemFile);
        m_Entry = nullptr;
    }
    if (m_Accessor != nullptr)
    {
        QuarnDelete(m_Accessor, kMemFile);
        m_Accessor = nullptr;
    }
    return result;
}
