#pragma once
#include "core/memory/DynamicArray.h"
#include <cstddef>
#include <cstdint>

// A block source: hands out one block of bytes at a time as a (begin, end)
// range. Every block starts at block index x block size; only the last block
// of the data may be shorter.
class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}
    // Copies size bytes at an absolute position, bypassing the blocks.
    virtual void DirectRead(void* destination, size_t position, size_t size) = 0;
    // Makes a block available. A block at or past the end of the data gives
    // an empty range.
    virtual void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual const char* GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    // The whole data when it is in one piece; the base reports and gives null.
    virtual const uint8_t* GetAddressOfMemory();
    // True when the bytes are a file's (its path is GetPathName): damage
    // found in them is a damaged data file (serialize/DataFaults.h).
    virtual bool ReadsAFile() const { return false; }
};

// A block sink for sequential writing.
class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}
    // The final size is known; answers success.
    virtual bool CompleteWriting(size_t size) = 0;
    virtual int Query() { return 0; }
    virtual void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(size_t block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual const char* GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    virtual uint8_t* GetAddressOfMemory();
};

// Reads a byte array in memory in 256-byte blocks.
class MemoryCacheReader : public CacheReaderBase
{
public:
    enum { kBlockSize = 256 };
    explicit MemoryCacheReader(const dynamic_array<uint8_t>& data) : m_Data(data.data()), m_Size(data.size()) {}
    MemoryCacheReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    ~MemoryCacheReader() override {}

    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kBlockSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Size; }
    const uint8_t* GetAddressOfMemory() override { return m_Data; }
    int GetLockCount() const { return m_LockCount; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    int m_LockCount = 0;
};

// Reads bytes held in memory as one single block (the block size is the data
// size), so a read cursor never crosses a block boundary. Does not own them.
class SingleBlockCacheReader : public CacheReaderBase
{
public:
    SingleBlockCacheReader(const uint8_t* data, size_t size, const char* pathName, bool readsAFile = false)
        : m_Data(data), m_Size(size), m_PathName(pathName), m_ReadsAFile(readsAFile) {}

    // Bytes outside the data are reported and read as zeros.
    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override {}
    size_t GetCacheSize() const override { return m_Size != 0 ? m_Size : 1; }
    const char* GetPathName() const override { return m_PathName; }
    size_t GetFileLength() const override { return m_Size; }
    const uint8_t* GetAddressOfMemory() override { return m_Data; }
    bool ReadsAFile() const override { return m_ReadsAFile; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    const char* m_PathName;
    bool m_ReadsAFile;
};

// Reads an array of equal-sized memory blocks.
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t** blocks, size_t fileLength, size_t blockSize)
        : m_Blocks(blocks), m_FileLength(fileLength), m_BlockSize(blockSize) {}

    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return "none"; }
    size_t GetFileLength() const override { return m_FileLength; }
    const uint8_t* GetAddressOfMemory() override { return m_Blocks != nullptr ? m_Blocks[0] : nullptr; }

private:
    uint8_t** m_Blocks;
    size_t m_FileLength;
    size_t m_BlockSize;
};

// Writes into a growable byte array in 256-byte blocks.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    enum { kBlockSize = 256 };
    explicit MemoryCacheWriter(dynamic_array<uint8_t>& data) : m_Data(data) {}

    bool CompleteWriting(size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kBlockSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Data.size(); }
    uint8_t* GetAddressOfMemory() override { return m_Data.data(); }

private:
    dynamic_array<uint8_t>& m_Data;
    int m_LockCount = 0;
};

// Writes into a list of equal 256-byte blocks (the cloning path writes every
// object of a set into one writer and reads it back through
// MemoryCacherReadBlocks). Blocks are allocated under the writer's label.
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    enum { kBlockSize = 256 };
    explicit BlockMemoryCacheWriter(MemLabelIdentifier label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Stores the size and keeps exactly size / 256 + 1 blocks.
    bool CompleteWriting(size_t size) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kBlockSize; }
    const char* GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Size; }

    uint8_t** GetBlocks() { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    uint64_t m_Size;
    int m_LockCount;
    MemLabelIdentifier m_Label;
    dynamic_array<uint8_t*> m_Blocks;
};

// The resource image of a serialized file: the bytes of the ".resS"-style
// companion file that arrays may point into.
class ResourceImage
{
public:
    // Images live in the resource label, however they are created.
    static void* operator new(size_t size);
    static void operator delete(void* pointer);

    // Keeps only the path (nothing loaded).
    explicit ResourceImage(const char* path);
    // With pathOnly, keeps only the path; otherwise reads the whole file
    // through the file system into one block (alignment 16, resource-image
    // label). A file that cannot be read completely is reported and leaves
    // the image empty.
    ResourceImage(const char* path, bool pathOnly);
    // Holds a copy of the given bytes under the resource-image label.
    ResourceImage(const char* path, const uint8_t* data, size_t size);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    const char* GetPath() const { return m_Path; }
    uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }

private:
    char* m_Path;
    uint8_t* m_Data;
    size_t m_Size;
};
