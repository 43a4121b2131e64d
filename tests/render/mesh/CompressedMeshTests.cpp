/*
 * Packs known numbers, curves and meshes into bit vectors, unpacks them again and compares the
 * result with the input. The bit vectors are tested alone first, because the curve and mesh tests
 * build on them: Compress or CompressQuatCurve fills a set of vectors, and the matching decompress
 * call reads them back into a fresh or reused object. Later tests shorten, hand-build or damage
 * single vectors between those two steps, to show what the decoder derives from counts, bit sizes
 * and ranges. Tolerances are mostly one quantisation step, so changing a bit count means changing
 * them too.
 */
#include "MeshTestSupport.h"
#include "animation/AnimationClip.h"
#include "render/mesh/CompressedMesh.h"
#include <cmath>

using namespace meshtest;

namespace
{
// The output starts at -99, a value no test packs, so an item that UnpackFloats leaves unwritten
// shows up in the comparison. Records are written without gaps: the stride is the record's float
// count times 4 bytes.
std::vector<float> Unpacked(const PackedBitVectorFloat& v, int floatsPerRecord = 1)
{
    std::vector<float> out(v.m_NumItems, -99.0f);
    v.UnpackFloats(out.data(), floatsPerRecord, floatsPerRecord * 4, 0, -1);
    return out;
}

std::vector<uint32_t> Unpacked(const PackedBitVectorInt& v)
{
    std::vector<uint32_t> out(v.m_NumItems);
    v.UnpackInts(out.data());
    return out;
}

// Copied into a std::vector so that EXPECT_EQ can compare the bytes with a literal list and print
// both on failure.
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& data) { return std::vector<uint8_t>(data.begin(), data.end()); }

// Float packing: codes by nearest step, equal values without bits, and the
// widen flag following the range while the stored bit size and the bytes
// keep agreeing.
TEST(PackedBitVectorTest, FloatPacking)
{
    PackedBitVectorFloat v;
    const float values[] = {0.0f, 0.5f, 1.0f};
    v.PackFloats(values, 1, 4, 3, 8, false);
    EXPECT_EQ(v.m_NumItems, 3u);
    EXPECT_EQ(v.m_Range, 1.0f);
    EXPECT_EQ(v.m_Start, 0.0f);
    EXPECT_EQ(v.m_BitSize, 8);
    // With 8 bits the codes run from 0 to 255 over the range. 0.5 * 255 = 127.5 goes to code 128,
    // which decodes to 128 / 255 = 0.50196; both ends of the range come back exactly.
    EXPECT_EQ(Bytes(v.m_Data), (std::vector<uint8_t>{0, 128, 255}));
    const std::vector<float> back = Unpacked(v);
    EXPECT_FLOAT_EQ(back[0], 0.0f);
    EXPECT_NEAR(back[1], 0.50196f, 1e-5f);
    EXPECT_FLOAT_EQ(back[2], 1.0f);

    const float equal[] = {2.5f, 2.5f, 2.5f, 2.5f};
    // Two records of two floats, 8 bytes apart. With a range of 0 there is nothing to tell apart,
    // so no bytes are stored and the values must be rebuilt from the vector's header fields alone.
    v.PackFloats(equal, 2, 8, 2, 8, true);
    EXPECT_EQ(v.m_BitSize, 0);
    EXPECT_TRUE(v.m_Data.empty());
    EXPECT_EQ(Unpacked(v, 2), (std::vector<float>{2.5f, 2.5f, 2.5f, 2.5f}));

    struct Widen
    {
        float low, high;
        int requested;
        int bits;
    };
    // Each doubling of the range adds a bit to the requested 8 and each halving takes one away,
    // which keeps the step size about the same: range 2 gives 9 bits, range 0.5 gives 7. The last
    // two cases would land far below 1 and far above 32, so they show the clamping at both ends.
    const Widen cases[] = {{0.0f, 2.0f, 8, 9}, {0.0f, 0.5f, 8, 7}, {0.0f, 1e-12f, 8, 1}, {0.0f, 1e30f, 8, 32}};
    for (const Widen& c : cases)
    {
        const float pair[] = {c.low, c.high};
        v.PackFloats(pair, 1, 4, 2, c.requested, true);
        EXPECT_EQ(v.m_BitSize, c.bits) << c.high;
        EXPECT_TRUE(v.IsConsistent()) << c.high;
        // An exact comparison works here because the high value is the end of the range and so
        // takes the highest code, which decodes without rounding error.
        EXPECT_EQ(Unpacked(v)[1], c.high) << c.high;
    }
}

