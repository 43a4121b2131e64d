// CPU skinning of one mesh: the record and its allocation, the scalar and
// vector kernels, blend shapes and the job that frees the record.
#include "render/mesh/SkinMeshInfo.h"
#include "core/math/SkinVertices.h"
#include "core/memory/MemoryManager.h"
#include "render/mesh/BlendShapeData.h"
#include "render/mesh/SharedMeshData.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Matrices are stored by columns, so elements 3, 7, 11 and 15 form the bottom row. Setting it to
// (0, 0, 0, 1) keeps the transform affine, while the rest may scale, shear and move at random.
Matrix4x4f RandomBone(std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    Matrix4x4f m;
    for (int e = 0; e < 16; ++e)
        m.m_Data[e] = value(random);
    m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
    m.m_Data[15] = 1.0f;
    return m;
}

// A record over caller-owned arrays, freed by the test.
struct Record
{
    // The record is allocated here and freed by the destructor, so a Record must not be copied:
    // two of them would free one allocation.
    Record(int bones, int shapes) : info(AllocateSkinMeshInfo(bones, shapes)) {}
    ~Record() { FreeSkinMeshInfo(info); }
    SkinMeshInfo* operator->() { return info; }
    SkinMeshInfo* info;
};

// Strides and offsets are in bytes. The defaults fit the packed vertex of 40 bytes: position at 0,
// normal at 12 and a four-float tangent at 24.
void Layout(SkinMeshInfo& info, int stride, bool normals, bool tangents, int normalOffset = 12, int tangentOffset = 24)
{
    info.inStride = info.outStride = stride;
    info.skinNormals = normals;
    info.skinTangents = tangents;
    info.normalOffset = normalOffset;
    info.tangentOffset = tangentOffset;
}

Vector3f Position(const std::vector<float>& vertices, int stride, int vertex)
{
    // The stride is in bytes and the vector holds floats, hence the division by 4: with stride 40,
    // vertex 1 starts at float 10.
    const float* p = vertices.data() + vertex * stride / 4;
    return Vector3f(p[0], p[1], p[2]);
}
} // namespace

TEST(SkinMeshInfo, OneAlignedAllocationWithMatricesFromTheNextBoundary)
{
    // Rounds the record's size up to a multiple of 64, so that 100 bytes would become 128 and 128
    // would stay 128.
    const size_t recordBytes = (sizeof(SkinMeshInfo) + 63) & ~size_t(63);
    struct Case
    {
        int bones, shapes;
        bool matrices, weights;
    };
    // With neither bones nor shapes there is still a matrix, which can carry the plain copy. With
    // shapes but no bones there is none.
    const Case cases[] = {{3, 2, true, true}, {3, 0, true, false}, {0, 0, true, false}, {0, 2, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bones << " bones, " << c.shapes << " weights");
        Record record(c.bones, c.shapes);
        const uint8_t* base = reinterpret_cast<const uint8_t*>(record.info);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 64, 0u);
        EXPECT_EQ(record->boneCount, uint32_t(c.bones));
        EXPECT_EQ(record->blendShapeCount, c.shapes);
        EXPECT_EQ(record->outputOverride, nullptr);
        EXPECT_EQ(record->sharedMeshData, nullptr);
        EXPECT_TRUE(record->fence.IsEmpty());
        EXPECT_EQ(record->boneMatrices != nullptr, c.matrices);
        if (c.matrices)
        {
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(record->boneMatrices), base + recordBytes);
        }
        EXPECT_EQ(record->blendShapeWeights != nullptr, c.weights);
        if (c.weights)
        {
            // The weights follow the matrices, which take 64 bytes each: 192 bytes on for three
            // bones, or directly at the boundary when there are no bones.
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(record->blendShapeWeights), base + recordBytes + 64 * c.bones);
        }
        // Every matrix and weight the record announces is writable.
        for (int b = 0; b < (c.matrices ? std::max(c.bones, 1) : 0); ++b)
            record->boneMatrices[b].SetIdentity();
        for (int s = 0; s < c.shapes; ++s)
            record->blendShapeWeights[s] = 1.0f;
    }
}

