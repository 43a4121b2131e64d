#pragma once
#include "files/AsyncReadManager.h"
#include "serialize/CacheReaderBase.h"
#include <string>

// Reads a file in blocks through the asynchronous read manager. Two block
// slots: while the caller works in one block, the next one is already being
// read into the other slot. A reader and its slots belong to one thread;
// completion is awaited through each command's semaphore.
class FileCacherRead : public CacheReaderBase
{
public:
    FileCacherRead(const char* path, size_t cacheBlockSize);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    void DirectRead(void* destination, size_t position, size_t size) override;
    // One read of size bytes at the position, bypassing the blocks; answers
    // whether they were all read (nothing is reported when not).
    bool TryDirectRead(void* destination, size_t position, size_t size);
    // The same read without waiting: the read thread fills the destination
    // while the caller does other work, and FinishBackgroundRead waits for it
    // and answers whether every byte came. The destination stays untouched
    // by the caller and alive until then (the destructor waits too). Answers
    // false, starting nothing, when the range is not in the file or a read is
    // already running.
    bool StartBackgroundRead(void* destination, size_t position, size_t size);
    bool FinishBackgroundRead();
    bool IsBackgroundReadStarted() const { return m_BackgroundStarted; }
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override;
    size_t GetCacheSize() const override { return m_CacheBlockSize; }
    const char* GetPathName() const override { return m_Path.c_str(); }
    bool ReadsAFile() const override { return true; }
    size_t GetFileLength() const override { return m_FileLength; }

private:
    enum { kSlotCount = 2 };
    struct Slot
    {
        uint8_t* buffer = nullptr;
        size_t block = size_t(-1);
        size_t length = 0;
        bool locked = false;
        AsyncReadCommand command;
    };

    static bool IsPending(const Slot& slot) { return slot.command.status.load() == 1; }
    // Queues the read of a block into a slot; a block at or past the end reads nothing.
    void IssueRead(Slot& slot, size_t block);
    // Reads through the direct command and waits for it.
    void ReadThroughDirectCommand(void* destination, size_t position, size_t size);

    std::string m_Path;
    size_t m_CacheBlockSize;
    size_t m_FileLength;
    Slot m_Slots[kSlotCount];
    AsyncReadCommand m_DirectCommand;
    AsyncReadCommand m_BackgroundCommand;
    bool m_BackgroundStarted = false;
};
