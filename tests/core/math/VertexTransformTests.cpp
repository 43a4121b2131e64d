/*
 * Runs the vertex transform, sprite and skinning routines on generated or fixed input and compares
 * what they write with results worked out beside them. Most outputs sit between guard bytes, so a
 * write outside the expected size is noticed even when the values are right. The table test
 * derives input and output layouts from the table index, so its arithmetic has to follow the order
 * of the table. Skinning is checked twice: against a double-precision reference within a
 * tolerance, and bit for bit against scalar loops that fix the order of additions.
 */
#include "MathTestHelpers.h"
#include "core/math/Color.h"
#include "core/math/SkinVertices.h"
#include "core/math/TransformVertices.h"
#include <vector>

namespace
{
// Only the guard areas are compared with this value, so an output byte that happens to equal it
// does no harm.
const uint8_t kGuard = 0xCD;
// A stray write is noticed up to this many bytes from the output. A 16-byte store of the last
// 12-byte position, for example, would touch 4 guard bytes.
const size_t kGuardSize = 64;

// An output buffer with guard bytes on both sides.
struct GuardedOutput
{
    // Front guard, output and back guard in one block: an output of 24 bytes gives 152 bytes, with
    // the output at 64 to 87 and the back guard at 88 to 151.
    std::vector<uint8_t> bytes;
    size_t size;

    // Size 0 is allowed: data() then points between two guards that touch, so a routine expected
    // to write nothing is caught at its first byte.
    explicit GuardedOutput(size_t outputSize) : bytes(outputSize + 2 * kGuardSize, kGuard), size(outputSize) {}
    uint8_t* data() { return bytes.data() + kGuardSize; }
    const uint8_t* data() const { return bytes.data() + kGuardSize; }

    // Guards intact, and (when expectWritten) every output byte written.
    void ExpectOnlyOutputWritten() const
    {
        // One index walks both guards. The output bytes between them are not looked at here;
        // callers compare those themselves.
        for (size_t i = 0; i < kGuardSize; ++i)
        {
            EXPECT_EQ(bytes[i], kGuard) << "byte before the output at " << i;
            EXPECT_EQ(bytes[kGuardSize + size + i], kGuard) << "byte past the output at " << i;
        }
    }
};

// Needs 12 readable bytes at p. Copying instead of casting puts no alignment demand on p.
Vector3f ReadVector3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, 12);
    return v;
}

// Packs the values without gaps in list order; the caller must provide 4 bytes for each. Calls
// inside a braced list run left to right, so values drawn there land in a fixed order.
void WriteFloats(uint8_t* p, std::initializer_list<float> values)
{
    for (float v : values)
    {
        std::memcpy(p, &v, 4);
        p += 4;
    }
}

// Translation, rotation and three different scales together, so that a swapped axis, a transposed
// matrix or a forgotten translation changes the result.
Matrix4x4f TestMatrix()
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1.5f, -2, 3), Normalize(Quaternionf(0.2f, -0.3f, 0.4f, 0.8f)), Vector3f(1.5f, 2, 0.5f));
    return m;
}

// Byte offsets inside one input vertex. The input is a single interleaved stream, so the same
// stride steps through all attributes.
struct TableLayout
{
    const char* name;
    int stride;
    int normalOffset;  // always 12: the normal follows the position
    int tangentOffset;
    int extraOffset;
};
} // namespace

