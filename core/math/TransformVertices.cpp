#include "core/math/TransformVertices.h"
#include "core/math/Simd4f.h"
#include <cstring>

namespace
{
struct MatrixColumns
{
    Simd4f c0, c1, c2, c3;

    explicit MatrixColumns(const Matrix4x4f& m)
        : c0(Simd4fLoad(m.m_Data)), c1(Simd4fLoad(m.m_Data + 4)), c2(Simd4fLoad(m.m_Data + 8)), c3(Simd4fLoad(m.m_Data + 12)) {}
};

// Every vertex but the last loads whole 16-byte groups and stores whole
// registers: a load may read into the following attribute or vertex (all inside
// the input), and a store's spill into the next attribute's place is
// overwritten by the next store. The last vertex reads and writes exactly its
// attributes, so nothing outside the input is read and nothing past
// count × output stride is written.

// The three floats at p, each in all four lanes.
template<bool Exact>
inline void LoadSplat3(const uint8_t* p, Simd4f& x, Simd4f& y, Simd4f& z)
{
    if constexpr (Exact)
    {
        x = Simd4fSplat(LoadFloatUnaligned(p));
        y = Simd4fSplat(LoadFloatUnaligned(p + 4));
        z = Simd4fSplat(LoadFloatUnaligned(p + 8));
    }
    else
    {
        const Simd4f v = Simd4fLoad(p);
        x = Simd4fSplatLane<0>(v);
        y = Simd4fSplatLane<1>(v);
        z = Simd4fSplatLane<2>(v);
    }
}

template<bool Exact>
inline void Store3(uint8_t* p, Simd4f v)
{
    if constexpr (Exact)
        Simd4fStore3(p, v);
    else
        Simd4fStore(p, v);
}

// col3 + col0·x + col1·y + col2·z.
template<bool Exact>
inline Simd4f TransformPoint(const MatrixColumns& m, const uint8_t* p)
{
    Simd4f x, y, z;
    LoadSplat3<Exact>(p, x, y, z);
    Simd4f r = Simd4fMulAdd(m.c3, m.c0, x);
    r = Simd4fMulAdd(r, m.c1, y);
    return Simd4fMulAdd(r, m.c2, z);
}

// col0·x + col1·y + col2·z.
template<bool Exact>
inline Simd4f TransformDirection(const MatrixColumns& m, const uint8_t* p)
{
    Simd4f x, y, z;
    LoadSplat3<Exact>(p, x, y, z);
    Simd4f r = Simd4fMul(m.c0, x);
    r = Simd4fMulAdd(r, m.c1, y);
    return Simd4fMulAdd(r, m.c2, z);
}

template<int Group, int ExtraBytes, bool Exact>
inline void TransformOneVertex(const MatrixColumns& m, const uint8_t* pos, const uint8_t* extra, const uint8_t* tangent, uint8_t* out)
{
    Store3<Exact>(out, TransformPoint<Exact>(m, pos));
    out += 12;
    if constexpr (Group >= 2)
    {
        Store3<Exact>(out, TransformDirection<Exact>(m, pos + 12));
        out += 12;
    }
    if constexpr (ExtraBytes > 0)
    {
        std::memcpy(out, extra, ExtraBytes);
        out += ExtraBytes;
    }
    if constexpr (Group == 3)
    {
        // The tangent is 16 bytes in input and output: whole loads and stores stay inside it.
        Simd4fStore(out, TransformDirection<false>(m, tangent));
        std::memcpy(out + 12, tangent + 12, 4);
    }
}

template<int Group, int ExtraBytes>
void TransformVerticesEntry(const uint8_t* inPositions, const uint8_t* inEnd, const uint8_t* inExtra,
                            const Matrix4x4f& matrix, uint8_t* out, int stride, const uint8_t* inTangents)
{
    const size_t count = CountWholeVertices(inPositions, inEnd, stride);
    if (count == 0)
        return;
    constexpr int outStride = 12 + (Group >= 2 ? 12 : 0) + ExtraBytes + (Group == 3 ? 16 : 0);
    const MatrixColumns m(matrix);
    const uint8_t* pos = inPositions;
    const uint8_t* extra = inExtra;
    const uint8_t* tangent = inTangents;
    for (size_t i = 0; i + 1 < count; ++i)
    {
        TransformOneVertex<Group, ExtraBytes, false>(m, pos, extra, tangent, out);
        pos += stride;
        extra += stride;
        tangent += stride;
        out += outStride;
    }
    TransformOneVertex<Group, ExtraBytes, true>(m, pos, extra, tangent, out);
}

template<bool Normal, bool Tangent, bool Exact>
inline void TransformOneSprite(const MatrixColumns& m, const float* normal, const float* tangent, uint32_t color,
                               const uint8_t* in, uint8_t* out)
{
    Store3<Exact>(out, TransformPoint<Exact>(m, in));
    out += 12;
    if constexpr (Normal)
    {
        std::memcpy(out, normal, 12);
        out += 12;
    }
    std::memcpy(out, &color, 4);
    std::memcpy(out + 4, in + 12, 8);
    out += 12;
    if constexpr (Tangent)
        std::memcpy(out, tangent, 16);
}

template<bool Normal, bool Tangent>
void TransformSpriteVerticesImpl(const uint8_t* begin, const uint8_t* end, const Matrix4x4f& matrix, uint8_t* out, uint32_t color)
{
    const size_t count = CountWholeVertices(begin, end, kSpriteInputStride);
    if (count == 0)
        return;
    constexpr int outStride = 24 + (Normal ? 12 : 0) + (Tangent ? 16 : 0);
    const MatrixColumns m(matrix);
    const float normal[3] = {-matrix.m_Data[8], -matrix.m_Data[9], -matrix.m_Data[10]};
    const float tangent[4] = {matrix.m_Data[0], matrix.m_Data[1], matrix.m_Data[2], -1.0f};
    const uint8_t* in = begin;
    for (size_t i = 0; i + 1 < count; ++i, in += kSpriteInputStride, out += outStride)
        TransformOneSprite<Normal, Tangent, false>(m, normal, tangent, color, in, out);
    TransformOneSprite<Normal, Tangent, true>(m, normal, tangent, color, in, out);
}
} // namespace