// For every bones-per-vertex count and every layout the vector routines and
// the scalar kernels give the same vertices.
TEST(SkinMeshInfo, ScalarAndVectorisedKernelsAgreeOnRandomData)
{
    // A fixed seed repeats the same data from run to run, so a failure can be reproduced.
    std::mt19937 random(97);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    // 37 is odd, so a routine that takes vertices in groups of two or four is left with one at the
    // end and must handle it too.
    const int kBones = 6, kVertices = 37;
    struct Layout3
    {
        bool normals, tangents;
        int stride;
    };
    // These are the packed layouts: position, then normal, then tangent, with no gap and nothing
    // after them.
    const Layout3 layouts[] = {{false, false, 12}, {true, false, 24}, {true, true, 40}};
    for (int bonesPerVertex : {1, 2, 4})
        for (const Layout3& layout : layouts)
        {
            SCOPED_TRACE(testing::Message() << bonesPerVertex << " bones, stride " << layout.stride);
            std::vector<float> in(size_t(kVertices) * layout.stride / 4);
            for (float& f : in)
                f = value(random);
            std::vector<int32_t> one(kVertices);
            std::vector<TwoBoneInfluence> two(kVertices);
            std::vector<BoneInfluence> four(kVertices);
            for (int v = 0; v < kVertices; ++v)
            {
                one[v] = int32_t(random() % kBones);
                // The weights are random and do not add up to 1. Both kernels must use them as
                // stored; one that normalised them would differ from the other.
                two[v] = TwoBoneInfluence{weight(random), weight(random), int32_t(random() % kBones), int32_t(random() % kBones)};
                for (int k = 0; k < 4; ++k)
                {
                    four[v].weight[k] = weight(random);
                    four[v].boneIndex[k] = int32_t(random() % kBones);
                }
            }
            Record record(kBones, 0);
            for (int b = 0; b < kBones; ++b)
                record->boneMatrices[b] = RandomBone(random);
            record->bonesPerVertex = uint32_t(bonesPerVertex);
            // The influence pointer has no type, and bonesPerVertex alone tells the kernels what
            // it points to. The two must be set to match, or the kernel reads the array with the
            // wrong element size.
            record->boneInfluences = bonesPerVertex == 1   ? static_cast<const void*>(one.data())
                                     : bonesPerVertex == 2 ? static_cast<const void*>(two.data())
                                                           : static_cast<const void*>(four.data());
            record->inVertices = in.data();
            record->vertexCount = kVertices;
            Layout(*record.info, layout.stride, layout.normals, layout.tangents);

            // The two outputs start from different values, so a float that neither kernel writes
            // shows up as a difference instead of passing as equal.
            std::vector<float> vectorised(in.size(), -99.0f), scalar(in.size(), -77.0f);
            record->outVertices = vectorised.data();
            ASSERT_TRUE(SkinMeshVectorised(*record.info));
            record->outVertices = scalar.data();
            SkinMeshScalar(*record.info);
            // The tolerance grows with the value: 0.0001 for results up to 1, and 0.002 for a
            // result of 20, as float rounding grows in the same way.
            for (size_t i = 0; i < in.size(); ++i)
                EXPECT_NEAR(vectorised[i], scalar[i], 1e-4f * std::max(1.0f, std::fabs(scalar[i]))) << "float " << i;
            // Tangent w is copied, not transformed.
            if (layout.tangents)
                for (int v = 0; v < kVertices; ++v)
                {
                    EXPECT_EQ(scalar[size_t(v) * 10 + 9], in[size_t(v) * 10 + 9]);
                    EXPECT_EQ(vectorised[size_t(v) * 10 + 9], in[size_t(v) * 10 + 9]);
                }
        }
}

