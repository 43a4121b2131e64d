/*
 * Lays out, allocates, converts and copies vertex data held in one block, split into streams of
 * interleaved channels. LayoutStreams works out strides, offsets and the total size without
 * touching the block; Resize, LoadStoredLayout and the copying constructor call it first and then
 * provide the memory. Copies between different layouts go channel by channel through
 * CopyVertexChannels, which converts formats and zeroes what the source lacks. An object can also
 * be a view on a caller's array, marked by m_IsView so that the memory is not freed; the helpers
 * at the end use such views to share the same copy path.
 */
#include "render/mesh/VertexData.h"
#include "core/log/LogOutput.h"
#include "core/math/HalfConversion.h"
#include "core/memory/MemoryMacros.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

// The index is the channel number and also its bit in the channel masks. Packed into one stream,
// all eight channels take 12 + 12 + 4 + 4 * 8 + 16 = 76 bytes per vertex.
const ChannelFormat kDefaultChannelFormats[kShaderChannelCount] = {
    {kChannelFormatFloat, 3}, // Vertex
    {kChannelFormatFloat, 3}, // Normal
    {kChannelFormatColor, 4}, // Color
    {kChannelFormatFloat, 2}, // TexCoord0
    {kChannelFormatFloat, 2}, // TexCoord1
    {kChannelFormatFloat, 2}, // TexCoord2
    {kChannelFormatFloat, 2}, // TexCoord3
    {kChannelFormatFloat, 4}, // Tangent
};
const uint32_t kSingleStreamMasks[kMaxVertexStreams] = {0xFF, 0, 0, 0};
// Bits 0, 1 and 7 (0x83) put vertex, normal and tangent in the first stream, 40 bytes in the
// default formats; bits 2 to 6 (0x7C) put colour and texture coordinates in the second, 36 bytes.
const uint32_t kSkinnedStreamMasks[kMaxVertexStreams] = {0x83, 0x7C, 0, 0};

namespace
{
// The block holds the data and 16 bytes more (vector reads may run past the
// last vertex), aligned to 32.
const size_t kBlockPadding = 16;
const size_t kBlockAlignment = 32;

uint8_t* AllocateBlock(uint32_t dataSize)
{
    // The size is widened before the padding is added, so that a data size just under 4 GB does
    // not wrap in 32 bits. The padding is not part of m_DataSize.
    return static_cast<uint8_t*>(
        AllocateWithLabel(size_t(dataSize) + kBlockPadding, kBlockAlignment, kMemVertexData, 0, "", __LINE__));
}

// Stream offsets count as part of the layout. A second stream starts behind the vertices of the
// first, so a new vertex count usually moves it and makes the layouts differ, while a single
// stream stays at offset 0.
bool SameLayout(const ChannelInfo* channelsA, const VertexStream* streamsA, const ChannelInfo* channelsB,
                const VertexStream* streamsB)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (channelsA[c].stream != channelsB[c].stream || channelsA[c].offset != channelsB[c].offset ||
            channelsA[c].format != channelsB[c].format || channelsA[c].dimension != channelsB[c].dimension)
            return false;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (streamsA[s].channelMask != streamsB[s].channelMask || streamsA[s].offset != streamsB[s].offset ||
            streamsA[s].stride != streamsB[s].stride)
            return false;
    return true;
}

uint32_t ChannelBytes(const ChannelInfo& channel)
{
    return uint32_t(GetChannelFormatSize(channel.format)) * channel.dimension;
}

// The pointer of a channel at vertex 0 (null without a block).
const uint8_t* ChannelStart(const VertexStream* streams, const ChannelInfo& channel, const uint8_t* data)
{
    return data == nullptr ? nullptr : data + streams[channel.stream].offset + channel.offset;
}

// Copied bytewise because a channel need not start on a multiple of four: a preceding channel of
// three one-byte components would put it at offset 3.
inline float ReadFloat(const uint8_t* p)
{
    float value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}
inline void WriteFloat(uint8_t* p, float value) { std::memcpy(p, &value, sizeof(value)); }

