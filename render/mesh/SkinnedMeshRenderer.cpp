/*
 * Deforms the mesh of each renderer on the active list once per frame, by blend shapes and bones,
 * into a vertex buffer the renderer owns. A frame runs in two steps: PrepareSkin gathers a
 * SkinMeshInfo record, then the record goes to the device's vertex-write jobs, to the GPU, or to
 * plain jobs whose result is handed to the cloth. Bone matrices come from listed transforms at
 * once, or from an animator's skeleton through a job whose fence travels in the record. Whoever
 * consumes a record also frees it, so it must not be touched after it is handed on. The fences and
 * job handle kept in the renderer must be waited for before the data they cover is changed or
 * released.
 */
#include "render/mesh/SkinnedMeshRenderer.h"
#include "animator/Animator.h"
#include "animator/IAnimation.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/Hashing.h"
#include "core/utility/ModuleInterfaces.h"
#include "core/utility/StringUtility.h"
#include "files/PlayerSettings.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "physics/Cloth.h"
#include "physics/IPhysics.h"
#include "render/camera/QualitySettings.h"
#include "render/mesh/SkinMeshInfo.h"
#include "scene/ObjectRegistry.h"
#include <algorithm>
#include <cstring>

// At 32 bytes an entry, the stack array of the frame pass holds 1984 / 32 = 62 entries, so the
// record's size also decides when the pass moves to the heap.
static_assert(sizeof(VertexWriteJobRecord) == 32, "one vertex-write entry is 32 bytes");

namespace
{
// The animator clears its bindings.
enum { kAnimatorEventClearBindings = 3 };
// Weights at or below this are not applied.
const float kMinimumBlendWeight = 0.0001f;
// The per-frame entry array stays on the stack up to this size.
enum { kStackEntryBytes = 1984, kStackEntries = kStackEntryBytes / sizeof(VertexWriteJobRecord) };

// Whether the channel lies in the first stream as floats of at least the
// dimension, inside the vertex: the skinning kernels then read and write it
// in place.
bool IsSkinnableChannel(const VertexData& data, int channel, int dimension)
{
    // The end of the channel must lie within the stride. A three-float normal at offset 12 ends at
    // 12 + 4 * 3 = 24: it passes with a stride of 24 and fails with 20.
    const ChannelInfo& info = data.GetChannel(channel);
    return data.HasChannel(channel) && info.stream == 0 && info.format == kChannelFormatFloat &&
           info.dimension >= dimension && int(info.offset) + 4 * dimension <= int(data.GetStream(0).stride);
}

// What the cloth hand-over needs of a record the job frees.
struct ClothHandOver
{
    // Distance in bytes between two vertices in the CPU-skinned bytes, used for positions and
    // normals alike.
    int stride;
    int normalOffset;
    bool normals;
};
} // namespace

// A function-local static is built on the first call, so code that runs during static
// initialisation can already use the list.
List<SkinnedMeshRenderer>& SkinnedMeshRenderer::GetActiveSkinnedRendererList()
{
    static List<SkinnedMeshRenderer> s_ActiveSkinnedRendererList;
    return s_ActiveSkinnedRendererList;
}

// The node learns its owner here, which is how the frame pass gets from a node back to its
// renderer. Construction does not enter the renderer in the active list; until its node is
// inserted, the pass does not see it.
SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(label, mode)
    , m_BoneTransforms(label)
    , m_ShapeWeights(label)
    , m_SkeletonBoneIndices(label)
    , m_CPUSkinnedVertices(label)
    , m_ActiveNode(this)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // Covers a renderer destroyed without ReleaseBeforeDelete having run: the list must not keep a
    // node whose memory is gone.
    m_ActiveNode.RemoveFromList();
}