// Integer packing takes the bit length of the largest value; quaternions
// keep the largest component's index and sign in the first three bits.
TEST(PackedBitVectorTest, IntegerAndQuaternionPacking)
{
    PackedBitVectorInt ints;
    const uint32_t small[] = {0, 1, 2, 3};
    ints.PackInts(small, 4);
    EXPECT_EQ(ints.m_BitSize, 2);
    // The largest value, 3, needs 2 bits, and the first value goes into the lowest bits: 0 | 1 <<
    // 2 | 2 << 4 | 3 << 6 = 0xE4.
    EXPECT_EQ(Bytes(ints.m_Data), (std::vector<uint8_t>{0xE4}));
    const uint32_t zeros[] = {0, 0, 0};
    ints.PackInts(zeros, 3);
    EXPECT_EQ(ints.m_BitSize, 0);
    EXPECT_TRUE(ints.m_Data.empty());
    EXPECT_EQ(Unpacked(ints), (std::vector<uint32_t>{0, 0, 0}));
    // The top bit forces a width of 32. This is an edge case for packing code, since shifting a
    // 32-bit value by 32 is undefined in C++.
    const uint32_t wide[] = {256, 0x80000000u, 7};
    ints.PackInts(wide, 3);
    EXPECT_EQ(ints.m_BitSize, 32);
    EXPECT_EQ(Unpacked(ints), (std::vector<uint32_t>{256, 0x80000000u, 7}));
    // 256 needs 9 bits, so the second value occupies bits 9 to 17 and crosses from the second byte
    // into the third. The same vector type takes and returns 16-bit values here.
    const uint16_t nine[] = {256, 1};
    ints.PackInts(nine, 2);
    EXPECT_EQ(ints.m_BitSize, 9);
    std::vector<uint16_t> back16(2);
    ints.UnpackInts(back16.data());
    EXPECT_EQ(back16, (std::vector<uint16_t>{256, 1}));

    struct QuatCase
    {
        Quaternionf q;
        uint8_t index;
    };
    // The low two bits name the largest component and the third bit is set when it is negative: w
    // = -1 gives 3 | 4 = 7, and y = -0.8 gives 1 | 4 = 5. When all four are equal the first one
    // wins, hence 0.
    const QuatCase quats[] = {{{0, 0, 0, 1}, 3}, {{0, 0, 0, -1}, 7}, {{0.5f, 0.5f, 0.5f, 0.5f}, 0}, {{0, -0.8f, 0.6f, 0}, 5}};
    for (const QuatCase& c : quats)
    {
        PackedBitVectorQuat v;
        v.PackQuats(&c.q, 1);
        ASSERT_EQ(v.m_Data.size(), 4u);
        EXPECT_EQ(v.m_Data[0] & 7, c.index);
        Quaternionf back;
        EXPECT_EQ(v.UnpackQuats(&back, 1), 1u);
        const float got[4] = {back.x, back.y, back.z, back.w};
        const float want[4] = {c.q.x, c.q.y, c.q.z, c.q.w};
        // Components are compared with their signs, so a negated quaternion fails even though it
        // describes the same rotation. The tolerance is one step of a 9-bit code over a span of 2.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], want[i], 2.0f / 511.0f) << int(c.index) << " " << i;
    }
}

// A rotation curve comes back with times relative to its earliest key (or
// 0), in hundredths, with its slopes, wrap modes and path.
TEST(PackedBitVectorTest, RotationCurvesRoundTrip)
{
    QuaternionCurve curve;
    curve.path = "Root/Arm";
    const float times[] = {-1.0f, 0.0f, 1.0f};
    for (float t : times)
    {
        KeyframeTpl<Quaternionf> key;
        key.time = t;
        key.value = Quaternionf{0, 0, 0, 1};
        key.inSlope = Quaternionf{0.25f, 0, 0, 0};
        key.outSlope = Quaternionf{0.25f, 0, 0, 0};
        curve.curve.m_Curve.push_back(key);
    }
    curve.curve.m_PreInfinity = 1;
    curve.curve.m_PostInfinity = 0;
    CompressedAnimationCurve compressed;
    compressed.CompressQuatCurve(curve);
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 12u);  // in-slopes only: they equal the out-slopes

    QuaternionCurve back;
    compressed.DecompressQuatCurve(back);
    ASSERT_EQ(back.curve.GetKeyCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // The keys went in at -1, 0 and 1. Subtracting the earliest time gives 0, 1 and 2, which
        // equals the key index.
        EXPECT_NEAR(back.curve.GetKey(i).time, float(i), 1e-6f);
        EXPECT_NEAR(back.curve.GetKey(i).value.w, 1.0f, 0.01f);
        EXPECT_NEAR(back.curve.GetKey(i).outSlope.x, 0.25f, 0.01f);
    }
    EXPECT_EQ(back.curve.m_PreInfinity, 1);
    EXPECT_EQ(back.path, "Root/Arm");

    // Different out-slopes are stored after the in-slopes; a stream that
    // ends early (here the values) ends the keys.
    curve.curve.m_Curve[1].outSlope = Quaternionf{-0.5f, 0, 0, 0};
    compressed.CompressQuatCurve(curve);
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 24u);
    compressed.DecompressQuatCurve(back);
    ASSERT_EQ(back.curve.GetKeyCount(), 3);
    EXPECT_NEAR(back.curve.GetKey(1).outSlope.x, -0.5f, 0.02f);
    EXPECT_NEAR(back.curve.GetKey(1).inSlope.x, 0.25f, 0.02f);
    // A quaternion takes 4 bytes, so three keys had 12. Cutting to 8 leaves two whole values, and
    // the third key is dropped although its time and slopes are still stored.
    compressed.m_Values.m_Data.resize_uninitialized(8);
    compressed.DecompressQuatCurve(back);
    EXPECT_EQ(back.curve.GetKeyCount(), 2);
}

