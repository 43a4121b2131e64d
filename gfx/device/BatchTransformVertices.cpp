/*
 * Packs vertices of an interleaved stream into world space by one of two routes that give the same
 * layout. BatchTransformVertices asks BatchTransformUsesVectorPath about the arguments, then
 * either calls a routine from TransformVerticesTable or hands over to the portable route, which
 * gathers the layout in a PortableLayout and picks one of four instances of a template loop. The
 * check and the call must look up the table with the same values, since the call does not test the
 * index again. Sprite vertices and indices have entry points of their own. Nothing here keeps
 * state or checks the size of the destination.
 */
#include "gfx/device/BatchTransformVertices.h"
#include "core/math/Matrix3x3.h"
#include "core/math/TransformVertices.h"
#include <cstring>

namespace
{
// Copying the bytes lets p have any alignment, which reading through a float pointer would not.
inline void Read3(const uint8_t* p, float v[3]) { memcpy(v, p, 12); }

// The same sums, in the same order, as the vector routines, so both paths
// give the same bits.
inline void TransformPoint(const float* m, const uint8_t* p, float* out)
{
    float v[3];
    Read3(p, v);
    for (int r = 0; r < 3; ++r)
        out[r] = ((m[12 + r] + m[r] * v[0]) + m[4 + r] * v[1]) + m[8 + r] * v[2];
}

// m is a 3x3 column-major matrix given with its column step (4 for the upper
// 3x3 of a 4x4, 3 for a 3x3).
inline void TransformDirection(const float* m, int step, const uint8_t* p, float* out)
{
    float v[3];
    Read3(p, v);
    for (int r = 0; r < 3; ++r)
        out[r] = (m[r] * v[0] + m[step + r] * v[1]) + m[2 * step + r] * v[2];
}

// Values that stay constant over one batch. The pointers are borrowed, so the matrices and the
// copy stream must outlive the loop.
struct PortableLayout
{
    const float* matrix;
    const float* normalMatrix;
    int normalStep;
    int normalOffset;
    int tangentOffset;
    uint32_t sourceStride;
    const uint8_t* copySource;
    uint32_t copyBytes;
    uint32_t copyStride;
};

// The choice of attributes is fixed at compile time, so only the copy pointer is tested for each
// vertex. Blocks are written in packed order, so moving one changes the vertex layout.
template<bool Normals, bool Tangents>
size_t TransformLoop(uint8_t* out, const uint8_t* source, uint32_t count, const PortableLayout& l)
{
    uint8_t* start = out;
    const uint8_t* copy = l.copySource;
    for (uint32_t i = 0; i < count; ++i, source += l.sourceStride)
    {
        // The fourth float is used by the tangent alone, for its w.
        float v[4];
        TransformPoint(l.matrix, source, v);
        memcpy(out, v, 12);
        out += 12;
        if constexpr (Normals)
        {
            TransformDirection(l.normalMatrix, l.normalStep, source + l.normalOffset, v);
            memcpy(out, v, 12);
            out += 12;
        }
        if (copy != nullptr)
        {
            memcpy(out, copy, l.copyBytes);
            out += l.copyBytes;
            copy += l.copyStride;
        }
        if constexpr (Tangents)
        {
            TransformDirection(l.matrix, 4, source + l.tangentOffset, v);
            // The w is carried over as raw bytes, because the matrix must not alter it.
            memcpy(v + 3, source + l.tangentOffset + 12, 4);
            memcpy(out, v, 16);
            out += 16;
        }
    }
    return size_t(out - start);
}

size_t BatchTransformPositions(uint8_t* out, const uint8_t* source, uint32_t count, const PortableLayout& l)
{
    return TransformLoop<false, false>(out, source, count, l);
}
size_t BatchTransformPositionsNormals(uint8_t* out, const uint8_t* source, uint32_t count, const PortableLayout& l)
{
    return TransformLoop<true, false>(out, source, count, l);
}
size_t BatchTransformPositionsTangents(uint8_t* out, const uint8_t* source, uint32_t count, const PortableLayout& l)
{
    return TransformLoop<false, true>(out, source, count, l);
}
size_t BatchTransformPositionsNormalsTangents(uint8_t* out, const uint8_t* source, uint32_t count,
                                              const PortableLayout& l)
{
    return TransformLoop<true, true>(out, source, count, l);
}

// Drops an incomplete last word: a copySize of 10 gives 8, and a null source gives 0 whatever the
// size.
uint32_t CopyBytes(const uint8_t* copySource, uint32_t copySize)
{
    return copySource != nullptr ? copySize / 4 * 4 : 0;
}
} // namespace

bool BatchTransformUsesVectorPath(int normalOffset, int tangentOffset, uint32_t sourceStride, const uint8_t* copySource,
                                  uint32_t copySize, uint32_t copyStride, uint32_t transformFlags)
{
    const bool hasNormal = normalOffset >= 0;
    const bool hasTangent = tangentOffset >= 0;
    if (transformFlags != 0 || (hasTangent && !hasNormal))
        return false;
    // The vector routines read the normal right after the position.
    if (hasNormal && normalOffset != 12)
        return false;
    // The size is not rounded here, so a copySize of 10 fails the word test and goes to the
    // portable loop, which copies 8 bytes.
    const uint32_t copyBytes = copySource != nullptr ? copySize : 0;
    if (copyBytes > kTransformVerticesMaxExtraBytes || copyBytes % 4 != 0)
        return false;
    // The table routine receives a single stride, which has to serve both streams.
    if (copySource != nullptr && copyStride != sourceStride)
        return false;
    return GetTransformVerticesTableIndex(int(copyBytes), true, hasNormal, hasTangent) >= 0;
}