void SkinnedMeshRenderer::ReleaseBeforeDelete()
{
    // Leaving the list comes first, so that no later pass prepares new work for a renderer that is
    // being released.
    m_ActiveNode.RemoveFromList();
    UnbindSkeleton();
    // UnbindSkeleton returns early when no animator is bound and then waits for nothing, so the
    // fence is waited for here in either case.
    SyncFence(m_SkeletonFence);
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        // A pending job may still write into the output buffer, so it has to finish before the
        // buffer is deleted.
        WaitForVertexWriteJob();
        if (m_SkinOutputBuffer != nullptr)
            device.DeleteVertexBuffer(m_SkinOutputBuffer);
        if (m_GPUPoseBuffer != nullptr)
            device.DeleteGPUSkinPoseBuffer(m_GPUPoseBuffer);
    }
    m_SkinOutputBuffer = nullptr;
    m_GPUPoseBuffer = nullptr;
    Super::ReleaseBeforeDelete();
}

// Mesh and bones -------------------------------------------------------------

void SkinnedMeshRenderer::SetMesh(PPtr<Mesh> mesh)
{
    // Only the channel count is refreshed. Weights already stored stay as they are, and
    // GetActiveBlendShapeCount limits them to the new count. Without a mesh the count is 0, which
    // makes SetBlendShapeWeight reject every index.
    m_Mesh = mesh;
    const Mesh* resolved = GetMesh();
    m_BlendShapeCount = resolved != nullptr ? uint32_t(resolved->GetBlendShapeData().channels.size()) : 0;
}

Transform* SkinnedMeshRenderer::GetActualRootBone() const
{
    Object* root = FindObjectInInstanceIDMap(m_RootBoneRef.GetInstanceID());
    // The instance ID may lead to an object of another class, so the class is tested before the
    // cast; a mismatch falls back to the rendering transform like a missing root.
    if (root != nullptr && root->IsDerivedFromClassID(ClassID::Transform))
        return static_cast<Transform*>(root);
    return GetTransformForRendering();
}

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    // Other values are rounded down to a supported count: 3 gives 2, 7 gives 4, and a negative
    // value gives 1. Without quality settings, a default-constructed QualitySetting supplies the
    // number.
    int bones = m_MaxBonesPerVertex;
    if (bones == 0)
    {
        const QualitySettings* quality = GetQualitySettingsPtr();
        bones = quality != nullptr ? quality->GetCurrent().blendWeights : QualitySetting().blendWeights;
    }
    // The influences exist for 1, 2 and 4 bones.
    return bones >= 4 ? 4 : bones >= 2 ? 2 : 1;
}

bool SkinnedMeshRenderer::CalculateSkinMatrices(const Mesh& mesh, Matrix4x4f* out) const
{
    // The caller's array needs room for one matrix per bind pose. PrepareSkin sizes the record
    // from the same bind poses, so both counts agree.
    const dynamic_array<Matrix4x4f>& bindPoses = mesh.GetSharedMeshData().m_BindPose;
    const size_t count = bindPoses.size();
    if (count < 1 || count > m_BoneTransforms.size())
        return false;
    // One resolved transform is enough to skin; the flag only tells that case from a list in which
    // none resolves.
    bool found = false;
    for (size_t i = 0; i < count; ++i)
    {
        if (const Transform* bone = m_BoneTransforms[i].DereferenceChecked())
        {
            out[i] = bone->GetLocalToWorldMatrix();
            found = true;
        }
        else
            out[i].SetIdentity();
    }
    if (!found)
        return false;
    // Taking the root's inverse leaves the result relative to the root bone. The identity stays in
    // place when there is no root at all, and the matrices are then in world space.
    Matrix4x4f base;
    base.SetIdentity();
    if (const Transform* root = GetActualRootBone())
        base = root->GetWorldToLocalMatrixNoScale();
    // Works in place: out[i] holds the bone's world matrix on entry and base * out[i] *
    // bindPoses[i] afterwards.
    MultiplyBaseByMatrixPairs4x4(&base, out, bindPoses.data(), out, int(count));
    return true;
}

// Skeleton binding -------------------------------------------------------------

