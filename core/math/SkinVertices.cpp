/*
 * Deforms vertex arrays on the CPU by one, two or four bone matrices per vertex. Each public
 * function switches once on the format and enters a loop template compiled for that layout. The
 * loop takes or blends the bone's matrix columns, then SkinOne applies them to one vertex and
 * writes it at the same offset in the output. No state is kept between calls, and input and output
 * advance by the same vertex size.
 */
#include "core/math/SkinVertices.h"
#include "core/math/Simd4f.h"
#include "core/math/TransformVertices.h"
#include <cstring>

namespace
{
// A bone matrix, or a weighted sum of several, held by columns: m_Data is read four floats at a
// time, and c3 is the translation that SkinOne adds to positions.
struct BoneColumns
{
    Simd4f c0, c1, c2, c3;
};

inline BoneColumns LoadBone(const Matrix4x4f& m)
{
    return BoneColumns{Simd4fLoad(m.m_Data), Simd4fLoad(m.m_Data + 4), Simd4fLoad(m.m_Data + 8), Simd4fLoad(m.m_Data + 12)};
}

// first weight: one multiply per column.
inline BoneColumns Weighted(const Matrix4x4f& m, float weight)
{
    // All four lanes of each column are scaled, so the translation is blended by the same weights
    // as the rotation.
    const Simd4f w = Simd4fSplat(weight);
    return BoneColumns{Simd4fMul(Simd4fLoad(m.m_Data), w), Simd4fMul(Simd4fLoad(m.m_Data + 4), w),
                       Simd4fMul(Simd4fLoad(m.m_Data + 8), w), Simd4fMul(Simd4fLoad(m.m_Data + 12), w)};
}

// later weights: one multiply-add per column.
inline void AddWeighted(BoneColumns& b, const Matrix4x4f& m, float weight)
{
    const Simd4f w = Simd4fSplat(weight);
    b.c0 = Simd4fMulAdd(b.c0, Simd4fLoad(m.m_Data), w);
    b.c1 = Simd4fMulAdd(b.c1, Simd4fLoad(m.m_Data + 4), w);
    b.c2 = Simd4fMulAdd(b.c2, Simd4fLoad(m.m_Data + 8), w);
    b.c3 = Simd4fMulAdd(b.c3, Simd4fLoad(m.m_Data + 12), w);
}

// Handles one vertex of unaligned bytes. The format tests are resolved at compile time, so a
// position-only loop never reads or writes beyond the 12 bytes of its vertex.
template<SkinVertexFormat Format>
inline void SkinOne(const BoneColumns& b, const uint8_t* in, uint8_t* out)
{
    // Starting from c3 gives the position an implied w of 1: for (1, 2, 3) the sum is c3 + c0 * 1
    // + c1 * 2 + c2 * 3.
    Simd4f p = Simd4fMulAdd(b.c3, b.c0, Simd4fSplat(LoadFloatUnaligned(in)));
    p = Simd4fMulAdd(p, b.c1, Simd4fSplat(LoadFloatUnaligned(in + 4)));
    p = Simd4fMulAdd(p, b.c2, Simd4fSplat(LoadFloatUnaligned(in + 8)));
    // Only three lanes are stored; a fourth would overwrite what follows the position, or run past
    // the buffer at the last vertex.
    Simd4fStore3(out, p);
    if constexpr (Format != kSkinPosition)
    {
        // Directions leave out c3, so translation does not affect them. The result is not
        // renormalised: a bone with a uniform scale of 2 doubles the normal's length.
        Simd4f n = Simd4fMul(b.c0, Simd4fSplat(LoadFloatUnaligned(in + 12)));
        n = Simd4fMulAdd(n, b.c1, Simd4fSplat(LoadFloatUnaligned(in + 16)));
        n = Simd4fMulAdd(n, b.c2, Simd4fSplat(LoadFloatUnaligned(in + 20)));
        Simd4fStore3(out + 12, n);
    }
    if constexpr (Format == kSkinPositionNormalTangent)
    {
        Simd4f t = Simd4fMul(b.c0, Simd4fSplat(LoadFloatUnaligned(in + 24)));
        t = Simd4fMulAdd(t, b.c1, Simd4fSplat(LoadFloatUnaligned(in + 28)));
        t = Simd4fMulAdd(t, b.c2, Simd4fSplat(LoadFloatUnaligned(in + 32)));
        Simd4fStore3(out + 24, t);
        // The fourth tangent float is copied unchanged, whatever the bones do.
        std::memcpy(out + 36, in + 36, 4);
    }
}

// Serves as the stride of both arrays, and must agree with GetSkinVertexSize and the offsets in
// SkinOne.
template<SkinVertexFormat Format>
constexpr int kVertexSize = Format == kSkinPosition ? 12 : (Format == kSkinPositionNormal ? 24 : 40);

template<SkinVertexFormat Format>
void Skin1(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const uint32_t* indices, uint8_t* out)
{
    // The count comes from the vertex range alone, so indices must hold at least that many entries
    // and out must have room for as many vertices.
    const size_t count = CountWholeVertices(begin, end, kVertexSize<Format>);
    for (size_t i = 0; i < count; ++i)
        SkinOne<Format>(LoadBone(bones[indices[i]]), begin + i * kVertexSize<Format>, out + i * kVertexSize<Format>);
}

template<SkinVertexFormat Format>
void Skin2(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const TwoBoneInfluence* influences, uint8_t* out)
{
    const size_t count = CountWholeVertices(begin, end, kVertexSize<Format>);
    for (size_t i = 0; i < count; ++i)
    {
        const TwoBoneInfluence& inf = influences[i];
        // The matrices are blended first and the vertex is transformed once. With weights 0.25 and
        // 0.75 and bones that translate x by 0 and 4, c3 gets x = 3. Weights that sum to less than
        // 1 pull the position towards the origin.
        BoneColumns b = Weighted(bones[inf.index0], inf.weight0);
        AddWeighted(b, bones[inf.index1], inf.weight1);
        SkinOne<Format>(b, begin + i * kVertexSize<Format>, out + i * kVertexSize<Format>);
    }
}

template<SkinVertexFormat Format>
void Skin4(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const BoneInfluence* influences, uint8_t* out)
{
    const size_t count = CountWholeVertices(begin, end, kVertexSize<Format>);
    for (size_t i = 0; i < count; ++i)
    {
        const BoneInfluence& inf = influences[i];
        // All four slots are read without testing the weight, so an unused slot still needs an
        // index inside the bone array. The order of the additions affects rounding, so changing it
        // can alter the last bits.
        BoneColumns b = Weighted(bones[inf.boneIndex[0]], inf.weight[0]);
        AddWeighted(b, bones[inf.boneIndex[1]], inf.weight[1]);
        AddWeighted(b, bones[inf.boneIndex[2]], inf.weight[2]);
        AddWeighted(b, bones[inf.boneIndex[3]], inf.weight[3]);
        SkinOne<Format>(b, begin + i * kVertexSize<Format>, out + i * kVertexSize<Format>);
    }
}
} // namespace

