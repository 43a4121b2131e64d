/*
 * Exercises the vertex block: how channels pack into streams, what survives a resize or copy, how
 * component formats convert, and how default filling and byte swapping touch memory. The layout
 * tests call LayoutStreams, which works out the places, or Resize, which also provides the block
 * behind them. Each test then reads the result back through the getters or through channel
 * iterators. Conversion tests instead wrap plain byte vectors as one-channel data, so that
 * expected bytes can be written out directly. The helpers in the middle fill and check a pattern
 * derived from the vertex index, which makes a vertex that moved wrongly show up.
 */
#include "tests/scene/SceneTestSupport.h"
#include "render/mesh/VertexData.h"
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace scenetest;

namespace
{
class VertexDataTest : public SceneTest
{
};

// One bit per channel. The same bits serve as the set of channels present and, in a stream mask,
// as the channels that stream accepts.
const uint32_t kV = 1u << kShaderChannelVertex, kN = 1u << kShaderChannelNormal, kC = 1u << kShaderChannelColor,
               kT0 = 1u << kShaderChannelTexCoord0, kTan = 1u << kShaderChannelTangent;

struct LayoutCase
{
    const char* name;
    uint32_t channels;
    // Per stream, the channels it may take. A mask can name channels that are absent: 0xFF in the
    // first case simply puts whatever is present into stream 0.
    uint32_t streams[kMaxVertexStreams];
    uint32_t vertexCount;
    // Expected: per channel (stream, offset) for present channels.
    std::vector<std::pair<int, std::pair<int, int>>> channelPlaces;
    uint32_t strides[kMaxVertexStreams];
    uint32_t offsets[kMaxVertexStreams];
    // The end of the last stream, without padding after it: five vertices of 36 bytes give 180,
    // not a rounded-up size.
    uint32_t dataSize;
};

// Within a stream the present channels follow each other without gaps, and each further stream
// starts at a multiple of 16. In the skinned case stream 0 holds 12 + 12 + 16 = 40 bytes per
// vertex, so 120 bytes for three; stream 1 therefore starts at 128 and adds 3 * 12 = 36.
TEST_F(VertexDataTest, PacksChannelsAndAlignsStreams)
{
    const std::vector<LayoutCase> cases = {
        {"single stream", kV | kN | kC | kT0, {0xFF, 0, 0, 0}, 5,
         {{kShaderChannelVertex, {0, 0}}, {kShaderChannelNormal, {0, 12}}, {kShaderChannelColor, {0, 24}}, {kShaderChannelTexCoord0, {0, 28}}},
         {36, 0, 0, 0}, {0, 0, 0, 0}, 180},
        {"skinned masks", kV | kN | kTan | kC | kT0, {0x83, 0x7C, 0, 0}, 3,
         {{kShaderChannelVertex, {0, 0}}, {kShaderChannelNormal, {0, 12}}, {kShaderChannelTangent, {0, 24}},
          {kShaderChannelColor, {1, 0}}, {kShaderChannelTexCoord0, {1, 4}}},
         {40, 12, 0, 0}, {0, 128, 0, 0}, 128 + 36},
        // Stream 1 is empty: it takes no space and keeps offset 0.
        {"empty stream between", kV | kC, {kV, 0, kC, 0}, 3,
         {{kShaderChannelVertex, {0, 0}}, {kShaderChannelColor, {2, 0}}}, {12, 0, 4, 0}, {0, 0, 48, 0}, 48 + 12},
        {"no vertices", kV | kC, {kV, kC, 0, 0}, 0, {{kShaderChannelVertex, {0, 0}}, {kShaderChannelColor, {1, 0}}},
         {12, 4, 0, 0}, {0, 0, 0, 0}, 0},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexData data;
        // The second argument lists channels to set and the third channels to remove; nothing is
        // removed here.
        ASSERT_TRUE(data.LayoutStreams(c.vertexCount, c.channels, 0, c.streams, kDefaultChannelFormats));
        EXPECT_EQ(data.GetChannelMask(), c.channels);
        for (const auto& place : c.channelPlaces)
        {
            EXPECT_EQ(data.GetChannel(place.first).stream, place.second.first) << place.first;
            EXPECT_EQ(data.GetChannel(place.first).offset, place.second.second) << place.first;
        }
        // The vertex size counts all streams together, for instance 40 + 12 = 52 in the skinned
        // case.
        uint32_t strideSum = 0;
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            EXPECT_EQ(data.GetStream(s).stride, c.strides[s]) << s;
            EXPECT_EQ(data.GetStream(s).offset, c.offsets[s]) << s;
            strideSum += c.strides[s];
        }
        EXPECT_EQ(data.GetVertexSize(), strideSum);
        EXPECT_EQ(data.GetDataSize(), c.dataSize);
    }
}