bool SkinnedMeshRenderer::BindSkeleton()
{
    // 1.
    UnbindSkeleton();
    // Every failure from here on returns with m_SkeletonAnimator null. PrepareSkin takes that as
    // unbound and tries again the next time it prepares a renderer without listed transforms.
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return false;
    // 2.
    const dynamic_array<uint32_t>& hashes = mesh->GetBoneNameHashes();
    // The hashes and the bind poses are parallel arrays: entry i of both describes bone i. With
    // different lengths, bones could not be paired with their bind poses.
    if (hashes.size() != mesh->GetSharedMeshData().m_BindPose.size())
    {
        LogOutput("Bones do not match bindpose.", 0, "", 0, LogModeError, mesh->GetInstanceID(), 0);
        return false;
    }
    // 3.
    Quarn::GameObject* gameObject = GetGameObjectPtr();
    IAnimation* animation = GetIAnimation();
    if (gameObject == nullptr || animation == nullptr)
        return false;
    Animator* animator = static_cast<Animator*>(gameObject->GetComponentInParents(ClassID::Animator));
    if (animator == nullptr)
        return false;
    // 4.
    SyncFence(m_SkeletonFence);
    // 5.
    int32_t rootIndex = 0;
    // With the animator on the renderer's own object the root index stays 0. Otherwise the root is
    // looked up by name hash.
    if (animator->GetGameObjectPtr() != gameObject)
    {
        uint32_t hash = mesh->GetRootBoneNameHash();
        // A hash of 0 stands for a mesh that names no root bone. The CRC of the path from the
        // animator down to this object then takes its place, and it must resolve to a bone of the
        // skeleton as well.
        if (hash == 0)
        {
            const Transform* transform = gameObject->GetTransformPtr();
            const Transform* animatorTransform = animator->GetGameObject().GetTransformPtr();
            if (transform == nullptr || animatorTransform == nullptr)
                return false;
            const std::string path = transform->GetPathRelativeTo(animatorTransform);
            hash = CRCDone(CRCFeed(CRCBegin(), path.data(), path.size()));
        }
        uint16_t index = 0;
        if (hash == 0 || !animation->ResolveBoneIndices(*animator, &hash, 1, &index))
            return false;
        rootIndex = index;
    }
    // 6. A skeleton without every bone leaves the renderer unbound: the
    // skin-matrix job reads one index per bone.
    m_SkeletonBoneIndices.resize_uninitialized(hashes.size());
    if (!hashes.empty() &&
        !animation->ResolveBoneIndices(*animator, hashes.data(), int(hashes.size()), m_SkeletonBoneIndices.data()))
    {
        m_SkeletonBoneIndices.clear_dealloc();
        return false;
    }
    // 7.
    m_SkeletonRootIndex = rootIndex;
    // The animator is stored and the callback added only after the last step that can fail, so an
    // unsuccessful bind leaves no registration behind.
    m_SkeletonAnimator = animator;
    animator->AddEventCallback(&SkinnedMeshRenderer::OnAnimatorEvent, this);
    return true;
}

void SkinnedMeshRenderer::UnbindSkeleton()
{
    // m_SkeletonAnimator marks the binding: null means there is no callback to remove and no index
    // array to drop.
    if (m_SkeletonAnimator == nullptr)
        return;
    m_SkeletonAnimator->RemoveEventCallback(&SkinnedMeshRenderer::OnAnimatorEvent, this);
    // The skin-matrix job reads the index array through a raw pointer, so it has to finish before
    // the array is freed on the next line.
    SyncFence(m_SkeletonFence);
    m_SkeletonBoneIndices.clear_dealloc();
    m_SkeletonAnimator = nullptr;
    m_SkeletonRootIndex = 0;
}

// The user data is the renderer passed to AddEventCallback. UnbindSkeleton removes the callback
// with the same function and pointer pair, so both calls must keep matching.
void SkinnedMeshRenderer::OnAnimatorEvent(void* userData, Object* sender, int event)
{
    (void)sender;
    // An animator that is about to be destroyed lets go of its renderers too:
    // the renderer must not keep a pointer to it.
    if (event == kAnimatorEventClearBindings || event == kObjectEventWillDestroy)
        static_cast<SkinnedMeshRenderer*>(userData)->UnbindSkeleton();
}

