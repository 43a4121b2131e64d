#pragma once
#include "gfx/device/GfxDeviceTypes.h"
#include "core/memory/DynamicArray.h"
#include "gfx/device/VertexDeclarationCache.h"
#include <cstddef>
#include <cstdint>

// The vertices of one mesh as a single block of bytes. A vertex has up to
// eight channels (ShaderChannel); each present channel has a component format
// and a number of components and lives in one of four streams. A stream
// stores its channels interleaved, one vertex after another; the streams lie
// one after another in the block, each starting on a multiple of 16 bytes.

// The format of one component.
enum VertexChannelFormat
{
    kChannelFormatFloat = 0,    // IEEE single
    kChannelFormatFloat16 = 1,  // IEEE half
    kChannelFormatColor = 2,    // unsigned byte normalized by 255
    kChannelFormatByte = 3,     // signed byte normalized by 127
    kChannelFormatUInt32 = 4,
    kChannelFormatCount = 5,
};

enum { kMaxVertexStreams = 4 };

// Bytes of one component of the format (0 for an unknown format).
int GetChannelFormatSize(int format);

// A channel's (format, dimension) pair; dimension 0 means absent.
struct ChannelFormat
{
    uint8_t format;
    uint8_t dimension;
};

// The format each channel gets when it is created without an explicit one.
extern const ChannelFormat kDefaultChannelFormats[kShaderChannelCount];
// Every channel in stream 0.
extern const uint32_t kSingleStreamMasks[kMaxVertexStreams];
// Vertex, Normal and Tangent in stream 0; Color and the texture coordinates
// in stream 1 (meshes with bone weights or blend shapes).
extern const uint32_t kSkinnedStreamMasks[kMaxVertexStreams];

// The 32 bytes of the eight channel records of a layout, ordered byte-wise.
typedef VertexChannelsLayout VertexLayoutKey;
typedef VertexChannelsLayoutLess VertexLayoutKeyLess;

struct VertexStream
{
    uint32_t channelMask;
    uint32_t offset;  // of the stream's first vertex inside the block
    uint8_t stride;
};

// A strided pointer into one channel: the channel's bytes of some vertex and
// the distance to the next vertex.
struct ChannelIterator
{
    uint8_t* pointer;
    uint32_t stride;
};

// The stored form of one channel record (type "ChannelInfo"): the bytes of
// ChannelInfo in the same order.
struct StoredChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;

    static const char* GetTypeString() { return "ChannelInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(stream, "stream", 1);
        transfer.Transfer(offset, "offset", 1);
        transfer.Transfer(format, "format", 1);
        transfer.Transfer(dimension, "dimension", 1);
    }
};

// What reading a stored vertex block found.
enum StoredVertexDataResult
{
    kStoredVertexDataOk = 0,
    kStoredVertexDataBadChannel,  // a record names a stream, format or dimension that does not exist
    kStoredVertexDataTooSmall,    // the stored block is smaller than its layout
};

class VertexData
{
public:
    // No channels, no block.
    VertexData();
    // A copy holding those channels of the mask that the source stores, with
    // the source's stream assignment and formats.
    VertexData(const VertexData& source, uint32_t channelMask);
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Lays the channels out for the vertex count: channels to set take their
    // (format, dimension) from formats, present channels that are neither set
    // nor removed keep theirs; each channel goes to the stream whose mask
    // holds it. Changes the description only, never the block. A layout
    // whose size does not fit 32 bits is refused (reported): the description
    // is then empty and the answer false.
    bool LayoutStreams(uint32_t vertexCount, uint32_t channelsToSet, uint32_t channelsToRemove,
                       const uint32_t streamMasks[kMaxVertexStreams], const ChannelFormat formats[kShaderChannelCount]);
    // Lays out as above and adapts the block: channels present before and
    // after keep their contents for the vertices that remain; new vertices
    // and new channels are not initialised. A refused layout frees the block.
    bool Resize(uint32_t vertexCount, uint32_t channelsToSet, uint32_t channelsToRemove,
                const uint32_t streamMasks[kMaxVertexStreams], const ChannelFormat formats[kShaderChannelCount]);

    // Frees the block (null afterwards).
    void Deallocate();

    // The listed channels of the vertices: 0xFF bytes for the Color channel
    // (whatever its format), zero bytes for every other channel.
    void FillDefaultValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask);
    // Reverses the bytes of every Float and Float16 component.
    void SwapByteOrder();

    // Makes this (empty) object a view of caller memory holding one channel
    // in stream 0 at offset 0. A view never frees its memory. False (object
    // left empty) when the view would not fit 32 bits.
    bool WrapChannel(void* memory, uint32_t vertexCount, int channel, int format, int dimension);

    void GetChannelFormats(ChannelFormat formats[kShaderChannelCount]) const;
    void GetStreamMasks(uint32_t streamMasks[kMaxVertexStreams]) const;
    VertexLayoutKey GetLayoutKey() const;

    // (block + stream offset + channel offset + vertex x stride, stride);
    // (null, 1) without a block or without the channel.
    ChannelIterator MakeChannelIterator(int channel, uint32_t vertexIndex) const;

    void Swap(VertexData& other);

    // The stored form: m_CurrentChannels, m_VertexCount, the channel records
    // and the block as typeless data "m_DataSize". Reading rebuilds the
    // layout from the records (LoadStoredLayout) and reads the block into it;
    // a layout that cannot be trusted leaves the object empty and sets result.
    // The block's bytes are stored in the file's byte order.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer, int& result);
    // Rebuilds the layout from count stored records and allocates a block of
    // storedSize bytes (plus padding). Six records are the older channel set,
    // none means the default formats of storedChannels; any other count
    // reports "Unknown shader channel count". Answers a StoredVertexDataResult;
    // on failure the object is empty.
    int LoadStoredLayout(uint32_t storedChannels, uint32_t vertexCount, const StoredChannelInfo* records, size_t count,
                         int32_t storedSize);
    // Reverses the Float and Float16 components of a block of this layout.
    void SwapByteOrder(uint8_t* data) const;

    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const VertexStream& GetStream(int stream) const { return m_Streams[stream]; }
    const VertexStream* GetStreams() const { return m_Streams; }
    bool HasChannel(int channel) const { return (m_CurrentChannels >> channel & 1) != 0 && m_Channels[channel].dimension != 0; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint64_t GetVertexSize() const { return m_VertexSize; }
    uint8_t* GetDataPtr() const { return m_Data; }

private:
    void Clear();

    ChannelInfo m_Channels[kShaderChannelCount];
    VertexStream m_Streams[kMaxVertexStreams];
    uint64_t m_VertexSize;
    uint8_t* m_Data;
    uint32_t m_CurrentChannels;
    uint32_t m_VertexCount;
    uint32_t m_DataSize;
    bool m_IsView;
};