// Layouts the vector routines cannot serve are declined untouched and the
// scalar kernels skin them.
TEST(SkinMeshInfo, VectorisedDeclinesWhatOnlyTheScalarKernelsServe)
{
    struct Case
    {
        const char* name;
        int stride;
        bool normals, tangents;
        int normalOffset, tangentOffset;
    };
    // Position at 0; tangent at 12 without normals; a vertex with four more
    // bytes after its normal and tangent.
    const Case cases[] = {{"tangents without normals", 28, false, true, 0, 12}, {"padded vertex", 44, true, true, 12, 24}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A 28-byte vertex is 7 floats, position and tangent; a 44-byte one is 11, with one float
        // left over after the tangent.
        const int floats = c.stride / 4;
        std::vector<float> in(size_t(floats) * 2, 0.0f);
        for (int v = 0; v < 2; ++v)
        {
            float* p = in.data() + v * floats;
            p[0] = 1.0f + float(v), p[1] = 2.0f, p[2] = 3.0f;
            float* t = p + c.tangentOffset / 4;
            t[0] = 1.0f, t[1] = 0.0f, t[2] = 0.0f, t[3] = -1.0f;
        }
        Record record(1, 0);
        // A quarter turn about z and a move by (10, 0, 0).
        Matrix4x4f& bone = record->boneMatrices[0];
        bone.SetIdentity();
        // The first column is (0, 1, 0) and the second (-1, 0, 0), so x becomes 10 - y and y
        // becomes x. Vertex 0 goes from (1, 2, 3) to (8, 1, 3) and vertex 1 from (2, 2, 3) to (8,
        // 2, 3).
        bone.m_Data[0] = 0.0f, bone.m_Data[1] = 1.0f, bone.m_Data[4] = -1.0f, bone.m_Data[5] = 0.0f, bone.m_Data[12] = 10.0f;
        const int32_t indices[2] = {0, 0};
        record->bonesPerVertex = 1;
        record->boneInfluences = indices;
        record->inVertices = in.data();
        record->vertexCount = 2;
        Layout(*record.info, c.stride, c.normals, c.tangents, c.normalOffset, c.tangentOffset);
        std::vector<float> out(in.size(), -5.0f);
        record->outVertices = out.data();
        EXPECT_FALSE(SkinMeshVectorised(*record.info));
        // The layout has to be checked before the first write. A false result then means that the
        // output is as it was and the scalar kernel can take over.
        EXPECT_EQ(out, std::vector<float>(in.size(), -5.0f));
        SkinMeshScalar(*record.info);
        for (int v = 0; v < 2; ++v)
        {
            const float* p = out.data() + v * floats;
            EXPECT_FLOAT_EQ(p[0], 8.0f);
            EXPECT_FLOAT_EQ(p[1], 1.0f + float(v));
            EXPECT_FLOAT_EQ(p[2], 3.0f);
            // The turn carries the tangent from (1, 0, 0) to (0, 1, 0). The move by 10 must not
            // reach it, as it is a direction, and its w of -1 is kept.
            const float* t = p + c.tangentOffset / 4;
            EXPECT_FLOAT_EQ(t[0], 0.0f);
            EXPECT_FLOAT_EQ(t[1], 1.0f);
            EXPECT_EQ(t[3], -1.0f);
        }
    }
}

