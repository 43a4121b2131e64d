#pragma once
#include "core/math/Matrix4x4.h"
#include "core/threads/JobScheduler.h"
#include <cstdint>

class SharedMeshData;
class VertexBuffer;
struct BlendShapeData;
struct MeshBlendShape;

// The work of deforming one skinned mesh for one frame on the CPU: the
// source vertices get the weighted blend-shape deltas, then every vertex is
// transformed by its weighted bone matrices into the output. Positions are
// three floats at the start of a vertex, normals three floats and tangents
// four floats at their offsets (the same in source and output).
//
// The record, its bone matrices and its blend-shape weights are one
// allocation aligned to 64 bytes (AllocateSkinMeshInfo); the job that uses a
// record frees it.
struct SkinMeshInfo
{
    // Where the device's vertex-write job maps the output buffer: when set,
    // the job writes here instead of outVertices. Must stay the first field.
    void* outputOverride;
    uint32_t bonesPerVertex;       // 1, 2 or 4
    // Per vertex: 1 bone an int32 index; 2 bones a TwoBoneInfluence; 4 bones
    // a BoneInfluence.
    const void* boneInfluences;
    uint32_t boneCount;
    const void* inVertices;
    void* outVertices;
    int32_t inStride;
    int32_t outStride;
    int32_t normalOffset;
    int32_t tangentOffset;
    bool skinNormals;
    bool skinTangents;
    int32_t vertexCount;
    Matrix4x4f* boneMatrices;      // boneCount matrices inside the allocation
    float* blendShapeWeights;      // blendShapeCount weights inside the allocation
    int32_t blendShapeCount;
    const BlendShapeData* blendShapeData;
    JobFence fence;                // waited for before deforming
    bool gpuSkinning;              // skinned on the GPU by the skinned-mesh update, never by the job
    VertexBuffer* influenceBuffer; // the mesh's influence buffer, for GPU skinning only
    SharedMeshData* sharedMeshData; // one reference held by the record, or null
};

// A zeroed record under the skinning label, aligned to 64 bytes, with room
// for boneCount matrices from the next 64-byte boundary after the record and
// then blendShapeCount floats; both counts are stored in it. Both counts 0:
// room for one matrix, which boneMatrices points at. boneCount 0 with
// weights: boneMatrices stays null.
SkinMeshInfo* AllocateSkinMeshInfo(int boneCount, int blendShapeCount);
// Waits for the record's fence, drops its shared mesh data reference and
// frees it.
void FreeSkinMeshInfo(SkinMeshInfo* info);
// The job function: writes to the output override when set, deforms, then
// frees the record.
void SkinMeshJob(void* info);

// Waits for the fence, then deforms into outVertices (nothing without one):
// blend shapes, then bones; without either the source is copied (and, when
// boneMatrices is set, every position is carried by that matrix's 3x3 part).
void DeformSkinnedMesh(SkinMeshInfo& info);
// Copies the source vertices to destination and adds the weighted deltas of
// the first blendShapeCount channels.
void ApplyBlendShapes(const SkinMeshInfo& info, uint8_t* destination);
// Adds one frame's deltas times weight (at most 1; 0.0001 or less adds
// nothing) at destination.
void ApplyBlendShapeFrame(const MeshBlendShape& shape, const BlendShapeData& data, const SkinMeshInfo& info,
                          uint8_t* destination, float weight);
// The vector routines: false (nothing written) for tangents without normals
// and for vertices that are not packed records (position, normal, tangent).
bool SkinMeshVectorised(const SkinMeshInfo& info);
// Any layout, one vertex at a time.
void SkinMeshScalar(const SkinMeshInfo& info);