// Float16, Color and Byte convert to Float, and Float to Color and Byte.
bool IsConversionSupported(int sourceFormat, int destinationFormat)
{
    // Equal formats give false here; CopyOneChannel has already dealt with them before it asks.
    if (destinationFormat == kChannelFormatFloat)
        return sourceFormat == kChannelFormatFloat16 || sourceFormat == kChannelFormatColor || sourceFormat == kChannelFormatByte;
    return sourceFormat == kChannelFormatFloat &&
           (destinationFormat == kChannelFormatColor || destinationFormat == kChannelFormatByte);
}

// One component of a supported pair of formats.
void ConvertComponent(int sourceFormat, const uint8_t* source, int destinationFormat, uint8_t* destination)
{
    if (destinationFormat == kChannelFormatFloat)
    {
        switch (sourceFormat)
        {
            case kChannelFormatFloat16:
            {
                uint16_t half;
                std::memcpy(&half, source, sizeof(half));
                WriteFloat(destination, math::HalfToFloat(half));
                return;
            }
            case kChannelFormatColor:
                WriteFloat(destination, float(*source) / 255.0f);
                return;
            case kChannelFormatByte:
                // The factor is 1/127, so 127 reads as 1 and -127 as -1.
                WriteFloat(destination, float(int8_t(*source)) * 0.007874016f);
                return;
            default:
                return;
        }
    }
    const float value = ReadFloat(source);
    // Adding 0.5 before the cast rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128. Values
    // outside 0 to 1 are clamped first, since casting them could leave the range of a byte.
    if (destinationFormat == kChannelFormatColor)
    {
        // NaN counts as below 0.
        if (!(value >= 0.0f))
            *destination = 0;
        else if (value > 1.0f)
            *destination = 255;
        else
            *destination = uint8_t(value * 255.0f + 0.5f);
        return;
    }
    if (destinationFormat == kChannelFormatByte)
    {
        // NaN becomes 0 and the rest is clamped to -1 to 1. The floor is needed for negative
        // values, as a bare cast cuts towards zero: -1 gives -126.5, which floors to -127 but
        // would be cast to -126.
        float clamped = value != value ? 0.0f : value;
        clamped = clamped < -1.0f ? -1.0f : (clamped > 1.0f ? 1.0f : clamped);
        *destination = uint8_t(int8_t(std::floor(clamped * 127.0f + 0.5f)));
        return;
    }
}

// Copies one channel for a run of vertices, stepping each side by its own stride so that
// neighbouring channels stay untouched. Extra source components are dropped and missing ones
// become 0. An unsupported pair of formats is reported and leaves the destination as it was.
void CopyOneChannel(uint32_t vertexCount, const uint8_t* source, uint32_t sourceStride, const ChannelInfo& sourceInfo,
                    uint8_t* destination, uint32_t destinationStride, const ChannelInfo& destinationInfo)
{
    const uint32_t sourceBytes = ChannelBytes(sourceInfo);
    const uint32_t destinationBytes = ChannelBytes(destinationInfo);
    if (sourceInfo.format == destinationInfo.format)
    {
        // From two floats to three, 8 bytes are copied and the remaining 4 are zeroed; from three
        // to two, only 8 of the 12 are copied.
        const uint32_t copied = sourceBytes < destinationBytes ? sourceBytes : destinationBytes;
        for (uint32_t v = 0; v < vertexCount; ++v, source += sourceStride, destination += destinationStride)
        {
            std::memcpy(destination, source, copied);
            if (copied < destinationBytes)
                std::memset(destination + copied, 0, destinationBytes - copied);
        }
        return;
    }
    if (!IsConversionSupported(sourceInfo.format, destinationInfo.format))
    {
        ReportError(LogModeError, __LINE__, "Unsupported conversion of vertex formats");
        return;
    }
    const int sourceSize = GetChannelFormatSize(sourceInfo.format);
    const int destinationSize = GetChannelFormatSize(destinationInfo.format);
    // Only the components both sides have are converted. A four-component colour read into three
    // floats loses its fourth, and two components read into four leave the last two at 0.
    const int components = sourceInfo.dimension < destinationInfo.dimension ? sourceInfo.dimension : destinationInfo.dimension;
    const uint32_t convertedBytes = uint32_t(components * destinationSize);
    for (uint32_t v = 0; v < vertexCount; ++v, source += sourceStride, destination += destinationStride)
    {
        for (int c = 0; c < components; ++c)
            ConvertComponent(sourceInfo.format, source + c * sourceSize, destinationInfo.format, destination + c * destinationSize);
        if (convertedBytes < destinationBytes)
            std::memset(destination + convertedBytes, 0, destinationBytes - convertedBytes);
    }
}
} // namespace