const TransformVerticesFunc TransformVerticesTable[kTransformVerticesTableSize] = {
    TransformVerticesEntry<1, 0>, TransformVerticesEntry<1, 4>, TransformVerticesEntry<1, 8>,
    TransformVerticesEntry<1, 12>, TransformVerticesEntry<1, 16>, TransformVerticesEntry<1, 20>,
    TransformVerticesEntry<2, 0>, TransformVerticesEntry<2, 4>, TransformVerticesEntry<2, 8>,
    TransformVerticesEntry<2, 12>, TransformVerticesEntry<2, 16>, TransformVerticesEntry<2, 20>,
    TransformVerticesEntry<3, 0>, TransformVerticesEntry<3, 4>, TransformVerticesEntry<3, 8>,
    TransformVerticesEntry<3, 12>, TransformVerticesEntry<3, 16>, TransformVerticesEntry<3, 20>,
};

int GetTransformVerticesTableIndex(int extraBytes, bool extraSharesStride, bool hasNormal, bool hasTangent)
{
    if (extraBytes < 0 || extraBytes > kTransformVerticesMaxExtraBytes || extraBytes % 4 != 0)
        return -1;
    if (!extraSharesStride || (hasTangent && !hasNormal))
        return -1;
    const int group = hasTangent ? 3 : (hasNormal ? 2 : 1);
    return 6 * (group - 1) + extraBytes / 4;
}

void TransformSpriteVertices(const uint8_t* begin, const uint8_t* end, const Matrix4x4f& matrix, uint8_t* out, uint32_t color)
{
    TransformSpriteVerticesImpl<false, false>(begin, end, matrix, out, color);
}

void TransformSpriteVerticesNormal(const uint8_t* begin, const uint8_t* end, const Matrix4x4f& matrix, uint8_t* out, uint32_t color)
{
    TransformSpriteVerticesImpl<true, false>(begin, end, matrix, out, color);
}

void TransformSpriteVerticesNormalTangent(const uint8_t* begin, const uint8_t* end, const Matrix4x4f& matrix, uint8_t* out, uint32_t color)
{
    TransformSpriteVerticesImpl<true, true>(begin, end, matrix, out, color);
}

TransformSpriteVerticesFunc SelectTransformSpriteVertices(bool wantNormal, bool wantTangent)
{
    if (wantNormal && wantTangent)
        return TransformSpriteVerticesNormalTangent;
    if (wantNormal)
        return TransformSpriteVerticesNormal;
    return TransformSpriteVertices;
}