TEST(SkinMeshInfo, TwoBonesBlendTheirMatricesByTheStoredWeights)
{
    // Position (1, 2, 3), normal (0, 0, 1), tangent (1, 0, 0) with w 0.5.
    const float in[10] = {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.5f};
    Matrix4x4f m0, m1;
    m0.SetIdentity();
    m0.m_Data[12] = 4.0f;  // move by (4, 0, 0)
    m1.SetIdentity();
    m1.m_Data[0] = 2.0f, m1.m_Data[5] = 2.0f, m1.m_Data[10] = 2.0f;  // scale by 2
    // Weights come first, then bone indices: a quarter of the moving bone 0 and three quarters of
    // the scaling bone 1.
    const TwoBoneInfluence influence = {0.25f, 0.75f, 0, 1};
    for (bool vectorised : {true, false})
    {
        SCOPED_TRACE(vectorised ? "vector routine" : "scalar kernel");
        Record record(2, 0);
        record->boneMatrices[0] = m0;
        record->boneMatrices[1] = m1;
        record->bonesPerVertex = 2;
        record->boneInfluences = &influence;
        record->inVertices = in;
        record->vertexCount = 1;
        Layout(*record.info, 40, true, true);
        float out[10] = {};
        record->outVertices = out;
        if (!vectorised)
            SkinMeshScalar(*record.info);
        else
            ASSERT_TRUE(SkinMeshVectorised(*record.info));
        // 0.25 (p + (4, 0, 0)) + 0.75 (2 p)
        EXPECT_FLOAT_EQ(out[0], 0.25f * 5.0f + 0.75f * 2.0f);
        // Bone 0 moves along x alone, so y is 0.5 + 3 = 3.5 and z is 0.75 + 4.5 = 5.25, while x
        // above is 1.25 + 1.5 = 2.75.
        EXPECT_FLOAT_EQ(out[1], 0.25f * 2.0f + 0.75f * 4.0f);
        EXPECT_FLOAT_EQ(out[2], 0.25f * 3.0f + 0.75f * 6.0f);
        // Normals and tangents by the blended 3x3, not renormalised; w kept.
        EXPECT_FLOAT_EQ(out[5], 0.25f + 1.5f);
        // Float 5 is the normal's z and float 6 the tangent's x. Both grow from 1 to 0.25 + 1.5 =
        // 1.75, which a kernel that renormalised would bring back to 1.
        EXPECT_FLOAT_EQ(out[6], 0.25f + 1.5f);
        EXPECT_EQ(out[9], 0.5f);
    }
}

namespace
{
// Two vertices (position, normal, tangent) and one channel of frames that
// each move vertex 0: frame k by (k + 1, 0, 0) with normal delta (0, k + 1, 0).
struct ShapeFixture
{
    explicit ShapeFixture(const std::vector<float>& fullWeights)
    {
        for (size_t k = 0; k < fullWeights.size(); ++k)
        {
            const float d = float(k + 1);
            // Each frame owns one entry in the vertex array, and the shape pushed next names it by
            // first entry k and count 1. Position x, normal y and tangent z each get the same d,
            // so one number shows the frame's share in any of them.
            data.vertices.push_back(BlendShapeVertex{Vector3f(d, 0, 0), Vector3f(0, d, 0), Vector3f(0, 0, d), 0});
            data.shapes.push_back(MeshBlendShape{uint32_t(k), 1, true, true});
            data.fullWeights.push_back(fullWeights[k]);
        }
        MeshBlendShapeChannel channel;
        channel.name.Assign("smile", kMemDynamicArray);
        channel.frameIndex = 0;
        channel.frameCount = int32_t(fullWeights.size());
        data.channels.push_back(channel);
        // 20 floats are two vertices of 10. All is zero but the tangents' w, so what a test reads
        // after blending is the sum of the deltas.
        in.assign(20, 0.0f);
        in[9] = in[19] = 1.0f;
    }
    // Vertex 0's position x and normal y after the channel at weight w.
    std::pair<float, float> Apply(float w)
    {
        // No bones and one channel weight, so that blending is tested without skinning.
        Record record(0, 1);
        record->blendShapeWeights[0] = w;
        record->blendShapeData = &data;
        record->inVertices = in.data();
        record->vertexCount = 2;
        Layout(*record.info, 40, true, true);
        std::vector<float> out(in.size(), -1.0f);
        // The result goes to the buffer passed in, not to the record's output pointer, which is
        // not set here.
        ApplyBlendShapes(*record.info, reinterpret_cast<uint8_t*>(out.data()));
        // No frame names vertex 1, yet it must arrive in the output: the -1 fill shows whether the
        // whole source was copied before the deltas were added.
        EXPECT_EQ(std::vector<float>(out.begin() + 10, out.end()), std::vector<float>(in.begin() + 10, in.end()));
        return {out[0], out[4]};
    }
    // Records point straight at this data and at the source floats, so the fixture has to outlive
    // a record made from it.
    BlendShapeData data;
    std::vector<float> in;
};
} // namespace

