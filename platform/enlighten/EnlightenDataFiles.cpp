/*
 * Reads and writes the precomputed objects as containers of magic, kind, header and blocks. The
 * read functions share one template, which checks the identity words first, then takes the header
 * and walks the blocks, keeping or skipping each by the caller's mask. Any failure on the way
 * frees what was gathered, so a caller gets a complete object or null. The write functions pass
 * through one routine that emits the same layout, so the two sides must change together.
 */
#include "platform/enlighten/EnlightenDataFiles.h"
#include <cstring>
#include <new>

namespace Enlighten
{
namespace
{
// One selection bit per block in file order; 0 keeps the block whatever the caller asks.
const uint32_t kInputWorkspaceMasks[InputWorkspace::kBlockCount] = {0, 1, 2, 4, 8, 16};
const uint32_t kSystemCoreMasks[RadSystemCore::kBlockCount] = {0, 1, 2};
const uint32_t kAlbedoWorkspaceMasks[TextureAlbedoWorkspaceMaterialData::kBlockCount] = {0, 1};
// The bits are not in rising order here: a blockMask of 8 keeps block 1, and 6 keeps blocks 2 and
// 3.
const uint32_t kProbeSetCoreMasks[RadProbeSetCore::kBlockCount] = {1, 8, 2, 4, 16};

// Pieces in which block data is read and its allocation grown.
const size_t kReadPiece = 256 * 1024;

template<class T>
bool ReadValue(Geo::IGeoStream& stream, T& value)
{
    // Copies raw bytes straight into the value, so T must be plain data and the stored byte order
    // must be the machine's own.
    return stream.Read(&value, sizeof value, 1) == 1;
}

// Reads length bytes into a new allocation of exactly that size.
void* ReadBlockData(Geo::IGeoStream& stream, size_t length)
{
    uint8_t* data = nullptr;
    size_t have = 0;
    while (have < length)
    {
        // A block of 600 KiB grows through allocations of 256, 512 and 600 KiB, so a false length
        // costs memory only as far as data keeps arriving.
        const size_t piece = length - have < kReadPiece ? length - have : kReadPiece;
        uint8_t* grown = static_cast<uint8_t*>(Geo::AllocAligned(have + piece, 16, "Enlighten data block"));
        if (grown == nullptr)
        {
            Geo::Free(data);
            return nullptr;
        }
        if (have > 0)
            std::memcpy(grown, data, have);
        Geo::Free(data);
        data = grown;
        if (stream.Read(data + have, 1, piece) != piece)
        {
            Geo::Free(data);
            return nullptr;
        }
        have += piece;
    }
    return data;
}

// The array reference ties the mask table's length to T::kBlockCount, so a table of the wrong size
// does not compile.
template<class T>
T* ReadObject(Geo::IGeoStream& stream, uint32_t kind, const uint32_t (&masks)[T::kBlockCount], uint32_t blockMask)
{
    uint32_t magic = 0, storedKind = 0;
    if (!ReadValue(stream, magic) || magic != kDataFileMagic || !ReadValue(stream, storedKind) || storedKind != kind)
        return nullptr;
    void* memory = Geo::AllocAligned(sizeof(T), 16, "Enlighten data object");
    if (memory == nullptr)
        return nullptr;
    T* object = static_cast<T*>(memory);
    // No constructor runs, so T must stay plain data. The zeroes also let the failure path below
    // free blocks that were never reached, and leave a skipped block with length 0 and null data.
    std::memset(static_cast<void*>(object), 0, sizeof(T));
    bool ok = stream.Read(object->m_Header, 1, T::kHeaderSize) == T::kHeaderSize;
    for (int b = 0; ok && b < T::kBlockCount; ++b)
    {
        uint16_t word0 = 0, word1 = 0;
        int32_t length = 0;
        ok = ReadValue(stream, word0) && ReadValue(stream, word1) && ReadValue(stream, length);
        if (!ok)
            break;
        const bool keep = masks[b] == 0 || (blockMask & masks[b]) != 0;
        if (!keep)
        {
            // The position must move past the unread data, or the next block's words would be read
            // from the middle of this one.
            if (length > 0)
                stream.SetPosition(stream.GetPosition() + static_cast<uint64_t>(length));
            continue;
        }
        DataBlock& block = object->m_Blocks[b];
        block.m_Word0 = word0;
        block.m_Word1 = word1;
        block.m_Length = length;
        // ReadBlockData answers null for a length of 0, which would count as a failure here, so
        // empty blocks do not call it.
        if (length > 0)
        {
            block.m_Data = ReadBlockData(stream, static_cast<size_t>(length));
            ok = block.m_Data != nullptr;
        }
    }
    if (!ok || !stream.IsOk())
    {
        for (DataBlock& block : object->m_Blocks)
            Geo::Free(block.m_Data);
        Geo::Free(object);
        return nullptr;
    }
    return object;
}

template<class T>
bool WriteValue(Geo::IGeoStream& stream, const T& value)
{
    return stream.Write(&value, sizeof value, 1) == 1;
}
} // namespace

InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t blockMask)
{
    return ReadObject<InputWorkspace>(stream, kDataKindInputWorkspace, kInputWorkspaceMasks, blockMask);
}

RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t blockMask)
{
    return ReadObject<RadSystemCore>(stream, kDataKindRadSystemCore, kSystemCoreMasks, blockMask);
}

TextureAlbedoWorkspaceMaterialData* ReadTextureAlbedoWorkspace(Geo::IGeoStream& stream, uint32_t blockMask)
{
    return ReadObject<TextureAlbedoWorkspaceMaterialData>(stream, kDataKindAlbedoWorkspace, kAlbedoWorkspaceMasks,
                                                          blockMask);
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t blockMask)
{
    return ReadObject<RadProbeSetCore>(stream, kDataKindRadProbeSetCore, kProbeSetCoreMasks, blockMask);
}

bool WriteDataFile(Geo::IGeoStream& stream, uint32_t kind, const uint8_t* header, size_t headerSize,
                   const DataBlock* blocks, int blockCount)
{
    bool ok = WriteValue(stream, kDataFileMagic) && WriteValue(stream, kind) &&
              (headerSize == 0 || stream.Write(header, 1, headerSize) == headerSize);
    for (int b = 0; ok && b < blockCount; ++b)
    {
        const DataBlock& block = blocks[b];
        // The length is written even when it is 0 or negative, so an object read with some blocks
        // skipped is written with those blocks empty.
        ok = WriteValue(stream, block.m_Word0) && WriteValue(stream, block.m_Word1) && WriteValue(stream, block.m_Length);
        // A positive length with null data fails only after the words before it went out, so a
        // false result can leave part of a container in the stream.
        if (ok && block.m_Length > 0)
            ok = block.m_Data != nullptr &&
                 stream.Write(block.m_Data, 1, static_cast<size_t>(block.m_Length)) == static_cast<size_t>(block.m_Length);
    }
    return ok && stream.IsOk();
}

bool WriteInputWorkspace(Geo::IGeoStream& stream, const InputWorkspace& o)
{
    return WriteDataFile(stream, kDataKindInputWorkspace, o.m_Header, o.kHeaderSize, o.m_Blocks, o.kBlockCount);
}

bool WriteRadSystemCore(Geo::IGeoStream& stream, const RadSystemCore& o)
{
    return WriteDataFile(stream, kDataKindRadSystemCore, o.m_Header, o.kHeaderSize, o.m_Blocks, o.kBlockCount);
}

bool WriteTextureAlbedoWorkspace(Geo::IGeoStream& stream, const TextureAlbedoWorkspaceMaterialData& o)
{
    return WriteDataFile(stream, kDataKindAlbedoWorkspace, o.m_Header, o.kHeaderSize, o.m_Blocks, o.kBlockCount);
}

bool WriteRadProbeSetCore(Geo::IGeoStream& stream, const RadProbeSetCore& o)
{
    return WriteDataFile(stream, kDataKindRadProbeSetCore, o.m_Header, o.kHeaderSize, o.m_Blocks, o.kBlockCount);
}
} // namespace Enlighten
