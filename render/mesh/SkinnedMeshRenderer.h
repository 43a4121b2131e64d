#pragma once
#include "core/math/AABB.h"
#include "core/memory/DynamicArray.h"
#include "core/threads/JobScheduler.h"
#include "core/utility/LinkedList.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/Renderer.h"
#include "scene/PPtr.h"
#include "scene/Transform.h"
#include <cstdint>

class Animator;
class Cloth;
class GPUSkinPoseBuffer;
class VertexBuffer;
struct SkinMeshInfo;
struct VertexWriteJobRecord;

// A renderer whose mesh is deformed every frame: blend shapes and bone
// skinning, on the CPU in the device's vertex-write jobs or on the GPU, into
// a vertex buffer the renderer owns. Bones are either listed transforms or
// the skeleton of an animator above the renderer. The skinning pass walks
// the renderers on the active skinned-renderer list once per frame.
//
// The class has no class registration and no stored form: it is reached
// through the active list, the physics module's cloth and the animation
// bindings. It answers the class ID of its base.
class SkinnedMeshRenderer : public Renderer
{
public:
    typedef Renderer Super;

    // Flags of PrepareSkin.
    enum
    {
        kPrepareKeepOutputBuffer = 1,   // leave the output buffer alone
        kPrepareSkinForCloth = 2,       // skin into the CPU-skinned bytes
        kPrepareAllowGPUSkinning = 8,
    };

    SkinnedMeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    // Leaves the active list, unbinds, waits for its jobs and releases its
    // device buffers, then the renderer's release.
    void ReleaseBeforeDelete() override;

    // Mesh ---------------------------------------------------------------
    // Takes the mesh reference and the number of blend-shape channels of the
    // mesh (the weights refer to them).
    void SetMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetMeshID() const { return m_Mesh; }
    // The mesh, resolved through its reference; null when there is none.
    Mesh* GetMesh() const { return m_Mesh.DereferenceChecked(); }