// A second layout call merges with the first: channels it neither sets nor removes stay, with the
// format they had, and only their places are worked out anew.
TEST_F(VertexDataTest, RemovalAndRelayoutKeepFormatsOfUntouchedChannels)
{
    VertexData data;
    ChannelFormat formats[kShaderChannelCount];
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    formats[kShaderChannelNormal] = {kChannelFormatFloat16, 4};
    ASSERT_TRUE(data.LayoutStreams(2, kV | kN | kC, 0, kSingleStreamMasks, formats));
    // Relayout setting only TexCoord0 with the defaults: Normal keeps Float16 x 4.
    ASSERT_TRUE(data.LayoutStreams(2, kT0, kC, kSingleStreamMasks, kDefaultChannelFormats));
    // Vertex and Normal are still present although the second call did not list them.
    EXPECT_EQ(data.GetChannelMask(), kV | kN | kT0);
    EXPECT_EQ(data.GetChannel(kShaderChannelNormal).format, kChannelFormatFloat16);
    EXPECT_EQ(data.GetChannel(kShaderChannelNormal).dimension, 4);
    const ChannelInfo& color = data.GetChannel(kShaderChannelColor);
    // A removed channel's record goes back to zeros, dimension included.
    EXPECT_EQ(color.stream + color.offset + color.format + color.dimension, 0);
    // Position 12, Normal as four halves 8, TexCoord0 8; the four colour bytes no longer count.
    EXPECT_EQ(data.GetStream(0).stride, 12 + 8 + 8);
}

TEST_F(VertexDataTest, TooLargeLayoutIsRefusedAndLeavesTheDataEmpty)
{
    VertexData data;
    // Start with a real block, so that the refusal below has something to drop.
    ASSERT_TRUE(data.Resize(4, kV, 0, kSingleStreamMasks, kDefaultChannelFormats));
    // 2^28 vertices of 36 bytes do not fit a 32-bit size.
    EXPECT_FALSE(data.Resize(1u << 28, kV | kN | kC | kT0, 0, kSingleStreamMasks, kDefaultChannelFormats));
    EXPECT_EQ(data.GetDataPtr(), nullptr);
    EXPECT_EQ(data.GetChannelMask(), 0u);
    EXPECT_EQ(data.GetVertexCount(), 0u);
    EXPECT_EQ(data.GetDataSize(), 0u);
    // The refusal is reported with exactly one log entry.
    EXPECT_EQ(TakeLog().size(), 1u);
}

// Vertex i holds position (i, i+1, i+2) and colour bytes (i, 2i, 3i, 4i).
void FillPositionsAndColors(VertexData& data, uint32_t first, uint32_t count)
{
    for (uint32_t i = first; i < first + count; ++i)
    {
        const float position[3] = {float(i), float(i + 1), float(i + 2)};
        // The iterator's pointer already stands at vertex i of the channel, whichever stream holds
        // it, so the helper works for every layout. Copying bytes avoids assuming float alignment.
        std::memcpy(data.MakeChannelIterator(kShaderChannelVertex, i).pointer, position, sizeof(position));
        const uint8_t color[4] = {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), uint8_t(4 * i)};
        std::memcpy(data.MakeChannelIterator(kShaderChannelColor, i).pointer, color, sizeof(color));
    }
}
void ExpectPositionsAndColors(const VertexData& data, uint32_t count)
{
    // Samples the first and last position component and the last colour byte; the last byte, 4i,
    // differs between neighbouring vertices.
    for (uint32_t i = 0; i < count; ++i)
    {
        float position[3];
        std::memcpy(position, data.MakeChannelIterator(kShaderChannelVertex, i).pointer, sizeof(position));
        EXPECT_EQ(position[0], float(i));
        EXPECT_EQ(position[2], float(i + 2));
        EXPECT_EQ(data.MakeChannelIterator(kShaderChannelColor, i).pointer[3], uint8_t(4 * i)) << i;
    }
}

