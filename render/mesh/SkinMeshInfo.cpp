/*
 * Deforms mesh vertices on the CPU by adding blend shape deltas and then transforming positions,
 * normals and tangents by bone matrices. One SkinMeshInfo carries the inputs and the output
 * pointer: AllocateSkinMeshInfo makes it with room for matrices and weights, and SkinMeshJob runs
 * DeformSkinnedMesh on it and frees it. DeformSkinnedMesh has ApplyBlendShapes write to a scratch
 * buffer, then skins from there, trying SkinMeshVectorised first and SkinMeshScalar if that
 * declines. Shapes come before bones because their deltas are added to the unskinned vertices.
 */
#include "render/mesh/SkinMeshInfo.h"
#include "core/math/SkinVertices.h"
#include "core/memory/MemoryMacros.h"
#include "render/mesh/BlendShapeData.h"
#include "render/mesh/SharedMeshData.h"
#include <algorithm>
#include <cstring>
#include <new>

namespace
{
enum { kRecordAlignment = 64 };

constexpr size_t RecordBytes()
{
    // Rounds the record's size up to a multiple of 64, so that the matrices placed right after it
    // start on a 64-byte boundary. A size of 200 would give 263 & ~63 = 256.
    return (sizeof(SkinMeshInfo) + kRecordAlignment - 1) & ~size_t(kRecordAlignment - 1);
}

// Weights at or below this change nothing.
const float kMinimumBlendWeight = 0.0001f;

inline const float* FloatsAt(const uint8_t* base, size_t offset)
{
    // The offset counts bytes, not floats, and must leave the address aligned for a float.
    return reinterpret_cast<const float*>(base + offset);
}
inline float* FloatsAt(uint8_t* base, size_t offset)
{
    return reinterpret_cast<float*>(base + offset);
}

// The blended bone matrix of one vertex.
inline void BlendBones(const Matrix4x4f* bones, const int32_t* index, const float* weight, int count, float out[16])
{
    // The first bone assigns and the others add, so out needs no clearing but count must be at
    // least 1. Weights are used as given, without normalising: weights 0.75 and 0.25 on x
    // translations 4 and 8 give 3 + 2 = 5.
    for (int e = 0; e < 16; ++e)
        out[e] = bones[index[0]].m_Data[e] * weight[0];
    for (int b = 1; b < count; ++b)
        for (int e = 0; e < 16; ++e)
            out[e] += bones[index[b]].m_Data[e] * weight[b];
}

// out = m · (v, w) for the xyz rows of a column-major matrix.
inline void Transform3(const float m[16], const float* v, float w, float* out)
{
    // Copying v into locals first lets out be the same array as v. A w of 1 includes the
    // translation in m[12] to m[14]; a w of 0 leaves it out, as directions need.
    const float x = v[0], y = v[1], z = v[2];
    out[0] = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
    out[1] = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
    out[2] = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
}

// Bone count and optional channels are template arguments, so their tests are settled at compile
// time instead of for each vertex. Only the position and the chosen normal and tangent are
// written; other bytes of an output record keep their contents.
template<int Bones, bool Normals, bool Tangents>
void SkinScalar(const SkinMeshInfo& info)
{
    const Matrix4x4f* bones = info.boneMatrices;
    const uint8_t* in = static_cast<const uint8_t*>(info.inVertices);
    uint8_t* out = static_cast<uint8_t*>(info.outVertices);
    float blended[16];
    for (int v = 0; v < info.vertexCount; ++v)
    {
        const float* m;
        // With one bone the influence is a bare index without a weight, so that bone's matrix is
        // used directly and nothing is blended.
        if constexpr (Bones == 1)
            m = bones[static_cast<const int32_t*>(info.boneInfluences)[v]].m_Data;
        else if constexpr (Bones == 2)
        {
            const TwoBoneInfluence& influence = static_cast<const TwoBoneInfluence*>(info.boneInfluences)[v];
            const int32_t index[2] = {influence.index0, influence.index1};
            const float weight[2] = {influence.weight0, influence.weight1};
            BlendBones(bones, index, weight, 2, blended);
            m = blended;
        }
        else
        {
            const BoneInfluence& influence = static_cast<const BoneInfluence*>(info.boneInfluences)[v];
            BlendBones(bones, influence.boneIndex, influence.weight, 4, blended);
            m = blended;
        }
        float result[3];
        Transform3(m, FloatsAt(in, 0), 1.0f, result);
        std::memcpy(out, result, 12);
        if constexpr (Normals)
        {
            Transform3(m, FloatsAt(in, size_t(info.normalOffset)), 0.0f, result);
            std::memcpy(out + info.normalOffset, result, 12);
        }
        if constexpr (Tangents)
        {
            Transform3(m, FloatsAt(in, size_t(info.tangentOffset)), 0.0f, result);
            std::memcpy(out + info.tangentOffset, result, 12);
            // The tangent's fourth float is not part of the direction, so it is carried over
            // untransformed.
            std::memcpy(out + info.tangentOffset + 12, in + info.tangentOffset + 12, 4);
        }
        in += info.inStride;
        out += info.outStride;
    }
}

template<int Bones>
void SkinScalarLayouts(const SkinMeshInfo& info)
{
    // Turns the run-time channel flags into one of four kernels, once per mesh.
    if (!info.skinNormals && !info.skinTangents)
        SkinScalar<Bones, false, false>(info);
    else if (!info.skinNormals)
        SkinScalar<Bones, false, true>(info);
    else if (!info.skinTangents)
        SkinScalar<Bones, true, false>(info);
    else
        SkinScalar<Bones, true, true>(info);
}

void Skin(SkinMeshInfo& info)
{
    // SkinMeshVectorised declines before it writes anything, so the scalar path can start from the
    // first vertex.
    if (!SkinMeshVectorised(info))
        SkinMeshScalar(info);
}
} // namespace