// The transfer of a VertexData field (type "VertexData") that keeps what the
// read found.
struct VertexDataTransfer
{
    VertexData& data;
    int result = kStoredVertexDataOk;

    static const char* GetTypeString() { return "VertexData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { data.Transfer(transfer, result); }
};

template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer, int& result)
{
    const uint32_t kSwapFlag = 0x200;
    uint32_t storedChannels = m_CurrentChannels;
    uint32_t vertexCount = m_VertexCount;
    StoredChannelInfo records[kShaderChannelCount];
    for (int c = 0; c < kShaderChannelCount; ++c)
        records[c] = StoredChannelInfo{m_Channels[c].stream, m_Channels[c].offset, m_Channels[c].format, m_Channels[c].dimension};
    dynamic_array<StoredChannelInfo> channels(kMemTempAlloc);
    if (!transfer.IsReading())
        channels.assign(records, records + kShaderChannelCount);
    transfer.Transfer(storedChannels, "m_CurrentChannels", 1);
    transfer.Transfer(vertexCount, "m_VertexCount", 1);
    transfer.Transfer(channels, "m_Channels", 1);
    if (!transfer.IsReading())
    {
        int32_t size = m_Data != nullptr ? int32_t(m_DataSize) : 0;
        transfer.TransferTypelessDataSize(size, "m_DataSize", 1);
        if (transfer.IsWriting() && (transfer.GetFlags() & kSwapFlag) != 0 && size > 0)
        {
            dynamic_array<uint8_t> swapped(kMemTempAlloc);
            swapped.assign(m_Data, m_Data + size);
            SwapByteOrder(swapped.data());
            transfer.TransferTypelessData(size, swapped.data());
            return;
        }
        transfer.TransferTypelessData(size, m_Data);
        return;
    }
    int32_t size = 0;
    transfer.TransferTypelessDataSize(size, "m_DataSize", 1);
    result = LoadStoredLayout(storedChannels, vertexCount, channels.data(), channels.size(), size);
    transfer.TransferTypelessData(size > 0 ? size : 0, result == kStoredVertexDataOk ? m_Data : nullptr);
    if (result == kStoredVertexDataOk && (transfer.GetFlags() & kSwapFlag) != 0)
        SwapByteOrder(m_Data);
}

// Copies the listed channels of vertexCount vertices, converting formats.
// Converted channels take the smaller of the two dimensions and zero the
// destination's remaining components. A pair of formats without a
// conversion is reported ("Unsupported conversion of vertex formats") and
// leaves that destination channel unchanged. A channel the source does not
// have reads as zeros; one the destination does not have is skipped.
void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const VertexStream* sourceStreams,
                        const ChannelInfo* sourceChannels, const uint8_t* sourceData,
                        const VertexStream* destinationStreams, const ChannelInfo* destinationChannels,
                        uint8_t* destinationData);
void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& destination);

// Packs the listed channels in channel order into one stride; writes each
// listed channel's offset when offsets is given. Each format word holds the
// format in its low byte and the dimension in its high byte.
uint32_t ComputeChannelOffsets(uint32_t channelMask, const uint16_t formats[kShaderChannelCount], uint8_t* offsets);
// Writes {stream 0, packed offset, format, dimension} into the record of each
// listed channel (the others are left as they are); answers the stride.
uint32_t BuildChannelOffsets(uint32_t channelMask, const ChannelFormat formats[kShaderChannelCount],
                             ChannelInfo channels[kShaderChannelCount]);
// The same over the union of both masks; a channel takes its format from
// formatsA when it is in maskA, else from formatsB.
uint32_t BuildChannelInfosMerged(uint32_t maskA, const ChannelFormat formatsA[kShaderChannelCount], uint32_t maskB,
                                 const ChannelFormat formatsB[kShaderChannelCount],
                                 ChannelInfo channels[kShaderChannelCount]);

// Copies one channel of every vertex into caller memory as floats of the
// given dimension, converted as CopyVertexChannels does; an absent channel reads as
// zeros.
void ReadChannelAsFloats(const VertexData& source, int channel, void* out, int dimension);
// Writes one channel of every vertex from caller floats of the given
// dimension, converting to the channel's format.
void WriteChannelFromFloats(VertexData& destination, int channel, const void* in, int dimension);
// The same from caller values of another format.
void WriteChannelFromArray(VertexData& destination, int channel, const void* in, int format, int dimension);