// Passing 0 for both channel sets changes the vertex count alone. One stream keeps vertices at the
// same distance from the start, while two streams force the colours to move whenever stream 0
// changes length, so both are run.
TEST_F(VertexDataTest, KeepsSurvivingVerticesOnBothPathsAndFreesAtZero)
{
    const uint32_t twoStreams[kMaxVertexStreams] = {kV, kC, 0, 0};
    for (const uint32_t* streams : {kSingleStreamMasks, twoStreams})
    {
        VertexData data;
        ASSERT_TRUE(data.Resize(5, kV | kC, 0, streams, kDefaultChannelFormats));
        FillPositionsAndColors(data, 0, 5);
        // Stream 1 begins at 64 for five vertices (60 rounded up), at 112 for nine (108) and at 48
        // for three (36).
        const uint32_t oldStream1 = data.GetStream(1).offset;
        ASSERT_TRUE(data.Resize(9, 0, 0, streams, kDefaultChannelFormats));
        // Only the five filled vertices are compared; the added ones were never written by the
        // test.
        ExpectPositionsAndColors(data, 5);
        if (streams == twoStreams)
        {
            EXPECT_NE(data.GetStream(1).offset, oldStream1); // stream 1 moved behind the longer stream 0
        }
        ASSERT_TRUE(data.Resize(3, 0, 0, streams, kDefaultChannelFormats));
        ExpectPositionsAndColors(data, 3);
        // The same count again keeps the block and what it holds.
        const void* block = data.GetDataPtr();
        ASSERT_TRUE(data.Resize(3, 0, 0, streams, kDefaultChannelFormats));
        EXPECT_EQ(data.GetDataPtr(), block);
        ExpectPositionsAndColors(data, 3);
        ASSERT_TRUE(data.Resize(0, 0, 0, streams, kDefaultChannelFormats));
        EXPECT_EQ(data.GetDataPtr(), nullptr);
        // Resizing to zero gives up the memory but remembers the channels, unlike a refused size,
        // which clears them too.
        EXPECT_EQ(data.GetChannelMask(), kV | kC);
    }
}

TEST_F(VertexDataTest, SubsetCopyKeepsStreamsAndFormats)
{
    VertexData source;
    ASSERT_TRUE(source.Resize(4, kV | kC | kT0, 0, kSkinnedStreamMasks, kDefaultChannelFormats));
    // FillPositionsAndColors does not write TexCoord0, so give it values before the whole block is
    // compared at the end.
    source.FillDefaultValues(0, 4, 0xFF);
    FillPositionsAndColors(source, 0, 4);
    // Normal is asked for but the source lacks it: the copy gets only channels that are in both
    // sets, and TexCoord0 is left behind.
    VertexData copy(source, kV | kC | kN);
    EXPECT_EQ(copy.GetChannelMask(), kV | kC);
    // Colour stays in its own stream rather than being packed behind the positions.
    EXPECT_EQ(copy.GetChannel(kShaderChannelColor).stream, 1);
    ExpectPositionsAndColors(copy, 4);
    // With every channel selected the layout is the same as the source's, so the blocks can be
    // compared byte for byte.
    VertexData whole(source, 0xFF);
    EXPECT_EQ(std::memcmp(whole.GetDataPtr(), source.GetDataPtr(), source.GetDataSize()), 0);
}

// One channel converted from source (format, dimension, bytes) into
// destination (format, dimension): the destination's bytes.
std::vector<uint8_t> Convert(int fromFormat, int fromDimension, const std::vector<uint8_t>& bytes, int toFormat,
                             int toDimension, uint8_t fill = 0xAB)
{
    // The wrapped data works directly on these vectors, which is why the result can be read from
    // the output afterwards; both must outlive the copy. The fill value makes bytes that the
    // conversion did not write visible.
    std::vector<uint8_t> in(bytes), out(size_t(GetChannelFormatSize(toFormat) * toDimension), fill);
    VertexData from, to;
    from.WrapChannel(in.data(), 1, kShaderChannelTexCoord1, fromFormat, fromDimension);
    to.WrapChannel(out.data(), 1, kShaderChannelTexCoord1, toFormat, toDimension);
    CopyVertexChannels(1, 1u << kShaderChannelTexCoord1, from, to);
    return out;
}
template<class T>
std::vector<uint8_t> Bytes(std::initializer_list<T> values)
{
    // The values keep the machine's own byte order, as the vertex data does.
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}
template<class T>
std::vector<T> As(const std::vector<uint8_t>& bytes)
{
    // The byte count must be a whole multiple of the element size.
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), bytes.size());
    return values;
}