int GetChannelFormatSize(int format)
{
    static const int kSizes[kChannelFormatCount] = {4, 2, 1, 1, 4};
    // The unsigned cast turns a negative format into a large number, so one comparison rejects
    // both ends of the range. An unknown format has size 0 and thus adds nothing to a stride.
    return unsigned(format) < unsigned(kChannelFormatCount) ? kSizes[format] : 0;
}

VertexData::VertexData()
{
    Clear();
    m_Data = nullptr;
    m_IsView = false;
}

// Takes the requested channels that the source really has, with the source's formats and split
// into streams. The copy gets a block of its own even if the source is a view.
VertexData::VertexData(const VertexData& source, uint32_t channelMask) : VertexData()
{
    uint32_t streamMasks[kMaxVertexStreams];
    ChannelFormat formats[kShaderChannelCount];
    source.GetStreamMasks(streamMasks);
    source.GetChannelFormats(formats);
    if (!LayoutStreams(source.m_VertexCount, channelMask & source.m_CurrentChannels, 0, streamMasks, formats))
        return;
    if (source.m_Data == nullptr || m_VertexCount == 0)
        return;
    m_Data = AllocateBlock(m_DataSize);
    if (m_Data == nullptr)
        return;
    if (m_DataSize == source.m_DataSize)
        std::memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyVertexChannels(m_VertexCount, m_CurrentChannels, source, *this);
}

VertexData::~VertexData()
{
    if (!m_IsView)
        Deallocate();
}

// Resets the layout, the counts and the sizes, but not m_Data or m_IsView. A caller that owns a
// block must free it or hand it over separately, otherwise the pointer remains beside an empty
// layout.
void VertexData::Clear()
{
    for (ChannelInfo& channel : m_Channels)
        channel = ChannelInfo();
    for (VertexStream& stream : m_Streams)
        stream = VertexStream();
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
}

// Drops the pointer in either case, but frees the memory only when it is owned; the memory behind
// a view belongs to the caller. The layout stays and has to be cleared separately where that is
// wanted.
void VertexData::Deallocate()
{
    if (m_Data != nullptr && !m_IsView)
        FreeWithLabel(m_Data, kMemVertexData);
    m_Data = nullptr;
}

// Computes the layout for the channels already present, less those removed, plus those set; a
// channel in both masks is set. A channel that no stream mask names is dropped. Neither the block
// nor its contents are touched, so callers must save the old layout first if they still need it to
// read the old data.
bool VertexData::LayoutStreams(uint32_t vertexCount, uint32_t channelsToSet, uint32_t channelsToRemove,
                               const uint32_t streamMasks[kMaxVertexStreams],
                               const ChannelFormat formats[kShaderChannelCount])
{
    const uint32_t oldMask = m_CurrentChannels;
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    // Sizes in 64 bits: a count times a stride can pass 4 GB.
    uint64_t end = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        VertexStream& stream = m_Streams[s];
        stream = VertexStream();
        const uint32_t mask = (channelsToSet | (oldMask & ~channelsToRemove)) & streamMasks[s];
        if (mask == 0)
            continue;
        m_CurrentChannels |= mask;
        uint32_t stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if ((mask >> c & 1) == 0)
                continue;
            ChannelInfo& channel = m_Channels[c];
            channel.stream = uint8_t(s);
            // Offsets and strides are kept in 8 bits. Eight channels of at most four components of
            // four bytes come to 128 bytes, which fits.
            channel.offset = uint8_t(stride);
            // Only channels being set take the passed format. A kept channel retains its own,
            // though its stream and offset are worked out anew.
            if (channelsToSet >> c & 1)
            {
                channel.format = formats[c].format;
                channel.dimension = formats[c].dimension;
            }
            stride += ChannelBytes(channel);
        }
        // Each stream starts on a multiple of 16. Five vertices of 12 bytes end at 60, so the next
        // stream starts at 64; no padding is added behind the last stream.
        end = (end + 15) & ~uint64_t(15);
        stream.channelMask = mask;
        stream.offset = uint32_t(end);
        stream.stride = uint8_t(stride);
        m_VertexSize += stride;
        end += uint64_t(vertexCount) * stride;
        if (end > UINT32_MAX)
            break;
    }
    if (end > UINT32_MAX)
    {
        ReportError(LogModeError, __LINE__,
                    "Vertex data of %u vertices with a vertex size of %u bytes is too large; the vertex data is left empty",
                    unsigned(vertexCount), unsigned(m_VertexSize));
        Clear();
        return false;
    }
    // Absent channels go back to their initial state, so that stale offsets or formats cannot make
    // equal layouts compare as different, and their dimension does not suggest data that is gone.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((m_CurrentChannels >> c & 1) == 0)
            m_Channels[c] = ChannelInfo();
    m_DataSize = uint32_t(end);
    return true;
}

