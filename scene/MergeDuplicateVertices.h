#pragma once
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include <cstdint>

// Merges vertices whose positions are exactly equal (as floats: +0 equals -0,
// a NaN never matches) before a collision mesh is cooked. Survivors keep
// their first-seen order; remap gets each original vertex's new index. When
// nothing merges the answer is false and positions and indices are left as
// they were; otherwise positions shrink, every index is remapped, and the
// answer is true. Indices that name no vertex are left unchanged; more than
// 65,536 vertices (beyond 16-bit indices) are refused with false.
bool MergeDuplicateVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& triangles,
                            dynamic_array<uint16_t>& remap);