TEST_F(VertexDataTest, ConvertsEverySupportedPair)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct FloatCase { int format; std::vector<uint8_t> bytes; std::vector<float> expected; };
    // Colour bytes are divided by 255, so 51 gives 0.2. Signed bytes are scaled by about 1/127
    // without clamping, so -128 ends slightly below -1. The half values cover one, the smallest
    // subnormal (2^-24), infinity and negative zero.
    const std::vector<FloatCase> toFloat = {
        {kChannelFormatColor, {255, 0, 51, 0}, {1.0f, 0.0f, 0.2f, 0.0f}},
        {kChannelFormatByte, Bytes<int8_t>({-128, 127, 0, -127}), {-128 * 0.007874016f, 127 * 0.007874016f, 0.0f, -127 * 0.007874016f}},
        {kChannelFormatFloat16, Bytes<uint16_t>({0x3C00, 0x0001, 0x7C00, 0x8000}), {1.0f, std::ldexp(1.0f, -24), inf, -0.0f}},
    };
    for (const FloatCase& c : toFloat)
    {
        SCOPED_TRACE(c.format);
        const std::vector<float> out = As<float>(Convert(c.format, 4, c.bytes, kChannelFormatFloat, 4));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], c.expected[i]) << i;
    }
    EXPECT_NEAR(As<float>(Convert(kChannelFormatByte, 1, Bytes<int8_t>({-128}), kChannelFormatFloat, 1))[0], -1.007874f, 1e-6f);
    // Negative zero compares equal to zero, so the table above cannot prove its sign.
    EXPECT_TRUE(std::signbit(As<float>(Convert(kChannelFormatFloat16, 1, Bytes<uint16_t>({0x8000}), kChannelFormatFloat, 1))[0]));
    // NaN is unequal even to itself and needs its own check.
    EXPECT_TRUE(std::isnan(As<float>(Convert(kChannelFormatFloat16, 1, Bytes<uint16_t>({0x7E00}), kChannelFormatFloat, 1))[0]));

    // Input is clamped to 0..1 and rounded: 0.5 * 255 = 127.5 becomes 128.
    EXPECT_EQ(Convert(kChannelFormatFloat, 4, Bytes<float>({1.0f, 0.5f, -0.2f, 2.0f}), kChannelFormatColor, 4),
              (std::vector<uint8_t>{255, 128, 0, 255}));
    // Clamped to -1..1 and scaled by 127, with halves rounded upwards: 63.5 becomes 64, but -63.5
    // becomes -63.
    EXPECT_EQ(As<int8_t>(Convert(kChannelFormatFloat, 4, Bytes<float>({-1.0f, 0.5f, -0.5f, 3.0f}), kChannelFormatByte, 4)),
              (std::vector<int8_t>{-127, 64, -63, 127}));

    // Fewer components: the rest is zero; more: the extra are dropped.
    EXPECT_EQ(As<float>(Convert(kChannelFormatFloat, 3, Bytes<float>({1, 2, 3}), kChannelFormatFloat, 4)),
              (std::vector<float>{1, 2, 3, 0}));
    EXPECT_EQ(As<float>(Convert(kChannelFormatFloat, 4, Bytes<float>({1, 2, 3, 4}), kChannelFormatFloat, 3)),
              (std::vector<float>{1, 2, 3}));
    // The filled-in fourth component is zero as well, even when the source is a colour.
    EXPECT_EQ(As<float>(Convert(kChannelFormatColor, 2, {255, 255}, kChannelFormatFloat, 4)),
              (std::vector<float>{1, 1, 0, 0}));
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(VertexDataTest, UnsupportedPairIsReportedOnceAndLeavesTheChannel)
{
    std::vector<uint8_t> in(8 * 3, 0x11), out(8 * 4, 0xAB);
    VertexData from, to;
    from.WrapChannel(in.data(), 8, kShaderChannelColor, kChannelFormatFloat16, 3);
    to.WrapChannel(out.data(), 8, kShaderChannelColor, kChannelFormatColor, 4);
    CopyVertexChannels(8, 1u << kShaderChannelColor, from, to);
    // The destination keeps its old bytes; nothing is half converted.
    EXPECT_EQ(out, std::vector<uint8_t>(8 * 4, 0xAB));
    // Eight vertices, yet one message: the report belongs to the channel, not to each vertex.
    EXPECT_EQ(CountLog("Unsupported conversion of vertex formats"), 1);
}