    // Bones --------------------------------------------------------------
    void SetBones(const dynamic_array<PPtr<Transform>>& bones) { m_BoneTransforms = bones; }
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_BoneTransforms; }
    void SetRootBone(PPtr<Transform> root) { m_RootBoneRef = root; }
    PPtr<Transform> GetRootBone() const { return m_RootBoneRef; }
    // The root bone when its object is loaded (never loaded on demand),
    // else the transform the renderer draws with (null when it has none).
    Transform* GetActualRootBone() const;
    // 1, 2 or 4; 0 takes the quality level's blendWeights.
    int GetMaxBonesPerVertex() const { return m_MaxBonesPerVertex; }
    void SetMaxBonesPerVertex(int count) { m_MaxBonesPerVertex = count; }
    // The bones per vertex a frame skins with.
    int GetBonesPerVertex() const;
    // Skin matrices from the listed transforms: (root world-to-local without
    // scale) x (bone local-to-world) x (bind pose) for the bind poses' count.
    // A missing transform counts as the identity. False (nothing to skin this
    // frame) when there are no bind poses, more bind poses than listed
    // transforms, or no transform at all.
    bool CalculateSkinMatrices(const Mesh& mesh, Matrix4x4f* out) const;

    // Skeleton binding ---------------------------------------------------------
    // Binds to the skeleton of the animator on the object or above it: the
    // root index and one skeleton index per bone name hash. False, leaving
    // the renderer unbound, when that cannot be done.
    bool BindSkeleton();
    void UnbindSkeleton();
    // The animator's event callback: event 3 (its bindings were cleared)
    // unbinds the renderer.
    static void OnAnimatorEvent(void* userData, Object* sender, int event);
    Animator* GetSkeletonAnimator() const { return m_SkeletonAnimator; }
    int GetSkeletonRootIndex() const { return m_SkeletonRootIndex; }
    const dynamic_array<uint16_t>& GetSkeletonBoneIndices() const { return m_SkeletonBoneIndices; }

    // Blend shapes -------------------------------------------------------------
    // Below the blend-shape count: grows the weights to that count with zeros
    // and stores the value. Otherwise reports the index and the weights' size.
    void SetBlendShapeWeight(int index, float value);
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_ShapeWeights; }
    uint32_t GetBlendShapeCount() const { return m_BlendShapeCount; }
    // The weights a frame applies: the count up to the last weight above
    // 0.0001 among the first min(blend-shape count, weights) ones.
    int GetActiveBlendShapeCount() const;

    // Cloth --------------------------------------------------------------------
    // The cloth of the physics module the renderer hands its vertices to.
    void SetCloth(Cloth* cloth) { m_ClothSimulation = cloth; }
    Cloth* GetCloth() const { return m_ClothSimulation; }
    const dynamic_array<uint8_t>& GetCPUSkinnedVertices() const { return m_CPUSkinnedVertices; }
    // Set from the cloth's world bounds by UploadClothVertices.
    const AABB& GetSkinnedLocalAABB() const { return m_SkinnedLocalAABB; }
    uint8_t GetSkinnedLocalAABBFlag() const { return m_SkinnedLocalAABBFlag; }

    // Skinning ---------------------------------------------------------------
    // No cloth, a pose buffer from the device, GPU skinning on in the player
    // settings and transform feedback on the device. Makes the pose buffer
    // on first use.
    bool CanSkinOnGPU();
    // The frame's skinning record (null when there is nothing to skin): see
    // the flags above; with a job batch the skin-matrix job goes into it.
    SkinMeshInfo* PrepareSkin(int flags, JobBatch* batch);
    // PrepareSkin, and for GPU skinning the mesh's influence buffer.
    SkinMeshInfo* PrepareSkinJob(int flags, JobBatch* batch);
    // Runs the record: a GPU record is skinned by the device and freed; a
    // CPU record fills entry for the device's vertex-write jobs. Waits for a
    // pending vertex-write job first.
    void ScheduleSkin(SkinMeshInfo* info, bool flushGPU, VertexWriteJobRecord& entry);
    // The CPU-skinned vertices (normals when they were skinned) to the cloth.
    void HandSkinToCloth(int stride, int normalOffset, bool hasNormals);
    // Waits for and forgets a pending vertex-write job.
    void WaitForVertexWriteJob();

    VertexBuffer* GetSkinOutputBuffer() const { return m_SkinOutputBuffer; }
    GPUSkinPoseBuffer* GetGPUPoseBuffer() const { return m_GPUPoseBuffer; }
    uint32_t GetVertexWriteJob() const { return m_VertexWriteJob; }

    // The frame's pass over the active list. withoutCloth: the renderers
    // without cloth are skinned (CPU records through the device's vertex-write
    // jobs, GPU records at once); otherwise the renderers with cloth are
    // skinned on the CPU and handed to their cloth. The processed renderers
    // are appended to output when given.
    static void UpdateAllSkinning(bool withoutCloth, dynamic_array<SkinnedMeshRenderer*>* output);
    // After the cloth step: the CPU-skinned bytes into each renderer's output
    // buffer, and its skinned bounds from its cloth's world bounds.
    static void UploadClothVertices(const dynamic_array<SkinnedMeshRenderer*>& renderers);

    // The process-wide list of skinned renderers the pass walks.
    static List<SkinnedMeshRenderer>& GetActiveSkinnedRendererList();
    ListNode<SkinnedMeshRenderer>& GetActiveNode() { return m_ActiveNode; }

private:
    // Creates or resizes the output buffer for this frame's record.
    void PrepareOutputBuffer(int usage, size_t size);
    // Schedules the skeleton's skin-matrix job into the record.
    bool ScheduleSkeletonMatrices(SkinMeshInfo& info, Mesh& mesh, JobBatch* batch);

    PPtr<Mesh> m_Mesh;
    dynamic_array<PPtr<Transform>> m_BoneTransforms;
    PPtr<Transform> m_RootBoneRef;
    int32_t m_MaxBonesPerVertex = 0;
    dynamic_array<float> m_ShapeWeights;
    uint32_t m_BlendShapeCount = 0;
    Animator* m_SkeletonAnimator = nullptr;
    dynamic_array<uint16_t> m_SkeletonBoneIndices;
    int32_t m_SkeletonRootIndex = 0;
    JobFence m_SkeletonFence;
    uint32_t m_VertexWriteJob = 0;
    VertexBuffer* m_SkinOutputBuffer = nullptr;
    dynamic_array<uint8_t> m_CPUSkinnedVertices;
    Cloth* m_ClothSimulation = nullptr;
    GPUSkinPoseBuffer* m_GPUPoseBuffer = nullptr;
    AABB m_SkinnedLocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    uint8_t m_SkinnedLocalAABBFlag = 0;
    ListNode<SkinnedMeshRenderer> m_ActiveNode;
};