// Changes the vertex count and the channels, keeping the data of vertices and channels that exist
// before and after. Added vertices and new channels are not written here, so the caller has to
// fill them. With 0 vertices the block goes, the layout stays and the result is true; on failure
// both block and layout are emptied.
bool VertexData::Resize(uint32_t vertexCount, uint32_t channelsToSet, uint32_t channelsToRemove,
                        const uint32_t streamMasks[kMaxVertexStreams], const ChannelFormat formats[kShaderChannelCount])
{
    ChannelInfo oldChannels[kShaderChannelCount];
    VertexStream oldStreams[kMaxVertexStreams];
    std::copy(m_Channels, m_Channels + kShaderChannelCount, oldChannels);
    std::copy(m_Streams, m_Streams + kMaxVertexStreams, oldStreams);
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const uint32_t oldSize = m_DataSize;
    // A view's memory is treated as no old data at all: it is neither carried over nor freed, and
    // the object then gets a block of its own.
    uint8_t* oldData = m_IsView ? nullptr : m_Data;

    if (!LayoutStreams(vertexCount, channelsToSet, channelsToRemove, streamMasks, formats) || vertexCount == 0)
    {
        Deallocate();
        return vertexCount == 0;
    }
    if (oldData != nullptr && SameLayout(oldChannels, oldStreams, m_Channels, m_Streams))
    {
        // Same layout: only the vertex count of the one stream changes, and
        // a block of the size already held is kept as it is (meshes rewritten
        // every frame keep their vertex count).
        if (m_DataSize == oldSize)
            return true;
        // With an unchanged layout the old bytes are already in the right places, so the block can
        // grow or shrink without a copy per channel. If that fails, the old block is freed because
        // the layout no longer describes it.
        void* grown = ReallocateWithLabel(oldData, size_t(m_DataSize) + kBlockPadding, kBlockAlignment, kMemVertexData, 0, "", __LINE__);
        if (grown == nullptr)
        {
            FreeWithLabel(oldData, kMemVertexData);
            m_Data = nullptr;
            Clear();
            return false;
        }
        m_Data = static_cast<uint8_t*>(grown);
        return true;
    }
    uint8_t* block = AllocateBlock(m_DataSize);
    if (block == nullptr)
    {
        Deallocate();
        Clear();
        return false;
    }
    if (oldData != nullptr)
    {
        // The saved layout is used to read the old block, since the members already describe the
        // new one. The smaller count keeps both sides in range: going from 100 to 60 vertices
        // copies 60, and so does going from 60 to 100.
        CopyVertexChannels(oldCount < vertexCount ? oldCount : vertexCount, oldMask & m_CurrentChannels, oldStreams,
                           oldChannels, oldData, m_Streams, m_Channels, block);
        FreeWithLabel(oldData, kMemVertexData);
    }
    m_Data = block;
    m_IsView = false;
    return true;
}

// Channels that are not present are skipped. The vertex range is not checked against the vertex
// count, so the caller must keep it inside the block.
void VertexData::FillDefaultValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask)
{
    if (m_Data == nullptr)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channelMask >> c & 1) == 0 || !HasChannel(c))
            continue;
        const ChannelIterator it = MakeChannelIterator(c, firstVertex);
        const uint32_t bytes = ChannelBytes(m_Channels[c]);
        // In the Color format a byte of 0xFF stands for 1, which makes the default colour opaque
        // white; the other channels become 0.
        const int value = c == kShaderChannelColor ? 0xFF : 0;
        uint8_t* p = it.pointer;
        for (uint32_t v = 0; v < vertexCount; ++v, p += it.stride)
            std::memset(p, value, bytes);
    }
}

