/*
 * Wraps the CPU skinning kernels behind plain pointers: the format number gives the vertex size,
 * which with the count marks the end of the input, and the bone count picks the kernel and the
 * record type the untyped influences are cast to.
 */
#include "SkinReference.h"
#include "core/math/SkinVertices.h"

void SkinOnCPUForTest(int bonesPerVertex, int format, const Matrix4x4f* bones, const float* vertices, int count,
                      const void* influences, float* out)
{
    const SkinVertexFormat layout = SkinVertexFormat(format);
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(vertices);
    const uint8_t* end = begin + size_t(count) * size_t(GetSkinVertexSize(layout));
    uint8_t* destination = reinterpret_cast<uint8_t*>(out);
    if (bonesPerVertex == 4)
        SkinVertices4Bones(layout, bones, begin, end, static_cast<const BoneInfluence*>(influences), destination);
    else if (bonesPerVertex == 2)
        SkinVertices2Bones(layout, bones, begin, end, static_cast<const TwoBoneInfluence*>(influences), destination);
    else
        SkinVertices1Bone(layout, bones, begin, end, static_cast<const uint32_t*>(influences), destination);
}

// The size is in bytes, so a 40-byte vertex gives 10.
int GetSkinVertexFloatsForTest(int format) { return GetSkinVertexSize(SkinVertexFormat(format)) / 4; }