SkinMeshInfo* AllocateSkinMeshInfo(int boneCount, int blendShapeCount)
{
    // Negative counts become zero here, before the conversion to size_t would make them huge.
    boneCount = std::max(boneCount, 0);
    blendShapeCount = std::max(blendShapeCount, 0);
    // A record with neither bones nor shapes still gets one matrix, which DeformSkinnedMesh
    // applies to the copied vertices. With shapes only there is no matrix, and boneMatrices stays
    // null.
    const size_t matrixRoom = boneCount == 0 && blendShapeCount == 0 ? 1 : size_t(boneCount);
    const size_t matrixBytes = matrixRoom * sizeof(Matrix4x4f);
    // With 64-byte matrices, 2 bones and 3 shapes add 128 + 12 = 140 bytes, and the weights start
    // 128 bytes after the rounded record.
    const size_t size = RecordBytes() + matrixBytes + size_t(blendShapeCount) * sizeof(float);
    uint8_t* block = static_cast<uint8_t*>(QUARN_MALLOC_ALIGNED(kMemSkinning, size, kRecordAlignment));
    // Only the record is cleared. The matrices and weights behind it are uninitialised until the
    // caller fills them.
    std::memset(block, 0, RecordBytes());
    SkinMeshInfo* info = new (block) SkinMeshInfo();
    info->boneCount = uint32_t(boneCount);
    info->blendShapeCount = blendShapeCount;
    if (matrixRoom != 0 && (boneCount != 0 || blendShapeCount == 0))
        info->boneMatrices = reinterpret_cast<Matrix4x4f*>(block + RecordBytes());
    if (blendShapeCount != 0)
        info->blendShapeWeights = reinterpret_cast<float*>(block + RecordBytes() + matrixBytes);
    return info;
}

void FreeSkinMeshInfo(SkinMeshInfo* info)
{
    if (info == nullptr)
        return;
    // The wait comes before any release, so that work behind the fence cannot lose data it may
    // still be using.
    if (!info->fence.IsEmpty())
        SyncFence(info->fence);
    // The record owns one reference to the shared mesh data and gives it back here.
    if (info->sharedMeshData != nullptr)
        info->sharedMeshData->Release(kMemVertexData);
    // The record was built by placement new, so its destructor is called by hand. Matrices and
    // weights lie in the same block and go with it, which leaves pointers to them invalid.
    info->~SkinMeshInfo();
    FreeWithLabel(info, kMemSkinning);
}

void SkinMeshJob(void* userData)
{
    // The job owns the record and frees it at the end, so whoever scheduled it must not touch it
    // afterwards.
    SkinMeshInfo* info = static_cast<SkinMeshInfo*>(userData);
    if (info->outputOverride != nullptr)
        info->outVertices = info->outputOverride;
    DeformSkinnedMesh(*info);
    FreeSkinMeshInfo(info);
}

