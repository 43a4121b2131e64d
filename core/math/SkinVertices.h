#pragma once
#include "core/math/Matrix4x4.h"
#include <cstdint>

// CPU skinning of vertex arrays by bone matrices.
//
// Each vertex is skinned by B = Σ weight_k · bones[index_k] (all 16 elements,
// accumulated in bone order; one bone uses its matrix as is). position' = rows
// 0-2 of B·(p, 1), normal' = upper 3x3 of B times the normal, tangent' = (upper
// 3x3 of B times tangent.xyz, tangent.w). Weights are used as given (not
// renormalised; a weight of 0 still reads its bone). The output has the
// input's layout and gets exactly count × vertex size bytes.
//
// The vertex count is the number of whole vertices in [begin, end): an empty
// range processes nothing, a partial trailing vertex is not processed. Bone
// indices are trusted to address the bone array.

// Influence record of two bones per vertex.
struct TwoBoneInfluence
{
    float weight0, weight1;
    int32_t index0, index1;
};

// Influence record of four bones per vertex: the mesh's serialized skin
// record ("weight[0]" ... "weight[3]", "boneIndex[0]" ... "boneIndex[3]").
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

static_assert(sizeof(TwoBoneInfluence) == 16 && sizeof(BoneInfluence) == 32, "influence records are packed");

// Vertex layouts: position (12 bytes), position and normal (24), position,
// normal and tangent (40, the tangent being 4 floats).
enum SkinVertexFormat
{
    kSkinPosition = 0,
    kSkinPositionNormal = 1,
    kSkinPositionNormalTangent = 2,
};

int GetSkinVertexSize(SkinVertexFormat format);

// Normals and tangents → position-normal-tangent; no normals → position;
// normals without tangents → position-normal. Tangents without normals cannot
// be served (false; the caller uses its general path).
bool SelectSkinVertexFormat(bool hasNormals, bool hasTangents, SkinVertexFormat& format);

// The format is chosen once per call, never per vertex.
void SkinVertices1Bone(SkinVertexFormat format, const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end,
                       const uint32_t* boneIndices, uint8_t* out);
void SkinVertices2Bones(SkinVertexFormat format, const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end,
                        const TwoBoneInfluence* influences, uint8_t* out);
void SkinVertices4Bones(SkinVertexFormat format, const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end,
                        const BoneInfluence* influences, uint8_t* out);