void VertexData::SwapByteOrder()
{
    SwapByteOrder(m_Data);
}

// Works on any buffer that has this object's layout and vertex count, so a copy can be swapped
// while the object's own data stays as it is. Swapping the same buffer twice restores it.
void VertexData::SwapByteOrder(uint8_t* data) const
{
    if (data == nullptr)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!HasChannel(c))
            continue;
        const int size = GetChannelFormatSize(m_Channels[c].format);
        // Color and Byte components are single bytes and have no order to swap. For the float
        // formats each component is reversed by itself, so the order of the components is kept.
        if (m_Channels[c].format != kChannelFormatFloat && m_Channels[c].format != kChannelFormatFloat16)
            continue;
        const VertexStream& stream = m_Streams[m_Channels[c].stream];
        uint8_t* p = data + stream.offset + m_Channels[c].offset;
        for (uint32_t v = 0; v < m_VertexCount; ++v, p += stream.stride)
            for (int k = 0; k < m_Channels[c].dimension; ++k)
                std::reverse(p + k * size, p + (k + 1) * size);
    }
}

// Rebuilds the layout from stored records and allocates a block for the stored size, but does not
// fill it; the data has to be read in afterwards. The previous block and layout are given up even
// when the records turn out to be bad, and a failure leaves the object empty.
int VertexData::LoadStoredLayout(uint32_t storedChannels, uint32_t vertexCount, const StoredChannelInfo* records,
                                 size_t count, int32_t storedSize)
{
    ChannelInfo channels[kShaderChannelCount];
    std::memcpy(channels, m_Channels, sizeof(channels));
    uint32_t current = storedChannels;
    if (count == kShaderChannelCount)
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
            channels[c] = ChannelInfo{records[c].stream, records[c].offset, records[c].format, records[c].dimension};
    }
    else if (count == 6)
    {
        // The older set: Vertex, Normal, Color, TexCoord0, TexCoord1, Tangent.
        const int targets[6] = {kShaderChannelVertex,    kShaderChannelNormal,    kShaderChannelColor,
                                kShaderChannelTexCoord0, kShaderChannelTexCoord1, kShaderChannelTangent};
        for (int i = 0; i < 6; ++i)
            channels[targets[i]] = ChannelInfo{records[i].stream, records[i].offset, records[i].format, records[i].dimension};
        channels[kShaderChannelTexCoord2] = ChannelInfo();
        channels[kShaderChannelTexCoord3] = ChannelInfo();
        // A colour in this format has four one-byte components whatever dimension the older record
        // carries, so that it takes 4 bytes in the stride.
        if (channels[kShaderChannelColor].format == kChannelFormatColor)
            channels[kShaderChannelColor].dimension = 4;
    }
    else if (count == 0)
    {
        for (ChannelInfo& channel : channels)
            channel = ChannelInfo();
        // Without records only the channel mask describes the data. Its lower five bits mean the
        // same channels as now, while bit 5 was the tangent, which is now bit 7: 0x23 becomes 0x03
        // | 0x80 = 0x83.
        current = (storedChannels & 0x1F) | ((storedChannels & 0x20) != 0 ? 0x80u : 0u);
    }
    else
    {
        LogOutput("Unknown shader channel count", 0, "", 0, LogModeError, 0, 0);
        current = 0;
    }

    Deallocate();
    Clear();
    // Records that name no stream, format or dimension the layout knows
    // would index past the streams or size the layout wrongly.
    for (const ChannelInfo& channel : channels)
        if (channel.stream >= kMaxVertexStreams || channel.format >= kChannelFormatCount || channel.dimension > 4)
            return kStoredVertexDataBadChannel;

    uint32_t masks[kMaxVertexStreams] = {0, 0, 0, 0};
    uint32_t present = 0;
    ChannelFormat formats[kShaderChannelCount];
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        // Only the stream, format and dimension of a record are passed on; the recorded offsets
        // are not, as LayoutStreams packs the channels in channel order. A dimension of 0 marks a
        // channel as absent.
        formats[c] = ChannelFormat{channels[c].format, channels[c].dimension};
        if (channels[c].dimension != 0)
        {
            masks[channels[c].stream] |= 1u << c;
            present |= 1u << c;
        }
    }
    bool laidOut;
    if (present != 0)
        laidOut = LayoutStreams(vertexCount, present, ~present, masks, formats);
    else
    {
        // No record names a channel, so the mask decides, with the default formats in a single
        // stream.
        current &= 0xFF;
        laidOut = LayoutStreams(vertexCount, current, ~current, kSingleStreamMasks, kDefaultChannelFormats);
    }
    // The stored size governs the block, but it must hold the layout.
    if (!laidOut || storedSize < 0 || uint64_t(uint32_t(storedSize)) < uint64_t(m_DataSize))
    {
        Clear();
        return kStoredVertexDataTooSmall;
    }
    // The stored size may exceed the computed one, and the whole of it is kept. Ten vertices of 76
    // bytes need 760: a stored size of 768 is accepted and 759 is refused.
    m_DataSize = uint32_t(storedSize);
    m_Data = AllocateBlock(m_DataSize);
    if (m_Data == nullptr)
    {
        Clear();
        return kStoredVertexDataTooSmall;
    }
    return kStoredVertexDataOk;
}