void DeformSkinnedMesh(SkinMeshInfo& info)
{
    // 1.
    if (!info.fence.IsEmpty())
        SyncFence(info.fence);
    // 2.
    if (info.outVertices == nullptr || info.vertexCount <= 0)
        return;
    // Both factors are widened before multiplying, so a large mesh does not overflow int.
    const size_t bytes = size_t(info.inStride) * size_t(info.vertexCount);
    const bool hasShapes = info.blendShapeCount > 0 && info.blendShapeData != nullptr;
    const bool hasBones = info.boneCount > 0;
    // 3.
    if (!hasShapes && !hasBones)
    {
        std::memcpy(info.outVertices, info.inVertices, bytes);
        if (info.boneMatrices != nullptr)
            TransformDirectionArrayStrided(*info.boneMatrices, info.outVertices, info.outStride, info.outVertices,
                                           info.outStride, info.vertexCount);
        return;
    }
    // 4.
    if (hasShapes)
    {
        // The scratch buffer has the input's stride and offsets, because it takes the place of the
        // input below.
        uint8_t* shaped = static_cast<uint8_t*>(QUARN_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
        ApplyBlendShapes(info, shaped);
        if (hasBones)
        {
            const void* source = info.inVertices;
            // The skinning kernels take their source from info, so it points at the scratch buffer
            // for this call only. It is put back before the buffer is freed, so that info does not
            // keep a dangling pointer.
            info.inVertices = shaped;
            Skin(info);
            info.inVertices = source;
        }
        else
            std::memcpy(info.outVertices, shaped, bytes);
        FreeWithLabel(shaped, kMemTempAlloc);
        return;
    }
    // 5.
    Skin(info);
}

void ApplyBlendShapes(const SkinMeshInfo& info, uint8_t* destination)
{
    // The deltas are added to what destination holds, so it must start as a full copy of the
    // input. Contributions from several channels then add up.
    std::memcpy(destination, info.inVertices, size_t(info.inStride) * size_t(info.vertexCount));
    const BlendShapeData& data = *info.blendShapeData;
    // Frames a channel may name: both the frame list and its full weights
    // reach them.
    const size_t frameLimit = std::min(data.shapes.size(), data.fullWeights.size());
    // Limits the loop to channels that have both a weight in the record and an entry in the mesh
    // data.
    const size_t channelCount = std::min(size_t(info.blendShapeCount), data.channels.size());
    for (size_t i = 0; i < channelCount; ++i)
    {
        const float w = info.blendShapeWeights[i];
        // Written as a negated comparison so that a NaN weight is skipped as well.
        if (!(w > kMinimumBlendWeight))
            continue;
        const MeshBlendShapeChannel& channel = data.channels[i];
        const int f = channel.frameIndex;
        const int n = channel.frameCount;
        // A channel without frames, or naming frames the mesh lacks (a mesh
        // built in code), has nothing to apply.
        if (f < 0 || n < 1 || uint64_t(f) + uint64_t(n) > frameLimit)
            continue;
        const float* fw = data.fullWeights.data() + f;
        // Up to the first full weight the frame fades in from the base: w 25 with a full weight of
        // 100 applies 0.25. A lone frame also takes larger weights here, and ApplyBlendShapeFrame
        // caps the resulting ratio at 1.
        if (w < fw[0] || n == 1)
        {
            ApplyBlendShapeFrame(data.shapes[size_t(f)], data, info, destination, w / fw[0]);
            continue;
        }
        int j = 0;
        // Finds the first pair whose upper full weight reaches w. For full weights 30, 60, 100 and
        // w 75, j stops at 1; for w 120 it runs to 2, the last frame.
        while (j < n - 1 && !(fw[j + 1] >= w))
            ++j;
        if (j == n - 1)
        {
            // Above the last frame's full weight: the last frame applies fully.
            ApplyBlendShapeFrame(data.shapes[size_t(f + n - 1)], data, info, destination, 1.0f);
            continue;
        }
        const float span = fw[j + 1] - fw[j];
        if (!(span > 0.0f))
        {
            // Two frames with the same full weight: the upper one applies.
            ApplyBlendShapeFrame(data.shapes[size_t(f + j + 1)], data, info, destination, 1.0f);
            continue;
        }
        // With w 75 between 60 and 100, a is 15 / 40 = 0.375, so the lower frame gets 0.625 and
        // the upper 0.375. When w equals the lower full weight, a is 0 and the second call returns
        // at once.
        const float a = (w - fw[j]) / span;
        ApplyBlendShapeFrame(data.shapes[size_t(f + j)], data, info, destination, 1.0f - a);
        ApplyBlendShapeFrame(data.shapes[size_t(f + j + 1)], data, info, destination, a);
    }
}

void ApplyBlendShapeFrame(const MeshBlendShape& shape, const BlendShapeData& data, const SkinMeshInfo& info,
                          uint8_t* destination, float weight)
{
    // 1.
    if (!(weight > kMinimumBlendWeight))
        return;
    weight = std::min(weight, 1.0f);
    // The sum is made in 64 bits so it cannot wrap past the test. A frame whose range does not fit
    // is skipped whole.
    if (uint64_t(shape.firstVertex) + shape.vertexCount > data.vertices.size())
        return;
    const bool normals = info.skinNormals && shape.hasNormals;
    // Tangent deltas depend on normals being applied too; without them only positions change.
    const bool tangents = normals && info.skinTangents && shape.hasTangents;
    // 2.
    const BlendShapeVertex* vertices = data.vertices.data() + shape.firstVertex;
    for (uint32_t k = 0; k < shape.vertexCount; ++k)
    {
        // Deltas are sparse: each names its mesh vertex through index, so a frame needs records
        // only for the vertices it moves.
        const BlendShapeVertex& delta = vertices[k];
        // A record past the mesh's vertices (a mesh built in code) is skipped.
        if (int64_t(delta.index) >= int64_t(info.vertexCount))
            continue;
        uint8_t* d = destination + size_t(delta.index) * size_t(info.inStride);
        float* position = FloatsAt(d, 0);
        position[0] += delta.vertex.x * weight;
        position[1] += delta.vertex.y * weight;
        position[2] += delta.vertex.z * weight;
        if (normals)
        {
            float* normal = FloatsAt(d, size_t(info.normalOffset));
            normal[0] += delta.normal.x * weight;
            normal[1] += delta.normal.y * weight;
            normal[2] += delta.normal.z * weight;
        }
        if (tangents)
        {
            float* tangent = FloatsAt(d, size_t(info.tangentOffset));
            tangent[0] += delta.tangent.x * weight;
            tangent[1] += delta.tangent.y * weight;
            tangent[2] += delta.tangent.z * weight;
        }
    }
}

bool SkinMeshVectorised(const SkinMeshInfo& info)
{
    SkinVertexFormat format;
    if (!SelectSkinVertexFormat(info.skinNormals, info.skinTangents, format))
        return false;
    // The routines read and write packed records; any other layout goes
    // through the scalar kernels.
    const int size = GetSkinVertexSize(format);
    // Packed means position at byte 0, normal at 12 and tangent at 24, with no other data in the
    // stride. One extra channel in either buffer is enough to choose the scalar path.
    if (info.inStride != size || info.outStride != size || (info.skinNormals && info.normalOffset != 12) ||
        (info.skinTangents && info.tangentOffset != 24))
        return false;
    const uint8_t* begin = static_cast<const uint8_t*>(info.inVertices);
    // One past the last record; the routines get the range as begin and end instead of a count.
    const uint8_t* end = begin + size_t(info.inStride) * size_t(info.vertexCount);
    uint8_t* out = static_cast<uint8_t*>(info.outVertices);
    switch (info.bonesPerVertex)
    {
        case 1:
            SkinVertices1Bone(format, info.boneMatrices, begin, end, static_cast<const uint32_t*>(info.boneInfluences), out);
            return true;
        case 2:
            SkinVertices2Bones(format, info.boneMatrices, begin, end,
                               static_cast<const TwoBoneInfluence*>(info.boneInfluences), out);
            return true;
        case 4:
            SkinVertices4Bones(format, info.boneMatrices, begin, end, static_cast<const BoneInfluence*>(info.boneInfluences), out);
            return true;
        default:
            return false;
    }
}

void SkinMeshScalar(const SkinMeshInfo& info)
{
    // bonesPerVertex also fixes the type behind boneInfluences: plain indices for 1,
    // TwoBoneInfluence for 2, BoneInfluence for 4. Other values write no output.
    switch (info.bonesPerVertex)
    {
        case 1: SkinScalarLayouts<1>(info); break;
        case 2: SkinScalarLayouts<2>(info); break;
        case 4: SkinScalarLayouts<4>(info); break;
        default: break;
    }
}