bool SkinnedMeshRenderer::ScheduleSkeletonMatrices(SkinMeshInfo& info, Mesh& mesh, JobBatch* batch)
{
    JobFunc* job = GetAnimatedPoseJobFunction();
    IAnimation* animation = GetIAnimation();
    // The job reads boneCount indices from the array. Fewer indices than bones would make it read
    // past the end, so the frame's skinning is refused instead.
    if (job == nullptr || animation == nullptr || m_SkeletonAnimator == nullptr ||
        m_SkeletonBoneIndices.size() < info.boneCount)
        return false;
    AnimatedPoseJobRecord* record =
        static_cast<AnimatedPoseJobRecord*>(QUARN_MALLOC(kMemTempJobAlloc, sizeof(AnimatedPoseJobRecord)));
    record->animator = m_SkeletonAnimator;
    // Only the address is handed over, not a copy. The array must not be resized or freed until
    // m_SkeletonFence has completed.
    record->boneIndices = m_SkeletonBoneIndices.data();
    record->rootIndex = m_SkeletonRootIndex;
    record->boneCount = int32_t(info.boneCount);
    record->skinData = mesh.AcquireSharedMeshData();
    // The job writes straight into the skinning record, which therefore has to outlive it.
    // FreeSkinMeshInfo waits for the record's fence for that reason.
    record->outMatrices = info.boneMatrices;
    // The job runs after the work pending on the animator's data and then is
    // part of it: the animator's next pass, which rewrites the pose it reads,
    // waits for it first. A second renderer of the same animator chains its
    // job after this one.
    JobFence& binding = animation->GetBindingFence(*m_SkeletonAnimator);
    if (batch != nullptr)
        batch->ScheduleJob(m_SkeletonFence, job, record, binding);
    else
        ScheduleJob(m_SkeletonFence, job, record, binding);
    // The old binding fence was this job's dependency, so it may be replaced only after
    // scheduling. The copy in the record makes the deformation wait for these matrices.
    binding = m_SkeletonFence;
    info.fence = m_SkeletonFence;
    return true;
}

// Blend shapes -----------------------------------------------------------------

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float value)
{
    if (index < 0 || uint32_t(index) >= m_BlendShapeCount)
    {
        LogOutput(FormatString("Array index (%d) is out of bounds (size=%d)", index, int(m_ShapeWeights.size())).c_str(), 0,
                  "", 0, LogModeError, GetInstanceID(), 0);
        return;
    }
    // The weights stay empty until the first valid call. With 4 channels, setting index 2 to 0.5
    // on an empty array gives 0, 0, 0.5, 0.
    if (m_ShapeWeights.size() < m_BlendShapeCount)
        m_ShapeWeights.resize_initialized(m_BlendShapeCount, 0.0f);
    m_ShapeWeights[size_t(index)] = value;
}

int SkinnedMeshRenderer::GetActiveBlendShapeCount() const
{
    // The search runs from the end because weights are matched to channels by index, so zeros
    // before the last active one must stay counted. Weights 0.5, 0, 0.2, 0.00005 give 3: the last
    // is too small, the third is not.
    for (size_t i = std::min<size_t>(m_BlendShapeCount, m_ShapeWeights.size()); i > 0; --i)
        if (m_ShapeWeights[i - 1] > kMinimumBlendWeight)
            return int(i);
    return 0;
}

// Preparing a frame ------------------------------------------------------------

bool SkinnedMeshRenderer::CanSkinOnGPU()
{
    // Cloth needs the skinned vertices in CPU memory, so a renderer with cloth stays on the CPU
    // path.
    if (m_ClothSimulation != nullptr || !IsGfxDevice())
        return false;
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || !settings->gpuSkinning || !GetGraphicsCaps().hasTransformFeedback)
        return false;
    // The buffer is kept for later frames and released in ReleaseBeforeDelete. If creation fails,
    // the function returns false, the frame is skinned on the CPU, and the next call tries again.
    if (m_GPUPoseBuffer == nullptr)
        m_GPUPoseBuffer = GetGfxDevice().CreateGPUSkinPoseBuffer();
    return m_GPUPoseBuffer != nullptr;
}

