/*
 * Matches a renderer's bones to an avatar skeleton and turns the animated pose into skin matrices.
 * ResolveBoneIndices produces 16-bit node indices of the kind that ComputeAnimatedPose later reads
 * from its job record. The job owns that record: it drops the mesh reference and frees the memory
 * at its end, so the scheduling side must not use the record afterwards. The binding fence orders
 * such jobs against the animator's own work.
 */
#include "animator/GaitworkAnimation.h"
#include "animation/AnimationBindingCache.h"
#include "animator/Animator.h"
#include "animator/AnimatorAssets.h"
#include "core/log/LogOutput.h"
#include "core/math/Matrix4x4.h"
#include "core/memory/MemoryMacros.h"
#include "render/mesh/SharedMeshData.h"
#include <cstdio>

using namespace gaitwork;

bool GaitworkAnimation::ResolveBoneIndices(Animator& animator, const uint32_t* boneHashes, int count, uint16_t* outIndices)
{
    if (animator.m_HasTransformHierarchy)
        return false;
    const AvatarConstant* constant = animator.GetAvatarConstantBound();
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull())
        return false;
    const Skeleton* skeleton = constant->m_AvatarSkeleton.Get();
    bool found = true;
    for (int i = 0; i < count; ++i)
    {
        const int32_t index = SkeletonFindNode(skeleton, boneHashes[i]);
        // An index that does not fit the 16-bit slot would name another bone.
        if (index < 0 || index > 0xFFFF)
        {
            // Entries before this one are already written: if the third hash fails, two indices
            // have been stored. A caller must not use outIndices after a false result.
            found = false;
            break;
        }
        outIndices[i] = uint16_t(index);
    }
    if (found)
        return true;
    const Avatar* avatar = animator.GetAvatar();
    char message[512];
    std::snprintf(message, sizeof(message),
                  "The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is "
                  "generated in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.",
                  avatar != nullptr ? avatar->GetName() : "NULL");
    LogOutput(message, 0, "", __LINE__, LogModeError, avatar != nullptr ? avatar->GetInstanceID() : 0, 0);
    return false;
}

void GaitworkAnimation::RegisterBinding(int classID, int bindingType, IAnimationBinding* binding)
{
    // Without a cache the registration is dropped and nothing is reported.
    if (AnimationBindingCache* cache = GetAnimationBindingCache())
        cache->AddBinding(classID, bindingType, binding);
}

JobFence& GaitworkAnimation::GetBindingFence(Animator& animator)
{
    return animator.GetBindingSet().bindingFence;
}

namespace
{
// Uses the first three components of t and s; their fourth is ignored.
Matrix4x4f MatrixOf(const float4& t, const float4& q, const float4& s)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(t.x, t.y, t.z), Quaternionf(q.x, q.y, q.z, q.w), Vector3f(s.x, s.y, s.z));
    return m;
}
} // namespace

void Animator::ComputeAnimatedPose(void* data)
{
    AnimatedPoseJobRecord* record = static_cast<AnimatedPoseJobRecord*>(data);
    SkeletonPose* temporary = nullptr;
    const SkeletonPose* pose = record->animator->GetSkeletonPose(temporary);
    Matrix4x4f root;
    // Without a pose the output is the bind poses: the root stays the identity.
    root.SetIdentity();
    if (pose != nullptr)
    {
        const xform* nodes = pose->m_X.Get();
        const uint32_t count = pose->m_Count;
        if (record->rootIndex >= 0 && uint32_t(record->rootIndex) < count)
        {
            const xform& r = nodes[record->rootIndex];
            // The conjugate is the inverse only for a unit quaternion, hence the normalisation
            // first.
            const float4 inverse = quatConj(quatNormalize(r.q));
            // Inverts rotation and translation and leaves out the root's scale. An unrotated root
            // at (1, 0, 0) gives a translation of (-1, 0, 0), which moves a bone at (3, 0, 0) to
            // (2, 0, 0).
            root = MatrixOf(float4(0, 0, 0, 0) - quatRotate(inverse, r.t), inverse, float4(1, 1, 1, 1));
        }
        for (int32_t i = 0; i < record->boneCount; ++i)
        {
            const uint16_t node = record->boneIndices[i];
            if (node < count)
                record->outMatrices[i] = MatrixOf(nodes[node].t, quatNormalize(nodes[node].q), nodes[node].s);
            else
                record->outMatrices[i].SetIdentity();
        }
    }
    else
    {
        LogOutput("no animated pose. thread failure.", 0, "", __LINE__, LogModeError, 0, 0);
        for (int32_t i = 0; i < record->boneCount; ++i)
            record->outMatrices[i].SetIdentity();
    }
    ReleaseSkeletonPose(temporary);
    if (SharedMeshData* skin = record->skinData)
    {
        // The smaller count keeps the product within both arrays.
        const int count = std::min<int>(record->boneCount, int(skin->m_BindPose.size()));
        // outMatrices is input and output at once: each entry becomes root times entry times bind
        // pose.
        MultiplyBaseByMatrixPairs4x4(&root, record->outMatrices, skin->m_BindPose.data(), record->outMatrices, count);
        skin->Release();
    }
    // Has to stay last, since the record is read up to here.
    QUARN_FREE(kMemTempJobAlloc, record);
}