// Adds nothing to MeshTest; it gives these tests a suite name of their own while keeping the
// shared fixture.
class CompressedMeshTest : public MeshTest
{
};

// Every channel decodes within the quantisation step of its bit count; the
// indices come back exactly and the color keeps its byte format.
TEST_F(CompressedMeshTest, DecodedValuesLieWithinTheLevelStep)
{
    Mesh* mesh = MakeFullMesh(40, ChannelFormat{kChannelFormatColor, 4});
    const MeshCompressionSettings level2 = GetMeshCompressionSettings(2);
    EXPECT_EQ(level2.vertexBits, 16);
    EXPECT_EQ(level2.colorBits, 6);
    CompressedMesh compressed;
    compressed.Compress(*mesh, level2);
    // Each texture coordinate set has four bits, set 0 lowest: bit 2 marks the set as present and
    // the low two bits hold its dimension minus one. 5 is 4 | 1, two components, and 6 is 4 | 2,
    // three components.
    EXPECT_EQ(compressed.m_UVInfo, 0x65u);  // set 0: 2 components, set 1: 3
    EXPECT_EQ(compressed.m_Vertices.m_BitSize, 16);
    EXPECT_TRUE(compressed.IsConsistent());

    Mesh* back = MakeMesh();
    ASSERT_TRUE(compressed.Decompress(*back));
    EXPECT_EQ(back->GetVertexCount(), 40u);
    EXPECT_EQ(back->GetAvailableChannels(), mesh->GetAvailableChannels());
    EXPECT_EQ(back->GetVertexData().GetChannel(kShaderChannelTexCoord1).dimension, 3);
    EXPECT_EQ(back->GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatColor);
    EXPECT_EQ(MeshTestAccess::Shared(*back)->m_IndexBuffer.size(), MeshTestAccess::Shared(*mesh)->m_IndexBuffer.size());
    EXPECT_EQ(0, std::memcmp(MeshTestAccess::Shared(*back)->m_IndexBuffer.data(),
                             MeshTestAccess::Shared(*mesh)->m_IndexBuffer.data(),
                             MeshTestAccess::Shared(*mesh)->m_IndexBuffer.size()));
    struct Check
    {
        int channel, dimension;
        float step;
    };
    // Most steps are the span of the values divided by the highest code, such as 10 / 65535 for
    // 16-bit positions. Normals and tangents get a wide fixed tolerance instead. Colors have two
    // roundings, one to 6 bits and one back to bytes, so both steps are added.
    const Check checks[] = {{kShaderChannelVertex, 3, 10.0f / 65535.0f},
                            {kShaderChannelTexCoord0, 2, 2.0f / 1023.0f},
                            {kShaderChannelTexCoord1, 3, 6.0f / 2047.0f},
                            {kShaderChannelNormal, 3, 0.1f},
                            {kShaderChannelTangent, 4, 0.1f},
                            {kShaderChannelColor, 4, 1.0f / 63.0f + 1.0f / 255.0f}};
    for (const Check& c : checks)
    {
        const std::vector<float> want = Channel(*mesh, c.channel, c.dimension);
        const std::vector<float> got = Channel(*back, c.channel, c.dimension);
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_NEAR(got[i], want[i], c.step) << "channel " << c.channel << " item " << i;
    }
}