void SkinnedMeshRenderer::PrepareOutputBuffer(int usage, size_t size)
{
    GfxDevice& device = GetGfxDevice();
    if (m_SkinOutputBuffer == nullptr)
        m_SkinOutputBuffer = device.CreateVertexBuffer();
    // An unchanged usage and size keeps the buffer and skips the wait, which is the usual case
    // while the mesh stays the same.
    if (m_SkinOutputBuffer != nullptr &&
        (m_SkinOutputBuffer->GetUsage() != usage || m_SkinOutputBuffer->GetBufferSize() != size))
    {
        // Last frame's job may still be writing into the buffer.
        WaitForVertexWriteJob();
        device.UpdateVertexBuffer(m_SkinOutputBuffer, usage, 0, size, nullptr, 0);
    }
}

SkinMeshInfo* SkinnedMeshRenderer::PrepareSkin(int flags, JobBatch* batch)
{
    // 1.
    Mesh* mesh = GetMesh();
    // Null is an ordinary result for a renderer with nothing to skin; the frame pass leaves such a
    // renderer out.
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return nullptr;
    const SharedMeshData& shared = mesh->GetSharedMeshData();
    const VertexData& vertexData = shared.m_VertexData;
    const uint32_t vertexCount = vertexData.GetVertexCount();
    // The kernels read and write float positions at the start of each
    // vertex of the first stream.
    if (vertexCount == 0 || !IsSkinnableChannel(vertexData, kShaderChannelVertex, 3))
        return nullptr;
    // 2. Only channels the mesh has are applied.
    const int activeShapes =
        std::min(GetActiveBlendShapeCount(), int(mesh->GetBlendShapeData().channels.size()));
    // 3.
    int boneCount = int(shared.m_BindPose.size());
    // Influence indices select matrices in the record. An index at or above boneCount would read
    // beyond them, so such a mesh is not skinned at all.
    if (boneCount >= 1 && !mesh->VerifyBoneIndices(boneCount))
    {
        LogOutput("Bone influences do not match bones.", 0, "", 0, LogModeError, GetInstanceID(), 0);
        return nullptr;
    }
    // 4. Influences that do not cover every vertex are not used.
    const bool hasInfluences = shared.m_Skin.size() == vertexCount;
    // Listed transforms take precedence over a skeleton, and an existing binding is reused;
    // BindSkeleton runs only when neither is there. If it fails, the mesh is still processed, but
    // with blend shapes alone or as a plain copy.
    bool skin = false;
    if (boneCount >= 1 && hasInfluences)
        skin = !m_BoneTransforms.empty() || m_SkeletonAnimator != nullptr || BindSkeleton();
    if (!skin)
        boneCount = 0;
    const bool cloth = m_ClothSimulation != nullptr;
    int shapeCount;
    bool gpu = false;
    if (skin)
    {
        shapeCount = activeShapes;
        // The order of the tests matters: CanSkinOnGPU may create a pose buffer, so it is asked
        // last. One active blend shape is enough to keep the record on the CPU.
        gpu = shapeCount == 0 && (flags & kPrepareAllowGPUSkinning) != 0 && CanSkinOnGPU();
    }
    else
        shapeCount = m_BlendShapeCount > 0 ? activeShapes : 0;

    // 5. A cloth record without bones keeps the root's matrix: it gets room
    // for it even when it carries weights.
    SkinMeshInfo* info = AllocateSkinMeshInfo(!skin && cloth ? 1 : boneCount, shapeCount);
    // Overwrites the count stored by the allocation. A cloth record without bones was allocated
    // with 1 for its root matrix but must report 0 bones, or it would be deformed as a skinned
    // mesh.
    info->boneCount = uint32_t(boneCount);
    info->vertexCount = int32_t(vertexCount);
    info->gpuSkinning = gpu;

    // 6.
    if (skin)
    {
        info->bonesPerVertex = uint32_t(GetBonesPerVertex());
        info->boneInfluences = mesh->GetBoneInfluences(int(info->bonesPerVertex));
        const bool matrices = info->boneInfluences != nullptr &&
                              (!m_BoneTransforms.empty() ? CalculateSkinMatrices(*mesh, info->boneMatrices)
                                                         : ScheduleSkeletonMatrices(*info, *mesh, batch));
        if (!matrices)
        {
            // The record has not been handed to anyone yet, so this path has to free it.
            FreeSkinMeshInfo(info);
            return nullptr;
        }
    }
    else if (cloth)
    {
        // With no bones, DeformSkinnedMesh carries each position by this matrix's 3x3 part. The
        // cloth thus receives vertices with the root's world rotation and scale but without its
        // translation.
        info->boneMatrices[0].SetIdentity();
        if (const Transform* root = GetActualRootBone())
            info->boneMatrices[0].FromMatrix3x3(root->GetWorldRotationAndScale());
    }
    else
        info->boneMatrices = nullptr;

    // 7.
    if (shapeCount > 0)
    {
        // The weights are copied, so a later SetBlendShapeWeight does not disturb a job already
        // running. The count never exceeds the stored weights, because GetActiveBlendShapeCount is
        // limited by their number.
        std::memcpy(info->blendShapeWeights, m_ShapeWeights.data(), size_t(shapeCount) * sizeof(float));
        info->blendShapeData = &mesh->GetBlendShapeData();
    }

    // 8.
    const int stride = vertexData.GetStream(0).stride;
    // Positions, normals and tangents are all read from stream 0, and the output keeps its layout,
    // so one stride serves both sides.
    info->inVertices = vertexData.GetDataPtr() + vertexData.GetStream(0).offset;
    info->inStride = stride;
    info->outStride = stride;
    const size_t bytes = size_t(stride) * vertexCount;

    // 9.
    if ((flags & kPrepareKeepOutputBuffer) == 0 && IsGfxDevice())
        PrepareOutputBuffer(gpu ? 3 : (GetGfxDevice().GetRenderer() == kGfxRendererNone ? 2 : 1), bytes);

    // 10.
    if (gpu)
        return info;
    // Set for CPU records only, since the job reads these fields while SkinOnGPU gets the mesh's
    // channels instead. A channel that fails the test is not skinned, and its offset then goes
    // unused.
    info->skinNormals = IsSkinnableChannel(vertexData, kShaderChannelNormal, 3);
    info->skinTangents = IsSkinnableChannel(vertexData, kShaderChannelTangent, 4);
    info->normalOffset = vertexData.GetChannel(kShaderChannelNormal).offset;
    info->tangentOffset = vertexData.GetChannel(kShaderChannelTangent).offset;
    if ((flags & kPrepareSkinForCloth) != 0)
    {
        // Only the cloth path gets a CPU destination. For other CPU records outVertices stays
        // null, and the job writes to the mapped output buffer through outputOverride.
        m_CPUSkinnedVertices.resize_uninitialized(bytes);
        info->outVertices = m_CPUSkinnedVertices.data();
    }
    return info;
}

