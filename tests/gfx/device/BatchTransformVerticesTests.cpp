/*
 * Checks that vertices copied into a batch come out transformed, tightly packed and with the right
 * byte count. Small hand-made vertices fix the exact results for positions, normals, tangents and
 * copied bytes. A larger generated set then runs through both the chosen path and the portable
 * one, whose outputs must match byte for byte. The last test covers packed source vertices and the
 * shifting of indices by a base vertex.
 */
#include "gfx/device/BatchTransformVertices.h"
#include "core/math/Matrix3x3.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Source vertices of a given stride: position, normal at 12, tangent at 24,
// then copy words; values differ per vertex and per float.
std::vector<uint8_t> MakeVertices(uint32_t count, uint32_t stride)
{
    std::vector<uint8_t> bytes(size_t(count) * stride);
    for (size_t i = 0; i < bytes.size() / 4; ++i)
    {
        // The values run from -11 to about 24.5 and repeat after 97 floats. That cycle shares no
        // factor with the 16 or 12 floats of a vertex, so neighbouring vertices differ.
        const float value = 0.37f * float(i % 97) - 11.0f;
        memcpy(bytes.data() + 4 * i, &value, 4);
    }
    return bytes;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    // Elements 0, 5 and 10 are the first three on the diagonal of the 4x4 matrix.
    m.m_Data[0] = x;
    m.m_Data[5] = y;
    m.m_Data[10] = z;
    return m;
}

std::vector<float> Floats(const std::vector<uint8_t>& bytes, size_t offset, size_t count)
{
    std::vector<float> out(count);
    // Copied rather than read through a float pointer, so any byte offset works.
    memcpy(out.data(), bytes.data() + offset, count * 4);
    return out;
}

TEST(BatchTransformVertices, IdentityCopiesAndNormalScaling)
{
    // position, normal, 4 copy bytes: 28-byte source, 28-byte output.
    std::vector<uint8_t> source(28);
    const float v[7] = {1, 2, 3, 0, 1, 0, 0};
    memcpy(source.data(), v, 24);
    const uint32_t color = 0x11223344;
    memcpy(source.data() + 24, &color, 4);
    Matrix4x4f identity;
    identity.SetIdentity();
    std::vector<uint8_t> out(28);
    // The normal is at byte 12 and -1 means no tangent. The copied bytes come from the source
    // vertex itself, and the result is the number of bytes written.
    EXPECT_EQ(BatchTransformVertices(out.data(), identity, 1, source.data(), 12, -1, 28, source.data() + 24, 4, 28, 0), 28u);
    EXPECT_EQ(out, source);

    const float n[3] = {1, 1, 0};
    memcpy(source.data() + 12, n, 12);
    const Matrix4x4f scale = Scale(2, 1, 1);
    // With 0x10 the normal is multiplied by the inverse scale, so its x of 1 becomes 0.5; without
    // it, below, it becomes 2. Neither result is brought back to unit length.
    BatchTransformVertices(out.data(), scale, 1, source.data(), 12, -1, 28, nullptr, 0, 0, 0x10);
    EXPECT_EQ(Floats(out, 0, 6), (std::vector<float>{2, 2, 3, 0.5f, 1, 0}));
    BatchTransformVertices(out.data(), scale, 1, source.data(), 12, -1, 28, nullptr, 0, 0, 0);
    EXPECT_EQ(Floats(out, 0, 6), (std::vector<float>{2, 2, 3, 2, 1, 0}));
}

TEST(BatchTransformVertices, TangentTurnsAndKeepsW)
{
    // position, normal, tangent at 24: 40 bytes.
    std::vector<uint8_t> source(40, 0);
    const float t[4] = {1, 0, 0, -1};
    memcpy(source.data() + 24, t, 16);
    Matrix4x4f turn;
    turn.SetIdentity();
    // Columns are stored one after another, so this is a quarter turn about z: the x axis goes to
    // y, and the tangent (1, 0, 0) to (0, 1, 0).
    turn.m_Data[0] = 0;
    turn.m_Data[1] = 1;
    turn.m_Data[4] = -1;
    turn.m_Data[5] = 0;
    // For a pure rotation the inverse transpose equals the matrix itself, so both flag values must
    // give the same tangent.
    for (uint32_t flags : {0u, 0x10u})
    {
        std::vector<uint8_t> out(40);
        EXPECT_EQ(BatchTransformVertices(out.data(), turn, 1, source.data(), 12, 24, 40, nullptr, 0, 0, flags), 40u);
        const std::vector<float> tangent = Floats(out, 24, 4);
        EXPECT_NEAR(tangent[0], 0, 1e-6);
        EXPECT_NEAR(tangent[1], 1, 1e-6);
        EXPECT_EQ(tangent[2], 0);
        EXPECT_EQ(tangent[3], -1);
    }
}