// Skin weights in 31sts: the stored codes and bone indices, and the
// decoded weights (the implied fourth weight of a four-bone vertex).
TEST_F(CompressedMeshTest, SkinWeightsInThirtyFirsts)
{
    Mesh* mesh = MakeMesh(Line(3));
    dynamic_array<BoneInfluence>& skin = MeshTestAccess::Skin(*mesh);
    skin.push_back(BoneInfluence{{1, 0, 0, 0}, {4, 0, 0, 0}});
    skin.push_back(BoneInfluence{{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}});
    skin.push_back(BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f}, {5, 6, 7, 8}});
    CompressedMesh compressed;
    compressed.Compress(*mesh, GetMeshCompressionSettings(1));
    // A vertex stops storing weights once its codes reach 31, so the single full weight takes one
    // code. 0.5 * 31 = 15.5 is split into 15 and 16 to keep the sum at 31. The last vertex stores
    // 12, 9 and 6, and its fourth weight is 31 - 27 = 4. Bone indices differ: all four of that
    // vertex are stored.
    EXPECT_EQ(Unpacked(compressed.m_Weights), (std::vector<uint32_t>{31, 15, 16, 12, 9, 6}));
    EXPECT_EQ(Unpacked(compressed.m_BoneIndices), (std::vector<uint32_t>{4, 1, 2, 5, 6, 7, 8}));

    Mesh* back = MakeMesh();
    ASSERT_TRUE(compressed.Decompress(*back));
    const dynamic_array<BoneInfluence>& decoded = MeshTestAccess::Skin(*back);
    ASSERT_EQ(decoded.size(), 3u);
    EXPECT_EQ(decoded[0].weight[0], 1.0f);
    EXPECT_EQ(decoded[0].boneIndex[0], 4);
    EXPECT_EQ(decoded[0].weight[1], 0.0f);
    EXPECT_EQ(decoded[1].weight[1], 16.0f / 31.0f);
    EXPECT_EQ(decoded[2].weight[3], 4.0f / 31.0f);
    EXPECT_EQ(decoded[2].boneIndex[3], 8);

    // Streams that end early decode as far as they go; the rest stays zero.
    CompressedMesh shortened = compressed;
    // The codes cover vertex 0 and the first weight of vertex 1. The target mesh still holds the
    // full skin decoded above, so the zeros expected below also show that old weights do not
    // survive. A short weight stream counts as valid, unlike the damaged vectors of the last test.
    const uint32_t shortWeights[] = {31, 15};
    shortened.m_Weights.PackInts(shortWeights, 2);
    ASSERT_TRUE(shortened.Decompress(*back));
    EXPECT_EQ(MeshTestAccess::Skin(*back)[1].weight[0], 15.0f / 31.0f);
    EXPECT_EQ(MeshTestAccess::Skin(*back)[1].weight[1], 0.0f);
    EXPECT_EQ(MeshTestAccess::Skin(*back)[2].weight[0], 0.0f);
}

// Texture coordinates from m_UVInfo or, without it, from the item count;
// the color format from the stored start and range.
TEST_F(CompressedMeshTest, ChannelsChosenByTheStoredVectors)
{
    const float positions[] = {0, 0, 0, 1, 1, 1};
    struct Case
    {
        uint32_t uvInfo;
        uint32_t uvItems;
        uint32_t expectedChannels;
        int dimension0;
    };
    // With two vertices and no stored info, 4 floats make one set of two components and 8 floats
    // make two such sets. The first case has 6 floats and needs the info value to be read as a
    // single set of three.
    const Case cases[] = {{0x06, 6, 1u << kShaderChannelVertex | 1u << kShaderChannelTexCoord0, 3},
                          {0, 4, 1u << kShaderChannelVertex | 1u << kShaderChannelTexCoord0, 2},
                          {0, 8, 1u << kShaderChannelVertex | 1u << kShaderChannelTexCoord0 | 1u << kShaderChannelTexCoord1, 2}};
    for (const Case& c : cases)
    {
        CompressedMesh compressed;
        compressed.m_Vertices.PackFloats(positions, 3, 12, 2, 16, false);
        std::vector<float> uv(c.uvItems, 0.25f);
        // One differing value gives the vector a range above 0; with all values equal it would
        // hold no bits and no bytes.
        uv[0] = 0.0f;
        compressed.m_UV.PackFloats(uv.data(), 1, 4, int(uv.size()), 10, true);
        compressed.m_UVInfo = c.uvInfo;
        Mesh* mesh = MakeMesh();
        ASSERT_TRUE(compressed.Decompress(*mesh));
        EXPECT_EQ(mesh->GetAvailableChannels(), c.expectedChannels) << c.uvItems;
        EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0).dimension, c.dimension0);
    }

    struct ColorCase
    {
        float low, high;
        int format;
    };
    // The byte format is chosen when the stored values lie within 0 to 1. A low end of -0.5 or a
    // high end of 1.5 does not fit into it, so those two cases stay in floats.
    const ColorCase colors[] = {{0.0f, 1.0f, kChannelFormatColor}, {-0.5f, 1.0f, kChannelFormatFloat}, {0.2f, 1.5f, kChannelFormatFloat}};
    for (const ColorCase& c : colors)
    {
        CompressedMesh compressed;
        compressed.m_Vertices.PackFloats(positions, 3, 12, 2, 16, false);
        const float rgba[] = {c.low, c.high, c.low, c.high, c.high, c.low, c.high, c.low};
        compressed.m_FloatColors.PackFloats(rgba, 4, 16, 2, 8, false);
        Mesh* mesh = MakeMesh();
        ASSERT_TRUE(compressed.Decompress(*mesh));
        EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelColor).format, c.format) << c.low << " " << c.high;
        EXPECT_NEAR(Channel(*mesh, kShaderChannelColor, 4)[1], std::min(c.high, c.format == kChannelFormatColor ? 1.0f : c.high), 0.01f);
    }
}

