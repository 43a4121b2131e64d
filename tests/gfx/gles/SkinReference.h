#pragma once
#include "core/math/Matrix4x4.h"
#include <cstdint>

// The CPU skinning routines for tests whose headers already declare the
// mesh's own influence record: skins count vertices of the layout (0
// position, 1 with normals, 2 with normals and tangents) with 1, 2 or 4 bones
// per vertex; influences are packed as the routines read them.
void SkinOnCPUForTest(int bonesPerVertex, int format, const Matrix4x4f* bones, const float* vertices, int count,
                      const void* influences, float* out);
int GetSkinVertexFloatsForTest(int format);