TEST_F(VertexDataTest, FillDefaultValuesAndSwapByteOrder)
{
    ChannelFormat formats[kShaderChannelCount];
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    formats[kShaderChannelColor] = {kChannelFormatFloat, 4};
    formats[kShaderChannelTexCoord0] = {kChannelFormatFloat16, 2};
    formats[kShaderChannelTexCoord1] = {kChannelFormatByte, 2};
    const uint32_t channels = kV | kC | kT0 | (1u << kShaderChannelTexCoord1);
    VertexData data;
    ASSERT_TRUE(data.Resize(3, channels, 0, kSingleStreamMasks, formats));
    // A known pattern everywhere, so that a write outside the requested vertices or channels can
    // be seen.
    std::memset(data.GetDataPtr(), 0x5A, data.GetDataSize());
    // First vertex, count, channels.
    data.FillDefaultValues(1, 2, kV | kC);
    // Vertex 0 untouched; vertices 1 and 2: zero positions, 0xFF colour bytes (also as Float).
    EXPECT_EQ(data.MakeChannelIterator(kShaderChannelVertex, 0).pointer[0], 0x5A);
    for (uint32_t v = 1; v < 3; ++v)
    {
        EXPECT_EQ(As<float>(std::vector<uint8_t>(data.MakeChannelIterator(kShaderChannelVertex, v).pointer,
                                                 data.MakeChannelIterator(kShaderChannelVertex, v).pointer + 12)),
                  (std::vector<float>{0, 0, 0}));
        const uint8_t* color = data.MakeChannelIterator(kShaderChannelColor, v).pointer;
        // The fill sets raw bytes and does not convert: as floats these sixteen bytes are NaN, not
        // 1.0.
        EXPECT_EQ(std::vector<uint8_t>(color, color + 16), std::vector<uint8_t>(16, 0xFF));
    }

    // The last vertex is used, so the swap has to reach the end of the data.
    uint8_t* p = data.MakeChannelIterator(kShaderChannelVertex, 2).pointer;
    const uint8_t position[4] = {1, 2, 3, 4};
    std::memcpy(p, position, 4);
    uint8_t* uv = data.MakeChannelIterator(kShaderChannelTexCoord0, 2).pointer;
    uv[0] = 7, uv[1] = 8;
    uint8_t* bytes = data.MakeChannelIterator(kShaderChannelTexCoord1, 2).pointer;
    bytes[0] = 1, bytes[1] = 2;
    // Bytes are reversed within each component, by its size: four for Float, two for Float16, and
    // single bytes stay where they are.
    data.SwapByteOrder();
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(std::vector<uint8_t>(uv, uv + 2), (std::vector<uint8_t>{8, 7}));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 2), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(data.MakeChannelIterator(kShaderChannelColor, 2).pointer[0], 0xFF);
}
TEST_F(VertexDataTest, PackedOffsetsForOneStream)
{
    const uint16_t words[kShaderChannelCount] = {0x0300, 0x0300, 0x0402, 0x0201, 0x0200, 0x0200, 0x0200, 0x0400};
    uint8_t offsets[kShaderChannelCount] = {};
    // The return value is the stride. TexCoord0 takes 4 bytes with these words, against 8 with the
    // default formats below.
    EXPECT_EQ(ComputeChannelOffsets(kV | kC | kT0, words, offsets), 12u + 4u + 4u);
    EXPECT_EQ(offsets[kShaderChannelColor], 12);
    EXPECT_EQ(offsets[kShaderChannelTexCoord0], 16);

    ChannelInfo records[kShaderChannelCount] = {};
    // An odd offset of 9 that packing would not produce, so any rewrite of the record would be
    // noticed.
    records[kShaderChannelTangent] = ChannelInfo{3, 9, 1, 1}; // not listed: left as it is
    // An empty channel set has a stride of zero.
    EXPECT_EQ(BuildChannelOffsets(0, kDefaultChannelFormats, records), 0u);
    EXPECT_EQ(BuildChannelOffsets(kV | kT0, kDefaultChannelFormats, records), 20u);
    EXPECT_EQ(records[kShaderChannelTexCoord0].offset, 12);
    EXPECT_EQ(records[kShaderChannelTangent].offset, 9);

    ChannelFormat halves[kShaderChannelCount];
    for (ChannelFormat& format : halves)
        format = {kChannelFormatFloat16, 4};
    // Where both sets list a channel, the first set's format wins: Vertex stays Float with 12
    // bytes. Normal is only in the second set and follows as four halves, 8 bytes at offset 12.
    EXPECT_EQ(BuildChannelInfosMerged(kV, kDefaultChannelFormats, kV | kN, halves, records), 12u + 8u);
    EXPECT_EQ(records[kShaderChannelVertex].format, kChannelFormatFloat);
    EXPECT_EQ(records[kShaderChannelNormal].format, kChannelFormatFloat16);
    EXPECT_EQ(records[kShaderChannelNormal].offset, 12);
}
} // namespace