TEST(TransformVertices, EveryTableEntryWritesExactlyItsOutput)
{
    TestValues values;
    const Matrix4x4f matrices[2] = {Matrix4x4f().SetIdentity(), TestMatrix()};
    for (int entry = 0; entry < kTransformVerticesTableSize; ++entry)
    {
        // Entries come in groups of six: positions, then positions with normals, then normals and
        // tangents. Inside a group each step copies one more 4-byte unit, so entry 13 is group 3
        // with 4 extra bytes.
        const int group = entry / 6 + 1;
        const int extraBytes = (entry % 6) * 4;
        // Output vertices are packed whatever the input stride is. Entry 13 gives 12 + 12 + 4 + 16
        // = 44 bytes.
        const int outStride = 12 + (group >= 2 ? 12 : 0) + extraBytes + (group == 3 ? 16 : 0);
        // A packed layout and a wide one whose stride skips unread bytes.
        const int packedTangent = group == 3 ? 24 : 0;
        // The packed input holds the extra bytes after the tangent, while the output has them
        // before it: entry 13 reads them at offset 40 and writes them at 24. A routine that copied
        // the vertex as one run would fail here.
        const int packedExtra = 12 + (group >= 2 ? 12 : 0) + (group == 3 ? 16 : 0);
        // In the wide layout the attributes end at 24, 44 and at most 68 of 72 bytes, leaving gaps
        // after the normal, the tangent and the extra bytes.
        const TableLayout layouts[2] = {
            {"packed", packedExtra + extraBytes, 12, packedTangent, packedExtra},
            {"wide", 72, 12, 28, 48},
        };
        for (const TableLayout& layout : layouts)
        {
            // Zero must write nothing; five leaves a remainder for a loop that handles two or four
            // vertices at a time.
            for (int count : {0, 1, 5})
            {
                for (const Matrix4x4f& m : matrices)
                {
                    SCOPED_TRACE(testing::Message() << "entry " << entry << " " << layout.name << " count " << count);
                    // The additional byte keeps the vector from being empty at count 0, so begin
                    // is still a real pointer.
                    std::vector<uint8_t> input(size_t(layout.stride) * count + 1);
                    // Noise goes everywhere first, then the floats overwrite their places. Gaps
                    // and extra bytes keep the noise, so copying from a wrong offset shows up, and
                    // the extra bytes may be bit patterns that are not ordinary numbers.
                    for (uint8_t& b : input)
                        b = uint8_t(values.state = values.state * 1664525u + 1013904223u);
                    for (int v = 0; v < count; ++v)
                    {
                        uint8_t* vertex = input.data() + v * layout.stride;
                        WriteFloats(vertex, {values.Next(), values.Next(), values.Next()});
                        if (group >= 2)
                            WriteFloats(vertex + 12, {values.Next(), values.Next(), values.Next()});
                        if (group == 3)
                            WriteFloats(vertex + layout.tangentOffset, {values.Next(), values.Next(), values.Next(), -1.0f});
                    }
                    GuardedOutput out(size_t(outStride) * count);
                    const uint8_t* begin = input.data();
                    // Only the input stride is passed; the output stride follows from the entry.
                    // In groups 1 and 2 of the packed layout the tangent offset is 0, so that
                    // pointer is simply begin.
                    TransformVerticesTable[entry](begin, begin + layout.stride * count, begin + layout.extraOffset, m,
                                                  out.data(), layout.stride, begin + layout.tangentOffset);
                    out.ExpectOnlyOutputWritten();

                    const bool identity = m.IsIdentity(0.0f);
                    for (int v = 0; v < count; ++v)
                    {
                        const uint8_t* in = begin + v * layout.stride;
                        const uint8_t* o = out.data() + v * outStride;
                        // With the identity the products are by 1 and 0 and must return the input
                        // exactly; only the other matrix is allowed rounding differences.
                        const float tolerance = identity ? 0.0f : 1e-5f;
                        ExpectVectorNear(ReadVector3(o), m.MultiplyPoint3(ReadVector3(in)), tolerance);
                        int at = 12;
                        if (group >= 2)
                        {
                            // The expected normal is the direct MultiplyVector3 product. No
                            // inverse transpose and no renormalizing is added, and the tangent
                            // below is treated the same way.
                            ExpectVectorNear(ReadVector3(o + at), m.MultiplyVector3(ReadVector3(in + 12)), tolerance);
                            at += 12;
                        }
                        // Compared as bytes because the content is noise. With 0 extra bytes the
                        // comparison passes trivially.
                        EXPECT_EQ(0, std::memcmp(o + at, in + layout.extraOffset, extraBytes));
                        at += extraBytes;
                        if (group == 3)
                        {
                            ExpectVectorNear(ReadVector3(o + at), m.MultiplyVector3(ReadVector3(in + layout.tangentOffset)), tolerance);
                            // The fourth tangent float must be copied, not transformed.
                            EXPECT_EQ(0, std::memcmp(o + at + 12, in + layout.tangentOffset + 12, 4));
                        }
                    }
                }
            }
        }
    }
}

