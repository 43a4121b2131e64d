#include "serialize/CacheReaderBase.h"
#include "serialize/DataFaults.h"
#include "files/FileSystem.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include <algorithm>
#include <cstring>

const uint8_t* CacheReaderBase::GetAddressOfMemory()
{
    ReportError(LogModeError, 0, "GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

uint8_t* CacheWriterBase::GetAddressOfMemory()
{
    ReportError(LogModeError, 0, "GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

void MemoryCacheReader::DirectRead(void* destination, size_t position, size_t size)
{
    // Bytes outside the array read as zeros.
    size_t available = position < m_Size ? std::min(size, m_Size - position) : 0;
    if (available != 0)
        std::memcpy(destination, m_Data + position, available);
    if (available < size)
        std::memset(static_cast<uint8_t*>(destination) + available, 0, size - available);
}

void MemoryCacheReader::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    ++m_LockCount;
    uint8_t* data = const_cast<uint8_t*>(m_Data);
    if (block >= (m_Size + kBlockSize - 1) / kBlockSize)
    {
        // Past the end: an empty range.
        *begin = *end = data + m_Size;
        return;
    }
    *begin = data + block * kBlockSize;
    *end = *begin + std::min<size_t>(kBlockSize, m_Size - block * kBlockSize);
}

void SingleBlockCacheReader::DirectRead(void* destination, size_t position, size_t size)
{
    const size_t available = position < m_Size ? std::min(size, m_Size - position) : 0;
    if (available < size)
        ReportError(LogModeCriticalError, __LINE__, "m_FileSize - position < size");
    if (available != 0)
        std::memcpy(destination, m_Data + position, available);
    if (available < size)
        std::memset(static_cast<uint8_t*>(destination) + available, 0, size - available);
}

void SingleBlockCacheReader::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    uint8_t* data = const_cast<uint8_t*>(m_Data);
    // Block 0 is the whole data; any later block lies past the end.
    *begin = data + (block == 0 ? 0 : m_Size);
    *end = data + m_Size;
}

void MemoryCacherReadBlocks::DirectRead(void* destination, size_t position, size_t size)
{
    if (size == 0)
        return;
    uint8_t* out = static_cast<uint8_t*>(destination);
    const size_t first = position / m_BlockSize;
    const size_t last = (position + size - 1) / m_BlockSize;
    for (size_t block = first; block <= last; ++block)
    {
        uint8_t* begin;
        uint8_t* end;
        LockCacheBlock(block, &begin, &end);
        const size_t blockStart = block * m_BlockSize;
        const size_t from = std::max(position, blockStart);
        const size_t to = std::min(position + size, blockStart + size_t(end - begin));
        if (to > from)
            std::memcpy(out + (from - position), begin + (from - blockStart), to - from);
        const size_t wanted = std::min(position + size, blockStart + m_BlockSize);
        if (wanted > std::max(to, from))
            std::memset(out + (std::max(to, from) - position), 0, wanted - std::max(to, from));
        UnlockCacheBlock(block);
    }
}

void MemoryCacherReadBlocks::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    if (m_Blocks == nullptr || block * m_BlockSize >= m_FileLength)
    {
        *begin = *end = nullptr;
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min(m_BlockSize, m_FileLength - block * m_BlockSize);
}

void MemoryCacheWriter::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    const size_t needed = block * kBlockSize + kBlockSize;
    if (m_Data.size() < needed)
    {
        if (m_Data.capacity() < needed)
            m_Data.reserve(std::max(needed, m_Data.capacity() * 2));
        m_Data.resize_initialized(needed, 0);
    }
    *begin = m_Data.data() + block * kBlockSize;
    *end = *begin + kBlockSize;
    ++m_LockCount;
}

bool MemoryCacheWriter::CompleteWriting(size_t size)
{
    m_Data.resize_initialized(size, 0);
    if (m_Data.owns_data())
        m_Data.shrink_to_fit();
    return true;
}

static char* CopyPath(const char* path)
{
    const size_t length = std::strlen(path != nullptr ? path : "");
    char* copy = static_cast<char*>(QUARN_MALLOC(kMemResource, length + 1));
    std::memcpy(copy, path != nullptr ? path : "", length + 1);
    return copy;
}

void* ResourceImage::operator new(size_t size)
{
    return QUARN_MALLOC(kMemResource, size);
}

void ResourceImage::operator delete(void* pointer)
{
    QUARN_FREE(kMemResource, pointer);
}

ResourceImage::ResourceImage(const char* path) : m_Path(CopyPath(path)), m_Data(nullptr), m_Size(0) {}

ResourceImage::ResourceImage(const char* path, bool pathOnly) : m_Path(CopyPath(path)), m_Data(nullptr), m_Size(0)
{
    if (pathOnly)
        return;
    if (!FileExists(path))
    {
        ReportError(LogModeCriticalError, __LINE__, "Could not read the resource file '%s'", path);
        NoteDataFault(path, "could not be read");
        return;
    }
    const uint64_t length = FileLengthAtPath(path);
    uint8_t* data = static_cast<uint8_t*>(QUARN_MALLOC(kMemResource, length != 0 ? length : 1));
    if (ReadFromFile(path, data, 0, length) != length)
    {
        ReportError(LogModeCriticalError, __LINE__, "Could not read the resource file '%s'", path);
        NoteDataFault(path, "could not be read");
        QUARN_FREE(kMemResource, data);
        return;
    }
    m_Data = data;
    m_Size = length;
}

ResourceImage::ResourceImage(const char* path, const uint8_t* data, size_t size)
    : m_Path(CopyPath(path)), m_Data(nullptr), m_Size(size)
{
    m_Data = static_cast<uint8_t*>(QUARN_MALLOC(kMemResource, size != 0 ? size : 1));
    if (size != 0)
        std::memcpy(m_Data, data, size);
}

ResourceImage::~ResourceImage()
{
    if (m_Data != nullptr)
        QUARN_FREE(kMemResource, m_Data);
    QUARN_FREE(kMemResource, m_Path);
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelIdentifier label)
    : m_Size(0), m_LockCount(0), m_Label(label), m_Blocks(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (uint8_t* block : m_Blocks)
        FreeWithLabel(block, m_Label);
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t size)
{
    m_Size = size;
    const size_t keep = size / kBlockSize + 1;
    while (m_Blocks.size() > keep)
    {
        FreeWithLabel(m_Blocks.back(), m_Label);
        m_Blocks.pop_back();
    }
    return true;
}

void BlockMemoryCacheWriter::LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end)
{
    if (m_Blocks.size() < block + 1 && m_Blocks.capacity() < block + 1)
        m_Blocks.reserve(std::max(block + 1, m_Blocks.capacity() * 2));
    while (m_Blocks.size() < block + 1)
        m_Blocks.push_back(static_cast<uint8_t*>(AllocateWithLabel(kBlockSize, 16, m_Label, kAllocateOptionNone, "", __LINE__)));
    *begin = m_Blocks[block];
    *end = *begin + kBlockSize;
    ++m_LockCount;
}
