#pragma once
#include "core/math/Matrix4x4.h"
#include <cstddef>
#include <cstdint>

// Transforms vertices of one interleaved stream into world space for dynamic
// batching. Each written vertex is packed: position (3 floats), the normal
// (3 floats) when normalOffset >= 0, copySize / 4 words copied from
// copySource (advancing by copyStride) when it is given, then the tangent
// (4 floats) when tangentOffset >= 0. Positions go through the matrix,
// normals through its upper 3x3 (the inverse transpose when transformFlags
// has kBatchTransformInverseTransposeNormals), tangents through the upper
// 3x3 with w copied; nothing is renormalised. Returns the bytes written.
enum { kBatchTransformInverseTransposeNormals = 0x10 };
size_t BatchTransformVertices(uint8_t* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source,
                              int normalOffset, int tangentOffset, uint32_t sourceStride, const uint8_t* copySource,
                              uint32_t copySize, uint32_t copyStride, uint32_t transformFlags);

// Whether BatchTransformVertices takes the vector routines for this layout.
bool BatchTransformUsesVectorPath(int normalOffset, int tangentOffset, uint32_t sourceStride, const uint8_t* copySource,
                                  uint32_t copySize, uint32_t copyStride, uint32_t transformFlags);

// The portable loops of BatchTransformVertices; same arguments, same bytes.
size_t BatchTransformVerticesPortable(uint8_t* destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                                      const uint8_t* source, int normalOffset, int tangentOffset, uint32_t sourceStride,
                                      const uint8_t* copySource, uint32_t copySize, uint32_t copyStride,
                                      uint32_t transformFlags);

// 20-byte sprite vertices (position, texture coordinate) with a packed colour:
// position, colour, uv; with a normal also −(column 2 of the matrix) after the
// position; with normal and tangent also (column 0, w = −1) at the end.
// A tangent without a normal writes the plain form. Returns the bytes written.
size_t BatchTransformPackedVertices(uint8_t* destination, const Matrix4x4f& matrix, size_t sourceBytes,
                                    const uint8_t* source, uint32_t color, bool withNormal, bool withTangent);

// Copies count 16-bit indices, adding baseVertex to each.
void CopyIndicesWithBaseVertex(uint16_t* destination, const uint16_t* source, size_t count, uint32_t baseVertex);
