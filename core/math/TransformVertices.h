#pragma once
#include "core/math/Matrix4x4.h"
#include <cstddef>
#include <cstdint>

// Vertex-array transforms for dynamic and sprite batching.
//
// Every routine writes its output tightly packed and writes exactly
// count × output stride bytes, never a byte more. The vertex count is the
// number of whole vertices in [begin, end): an empty range (or a stride of 0
// or less) processes nothing, and a range that is not a multiple of the stride
// processes only its whole vertices.

// One entry of TransformVerticesTable. Arguments: position of the first input
// vertex, input end (first position + vertex count × stride), first byte of the
// attributes to copy in the first vertex, matrix, output, stride shared by all
// input pointers, and the first tangent (group 3 only; ignored otherwise).
typedef void (*TransformVerticesFunc)(const uint8_t* inPositions, const uint8_t* inEnd, const uint8_t* inExtra,
                                      const Matrix4x4f& matrix, uint8_t* out, int stride, const uint8_t* inTangents);

// 18 entries in three groups of six; entry 6·(g − 1) + k copies 4k bytes.
//   group 1 (0-5):   reads position;                       writes position', copied bytes
//   group 2 (6-11):  reads position, normal (12 bytes on);  writes position', normal', copied bytes
//   group 3 (12-17): also reads the tangent;               writes position', normal', copied bytes, tangent'
// position' = rows 0-2 of M·(p, 1); normal' and tangent'.xyz = upper 3x3 of M
// times the vector, not renormalised; tangent.w is copied.
enum { kTransformVerticesTableSize = 18, kTransformVerticesMaxExtraBytes = 20 };
extern const TransformVerticesFunc TransformVerticesTable[kTransformVerticesTableSize];

// The table entry for a layout, or -1 when no entry can serve it: the extra
// byte count must be 0-20 and a multiple of 4, the copied bytes must lie in
// the vertices of the positions (same stride), and tangents need normals.
// The caller also guarantees that a normal directly follows its position.
int GetTransformVerticesTableIndex(int extraBytes, bool extraSharesStride, bool hasNormal, bool hasTangent);

// Sprite vertices: input position (3 floats) then texture coordinate (2 floats),
// 20 bytes; colour is a packed ColorRGBA32 word.
//   TransformSpriteVertices:              position', colour, uv                       (24 bytes)
//   TransformSpriteVerticesNormal:        position', −(column 2 of M), colour, uv      (36 bytes)
//   TransformSpriteVerticesNormalTangent: as above, then (column 0 of M, w = −1)       (52 bytes)
enum { kSpriteInputStride = 20 };
void TransformSpriteVertices(const uint8_t* begin, const uint8_t* end, const Matrix4x4f& matrix, uint8_t* out, uint32_t color);
void TransformSpriteVerticesNormal(const uint8_t* begin, const uint8_t* end, const Matrix4x4f& matrix, uint8_t* out, uint32_t color);
void TransformSpriteVerticesNormalTangent(const uint8_t* begin, const uint8_t* end, const Matrix4x4f& matrix, uint8_t* out, uint32_t color);

typedef void (*TransformSpriteVerticesFunc)(const uint8_t* begin, const uint8_t* end, const Matrix4x4f& matrix, uint8_t* out, uint32_t color);
// Normal and tangent → the tangent form; normal only → the normal form;
// otherwise (also a tangent without a normal) the plain form.
TransformSpriteVerticesFunc SelectTransformSpriteVertices(bool wantNormal, bool wantTangent);

// Number of whole vertices of the given stride in [begin, end).
inline size_t CountWholeVertices(const void* begin, const void* end, ptrdiff_t stride)
{
    const uintptr_t b = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t e = reinterpret_cast<uintptr_t>(end);
    if (stride <= 0 || e <= b)
        return 0;
    return (e - b) / static_cast<uintptr_t>(stride);
}
