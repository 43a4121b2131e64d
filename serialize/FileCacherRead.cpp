/*
 * Serves a file as blocks through two buffers filled by asynchronous reads, so that while one
 * block is used the following one can already be loading. LockCacheBlock picks or fills a slot,
 * starts the read-ahead in the other and waits only for the block asked for; UnlockCacheBlock
 * frees the slot for reuse. Direct and background reads have commands of their own and leave the
 * slots alone. A command and its buffer must stay alive until its read is done.
 */
#include "serialize/FileCacherRead.h"
#include "serialize/DataFaults.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "files/FileSystem.h"
#include <algorithm>

// The length is looked up through m_Path, so m_Path has to be declared before m_FileLength in the
// class.
FileCacherRead::FileCacherRead(const char* path, size_t cacheBlockSize)
    : m_Path(ResolvePathString(path))
    , m_CacheBlockSize(cacheBlockSize)
    , m_FileLength(static_cast<size_t>(FileLengthAtPath(m_Path)))
{
    for (Slot& slot : m_Slots)
        slot.buffer = static_cast<uint8_t*>(AllocateWithLabel(m_CacheBlockSize, 16, kMemFile, kAllocateOptionNone, "", __LINE__));
}

FileCacherRead::~FileCacherRead()
{
    // Reads in flight still write into their buffers and commands, so they are waited for before
    // anything is freed.
    FinishBackgroundRead();
    for (Slot& slot : m_Slots)
    {
        if (IsPending(slot))
            AsyncReadWaitDone(&slot.command);
        FreeWithLabel(slot.buffer, kMemFile);
    }
}

void FileCacherRead::IssueRead(Slot& slot, size_t block)
{
    slot.block = block;
    const size_t offset = block * m_CacheBlockSize;
    // With 256-byte blocks and a file of 1000 bytes, block 3 gets 232 bytes and block 4 gets 0. An
    // empty block still records its number but issues no read.
    slot.length = offset < m_FileLength ? std::min(m_CacheBlockSize, m_FileLength - offset) : 0;
    if (slot.length == 0)
        return;
    slot.command.path = m_Path;
    slot.command.buffer = slot.buffer;
    slot.command.offset = offset;
    slot.command.size = slot.length;
    AsyncReadRequest(&slot.command);
}

void FileCacherRead::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    // The slot already holding the block; else the last slot that is not
    // busy; when both are busy, slot 0 once its read is done. A slot the
    // caller still has locked is never read into.
    Slot* chosen = nullptr;
    for (Slot& slot : m_Slots)
        if (slot.block == block)
            chosen = &slot;
    if (chosen == nullptr)
    {
        for (Slot& slot : m_Slots)
            if (!IsPending(slot) && !slot.locked)
                chosen = &slot;
        if (chosen == nullptr)
        {
            chosen = m_Slots[0].locked ? &m_Slots[1] : &m_Slots[0];
            AsyncReadWaitDone(&chosen->command);
        }
        IssueRead(*chosen, block);
    }

    // The read-ahead starts before the wait below, so both reads can run at once. A reader that
    // unlocks block 0 before locking block 1 frees that slot for block 2.
    Slot& other = m_Slots[chosen == &m_Slots[0] ? 1 : 0];
    if (!IsPending(other) && !other.locked && other.block != block + 1)
        IssueRead(other, block + 1);

    if (IsPending(*chosen))
        AsyncReadWaitDone(&chosen->command);
    size_t length = chosen->length;
    // An empty block had no read of its own, so the status left in its command says nothing about
    // it and is not looked at.
    if (length != 0 && chosen->command.status.load() != 0)
    {
        // A failed or short read is not data: the block reads as empty.
        ReportError(LogModeCriticalError, __LINE__, "Failed to read '%s' at %zu", m_Path.c_str(), block * m_CacheBlockSize);
        NoteDataFault(m_Path.c_str(), "could not be read");
        chosen->block = size_t(-1);
        length = 0;
    }
    chosen->locked = true;
    *begin = chosen->buffer;
    *end = chosen->buffer + length;
}

// Only the lock mark goes; the bytes stay, so locking the same block again needs no new read until
// the slot is reused.
void FileCacherRead::UnlockCacheBlock(size_t block)
{
    for (Slot& slot : m_Slots)
        if (slot.block == block && slot.locked)
        {
            slot.locked = false;
            return;
        }
}

// Blocks until the read is done and leaves the result in the status of m_DirectCommand, which is
// shared, so one direct read must end before another starts.
void FileCacherRead::ReadThroughDirectCommand(void* destination, size_t position, size_t size)
{
    m_DirectCommand.path = m_Path;
    m_DirectCommand.buffer = destination;
    m_DirectCommand.offset = position;
    m_DirectCommand.size = size;
    AsyncReadRequest(&m_DirectCommand);
    AsyncReadWaitDone(&m_DirectCommand);
}

void FileCacherRead::DirectRead(void* destination, size_t position, size_t size)
{
    if (position > m_FileLength || m_FileLength - position < size)
        ReportError(LogModeCriticalError, __LINE__, "m_FileSize - position < size");
    ReadThroughDirectCommand(destination, position, size);
}

bool FileCacherRead::TryDirectRead(void* destination, size_t position, size_t size)
{
    // The position is compared first because the subtraction would wrap for a position past the
    // end. Zero bytes exactly at the end are accepted and need no read.
    if (position > m_FileLength || m_FileLength - position < size)
        return false;
    if (size == 0)
        return true;
    ReadThroughDirectCommand(destination, position, size);
    return m_DirectCommand.status.load() == AsyncReadCommand::kStatusDone;
}

bool FileCacherRead::StartBackgroundRead(void* destination, size_t position, size_t size)
{
    // One background read at a time: another is refused until FinishBackgroundRead has been
    // called. The destination must stay valid until then.
    if (m_BackgroundStarted || position > m_FileLength || m_FileLength - position < size)
        return false;
    m_BackgroundStarted = true;
    m_BackgroundCommand.path = m_Path;
    m_BackgroundCommand.buffer = destination;
    m_BackgroundCommand.offset = position;
    m_BackgroundCommand.size = size;
    // No request is made for zero bytes, so the status is set by hand for FinishBackgroundRead to
    // find.
    if (size == 0)
        m_BackgroundCommand.status.store(AsyncReadCommand::kStatusDone);
    else
        AsyncReadRequest(&m_BackgroundCommand);
    return true;
}

bool FileCacherRead::FinishBackgroundRead()
{
    if (!m_BackgroundStarted)
        return false;
    AsyncReadWaitDone(&m_BackgroundCommand);
    // Cleared only after the wait, so the command cannot be filled in again while its read is
    // running. A second call without a new start answers false.
    m_BackgroundStarted = false;
    return m_BackgroundCommand.status.load() == AsyncReadCommand::kStatusDone;
}