SkinMeshInfo* SkinnedMeshRenderer::PrepareSkinJob(int flags, JobBatch* batch)
{
    SkinMeshInfo* info = PrepareSkin(flags, batch);
    if (info != nullptr && info->gpuSkinning)
        info->influenceBuffer = GetMesh()->GetSkinInfluenceBuffer(int(info->bonesPerVertex));
    return info;
}

// Running a frame -----------------------------------------------------------------

void SkinnedMeshRenderer::WaitForVertexWriteJob()
{
    // Handle 0 means no job is pending. Clearing it after the wait keeps the same job from being
    // waited for twice.
    if (m_VertexWriteJob == 0)
        return;
    GetGfxDevice().WaitOnVertexWriteJob(m_VertexWriteJob);
    m_VertexWriteJob = 0;
}

void SkinnedMeshRenderer::ScheduleSkin(SkinMeshInfo* info, bool flushGPU, VertexWriteJobRecord& entry)
{
    WaitForVertexWriteJob();
    GfxDevice& device = GetGfxDevice();
    Mesh* mesh = GetMesh();
    if (info->gpuSkinning)
    {
        // The pose upload below reads the matrices immediately, so a skeleton job still filling
        // them has to finish first. A CPU record leaves that wait to its own job.
        if (!info->fence.IsEmpty())
            SyncFence(info->fence);
        device.UpdateSkinPoseBuffer(m_GPUPoseBuffer, info->boneMatrices, int(info->boneCount));
        MeshDrawBuffers buffers;
        if (mesh != nullptr && mesh->GetDrawBuffers(buffers, mesh->GetAvailableChannels(), nullptr) && buffers.streamCount > 0)
            device.SkinOnGPU(buffers.streams[0], info->influenceBuffer, m_GPUPoseBuffer, m_SkinOutputBuffer, info->vertexCount,
                             int(info->bonesPerVertex), mesh->GetAvailableChannels(), flushGPU);
        device.GetFrameStats().AddSkinningStats(info->vertexCount);
        FreeSkinMeshInfo(info);
        return;
    }
    if (mesh != nullptr)
        info->sharedMeshData = mesh->AcquireSharedMeshData();
    m_VertexWriteJob = device.GetVertexWriteJobHandles().Allocate();
    entry = VertexWriteJobRecord();
    entry.jobHandle = m_VertexWriteJob;
    // Ownership of the record passes to the vertex-write job with this pointer.
    entry.userData = info;
    entry.buffer = m_SkinOutputBuffer;
    entry.offset = 0;
    entry.size = m_SkinOutputBuffer != nullptr ? uint32_t(m_SkinOutputBuffer->GetBufferSize()) : 0;
}