// Makes this object a view on a tightly packed array holding a single channel. The memory stays
// the caller's and must outlive the use of the view. If the size does not fit in 32 bits, the
// result is false and the object is empty.
bool VertexData::WrapChannel(void* memory, uint32_t vertexCount, int channel, int format, int dimension)
{
    // Must come before m_IsView is set, because Deallocate does not free the block of a view and
    // an owned one would be lost.
    Deallocate();
    Clear();
    m_IsView = true;
    const uint32_t stride = uint32_t(GetChannelFormatSize(format) * dimension);
    const uint64_t size = uint64_t(vertexCount) * stride;
    if (size > UINT32_MAX)
        return false;
    m_Data = static_cast<uint8_t*>(memory);
    m_Channels[channel] = ChannelInfo{0, 0, uint8_t(format), uint8_t(dimension)};
    m_Streams[0].channelMask = 1u << channel;
    m_Streams[0].stride = uint8_t(stride);
    m_VertexSize = stride;
    m_DataSize = uint32_t(size);
    m_CurrentChannels = 1u << channel;
    m_VertexCount = vertexCount;
    return true;
}

void VertexData::GetChannelFormats(ChannelFormat formats[kShaderChannelCount]) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        formats[c] = ChannelFormat{m_Channels[c].format, m_Channels[c].dimension};
}

void VertexData::GetStreamMasks(uint32_t streamMasks[kMaxVertexStreams]) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        streamMasks[s] = m_Streams[s].channelMask;
}

// The key is filled from the channel descriptions without the vertex count, so data of different
// lengths in a single stream can share a key.
VertexLayoutKey VertexData::GetLayoutKey() const
{
    VertexLayoutKey key;
    std::copy(m_Channels, m_Channels + kShaderChannelCount, key.channels);
    return key;
}

// Gives a null pointer if the channel or the block is missing, so callers must test the pointer
// before using it. The vertex index is not checked.
ChannelIterator VertexData::MakeChannelIterator(int channel, uint32_t vertexIndex) const
{
    if (m_Data == nullptr || !HasChannel(channel))
        return ChannelIterator{nullptr, 1};
    const ChannelInfo& info = m_Channels[channel];
    const VertexStream& stream = m_Streams[info.stream];
    // With a stream at 64, a channel at 12 and a stride of 40, vertex 2 is found at 64 + 12 + 80 =
    // 156.
    return ChannelIterator{m_Data + stream.offset + info.offset + size_t(vertexIndex) * stream.stride, stream.stride};
}

// Exchanges blocks without copying vertices. The view flag has to travel with its pointer, or one
// side would free memory it does not own and the other would keep a block unfreed.
void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_IsView, other.m_IsView);
}

