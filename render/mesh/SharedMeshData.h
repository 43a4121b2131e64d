#pragma once
#include "core/math/Matrix4x4.h"
#include "core/math/SkinVertices.h"
#include "core/memory/DynamicArray.h"
#include "core/utility/ThreadSharedObject.h"
#include "render/mesh/VertexData.h"
#include <cstdint>

// The part of a mesh that other threads may read: vertices, indices and
// skin. A record with more than one holder is never written; the mesh copies
// it first. Allocated under the vertex-data label, alignment 16.
class SharedMeshData : public ThreadSharedObject
{
public:
    // Empty; the arrays other than the index buffer carry the given label.
    explicit SharedMeshData(MemLabelIdentifier label = kMemVertexData);
    // A copy with all channels and arrays of other, reference count 1; each
    // array keeps the source's label.
    SharedMeshData(const SharedMeshData& other);
    // Frees the caches, skin, bind poses, indices, then the vertex block.
    ~SharedMeshData() override;

    VertexData m_VertexData;
    dynamic_array<uint8_t, 16> m_IndexBuffer;  // 16-bit indices of all sub-meshes, back to back
    dynamic_array<Matrix4x4f> m_BindPose;
    dynamic_array<BoneInfluence> m_Skin;
    dynamic_array<TwoBoneInfluence> m_BoneWeights2;  // the two strongest influences, renormalised
    dynamic_array<int32_t> m_BoneWeights1;
};