size_t BatchTransformVerticesPortable(uint8_t* destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                                      const uint8_t* source, int normalOffset, int tangentOffset, uint32_t sourceStride,
                                      const uint8_t* copySource, uint32_t copySize, uint32_t copyStride,
                                      uint32_t transformFlags)
{
    // Declared outside the branch because l.normalMatrix may point into it until the loop has
    // finished.
    Matrix3x3f inverseTranspose;
    PortableLayout l;
    l.matrix = matrix.m_Data;
    l.normalMatrix = matrix.m_Data;
    l.normalStep = 4;
    if ((transformFlags & kBatchTransformInverseTransposeNormals) != 0)
    {
        inverseTranspose.FromMatrix4x4(matrix);
        inverseTranspose.InvertTranspose();
        l.normalMatrix = inverseTranspose.m_Data;
        l.normalStep = 3;
    }
    l.normalOffset = normalOffset;
    l.tangentOffset = tangentOffset;
    l.sourceStride = sourceStride;
    l.copyBytes = CopyBytes(copySource, copySize);
    // A copySize below 4 leaves no whole word, so the pointer becomes null and the loop skips the
    // copy block.
    l.copySource = l.copyBytes != 0 ? copySource : nullptr;
    l.copyStride = copyStride;
    const bool normals = normalOffset >= 0, tangents = tangentOffset >= 0;
    if (normals && tangents)
        return BatchTransformPositionsNormalsTangents(destination, source, vertexCount, l);
    if (normals)
        return BatchTransformPositionsNormals(destination, source, vertexCount, l);
    if (tangents)
        return BatchTransformPositionsTangents(destination, source, vertexCount, l);
    return BatchTransformPositions(destination, source, vertexCount, l);
}

size_t BatchTransformVertices(uint8_t* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source,
                              int normalOffset, int tangentOffset, uint32_t sourceStride, const uint8_t* copySource,
                              uint32_t copySize, uint32_t copyStride, uint32_t transformFlags)
{
    if (!BatchTransformUsesVectorPath(normalOffset, tangentOffset, sourceStride, copySource, copySize, copyStride,
                                      transformFlags))
        return BatchTransformVerticesPortable(destination, matrix, vertexCount, source, normalOffset, tangentOffset,
                                              sourceStride, copySource, copySize, copyStride, transformFlags);
    const uint32_t copyBytes = CopyBytes(copySource, copySize);
    const bool hasNormal = normalOffset >= 0, hasTangent = tangentOffset >= 0;
    const int index = GetTransformVerticesTableIndex(int(copyBytes), true, hasNormal, hasTangent);
    const uint8_t* end = source + size_t(vertexCount) * sourceStride;
    // Without copied bytes the copy pointer is the source itself, so it is null only if the source
    // is.
    TransformVerticesTable[index](source, end, copyBytes != 0 ? copySource : source, matrix, destination,
                                  int(sourceStride), hasTangent ? source + tangentOffset : nullptr);
    // The length is calculated, not measured: with a normal, a tangent and 8 copied bytes each
    // vertex takes 12 + 12 + 8 + 16 = 48 bytes.
    const size_t outStride = 12 + (hasNormal ? 12 : 0) + copyBytes + (hasTangent ? 16 : 0);
    return outStride * vertexCount;
}

size_t BatchTransformPackedVertices(uint8_t* destination, const Matrix4x4f& matrix, size_t sourceBytes,
                                    const uint8_t* source, uint32_t color, bool withNormal, bool withTangent)
{
    // Integer division drops an incomplete last vertex: at 20 bytes each, 50 source bytes give 2
    // vertices.
    const size_t count = sourceBytes / kSpriteInputStride;
    // The 24 bytes are position 12, colour 4 and uv 8; the normal adds 12 and the tangent 16. A
    // tangent alone still counts 24, as the plain form is written.
    const size_t outStride = withNormal ? (withTangent ? 52 : 36) : 24;
    SelectTransformSpriteVertices(withNormal, withTangent)(source, source + count * kSpriteInputStride, matrix,
                                                           destination, color);
    return count * outStride;
}

void CopyIndicesWithBaseVertex(uint16_t* destination, const uint16_t* source, size_t count, uint32_t baseVertex)
{
    // With no offset the indices can be copied as one block, provided that the two arrays do not
    // overlap.
    if (baseVertex == 0)
    {
        memcpy(destination, source, count * 2);
        return;
    }
    // The sum is cut to 16 bits, so the caller must keep the largest index plus baseVertex at or
    // below 65535; 65535 + 1 would be stored as 0.
    for (size_t i = 0; i < count; ++i)
        destination[i] = uint16_t(source[i] + baseVertex);
}