// Vectors that disagree are reported and leave the mesh as it was.
TEST_F(CompressedMeshTest, CorruptCompressedMeshesChangeNothing)
{
    Mesh* source = MakeFullMesh(6, ChannelFormat{kChannelFormatColor, 4});
    CompressedMesh good;
    good.Compress(*source, GetMeshCompressionSettings(3));
    struct Case
    {
        const char* name;
        void (*damage)(CompressedMesh&);
    };
    // Each entry breaks an agreement between vectors for a mesh of 6 vertices: 8 color floats
    // would serve two vertices, one tangent sign per vertex is refused, and 0x600 announces a
    // third texture coordinate set that has no items. The lambdas capture nothing, which lets them
    // convert to plain function pointers.
    const Case cases[] = {
        {"normals 2n + 2", [](CompressedMesh& c) { c.m_Normals.m_NumItems += 2; }},
        {"normal signs", [](CompressedMesh& c) { c.m_NormalSigns.m_NumItems -= 1; }},
        {"vertices not a multiple of 3", [](CompressedMesh& c) { c.m_Vertices.m_NumItems += 1; }},
        {"tangent signs", [](CompressedMesh& c) { c.m_TangentSigns.m_NumItems = 6; }},
        {"colors", [](CompressedMesh& c) { c.m_FloatColors.m_NumItems = 8; }},
        {"short bytes", [](CompressedMesh& c) { c.m_Triangles.m_Data.resize_uninitialized(c.m_Triangles.m_Data.size() - 1); }},
        {"bit size above 32", [](CompressedMesh& c) { c.m_Weights.m_BitSize = 33; }},
        {"uv short of its sets", [](CompressedMesh& c) { c.m_UVInfo |= 0x600; }},
        {"vertex count beyond 16-bit indices", [](CompressedMesh& c) {
             // Vertex 69999 is out of reach for a 16-bit index. A bit size of 0 lets the large
             // item count stand without bytes behind it, and the channels sized by the vertex
             // count are cleared so that they do not disagree with it.
             c.m_Vertices.m_NumItems = 3 * 70000;
             c.m_Vertices.m_BitSize = 0;
             c.m_Normals.Clear();
             c.m_Tangents.Clear();
             c.m_FloatColors.Clear();
             c.m_UV.Clear();
             c.m_UVInfo = 0;
         }},
    };
    for (const Case& c : cases)
    {
        // The damage goes into a copy, so each case starts from the same valid data.
        CompressedMesh damaged = good;
        c.damage(damaged);
        EXPECT_FALSE(damaged.IsConsistent()) << c.name;
        // The target already has vertices and a triangle, so a decoder that writes before it has
        // finished checking would be noticed below.
        Mesh* mesh = MakeMesh(Line(4), {0, 1, 2});
        scenetest::ClearLog();
        EXPECT_FALSE(damaged.Decompress(*mesh)) << c.name;
        EXPECT_EQ(scenetest::CountLog("Corrupt compressed mesh"), 1) << c.name;
        EXPECT_EQ(mesh->GetVertexCount(), 4u) << c.name;
        EXPECT_EQ(IndicesOf(*mesh, 0), (std::vector<uint16_t>{0, 1, 2})) << c.name;
    }
}
} // namespace