TEST(BatchTransformVertices, PathChoiceAndBothPathsWriteTheSameBytes)
{
    struct Case { int normal, tangent; uint32_t copySize; bool separateCopy; uint32_t flags; bool vector; };
    // The last field is the expected path choice. The portable path is expected for 24 copied
    // bytes, a separate copy stream, flag 0x10, a tangent without a normal, a normal not at 12,
    // and a copy size that is not a multiple of 4.
    const Case cases[] = {
        {-1, -1, 0, false, 0, true},  {-1, -1, 8, false, 0, true},  {12, -1, 0, false, 0, true},
        {12, -1, 20, false, 0, true}, {12, 24, 12, false, 0, true}, {12, 24, 4, false, 0, true},
        {12, -1, 24, false, 0, false}, {12, -1, 8, true, 0, false}, {12, -1, 8, false, 0x10, false},
        {-1, 24, 8, false, 0, false},  {24, -1, 0, false, 0, false}, {12, 24, 6, false, 0, false},
    };
    // An odd count, so vertices are left over when they are handled in groups of two or more.
    const uint32_t count = 37, stride = 64;
    const std::vector<uint8_t> source = MakeVertices(count, stride);
    const std::vector<uint8_t> separate = MakeVertices(count, 48);
    Matrix4x4f m;
    // The diagonal becomes 0.7 and the rest lies between about -0.2 and 0.1, so each output
    // component mixes several inputs.
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = 0.1f * float(i % 5) - 0.3f + (i % 5 == 0 ? 1.0f : 0.0f);
    for (const Case& c : cases)
    {
        const uint8_t* copy = c.copySize != 0 ? (c.separateCopy ? separate.data() : source.data() + 40) : nullptr;
        const uint32_t copyStride = c.separateCopy ? 48 : stride;
        EXPECT_EQ(BatchTransformUsesVectorPath(c.normal, c.tangent, stride, copy, c.copySize, copyStride, c.flags),
                  c.vector)
            << c.normal << " " << c.tangent << " " << c.copySize;
        // Only whole 4-byte words are copied: a copy size of 6 counts as 4, which gives 12 + 12 +
        // 4 + 16 = 44 bytes.
        const size_t outStride = 12 + (c.normal >= 0 ? 12 : 0) + c.copySize / 4 * 4 + (c.tangent >= 0 ? 16 : 0);
        // Both buffers have 64 spare bytes with the same fill, so a write past the end by just one
        // path also shows as a difference.
        std::vector<uint8_t> chosen(outStride * count + 64, 0xCD), portable(outStride * count + 64, 0xCD);
        EXPECT_EQ(BatchTransformVertices(chosen.data(), m, count, source.data(), c.normal, c.tangent, stride, copy,
                                         c.copySize, copyStride, c.flags),
                  outStride * count);
        BatchTransformVerticesPortable(portable.data(), m, count, source.data(), c.normal, c.tangent, stride, copy,
                                       c.copySize, copyStride, c.flags);
        EXPECT_EQ(chosen, portable) << c.normal << " " << c.tangent << " " << c.copySize;
    }
}

TEST(BatchTransformVertices, PackedVerticesAndRebasedIndices)
{
    std::vector<uint8_t> source(40);
    // Two vertices of 20 bytes each: a position followed by two more floats. The call below is
    // given the byte size 40, not the vertex count.
    const float v[10] = {1, 2, 3, 0.25f, 0.5f, 4, 5, 6, 0.75f, 1};
    memcpy(source.data(), v, 40);
    Matrix4x4f identity;
    identity.SetIdentity();
    struct Case { bool normal, tangent; size_t stride; };
    // A plain vertex grows from 20 to 24 bytes, a normal adds 12 and a tangent 16. A tangent asked
    // for without a normal is left out, so that case stays at 24.
    for (const Case& c : {Case{false, false, 24}, Case{true, false, 36}, Case{true, true, 52}, Case{false, true, 24}})
    {
        std::vector<uint8_t> out(2 * c.stride);
        EXPECT_EQ(BatchTransformPackedVertices(out.data(), identity, 40, source.data(), 0xFF00FF00, c.normal, c.tangent),
                  2 * c.stride);
        // Reads the second vertex, which is found only if the real output stride is the expected
        // one.
        EXPECT_EQ(Floats(out, c.stride, 3), (std::vector<float>{4, 5, 6}));
    }
    const uint16_t indices[3] = {0, 1, 2};
    uint16_t rebased[3];
    CopyIndicesWithBaseVertex(rebased, indices, 3, 100);
    EXPECT_EQ(std::vector<uint16_t>(rebased, rebased + 3), (std::vector<uint16_t>{100, 101, 102}));
    CopyIndicesWithBaseVertex(rebased, indices, 3, 0);
    EXPECT_EQ(std::vector<uint16_t>(rebased, rebased + 3), (std::vector<uint16_t>{0, 1, 2}));
}
} // namespace