TEST(SkinMeshInfo, BlendShapeChannelWeightsPickAndScaleTheirFrames)
{
    struct Case
    {
        const char* name;
        std::vector<float> fullWeights;
        float weight;
        float x;  // frame k adds (k + 1) times its weight
    };
    // Between two frames the weight is split by distance: 75 of {50, 100} gives (75 - 50) / 50 =
    // 0.5 to each, 1.5 in all, and 30 of {10, 20, 40} gives 0.5 * 2 + 0.5 * 3 = 2.5. Below the
    // first frame it is scaled against that frame, 25 / 50 = 0.5. Past the last it stays at 1. Two
    // frames that are both full at 50 leave no distance to divide by, so the upper one is taken
    // whole.
    const Case cases[] = {
        {"at the threshold nothing", {100}, 0.0001f, 0.0f},
        {"one frame scaled", {100}, 40.0f, 0.4f},
        {"one frame above its full weight at most once", {100}, 250.0f, 1.0f},
        {"below the first frame that frame only", {50, 100}, 25.0f, 0.5f},
        {"halfway between two frames each half", {50, 100}, 75.0f, 0.5f * 1 + 0.5f * 2},
        {"at the first frame's full weight that frame", {50, 100}, 50.0f, 1.0f},
        {"above the last frame that frame fully", {50, 100}, 150.0f, 2.0f},
        {"two equal full weights the upper frame", {50, 50, 100}, 50.0f, 2.0f},
        {"three frames between the last two", {10, 20, 40}, 30.0f, 0.5f * 2 + 0.5f * 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShapeFixture fixture(c.fullWeights);
        const std::pair<float, float> result = fixture.Apply(c.weight);
        EXPECT_NEAR(result.first, c.x, 1e-5f);
        // The fixture gives position x and normal y equal deltas, so one expected value serves
        // both.
        EXPECT_NEAR(result.second, c.x, 1e-5f);  // normals follow with the same weights
    }
}

TEST(SkinMeshInfo, BlendShapeFrameAddsOnlyWhatTheRecordSkinsAndSkipsForeignVertices)
{
    ShapeFixture fixture({100});
    // A second record of the frame names vertex 2 of a two-vertex mesh.
    fixture.data.vertices.push_back(BlendShapeVertex{Vector3f(7, 7, 7), Vector3f(7, 7, 7), Vector3f(7, 7, 7), 2});
    // The frame now covers both entries, and the second one names a vertex beyond the record's
    // count of two, which must be skipped.
    fixture.data.shapes[0].vertexCount = 2;
    // 30 floats are three vertices of 10, while the record announces two. A stray write to vertex
    // 2 lands inside the buffer, where the check on floats 20 to 29 finds it.
    std::vector<float> buffer(30, 0.0f);  // room for a third vertex that must stay untouched
    struct Case
    {
        bool normals, tangents, shapeNormals;
        float normalY, tangentZ;
    };
    // Tangent deltas depend on the normals: they are left out when the record does not skin
    // normals, and also when the frame has none, even though the frame does have tangents.
    const Case cases[] = {{true, true, true, 0.5f, 0.5f}, {true, false, true, 0.5f, 0.0f}, {true, true, false, 0.0f, 0.0f},
                          {false, true, true, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        // A frame adds to what the buffer holds. Without this fill the second case would find 1.0
        // where it expects 0.5.
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        Record record(0, 0);
        record->vertexCount = 2;
        Layout(*record.info, 40, c.normals, c.tangents);
        fixture.data.shapes[0].hasNormals = c.shapeNormals;
        ApplyBlendShapeFrame(fixture.data.shapes[0], fixture.data, *record.info, reinterpret_cast<uint8_t*>(buffer.data()), 0.5f);
        EXPECT_FLOAT_EQ(buffer[0], 0.5f);
        EXPECT_FLOAT_EQ(buffer[4], c.normalY);
        EXPECT_FLOAT_EQ(buffer[8], c.tangentZ);
        EXPECT_EQ(std::vector<float>(buffer.begin() + 20, buffer.end()), std::vector<float>(10, 0.0f));
    }
    // Weights above 1 count as 1, 0.0001 or less as nothing.
    Record record(0, 0);
    record->vertexCount = 2;
    Layout(*record.info, 40, false, false);
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    // This weight is a fraction, with 1 for the whole delta; a channel's weight is measured
    // against its frame's full weight, such as 40 of 100. The first call adds 1 and the second
    // nothing, so x ends at 1.0.
    ApplyBlendShapeFrame(fixture.data.shapes[0], fixture.data, *record.info, reinterpret_cast<uint8_t*>(buffer.data()), 3.0f);
    ApplyBlendShapeFrame(fixture.data.shapes[0], fixture.data, *record.info, reinterpret_cast<uint8_t*>(buffer.data()), 0.0001f);
    EXPECT_FLOAT_EQ(buffer[0], 1.0f);
}

// Without bones and shapes the source is copied, and carried by the first
// matrix's 3x3 part when the record has one; shapes without bones are copied
// out; shapes with bones are skinned.
TEST(SkinMeshInfo, DeformRunsShapesThenBones)
{
    ShapeFixture fixture({100});
    fixture.in[0] = 1.0f, fixture.in[1] = 2.0f, fixture.in[2] = 3.0f;
    Matrix4x4f moveAndScale;
    moveAndScale.SetIdentity();
    // Scales by 2 and moves by 100 in x, so that the scaling and the move can be told apart in the
    // results.
    moveAndScale.m_Data[0] = moveAndScale.m_Data[5] = moveAndScale.m_Data[10] = 2.0f;
    moveAndScale.m_Data[12] = 100.0f;
    struct Case
    {
        const char* name;
        int bones;
        bool shapes, rootMatrix;
        Vector3f position;
    };
    // The order shows in x. Shapes first gives (1 + 1) * 2 + 100 = 104, while bones first would
    // give 1 * 2 + 100 + 1 = 103. The copy through the 3x3 part gives 2 and not 102, because it
    // leaves the move out.
    const Case cases[] = {{"copy", 0, false, false, Vector3f(1, 2, 3)},
                          {"copy carried by the 3x3 part", 0, false, true, Vector3f(2, 4, 6)},
                          {"shapes", 0, true, false, Vector3f(2, 2, 3)},
                          {"shapes then bones", 1, true, false, Vector3f(104, 4, 6)},
                          {"bones", 1, false, false, Vector3f(102, 4, 6)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Record record(c.bones, c.shapes ? 1 : 0);
        const int32_t indices[2] = {0, 0};
        // A record without bones or shapes is still given a matrix, and a matrix that is present
        // is applied. The pointer has to be cleared to ask for the plain copy.
        if (c.bones > 0 || c.rootMatrix)
            record->boneMatrices[0] = moveAndScale;
        else
            record->boneMatrices = nullptr;
        record->bonesPerVertex = 1;
        record->boneInfluences = indices;
        if (c.shapes)
        {
            record->blendShapeWeights[0] = 100.0f;
            record->blendShapeData = &fixture.data;
        }
        record->inVertices = fixture.in.data();
        record->vertexCount = 2;
        Layout(*record.info, 40, true, true);
        std::vector<float> out(fixture.in.size(), -1.0f);
        record->outVertices = out.data();
        // The cases share one fixture, so a deform that wrote to its source would spoil the input
        // of the next case.
        DeformSkinnedMesh(*record.info);
        const Vector3f p = Position(out, 40, 0);
        EXPECT_NEAR(p.x, c.position.x, 1e-4f);
        EXPECT_NEAR(p.y, c.position.y, 1e-4f);
        EXPECT_NEAR(p.z, c.position.z, 1e-4f);
        // The tangent's w passes through copying, blending and skinning unchanged, even under a
        // matrix that doubles the other three components.
        EXPECT_EQ(out[9], 1.0f);
        // The source is never written.
        EXPECT_EQ(fixture.in[0], 1.0f);
    }
    // Without an output nothing is written.
    Record record(0, 0);
    record->inVertices = fixture.in.data();
    record->vertexCount = 2;
    Layout(*record.info, 40, true, true);
    // Neither an output nor an override has been set. The check is that the call returns without
    // writing through a missing pointer.
    DeformSkinnedMesh(*record.info);
}

namespace
{
// Atomic because the job may run on a worker thread while the test reads the count on its own.
std::atomic<int> g_FenceJobRuns{0};
void CountingJob(void*)
{
    g_FenceJobRuns.fetch_add(1);
}
} // namespace

// The job writes where the vertex-write job mapped the output, then frees the
// record: it waits for the fence and drops the mesh reference.
TEST(SkinMeshInfo, JobWritesToTheOverrideAndFreeWaitsAndReleases)
{
    // Built in place in memory of the label that Release is given later, since Release frees the
    // block under that label. The new object starts with a count of 1.
    SharedMeshData* shared = new (QUARN_MALLOC_ALIGNED(kMemVertexData, sizeof(SharedMeshData), 16)) SharedMeshData();
    // One reference stays with the test and the other is handed to the record, which gives it up
    // when it is freed.
    shared->AddRef();
    ASSERT_EQ(shared->GetRefCount(), 2);

    const float in[3] = {1.0f, 2.0f, 3.0f};
    float mapped[3] = {0.0f, 0.0f, 0.0f};
    // Not held in a Record, because the job frees it and the destructor would then free it a
    // second time.
    SkinMeshInfo* info = AllocateSkinMeshInfo(0, 0);
    // Without a matrix or shapes the deform is a plain copy, so the output should equal the input.
    info->boneMatrices = nullptr;
    info->inVertices = in;
    info->vertexCount = 1;
    info->inStride = info->outStride = 12;
    // The override alone names the output here; the record's ordinary output pointer is not set.
    info->outputOverride = mapped;  // as the vertex-write job stores it
    info->sharedMeshData = shared;
    g_FenceJobRuns = 0;
    // The counting job stands for earlier work that the record depends on; it has to be scheduled
    // before the skinning job runs, as that job waits on this fence.
    ScheduleJobNoDepends(info->fence, &CountingJob, nullptr);
    // Called directly on this thread, so its effects can be checked as soon as it returns. The
    // record is gone afterwards and info must not be used again.
    SkinMeshJob(info);
    // The count is read without any wait in the test, so a 1 here shows that the job itself waited
    // for the fence.
    EXPECT_EQ(g_FenceJobRuns.load(), 1);
    EXPECT_EQ(mapped[0], 1.0f);
    EXPECT_EQ(mapped[2], 3.0f);
    EXPECT_EQ(shared->GetRefCount(), 1);
    // The record's reference has been dropped, so this is the last one and it frees the shared
    // data.
    shared->Release(kMemVertexData);
}

TEST(BlendShapeData, ChannelIndexByExactNameAndClear)
{
    BlendShapeData data;
    EXPECT_EQ(data.GetChannelIndex("smile"), -1);
    for (const char* name : {"smile", "blink", "smile"})
    {
        MeshBlendShapeChannel channel;
        channel.name.Assign(name, kMemDynamicArray);
        data.channels.push_back(channel);
    }
    // Two channels bear this name, at 0 and 2, and the first one is found.
    EXPECT_EQ(data.GetChannelIndex("smile"), 0);
    EXPECT_EQ(data.GetChannelIndex("blink"), 1);
    EXPECT_EQ(data.GetChannelIndex("Smile"), -1);
    // Names must match in full and in case: neither a different capital nor a shorter beginning
    // counts.
    EXPECT_EQ(data.GetChannelIndex("smil"), -1);

    // Storage the arrays do not own (a loaded image) is left alone.
    BlendShapeVertex external[2] = {};
    // The array now points at memory on the stack. Clear has to let go of it without freeing, as
    // that memory never came from the allocator.
    data.vertices.assign_external(external, external + 2);
    data.shapes.push_back(MeshBlendShape{0, 2, false, false});
    data.fullWeights.push_back(100.0f);
    data.Clear();
    EXPECT_EQ(data.vertices.size(), 0u);
    EXPECT_EQ(data.shapes.size(), 0u);
    EXPECT_EQ(data.fullWeights.size(), 0u);
    EXPECT_EQ(data.channels.size(), 0u);
    // Lookup after Clear must give -1 again and find nothing left over from the channels held
    // before.
    EXPECT_EQ(data.GetChannelIndex("smile"), -1);
}