TEST(TransformVertices, RangeCountsWholeVerticesOnly)
{
    const Matrix4x4f m = TestMatrix();
    float positions[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(positions);

    struct Case { const char* name; ptrdiff_t endOffset; int stride; int expected; };
    // Only whole vertices count: 29 bytes at stride 12 give 2, and the last 5 bytes are ignored. A
    // range or stride that is zero or negative gives 0; dividing 36 by -12 and storing -3 as an
    // unsigned count would instead be huge.
    const Case cases[] = {
        {"not a multiple of the stride", 2 * 12 + 5, 12, 2},
        {"end before begin", -12, 12, 0},
        {"empty", 0, 12, 0},
        {"zero stride", 36, 0, 0},
        {"negative stride", 36, -12, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GuardedOutput out(12 * c.expected);
        // Entry 0 has neither extra bytes nor tangents, so the extra pointer is a placeholder and
        // the tangent pointer is null.
        TransformVerticesTable[0](begin, begin + c.endOffset, begin, m, out.data(), c.stride, nullptr);
        out.ExpectOnlyOutputWritten();
        for (int v = 0; v < c.expected; ++v)
            ExpectVectorNear(ReadVector3(out.data() + 12 * v), m.MultiplyPoint3(ReadVector3(begin + 12 * v)), 1e-5f);
        EXPECT_EQ(CountWholeVertices(begin, begin + c.endOffset, c.stride), size_t(c.expected));
    }
}

TEST(TransformVertices, TableSelection)
{
    struct Case { int extraBytes; bool sharesStride, normal, tangent; int expected; };
    // A valid index is six times the group, counted from 0, plus the extra bytes divided by 4: 8
    // bytes with normals give 6 + 2 = 8, and 4 bytes with tangents give 12 + 1 = 13. Unsupported
    // combinations give -1.
    const Case cases[] = {
        {0, true, false, false, 0},
        {4, true, false, false, 1},
        {20, true, false, false, 5},
        {8, true, true, false, 8},
        {4, true, true, true, 13},
        {20, true, true, true, 17},
        {24, true, false, false, -1},  // too many copied bytes
        {6, true, false, false, -1},   // not whole floats
        {-4, true, false, false, -1},
        {8, false, true, false, -1},   // copied bytes from a stream with its own stride
        {0, true, false, true, -1},    // tangents need normals
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTransformVerticesTableIndex(c.extraBytes, c.sharesStride, c.normal, c.tangent), c.expected)
            << c.extraBytes << " " << c.sharesStride << c.normal << c.tangent;
}

TEST(TransformSpriteVertices, LayoutsAndConstantAttributes)
{
    struct Routine { const char* name; TransformSpriteVerticesFunc func; int outStride; bool normal, tangent; };
    // Output strides add up as 12 for the position, 12 for the normal if present, 4 for the color,
    // 8 for the two copied floats and 16 for the tangent if present.
    const Routine routines[] = {
        {"plain", TransformSpriteVertices, 24, false, false},
        {"normal", TransformSpriteVerticesNormal, 36, true, false},
        {"normal and tangent", TransformSpriteVerticesNormalTangent, 52, true, true},
    };
    const float input[3][5] = {{1, 2, 3, 0.25f, 0.5f}, {-1, 0, 2, 0.75f, 1}, {0, 0, 0, 0, 0}};
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(input);
    const uint32_t color = ColorRGBA32(10, 20, 30, 40).GetUInt32();
    for (const Routine& r : routines)
    {
        for (const Matrix4x4f& m : {Matrix4x4f().SetIdentity(), TestMatrix()})
        {
            SCOPED_TRACE(r.name);
            // Two whole vertices and a partial third.
            GuardedOutput out(size_t(r.outStride) * 2);
            // The range ends after the third position but before its last 8 bytes, so that vertex
            // must be dropped although its position could be read.
            r.func(begin, begin + 2 * 20 + 12, m, out.data(), color);
            out.ExpectOnlyOutputWritten();
            for (int v = 0; v < 2; ++v)
            {
                const uint8_t* o = out.data() + v * r.outStride;
                ExpectVectorNear(ReadVector3(o), m.MultiplyPoint3(ReadVector3(begin + 20 * v)), 1e-5f);
                int at = 12;
                if (r.normal)
                {
                    // The normal depends on the matrix alone and is the same for both vertices. It
                    // is compared exactly with the negated axis, so its length must be left as it
                    // is.
                    EXPECT_EQ(ReadVector3(o + at), -m.GetAxisZ());
                    at += 12;
                }
                uint32_t written;
                std::memcpy(&written, o + at, 4);
                EXPECT_EQ(written, color);
                EXPECT_EQ(0, std::memcmp(o + at + 4, begin + 20 * v + 12, 8));
                // Steps over the color and the two floats together, which puts the tangent at 36.
                at += 12;
                if (r.tangent)
                {
                    EXPECT_EQ(ReadVector3(o + at), m.GetAxisX());
                    float w;
                    std::memcpy(&w, o + at + 12, 4);
                    EXPECT_EQ(w, -1.0f);
                }
            }
        }
        GuardedOutput none(0);
        r.func(begin, begin, TestMatrix(), none.data(), color);
        none.ExpectOnlyOutputWritten();
    }

    // Identity: normal (0, 0, -1), tangent (1, 0, 0, -1).
    GuardedOutput out(52);
    TransformSpriteVerticesNormalTangent(begin, begin + 20, Matrix4x4f().SetIdentity(), out.data(), color);
    EXPECT_EQ(ReadVector3(out.data() + 12), Vector3f(0, 0, -1));
    EXPECT_EQ(ReadVector3(out.data() + 36), Vector3f(1, 0, 0));

    // Tangents without normals fall back to the plain routine here, whereas
    // GetTransformVerticesTableIndex answers that combination with -1.
    EXPECT_EQ(SelectTransformSpriteVertices(true, true), &TransformSpriteVerticesNormalTangent);
    EXPECT_EQ(SelectTransformSpriteVertices(true, false), &TransformSpriteVerticesNormal);
    EXPECT_EQ(SelectTransformSpriteVertices(false, true), &TransformSpriteVertices);
    EXPECT_EQ(SelectTransformSpriteVertices(false, false), &TransformSpriteVertices);
}

namespace
{
// Skinning matrix Σ w·bone in double precision, applied to one vertex.
void ReferenceSkin(const Matrix4x4f* bones, const int* indices, const float* weights, int boneCount, SkinVertexFormat format,
                   const uint8_t* in, float* out)
{
    // Column-major like the bones: row r of column c is at 4 * c + r, and the translation is at 12
    // to 14.
    double b[16] = {};
    for (int k = 0; k < boneCount; ++k)
        for (int e = 0; e < 16; ++e)
            b[e] += double(weights[k]) * bones[indices[k]][e];
    float v[10];
    std::memcpy(v, in, GetSkinVertexSize(format));
    for (int r = 0; r < 3; ++r)
    {
        out[r] = float(b[r] * v[0] + b[4 + r] * v[1] + b[8 + r] * v[2] + b[12 + r]);
        // Directions leave out the translation column b[12 + r] and are not renormalized.
        if (format != kSkinPosition)
            out[3 + r] = float(b[r] * v[3] + b[4 + r] * v[4] + b[8 + r] * v[5]);
        if (format == kSkinPositionNormalTangent)
            out[6 + r] = float(b[r] * v[6] + b[4 + r] * v[7] + b[8 + r] * v[8]);
    }
    out[9] = v[9];
}
} // namespace

TEST(SkinVertices, AllRoutinesMatchReferenceAndStayInTheirOutput)
{
    TestValues values;
    Matrix4x4f bones[6];
    // The order in which these arguments draw values may differ between compilers; the reference
    // uses the same bones, so the comparison holds either way. The fixed 1.5 keeps the
    // quaternion's length away from zero before Normalize.
    for (Matrix4x4f& b : bones)
        b.SetTRS(Vector3f(values.Next(), values.Next(), values.Next()),
                 Normalize(Quaternionf(values.Next(), values.Next(), values.Next(), 1.5f)), Vector3f(1, 1.5f, 0.75f));

    const int kCount = 7;
    for (SkinVertexFormat format : {kSkinPosition, kSkinPositionNormal, kSkinPositionNormalTangent})
    {
        const int size = GetSkinVertexSize(format);
        std::vector<float> input(size_t(size / 4) * kCount);
        for (float& f : input)
            f = values.Next() * 3.0f;
        const uint8_t* begin = reinterpret_cast<const uint8_t*>(input.data());

        uint32_t oneIndices[kCount];
        TwoBoneInfluence two[kCount];
        BoneInfluence four[kCount];
        for (int v = 0; v < kCount; ++v)
        {
            oneIndices[v] = uint32_t(v % 6);
            // The offsets differ modulo 6, so a vertex never names one bone twice: vertex 2 gets
            // bones 3 and 0 here, and bones 2, 4, 5 and 1 below. Unequal weights make a swapped
            // pair visible.
            two[v] = {0.7f, 0.3f, int32_t((v + 1) % 6), int32_t((v + 4) % 6)};
            four[v] = {{0.4f, 0.3f, 0.2f, 0.1f}, {int32_t(v % 6), int32_t((v + 2) % 6), int32_t((v + 3) % 6), int32_t((v + 5) % 6)}};
        }

        for (int bonesPerVertex : {1, 2, 4})
        {
            SCOPED_TRACE(testing::Message() << "format " << format << ", bones " << bonesPerVertex);
            GuardedOutput out(size_t(size) * kCount);
            // A partial trailing vertex in the range is not processed.
            std::vector<float> padded(input);
            padded.push_back(1.0f);
            const uint8_t* paddedBegin = reinterpret_cast<const uint8_t*>(padded.data());
            // Ends 4 bytes past the last whole vertex, exactly at the end of padded, so even a
            // routine that read those bytes would stay in the buffer and be caught by the guards
            // when writing.
            const uint8_t* end = paddedBegin + size * kCount + 4;
            if (bonesPerVertex == 1)
                SkinVertices1Bone(format, bones, paddedBegin, end, oneIndices, out.data());
            else if (bonesPerVertex == 2)
                SkinVertices2Bones(format, bones, paddedBegin, end, two, out.data());
            else
                SkinVertices4Bones(format, bones, paddedBegin, end, four, out.data());
            out.ExpectOnlyOutputWritten();

            for (int v = 0; v < kCount; ++v)
            {
                // The three influence forms are brought into one index and weight list so that a
                // single reference serves them all; one bone is simply weight 1.
                int indices[4];
                float weights[4];
                if (bonesPerVertex == 1)
                {
                    indices[0] = int(oneIndices[v]);
                    weights[0] = 1.0f;
                }
                else if (bonesPerVertex == 2)
                {
                    indices[0] = two[v].index0;
                    indices[1] = two[v].index1;
                    weights[0] = two[v].weight0;
                    weights[1] = two[v].weight1;
                }
                else
                {
                    for (int k = 0; k < 4; ++k)
                    {
                        indices[k] = four[v].boneIndex[k];
                        weights[k] = four[v].weight[k];
                    }
                }
                float expected[10];
                ReferenceSkin(bones, indices, weights, bonesPerVertex, format, begin + v * size, expected);
                float got[10];
                std::memcpy(got, out.data() + v * size, size);
                for (int f = 0; f < size / 4; ++f)
                {
                    // Float 9 is reached only in the 40-byte format. It is copied rather than
                    // computed, so it must match exactly.
                    if (f == 9)
                        EXPECT_EQ(got[f], expected[f]) << "tangent w of vertex " << v;
                    else
                        EXPECT_NEAR(got[f], expected[f], 2e-5f) << "float " << f << " of vertex " << v;
                }
            }
        }
    }
}

TEST(SkinVertices, IdentityAndWeightEdgeCases)
{
    Matrix4x4f bones[2];
    bones[0].SetTranslate(Vector3f(1, 0, 0));
    bones[1].SetTranslate(Vector3f(3, 0, 0));
    const float origin[10] = {0, 0, 0, 0, 1, 0, 1, 0, 0, -1};
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(origin);

    float out[10];
    // Halfway between translations 1 and 3 gives 0.5 * 1 + 0.5 * 3 = 2, which floats hold exactly,
    // so no tolerance is needed. The normal's y stays 1 because translation does not act on
    // directions.
    const TwoBoneInfluence half = {0.5f, 0.5f, 0, 1};
    SkinVertices2Bones(kSkinPositionNormalTangent, bones, begin, begin + 40, &half, reinterpret_cast<uint8_t*>(out));
    EXPECT_EQ(ReadVector3(reinterpret_cast<uint8_t*>(out)), Vector3f(2, 0, 0));
    EXPECT_EQ(out[4], 1.0f);

    // Weights (1, 0) give exactly the one-bone result of index0.
    float two[10], one[10];
    const TwoBoneInfluence first = {1.0f, 0.0f, 1, 0};
    const uint32_t index = 1;
    SkinVertices2Bones(kSkinPositionNormalTangent, bones, begin, begin + 40, &first, reinterpret_cast<uint8_t*>(two));
    SkinVertices1Bone(kSkinPositionNormalTangent, bones, begin, begin + 40, &index, reinterpret_cast<uint8_t*>(one));
    EXPECT_EQ(0, std::memcmp(two, one, 40));

    // An identity bone reproduces every attribute exactly.
    Matrix4x4f identity;
    identity.SetIdentity();
    // Keep negative zero out of this vertex: adding the zero products could turn it into +0 and
    // fail the byte comparison.
    const float vertex[10] = {0.1f, -7.25f, 3e5f, 0.6f, 0.8f, 0.0f, 0.0f, 0.6f, -0.8f, 1.0f};
    const uint32_t zero = 0;
    SkinVertices1Bone(kSkinPositionNormalTangent, &identity, reinterpret_cast<const uint8_t*>(vertex),
                      reinterpret_cast<const uint8_t*>(vertex) + 40, &zero, reinterpret_cast<uint8_t*>(out));
    EXPECT_EQ(0, std::memcmp(out, vertex, 40));

    // Count 0 and an end before the begin process nothing.
    GuardedOutput none(0);
    // The influence pointer is null in both calls because no vertex is processed. In the second
    // call the range is -12 bytes, which must not turn into a large unsigned count.
    SkinVertices4Bones(kSkinPosition, bones, begin, begin, nullptr, none.data());
    SkinVertices1Bone(kSkinPosition, bones, begin + 12, begin, nullptr, none.data());
    none.ExpectOnlyOutputWritten();

    struct Case { bool normals, tangents, ok; SkinVertexFormat format; };
    const Case cases[] = {
        {true, true, true, kSkinPositionNormalTangent},
        {false, false, true, kSkinPosition},
        {true, false, true, kSkinPositionNormal},
        {false, true, false, kSkinPosition},
    };
    for (const Case& c : cases)
    {
        SkinVertexFormat format = kSkinPosition;
        EXPECT_EQ(SelectSkinVertexFormat(c.normals, c.tangents, format), c.ok);
        // When the combination is refused the format is not examined, so the format in the last
        // case is only a filler.
        if (c.ok)
        {
            EXPECT_EQ(format, c.format);
        }
    }
}

TEST(VectorRoutines, ResultsFollowTheDocumentedOperationOrder)
{
    // Each product-sum is one multiply then separate multiply-adds in a fixed
    // order; a plain scalar loop written in that order gives identical bits.
    TestValues values;
    Matrix4x4f bones[4];
    for (Matrix4x4f& b : bones)
        b = values.NextMatrix();
    const BoneInfluence influence = {{0.4f, 0.3f, 0.2f, 0.1f}, {0, 1, 2, 3}};
    float vertex[10];
    for (float& f : vertex)
        f = values.Next() * 10.0f;

    float blended[16];
    for (int e = 0; e < 16; ++e)
    {
        // Product and sum must round separately. If this file were built so that they are fused
        // into one step, the last bits here could change and the comparison would fail.
        float s = influence.weight[0] * bones[0][e];
        s = s + influence.weight[1] * bones[1][e];
        s = s + influence.weight[2] * bones[2][e];
        s = s + influence.weight[3] * bones[3][e];
        blended[e] = s;
    }
    float expected[10];
    for (int r = 0; r < 3; ++r)
    {
        // Positions start from the translation and then add x, y and z; starting from the x
        // product could round differently.
        float p = blended[12 + r];
        p = p + blended[r] * vertex[0];
        p = p + blended[4 + r] * vertex[1];
        p = p + blended[8 + r] * vertex[2];
        expected[r] = p;
        // Pass 1 covers the normal in floats 3 to 5, pass 2 the tangent in floats 6 to 8.
        for (int a = 1; a < 3; ++a)
        {
            float n = blended[r] * vertex[3 * a];
            n = n + blended[4 + r] * vertex[3 * a + 1];
            n = n + blended[8 + r] * vertex[3 * a + 2];
            expected[3 * a + r] = n;
        }
    }
    expected[9] = vertex[9];
    float skinned[10];
    SkinVertices4Bones(kSkinPositionNormalTangent, bones, reinterpret_cast<const uint8_t*>(vertex),
                       reinterpret_cast<const uint8_t*>(vertex) + 40, &influence, reinterpret_cast<uint8_t*>(skinned));
    EXPECT_EQ(0, std::memcmp(skinned, expected, 40));

    Matrix4x4f product, scalar;
    MultiplyMatrices4x4(&bones[0], &bones[1], &product);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
        {
            // Row i of the first matrix times column j of the second, summed from index 0 to 3.
            // The loop order over elements does not matter, only the order inside each sum.
            float s = bones[0].Get(i, 0) * bones[1].Get(0, j);
            s = s + bones[0].Get(i, 1) * bones[1].Get(1, j);
            s = s + bones[0].Get(i, 2) * bones[1].Get(2, j);
            s = s + bones[0].Get(i, 3) * bones[1].Get(3, j);
            scalar.Get(i, j) = s;
        }
    ExpectMatrixBitsEqual(product, scalar);
}