void SkinnedMeshRenderer::HandSkinToCloth(int stride, int normalOffset, bool hasNormals)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr || m_ClothSimulation == nullptr || m_CPUSkinnedVertices.empty())
        return;
    uint8_t* vertices = m_CPUSkinnedVertices.data();
    // Normals lie between the positions in the same array, so they share the stride and differ
    // only in the start address. Null tells the cloth update that no normals were skinned.
    physics->UpdateCloth(*m_ClothSimulation, vertices, hasNormals ? vertices + normalOffset : nullptr, size_t(stride), false);
}

void SkinnedMeshRenderer::UpdateAllSkinning(bool withoutCloth, dynamic_array<SkinnedMeshRenderer*>* output)
{
    List<SkinnedMeshRenderer>& list = GetActiveSkinnedRendererList();
    // 1.
    size_t count = 0;
    for (ListNode<SkinnedMeshRenderer>* node = list.Begin(); node != list.End(); node = node->GetNext())
        ++count;
    if (count == 0)
        return;
    dynamic_array<SkinnedMeshRenderer*> renderers(kMemTempAlloc);
    dynamic_array<SkinMeshInfo*> records(kMemTempAlloc);
    renderers.reserve(count);
    records.reserve(count);

    // 2.
    JobBatch batch;
    // Starts at count, which is above any record index, so no record is asked to flush when none
    // is skinned on the GPU.
    size_t lastGPURecord = count;
    for (ListNode<SkinnedMeshRenderer>* node = list.Begin(); node != list.End(); node = node->GetNext())
    {
        SkinnedMeshRenderer* renderer = node->GetOwner();
        // Skips renderers that belong to the other pass: with withoutCloth true, those that have a
        // cloth; with false, those that have none.
        if ((renderer->m_ClothSimulation == nullptr) != withoutCloth)
            continue;
        SkinMeshInfo* info = renderer->PrepareSkinJob(withoutCloth ? kPrepareAllowGPUSkinning : kPrepareSkinForCloth, &batch);
        if (info == nullptr)
            continue;
        if (info->gpuSkinning)
            lastGPURecord = records.size();
        renderers.push_back(renderer);
        records.push_back(info);
    }
    // The skeleton jobs are started before any record is run, because ScheduleSkin and the
    // skinning jobs wait for their fences.
    batch.Kick();

    if (withoutCloth)
    {
        // 3.
        VertexWriteJobRecord stackEntries[kStackEntries];
        dynamic_array<VertexWriteJobRecord> heapEntries(kMemTempAlloc);
        VertexWriteJobRecord* entries = stackEntries;
        // Up to 62 records use the stack array; the 63rd moves the whole pass to the heap array.
        if (records.size() > size_t(kStackEntries))
        {
            heapEntries.resize_initialized(records.size(), VertexWriteJobRecord());
            entries = heapEntries.data();
        }
        int entryCount = 0;
        for (size_t i = 0; i < records.size(); ++i)
        {
            const bool gpu = records[i]->gpuSkinning;
            renderers[i]->ScheduleSkin(records[i], i == lastGPURecord, entries[entryCount]);
            // A GPU record leaves its entry unfilled, so the slot is offered to the next record.
            // For CPU, GPU, CPU the slots are 0, 1, 1, and two entries are scheduled.
            if (!gpu)
                ++entryCount;
        }
        if (entryCount > 0)
            GetGfxDevice().ScheduleVertexWriteJobs(&SkinMeshJob, entries, entryCount);
    }
    else
    {
        // 4. The job frees its record: what the hand-over needs is kept first.
        dynamic_array<ClothHandOver> handOvers(kMemTempAlloc);
        dynamic_array<JobFence> fences(kMemTempAlloc);
        handOvers.resize_uninitialized(records.size());
        // Sized in full before the first job is scheduled, so the fences do not move while jobs
        // are tied to them.
        fences.resize_initialized(records.size(), JobFence());
        JobBatch clothBatch;
        for (size_t i = 0; i < records.size(); ++i)
        {
            const SkinMeshInfo& info = *records[i];
            handOvers[i] = ClothHandOver{info.outStride, info.normalOffset, info.skinNormals};
            clothBatch.ScheduleJob(fences[i], &SkinMeshJob, records[i]);
        }
        clothBatch.Kick();
        for (size_t i = 0; i < records.size(); ++i)
        {
            // All jobs are started before the first wait, so they can run side by side. Each cloth
            // still gets its vertices only after its own job has finished.
            SyncFence(fences[i]);
            renderers[i]->HandSkinToCloth(handOvers[i].stride, handOvers[i].normalOffset, handOvers[i].normals);
        }
    }

    // 5.
    if (output != nullptr)
        for (SkinnedMeshRenderer* renderer : renderers)
            output->push_back(renderer);
}

