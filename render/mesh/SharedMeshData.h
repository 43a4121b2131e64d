#pragma once
#include "core/math/Matrix4x4.h"
#include "core/memory/DynamicArray.h"
#include "core/utility/ThreadSharedObject.h"
#include "render/mesh/VertexData.h"
#include <cstdint>

// Four bone weights and the four bones they belong to.
struct BoneInfluence
{
    float weight[4];
    int32_t boneIndex[4];

    static const char* GetTypeString() { return "BoneInfluence"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static const char* const kBones[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(weight[i], kWeights[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(boneIndex[i], kBones[i]);
    }
};

// The two strongest influences of a vertex.
struct BoneWeights2
{
    float weight[2];
    int32_t boneIndex[2];
};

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
    dynamic_array<BoneWeights2> m_BoneWeights2;
    dynamic_array<int32_t> m_BoneWeights1;
};