// Copies the channels in the mask that the destination has, and skips the others. Both blocks must
// hold at least the given number of vertices and must not overlap, since the bytes are moved with
// memcpy.
void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const VertexStream* sourceStreams,
                        const ChannelInfo* sourceChannels, const uint8_t* sourceData,
                        const VertexStream* destinationStreams, const ChannelInfo* destinationChannels,
                        uint8_t* destinationData)
{
    if (destinationData == nullptr)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channelMask >> c & 1) == 0 || destinationChannels[c].dimension == 0)
            continue;
        const ChannelInfo& to = destinationChannels[c];
        uint8_t* destination = destinationData + destinationStreams[to.stream].offset + to.offset;
        const uint32_t destinationStride = destinationStreams[to.stream].stride;
        const ChannelInfo& from = sourceChannels[c];
        const uint8_t* source = ChannelStart(sourceStreams, from, sourceData);
        // A channel the source lacks, or a source without a block, is written as zeros, so the
        // destination does not keep old values there.
        if (from.dimension == 0 || source == nullptr)
        {
            const uint32_t bytes = ChannelBytes(to);
            for (uint32_t v = 0; v < vertexCount; ++v, destination += destinationStride)
                std::memset(destination, 0, bytes);
            continue;
        }
        CopyOneChannel(vertexCount, source, sourceStreams[from.stream].stride, from, destination, destinationStride, to);
    }
}

void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& destination)
{
    CopyVertexChannels(vertexCount, channelMask, source.GetStreams(), source.GetChannels(), source.GetDataPtr(),
                       destination.GetStreams(), destination.GetChannels(), destination.GetDataPtr());
}

// Returns the stride of a single interleaved stream. Each format is packed into 16 bits, the
// format in the low byte and the dimension in the high byte, so 3 << 8 with a four-byte format
// adds 12. The offsets may be null when only the stride is wanted; entries of absent channels are
// not written.
uint32_t ComputeChannelOffsets(uint32_t channelMask, const uint16_t formats[kShaderChannelCount], uint8_t* offsets)
{
    uint32_t stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channelMask >> c & 1) == 0)
            continue;
        if (offsets != nullptr)
            offsets[c] = uint8_t(stride);
        stride += uint32_t(GetChannelFormatSize(formats[c] & 0xFF)) * (formats[c] >> 8);
    }
    return stride;
}

// Describes one interleaved stream holding the channels of both masks. Entries of channels in
// neither mask are left alone, so the caller must initialise the array if it reads them.
uint32_t BuildChannelInfosMerged(uint32_t maskA, const ChannelFormat formatsA[kShaderChannelCount], uint32_t maskB,
                                 const ChannelFormat formatsB[kShaderChannelCount],
                                 ChannelInfo channels[kShaderChannelCount])
{
    uint32_t stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (((maskA | maskB) >> c & 1) == 0)
            continue;
        // Where both sets have the channel, the format of the first wins.
        const ChannelFormat& format = (maskA >> c & 1) ? formatsA[c] : formatsB[c];
        channels[c] = ChannelInfo{0, uint8_t(stride), format.format, format.dimension};
        stride += ChannelBytes(channels[c]);
    }
    return stride;
}

uint32_t BuildChannelOffsets(uint32_t channelMask, const ChannelFormat formats[kShaderChannelCount],
                             ChannelInfo channels[kShaderChannelCount])
{
    // With an empty second mask its formats are never read; the same array is passed just to fill
    // the parameter.
    return BuildChannelInfosMerged(channelMask, formats, 0, formats, channels);
}

// The output must have room for the vertex count times the dimension in floats, tightly packed.
// Two stored components read with dimension 3 give a third of 0, and a missing channel gives zeros
// throughout. If the size passes 32 bits, the output is not touched.
void ReadChannelAsFloats(const VertexData& source, int channel, void* out, int dimension)
{
    VertexData view;
    if (!view.WrapChannel(out, source.GetVertexCount(), channel, kChannelFormatFloat, dimension))
        return;
    CopyVertexChannels(source.GetVertexCount(), 1u << channel, source, view);
}

void WriteChannelFromFloats(VertexData& destination, int channel, const void* in, int dimension)
{
    WriteChannelFromArray(destination, channel, in, kChannelFormatFloat, dimension);
}

// The array must hold as many elements as the destination has vertices, without gaps. Nothing is
// written if the destination lacks the channel, because the copy skips it; the channel is not
// added.
void WriteChannelFromArray(VertexData& destination, int channel, const void* in, int format, int dimension)
{
    VertexData view;
    // Casting away const does no harm here, as the view serves only as the source of the copy and
    // does not free the array when it goes out of scope.
    if (!view.WrapChannel(const_cast<void*>(in), destination.GetVertexCount(), channel, format, dimension))
        return;
    CopyVertexChannels(destination.GetVertexCount(), 1u << channel, view, destination);
}