void SkinnedMeshRenderer::UploadClothVertices(const dynamic_array<SkinnedMeshRenderer*>& renderers)
{
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        const dynamic_array<uint8_t>& bytes = renderer->m_CPUSkinnedVertices;
        if (bytes.empty())
            continue;
        VertexBuffer* buffer = renderer->m_SkinOutputBuffer;
        if (buffer != nullptr && IsGfxDevice())
        {
            GfxDevice& device = GetGfxDevice();
            // The buffer may differ in size from the skinned bytes, so the copy is limited to the
            // smaller of the two.
            const size_t size = std::min(bytes.size(), buffer->GetBufferSize());
            if (void* mapped = device.BeginWriteVertices(buffer, 0, size))
            {
                std::memcpy(mapped, bytes.data(), size);
                device.EndWriteVertices(buffer, size);
            }
        }
        if (renderer->m_ClothSimulation != nullptr)
        {
            Matrix4x4f worldToLocal;
            worldToLocal.SetIdentity();
            // The cloth's bounds are in world space. The root's full inverse, scale included,
            // brings them into the root's local space, unlike the skin matrices, which use the
            // inverse without scale.
            if (const Transform* root = renderer->GetActualRootBone())
                worldToLocal = root->GetWorldToLocalMatrix();
            TransformAABB(renderer->m_ClothSimulation->GetBounds(), worldToLocal, renderer->m_SkinnedLocalAABB);
            renderer->m_SkinnedLocalAABBFlag = 0;
        }
        renderer->MarkSceneDataDirty();
    }
}