int GetSkinVertexSize(SkinVertexFormat format)
{
    // A value outside the enum yields 0, which callers must not use as a stride or divisor.
    switch (format)
    {
        case kSkinPosition: return 12;
        case kSkinPositionNormal: return 24;
        case kSkinPositionNormalTangent: return 40;
    }
    return 0;
}

// On false, format keeps its previous value.
bool SelectSkinVertexFormat(bool hasNormals, bool hasTangents, SkinVertexFormat& format)
{
    if (hasNormals && hasTangents)
        format = kSkinPositionNormalTangent;
    else if (!hasNormals && !hasTangents)
        format = kSkinPosition;
    else if (hasNormals)
        format = kSkinPositionNormal;
    else
        return false;
    return true;
}

void SkinVertices1Bone(SkinVertexFormat format, const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end,
                       const uint32_t* boneIndices, uint8_t* out)
{
    // A format outside the enum matches no case, so nothing is written to out and no error is
    // reported.
    switch (format)
    {
        case kSkinPosition: Skin1<kSkinPosition>(bones, begin, end, boneIndices, out); break;
        case kSkinPositionNormal: Skin1<kSkinPositionNormal>(bones, begin, end, boneIndices, out); break;
        case kSkinPositionNormalTangent: Skin1<kSkinPositionNormalTangent>(bones, begin, end, boneIndices, out); break;
    }
}

void SkinVertices2Bones(SkinVertexFormat format, const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end,
                        const TwoBoneInfluence* influences, uint8_t* out)
{
    // Each case instantiates its own loop, so a new format needs a case in all three dispatchers
    // as well as a size and a branch in SkinOne.
    switch (format)
    {
        case kSkinPosition: Skin2<kSkinPosition>(bones, begin, end, influences, out); break;
        case kSkinPositionNormal: Skin2<kSkinPositionNormal>(bones, begin, end, influences, out); break;
        case kSkinPositionNormalTangent: Skin2<kSkinPositionNormalTangent>(bones, begin, end, influences, out); break;
    }
}

void SkinVertices4Bones(SkinVertexFormat format, const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end,
                        const BoneInfluence* influences, uint8_t* out)
{
    switch (format)
    {
        case kSkinPosition: Skin4<kSkinPosition>(bones, begin, end, influences, out); break;
        case kSkinPositionNormal: Skin4<kSkinPositionNormal>(bones, begin, end, influences, out); break;
        case kSkinPositionNormalTangent: Skin4<kSkinPositionNormalTangent>(bones, begin, end, influences, out); break;
    }
}
