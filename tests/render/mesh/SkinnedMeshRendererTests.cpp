// The skinned mesh renderer, built directly in code (the class has no class
// registration) and put on the active list, with stand-ins for the animation
// module's skeleton services and the physics module's cloth.
#include "animator/GaitworkAnimation.h"
#include "MeshTestSupport.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include "animator/Animator.h"
#include "animator/IAnimation.h"
#include "core/threads/JobScheduler.h"
#include "files/PlayerSettings.h"
#include "gfx/device/GPUSkinPoseBuffer.h"
#include "core/utility/ModuleInterfaces.h"
#include "physics/Cloth.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsModule.h"
#include "render/camera/QualitySettings.h"
#include "render/mesh/SkinMeshInfo.h"
#include "render/mesh/SkinnedMeshRenderer.h"
#include "scene/ManagerContext.h"
#include <map>
#include <new>

using namespace meshtest;

namespace
{
// A device that gives pose buffers on request and records the skinning calls.
class SkinningDevice : public RecordingGfxDevice
{
public:
    struct PoseBuffer : public GPUSkinPoseBuffer
    {
        uint32_t GetBoneCapacity() const override { return 0; }
    };
    bool givePoseBuffers = false;
    std::vector<VertexWriteJobRecord> scheduled;
    std::vector<Matrix4x4f> poses;

    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        return givePoseBuffers ? new PoseBuffer() : nullptr;
    }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override { delete static_cast<PoseBuffer*>(buffer); }
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const Matrix4x4f* bones, int boneCount) override
    {
        calls.push_back("UpdateSkinPoseBuffer " + std::to_string(boneCount));
        poses.assign(bones, bones + boneCount);
    }
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* influences, GPUSkinPoseBuffer* posesBuffer,
                   VertexBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelMask, bool flush) override
    {
        const bool complete = source.buffer != nullptr && influences != nullptr && posesBuffer != nullptr && destination != nullptr;
        calls.push_back("SkinOnGPU " + std::to_string(vertexCount) + " " + std::to_string(bonesPerVertex) + " " +
                        std::to_string(channelMask) + (flush ? " flush" : "") + (complete ? "" : " incomplete"));
    }
    void ScheduleVertexWriteJobs(VertexWriteJobFunction function, const VertexWriteJobRecord* jobs, int jobCount) override
    {
        calls.push_back("ScheduleVertexWriteJobs " + std::to_string(jobCount));
        scheduled.assign(jobs, jobs + jobCount);
        GfxDevice::ScheduleVertexWriteJobs(function, jobs, jobCount);
    }
    void WaitOnVertexWriteJob(uint32_t handle) override
    {
        calls.push_back("WaitOnVertexWriteJob " + std::to_string(handle));
        GfxDevice::WaitOnVertexWriteJob(handle);
    }
};

// The animation module: a skeleton of named nodes; every request is kept.
class StandInAnimation : public IAnimation
{
public:
    bool ResolveBoneIndices(Animator&, const uint32_t* hashes, int count, uint16_t* out) override
    {
        requests.emplace_back(hashes, hashes + count);
        for (int i = 0; i < count; ++i)
        {
            std::map<uint32_t, uint16_t>::const_iterator it = skeleton.find(hashes[i]);
            if (it == skeleton.end())
                return false;
            out[i] = it->second;
        }
        return true;
    }
    void RegisterBinding(int, int, IAnimationBinding*) override {}
    JobFence& GetBindingFence(Animator&) override { return fence; }

    std::map<uint32_t, uint16_t> skeleton;
    std::vector<std::vector<uint32_t>> requests;
    JobFence fence;
};

// The skin-matrix job: node n poses as a move by (n, 0, 0), times the bind
// pose when the record holds the skin data.
void StandInPoseJob(void* userData)
{
    AnimatedPoseJobRecord* record = static_cast<AnimatedPoseJobRecord*>(userData);
    for (int i = 0; i < record->boneCount; ++i)
    {
        Matrix4x4f pose;
        pose.SetIdentity();
        pose.m_Data[12] = float(record->boneIndices[i]);
        if (record->skinData != nullptr)
            MultiplyMatrices4x4(&pose, &record->skinData->m_BindPose[size_t(i)], &record->outMatrices[i]);
        else
            record->outMatrices[i] = pose;
    }
    if (record->skinData != nullptr)
        record->skinData->Release(kMemVertexData);
    FreeWithLabel(record, kMemTempJobAlloc);
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.m_Data[12] = x, m.m_Data[13] = y, m.m_Data[14] = z;
    return m;
}

void SetBoneNameHashes(Mesh& mesh, const std::vector<uint32_t>& hashes)
{
    MeshTestAccess::BoneNameHashes(mesh).assign(hashes.data(), hashes.data() + hashes.size());
}

// The standard CRC-32, bit by bit.
uint32_t Crc32(const std::string& text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : text)
    {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

class SkinnedMeshRendererTest : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        CreateJobScheduler(2);
        m_Device = QuarnNew<SkinningDevice>(kMemGfxDevice);
        m_Device->recordBuffers = true;
        SetGfxDevice(m_Device);
        m_Quality = Produce<QualitySettings>();
        m_Quality->ResetToDefaults();
        SetManagerInTable(kQualitySettingsSlot, m_Quality);
        SetBlendWeights(4);
        m_Settings = Produce<PlayerSettings>();
        SetManagerInTable(kPlayerSettingsSlot, m_Settings);
    }
    void TearDown() override
    {
        SkinnedMeshRenderer::GetActiveSkinnedRendererList().UnlinkAll();
        SetIAnimation(nullptr);
        SetAnimatedPoseJobFunction(nullptr);
        SetManagerInTable(kQualitySettingsSlot, nullptr);
        SetManagerInTable(kPlayerSettingsSlot, nullptr);
        MeshTest::TearDown();
        DestroyJobScheduler();
        SetGfxDevice(nullptr);
        m_Device->DeleteDevice();
    }

    void SetBlendWeights(int bones)
    {
        QualitySettings::QualitySettingVector levels(1, QualitySetting(),
                                                     QualitySettings::QualitySettingVector::allocator_type(kMemTempAlloc));
        levels[0].blendWeights = bones;
        m_Quality->SetLevels(levels, 0);
    }
    // Lets the device skin on the GPU (settings, capability, pose buffers).
    void AllowGPUSkinning()
    {
        m_Settings->gpuSkinning = true;
        m_Caps->hasTransformFeedback = true;
        m_Device->givePoseBuffers = true;
    }

    // A mesh of n vertices at (i, 0, 0) with normals (0, 1, 0), one triangle,
    // the bind poses (moves by (-b, 0, 0)) and one influence per vertex:
    // vertex i on bone i % boneCount with weight 1.
    Mesh* MakeSkinnedMesh(int vertexCount, int boneCount)
    {
        Mesh* mesh = MakeMesh(Line(vertexCount), {0, 1, 2});
        mesh->UnshareMeshData();
        std::vector<BoneInfluence> skin;
        for (int v = 0; v < vertexCount; ++v)
            skin.push_back(BoneInfluence{{1, 0, 0, 0}, {boneCount > 0 ? v % boneCount : 0, 0, 0, 0}});
        MeshTestAccess::Skin(*mesh).assign(skin.data(), skin.data() + skin.size());
        mesh->ResizeVertices(uint32_t(vertexCount), mesh->GetAvailableChannels() | 1u << kShaderChannelNormal);
        std::vector<float> normals;
        for (int v = 0; v < vertexCount; ++v)
            normals.insert(normals.end(), {0.0f, 1.0f, 0.0f});
        WriteChannelFromFloats(MeshTestAccess::Shared(*mesh)->m_VertexData, kShaderChannelNormal, normals.data(), 3);
        dynamic_array<Matrix4x4f>& bindPoses = MeshTestAccess::Shared(*mesh)->m_BindPose;
        bindPoses.clear();
        for (int b = 0; b < boneCount; ++b)
            bindPoses.push_back(Translation(-float(b), 0, 0));
        mesh->ClearSkinCache();
        return mesh;
    }
    void AddChannels(Mesh& mesh, int count)
    {
        BlendShapeData& shapes = mesh.GetBlendShapeData();
        for (int c = 0; c < count; ++c)
        {
            shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 0, 1), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0});
            shapes.shapes.push_back(MeshBlendShape{uint32_t(c), 1, false, false});
            shapes.fullWeights.push_back(100.0f);
            MeshBlendShapeChannel channel;
            channel.name.Assign(("shape" + std::to_string(c)).c_str(), kMemDynamicArray);
            channel.frameIndex = c;
            channel.frameCount = 1;
            shapes.channels.push_back(channel);
        }
    }

    // A renderer made directly (no class registry) on the game object.
    SkinnedMeshRenderer* MakeRenderer(Quarn::GameObject* gameObject, Mesh* mesh, bool onList = true)
    {
        void* storage = AllocateWithLabel(sizeof(SkinnedMeshRenderer), 16, kMemBaseObject, 0, "", __LINE__);
        SkinnedMeshRenderer* renderer = new (storage) SkinnedMeshRenderer(kMemBaseObject, kCreateObjectDefault);
        renderer->AssignNewInstanceID();
        Track(renderer);
        gameObject->AttachComponent(*renderer);
        renderer->SetMesh(PPtr<Mesh>(mesh));
        if (onList)
            SkinnedMeshRenderer::GetActiveSkinnedRendererList().PushBack(renderer->GetActiveNode());
        return renderer;
    }
    // Bone transforms under their own game objects, at (10 b, 0, 0).
    dynamic_array<PPtr<Transform>> MakeBones(int count)
    {
        dynamic_array<PPtr<Transform>> bones;
        for (int b = 0; b < count; ++b)
        {
            Quarn::GameObject* bone = MakeGameObject("bone" + std::to_string(b));
            T(bone)->SetPosition(Vector3f(10.0f * float(b), 0, 0));
            bones.push_back(PPtr<Transform>(T(bone)));
        }
        return bones;
    }
    static std::vector<float> BytesAsFloats(const VertexBuffer* buffer)
    {
        const std::vector<uint8_t>& bytes = static_cast<const RecordingVertexBuffer*>(buffer)->bytes;
        std::vector<float> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }

    SkinningDevice* m_Device = nullptr;
    ScopedGraphicsCaps m_Caps;
    QualitySettings* m_Quality = nullptr;
    PlayerSettings* m_Settings = nullptr;
};
} // namespace

TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsAndTheActiveCount)
{
    Mesh* mesh = MakeSkinnedMesh(3, 0);
    AddChannels(*mesh, 3);
    SkinnedMeshRenderer* renderer = MakeRenderer(MakeGameObject("body"), mesh);
    ASSERT_EQ(renderer->GetBlendShapeCount(), 3u);

    // Index = count is refused and changes nothing.
    scenetest::ClearLog();
    renderer->SetBlendShapeWeight(3, 1.0f);
    EXPECT_EQ(scenetest::CountLog("Array index (3) is out of bounds (size=0)"), 1);
    EXPECT_TRUE(renderer->GetBlendShapeWeights().empty());

    struct Case
    {
        std::vector<float> weights;
        int active;
    };
    const Case cases[] = {{{0.5f, 0, 0}, 1}, {{0, 0, 0.00005f}, 0}, {{0, 0.0001f, 0}, 0}, {{0, 0.2f, 0.00005f}, 2}, {{0, 0, 3}, 3}};
    for (const Case& c : cases)
    {
        for (int i = 0; i < 3; ++i)
            renderer->SetBlendShapeWeight(i, c.weights[size_t(i)]);
        EXPECT_EQ(renderer->GetBlendShapeWeights().size(), 3u);
        EXPECT_EQ(renderer->GetActiveBlendShapeCount(), c.active);
    }
    EXPECT_EQ(scenetest::CountLog("Array index (3) is out of bounds (size=0)"), 1);
}

TEST_F(SkinnedMeshRendererTest, ActiveBlendShapesForceCPUSkinning)
{
    AllowGPUSkinning();
    Mesh* mesh = MakeSkinnedMesh(3, 2);
    AddChannels(*mesh, 1);
    SkinnedMeshRenderer* renderer = MakeRenderer(MakeGameObject("body"), mesh);
    renderer->SetBones(MakeBones(2));

    SkinMeshInfo* info = renderer->PrepareSkinJob(SkinnedMeshRenderer::kPrepareAllowGPUSkinning, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->gpuSkinning);
    EXPECT_EQ(info->influenceBuffer, mesh->GetSkinInfluenceBuffer(4));
    EXPECT_NE(renderer->GetGPUPoseBuffer(), nullptr);
    EXPECT_EQ(renderer->GetSkinOutputBuffer()->GetUsage(), 3);
    FreeSkinMeshInfo(info);

    renderer->SetBlendShapeWeight(0, 50.0f);
    info = renderer->PrepareSkinJob(SkinnedMeshRenderer::kPrepareAllowGPUSkinning, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->gpuSkinning);
    EXPECT_EQ(info->influenceBuffer, nullptr);
    EXPECT_EQ(info->blendShapeCount, 1);
    EXPECT_EQ(info->blendShapeWeights[0], 50.0f);
    EXPECT_EQ(info->blendShapeData, &mesh->GetBlendShapeData());
    EXPECT_EQ(renderer->GetSkinOutputBuffer()->GetUsage(), 1);
    FreeSkinMeshInfo(info);

    // Without the player setting nothing is skinned on the GPU.
    renderer->SetBlendShapeWeight(0, 0.0f);
    m_Settings->gpuSkinning = false;
    info = renderer->PrepareSkinJob(SkinnedMeshRenderer::kPrepareAllowGPUSkinning, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->gpuSkinning);
    FreeSkinMeshInfo(info);
}

TEST_F(SkinnedMeshRendererTest, BonesPerVertexZeroFollowsTheQualityLevel)
{
    Mesh* mesh = MakeSkinnedMesh(3, 2);
    SkinnedMeshRenderer* renderer = MakeRenderer(MakeGameObject("body"), mesh);
    renderer->SetBones(MakeBones(2));
    struct Case
    {
        int maxBones, quality, expected;
    };
    const Case cases[] = {{0, 1, 1}, {0, 2, 2}, {0, 4, 4}, {2, 4, 2}, {1, 4, 1}, {4, 1, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "max " << c.maxBones << ", quality " << c.quality);
        renderer->SetMaxBonesPerVertex(c.maxBones);
        SetBlendWeights(c.quality);
        SkinMeshInfo* info = renderer->PrepareSkin(0, nullptr);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->bonesPerVertex, uint32_t(c.expected));
        EXPECT_EQ(info->boneInfluences, mesh->GetBoneInfluences(c.expected));
        FreeSkinMeshInfo(info);
    }
}

TEST_F(SkinnedMeshRendererTest, SkeletonBindingFindsTheRootByObjectOrPathHash)
{
    StandInAnimation animation;
    SetIAnimation(&animation);
    Mesh* mesh = MakeSkinnedMesh(3, 2);
    SetBoneNameHashes(*mesh, {111u, 222u});
    animation.skeleton = {{111u, 5}, {222u, 6}};

    Quarn::GameObject* root = MakeGameObject("root");
    Animator* animator = Produce<Animator>();
    root->AttachComponent(*animator);

    // On the animator's own object: root index 0, only the bones resolved.
    SkinnedMeshRenderer* own = MakeRenderer(root, mesh);
    ASSERT_TRUE(own->BindSkeleton());
    EXPECT_EQ(own->GetSkeletonAnimator(), animator);
    EXPECT_EQ(own->GetSkeletonRootIndex(), 0);
    ASSERT_EQ(animation.requests.size(), 1u);
    EXPECT_EQ(animation.requests[0], (std::vector<uint32_t>{111u, 222u}));
    EXPECT_EQ(std::vector<uint16_t>(own->GetSkeletonBoneIndices().begin(), own->GetSkeletonBoneIndices().end()),
              (std::vector<uint16_t>{5, 6}));

    // Below it: the CRC-32 of the path from the animator.
    ASSERT_EQ(Crc32("123456789"), 0xCBF43926u);
    Quarn::GameObject* body = MakeGameObject("Body", root);
    Quarn::GameObject* skin = MakeGameObject("Skin", body);
    const uint32_t pathHash = Crc32("Body/Skin");
    animation.skeleton[pathHash] = 9;
    SkinnedMeshRenderer* below = MakeRenderer(skin, mesh);
    animation.requests.clear();
    ASSERT_TRUE(below->BindSkeleton());
    ASSERT_EQ(animation.requests.size(), 2u);
    EXPECT_EQ(animation.requests[0], (std::vector<uint32_t>{pathHash}));
    EXPECT_EQ(below->GetSkeletonRootIndex(), 9);

    // The mesh's root bone hash comes first; an unknown root does not bind.
    MeshTestAccess::SetRootBoneNameHash(*mesh, 333u);
    animation.requests.clear();
    EXPECT_FALSE(below->BindSkeleton());
    ASSERT_EQ(animation.requests.size(), 1u);
    EXPECT_EQ(animation.requests[0], (std::vector<uint32_t>{333u}));
    EXPECT_EQ(below->GetSkeletonAnimator(), nullptr);

    // The animator clearing its bindings (event 3) unbinds; other events do not.
    animator->InvokeEventCallbacks(1);
    EXPECT_EQ(own->GetSkeletonAnimator(), animator);
    animator->InvokeEventCallbacks(3);
    EXPECT_EQ(own->GetSkeletonAnimator(), nullptr);
    EXPECT_TRUE(own->GetSkeletonBoneIndices().empty());
    EXPECT_FALSE(animator->HasEventCallback(&SkinnedMeshRenderer::OnAnimatorEvent, own));
}

TEST_F(SkinnedMeshRendererTest, SkeletonSkinMatricesComeFromTheAnimationJob)
{
    StandInAnimation animation;
    SetIAnimation(&animation);
    SetAnimatedPoseJobFunction(&StandInPoseJob);
    Mesh* mesh = MakeSkinnedMesh(3, 2);
    SetBoneNameHashes(*mesh, {111u, 222u});
    animation.skeleton = {{111u, 5}, {222u, 6}};
    Quarn::GameObject* root = MakeGameObject("root");
    root->AttachComponent(*Produce<Animator>());
    SkinnedMeshRenderer* renderer = MakeRenderer(root, mesh);

    SkinnedMeshRenderer::UpdateAllSkinning(true, nullptr);
    ASSERT_EQ(m_Device->scheduled.size(), 1u);
    renderer->WaitForVertexWriteJob();
    // Vertex i lies on bone i % 2 at (i, 0, 0): node 5 or 6 moves it by its
    // node index after the bind pose moved it by -bone.
    const std::vector<float> out = BytesAsFloats(renderer->GetSkinOutputBuffer());
    ASSERT_EQ(out.size(), 18u);
    EXPECT_FLOAT_EQ(out[0], 0.0f + 5.0f);
    EXPECT_FLOAT_EQ(out[6], 1.0f - 1.0f + 6.0f);
    EXPECT_FLOAT_EQ(out[12], 2.0f + 5.0f);
    EXPECT_FLOAT_EQ(out[4], 1.0f);  // normals keep (0, 1, 0)
}

TEST_F(SkinnedMeshRendererTest, MismatchedBonesAreReportedAndNotSkinned)
{
    StandInAnimation animation;
    SetIAnimation(&animation);
    Quarn::GameObject* root = MakeGameObject("root");
    root->AttachComponent(*Produce<Animator>());

    // Two hashes for three bind poses: the binding is refused.
    Mesh* mesh = MakeSkinnedMesh(3, 3);
    SetBoneNameHashes(*mesh, {1u, 2u});
    SkinnedMeshRenderer* renderer = MakeRenderer(root, mesh);
    scenetest::ClearLog();
    SkinMeshInfo* info = renderer->PrepareSkin(0, nullptr);
    std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Bones do not match bindpose.");
    EXPECT_EQ(log[0].instanceID, mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetSkeletonAnimator(), nullptr);
    ASSERT_NE(info, nullptr);  // the mesh is copied unskinned
    EXPECT_EQ(info->boneCount, 0u);
    EXPECT_EQ(info->boneMatrices, nullptr);
    FreeSkinMeshInfo(info);

    // A negative bone index, or one not below the bind-pose count.
    for (int bad : {-1, 3})
    {
        SCOPED_TRACE(bad);
        Mesh* badMesh = MakeSkinnedMesh(3, 3);
        MeshTestAccess::Skin(*badMesh)[1].boneIndex[2] = bad;
        badMesh->ClearSkinCache();
        SkinnedMeshRenderer* badRenderer = MakeRenderer(MakeGameObject("bad"), badMesh);
        badRenderer->SetBones(MakeBones(3));
        scenetest::ClearLog();
        EXPECT_EQ(badRenderer->PrepareSkin(0, nullptr), nullptr);
        log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].message, "Bone influences do not match bones.");
        EXPECT_EQ(log[0].instanceID, badRenderer->GetInstanceID());
    }
}

TEST_F(SkinnedMeshRendererTest, SkinMatricesFromListedBonesAsComputedByHand)
{
    Mesh* mesh = MakeSkinnedMesh(3, 2);
    dynamic_array<Matrix4x4f>& bindPoses = MeshTestAccess::Shared(*mesh)->m_BindPose;
    bindPoses[0] = Translation(0, -1, 0);
    bindPoses[1] = Translation(0, 0, -2);
    // The renderer's root: at (1, 2, 3), a quarter turn about y, scale 3 (the
    // scale does not count).
    Quarn::GameObject* body = MakeGameObject("body");
    T(body)->SetPosition(Vector3f(1, 2, 3));
    T(body)->SetRotation(Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
    T(body)->SetLocalScale(Vector3f(3, 3, 3));
    SkinnedMeshRenderer* renderer = MakeRenderer(body, mesh);
    dynamic_array<PPtr<Transform>> bones = MakeBones(2);
    T(bones[1]->GetGameObjectPtr())->SetLocalScale(Vector3f(2, 2, 2));
    renderer->SetBones(bones);

    // By hand: world-to-root maps (x, y, z) to the turn back of (x, y, z) - (1, 2, 3);
    // the turn back about y sends (x, y, z) to (-z, y, x).
    Matrix4x4f rootInverse;
    rootInverse.SetIdentity();
    rootInverse.m_Data[0] = 0, rootInverse.m_Data[2] = 1;
    rootInverse.m_Data[8] = -1, rootInverse.m_Data[10] = 0;
    rootInverse.m_Data[12] = 3, rootInverse.m_Data[13] = -2, rootInverse.m_Data[14] = -1;
    Matrix4x4f bone1 = Translation(10, 0, 0);
    bone1.m_Data[0] = bone1.m_Data[5] = bone1.m_Data[10] = 2;
    const Matrix4x4f boneWorld[2] = {Translation(0, 0, 0), bone1};
    Matrix4x4f expected[2];
    for (int b = 0; b < 2; ++b)
    {
        Matrix4x4f boneTimesBind;
        MultiplyMatrices4x4(&boneWorld[b], &bindPoses[size_t(b)], &boneTimesBind);
        MultiplyMatrices4x4(&rootInverse, &boneTimesBind, &expected[b]);
    }
    Matrix4x4f out[2];
    ASSERT_TRUE(renderer->CalculateSkinMatrices(*mesh, out));
    for (int b = 0; b < 2; ++b)
        for (int e = 0; e < 16; ++e)
            EXPECT_NEAR(out[b].m_Data[e], expected[b].m_Data[e], 1e-5f) << "bone " << b << " element " << e;

    // A missing bone transform counts as the identity.
    dynamic_array<PPtr<Transform>> partly = bones;
    partly[0] = PPtr<Transform>();
    renderer->SetBones(partly);
    ASSERT_TRUE(renderer->CalculateSkinMatrices(*mesh, out));
    MultiplyMatrices4x4(&rootInverse, &bindPoses[0], &expected[0]);
    for (int e = 0; e < 16; ++e)
        EXPECT_NEAR(out[0].m_Data[e], expected[0].m_Data[e], 1e-5f) << "element " << e;

    // None at all, or fewer listed than bind poses: no record this frame.
    dynamic_array<PPtr<Transform>> none;
    none.push_back(PPtr<Transform>());
    none.push_back(PPtr<Transform>());
    renderer->SetBones(none);
    EXPECT_FALSE(renderer->CalculateSkinMatrices(*mesh, out));
    EXPECT_EQ(renderer->PrepareSkin(0, nullptr), nullptr);
    renderer->SetBones(MakeBones(1));
    EXPECT_EQ(renderer->PrepareSkin(0, nullptr), nullptr);
    EXPECT_EQ(scenetest::CountLog("Bone influences do not match bones."), 0);
}

// With the animation module's own interface object, which resolves no
// bones yet, a renderer under an animator binds no skeleton and skins from
// its listed bones exactly as without the module.
TEST_F(SkinnedMeshRendererTest, TheModulesAnimationBindsNoSkeletonAndListedBonesSkinAsBefore)
{
    Mesh* mesh = MakeSkinnedMesh(3, 2);
    SetBoneNameHashes(*mesh, {111u, 222u});
    Quarn::GameObject* root = MakeGameObject("root");
    root->AttachComponent(*Produce<Animator>());
    SkinnedMeshRenderer* renderer = MakeRenderer(root, mesh);
    renderer->SetBones(MakeBones(2));
    auto skin = [&]() {
        m_Device->scheduled.clear();
        SkinnedMeshRenderer::UpdateAllSkinning(true, nullptr);
        EXPECT_EQ(m_Device->scheduled.size(), 1u);
        renderer->WaitForVertexWriteJob();
        return BytesAsFloats(renderer->GetSkinOutputBuffer());
    };
    const std::vector<float> without = skin();
    GaitworkAnimation animation;
    SetIAnimation(&animation);
    EXPECT_FALSE(renderer->BindSkeleton());
    EXPECT_EQ(renderer->GetSkeletonAnimator(), nullptr);
    const std::vector<float> with = skin();
    EXPECT_EQ(with, without);
    ASSERT_EQ(with.size(), 18u);
    EXPECT_FLOAT_EQ(with[6], 1.0f - 1.0f + 10.0f);
    SetIAnimation(nullptr);
}

TEST_F(SkinnedMeshRendererTest, UpdateAllSkinningSchedulesOneVertexWriteJobPerCPURecord)
{
    Mesh* mesh = MakeSkinnedMesh(3, 2);
    SkinnedMeshRenderer* first = MakeRenderer(MakeGameObject("first"), mesh);
    first->SetBones(MakeBones(2));
    SkinnedMeshRenderer* second = MakeRenderer(MakeGameObject("second"), mesh);
    second->SetBones(MakeBones(2));
    // Off the list: never skinned.
    SkinnedMeshRenderer* idle = MakeRenderer(MakeGameObject("idle"), mesh, false);
    idle->SetBones(MakeBones(2));

    SkinnedMeshRenderer::UpdateAllSkinning(true, nullptr);
    ASSERT_EQ(m_Device->scheduled.size(), 2u);
    const SkinnedMeshRenderer* renderers[2] = {first, second};
    for (int i = 0; i < 2; ++i)
    {
        const VertexWriteJobRecord& entry = m_Device->scheduled[size_t(i)];
        EXPECT_EQ(entry.jobHandle, renderers[i]->GetVertexWriteJob());
        EXPECT_NE(entry.userData, nullptr);
        EXPECT_EQ(entry.buffer, renderers[i]->GetSkinOutputBuffer());
        EXPECT_EQ(entry.offset, 0u);
        EXPECT_EQ(entry.size, 3u * 24u);
    }
    EXPECT_EQ(idle->GetSkinOutputBuffer(), nullptr);

    // The next frame first waits for each renderer's pending job.
    const uint32_t pending[2] = {first->GetVertexWriteJob(), second->GetVertexWriteJob()};
    m_Device->calls.clear();
    SkinnedMeshRenderer::UpdateAllSkinning(true, nullptr);
    const std::vector<std::string> expectedOrder = {"WaitOnVertexWriteJob " + std::to_string(pending[0]), "EndWriteVertices 72",
                                                    "WaitOnVertexWriteJob " + std::to_string(pending[1]), "EndWriteVertices 72",
                                                    "ScheduleVertexWriteJobs 2"};
    EXPECT_EQ(m_Device->calls, expectedOrder);

    // Vertex i on bone i % 2 at (10 b, 0, 0) after its bind pose (-b, 0, 0).
    first->WaitForVertexWriteJob();
    second->WaitForVertexWriteJob();
    const std::vector<float> out = BytesAsFloats(first->GetSkinOutputBuffer());
    ASSERT_EQ(out.size(), 18u);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[6], 1.0f - 1.0f + 10.0f);
    EXPECT_FLOAT_EQ(out[12], 2.0f);
    EXPECT_FLOAT_EQ(out[10], 1.0f);
}

TEST_F(SkinnedMeshRendererTest, GPURecordsAreSkinnedByTheDeviceAndFlushedOnTheLast)
{
    AllowGPUSkinning();
    Mesh* mesh = MakeSkinnedMesh(4, 2);
    std::vector<SkinnedMeshRenderer*> renderers;
    for (const char* name : {"a", "b", "c"})
    {
        renderers.push_back(MakeRenderer(MakeGameObject(name), mesh));
        renderers.back()->SetBones(MakeBones(2));
    }
    // The middle one has a blend shape weight: it is skinned on the CPU.
    AddChannels(*mesh, 1);
    renderers[1]->SetMesh(PPtr<Mesh>(mesh));
    renderers[1]->SetBlendShapeWeight(0, 10.0f);
    m_Device->ResetFrameStats();

    SkinnedMeshRenderer::UpdateAllSkinning(true, nullptr);
    std::vector<std::string> skinning;
    for (const std::string& call : m_Device->calls)
        if (call.rfind("SkinOnGPU", 0) == 0 || call.rfind("UpdateSkinPoseBuffer", 0) == 0 ||
            call.rfind("ScheduleVertexWriteJobs", 0) == 0)
            skinning.push_back(call);
    const std::string mask = std::to_string(mesh->GetAvailableChannels());
    EXPECT_EQ(skinning, (std::vector<std::string>{"UpdateSkinPoseBuffer 2", "SkinOnGPU 4 4 " + mask,
                                                  "UpdateSkinPoseBuffer 2", "SkinOnGPU 4 4 " + mask + " flush",
                                                  "ScheduleVertexWriteJobs 1"}));
    EXPECT_EQ(m_Device->GetFrameStats().GetDrawStats().skinnedMeshes, 2);
    EXPECT_EQ(m_Device->GetFrameStats().GetDrawStats().skinnedVertices, 8);
    // The pose buffer got the skin matrices: bone 1 at (10, 0, 0) after (-1, 0, 0).
    ASSERT_EQ(m_Device->poses.size(), 2u);
    EXPECT_FLOAT_EQ(m_Device->poses[1].m_Data[12], 9.0f);
    EXPECT_EQ(renderers[0]->GetVertexWriteJob(), 0u);
    EXPECT_NE(renderers[1]->GetVertexWriteJob(), 0u);
    // The CPU job reads the mesh: it ends before the fixture destroys the mesh.
    renderers[1]->WaitForVertexWriteJob();
}

TEST_F(SkinnedMeshRendererTest, ClothGetsTheSkinnedVerticesAndGivesTheBounds)
{
    RecordingPhysics physics;
    SetIPhysics(&physics);
    Mesh* mesh = MakeSkinnedMesh(3, 2);
    Quarn::GameObject* body = MakeGameObject("body");
    T(body)->SetPosition(Vector3f(0, 5, 0));
    SkinnedMeshRenderer* withCloth = MakeRenderer(body, mesh);
    withCloth->SetBones(MakeBones(2));
    Cloth cloth(kMemBaseObject, kCreateObjectDefault);
    withCloth->SetCloth(&cloth);
    SkinnedMeshRenderer* plain = MakeRenderer(MakeGameObject("plain"), mesh);
    plain->SetBones(MakeBones(2));

    // The player loop's pass leaves the cloth renderer alone.
    Events().clear();
    SkinnedMeshRenderer::UpdateAllSkinning(true, nullptr);
    EXPECT_EQ(m_Device->scheduled.size(), 1u);
    EXPECT_TRUE(Events().empty());

    // The cloth step's pass skins it into its CPU bytes and hands them over.
    Events().clear();
    dynamic_array<SkinnedMeshRenderer*> processed;
    SkinnedMeshRenderer::UpdateAllSkinning(false, &processed);
    ASSERT_EQ(processed.size(), 1u);
    EXPECT_EQ(processed[0], withCloth);
    EXPECT_EQ(Events(), (std::vector<std::string>{"cloth stride 24 normals"}));
    const dynamic_array<uint8_t>& skinned = withCloth->GetCPUSkinnedVertices();
    ASSERT_EQ(skinned.size(), 72u);
    EXPECT_EQ(physics.lastCloth, &cloth);
    EXPECT_EQ(physics.lastVertices, skinned.data());
    EXPECT_EQ(physics.lastNormals, skinned.data() + 12);
    float first[3];
    std::memcpy(first, skinned.data() + 24, 12);  // vertex 1 on bone 1: (1 - 1 + 10, 0, 0) relative to the root
    EXPECT_FLOAT_EQ(first[0], 10.0f);
    EXPECT_FLOAT_EQ(first[1], -5.0f);

    // After the simulation: the bytes go to the output buffer and the bounds
    // come from the cloth's world bounds, carried into the root's space.
    cloth.SetBounds(AABB(Vector3f(1, 6, 0), Vector3f(1, 2, 3)));
    SkinnedMeshRenderer::UploadClothVertices(processed);
    const std::vector<uint8_t>& uploaded = static_cast<RecordingVertexBuffer*>(withCloth->GetSkinOutputBuffer())->bytes;
    EXPECT_EQ(uploaded, std::vector<uint8_t>(skinned.begin(), skinned.end()));
    EXPECT_TRUE(scenetest::Near(withCloth->GetSkinnedLocalAABB().m_Center, Vector3f(1, 1, 0)));
    EXPECT_TRUE(scenetest::Near(withCloth->GetSkinnedLocalAABB().m_Extent, Vector3f(1, 2, 3)));
    EXPECT_EQ(withCloth->GetSkinnedLocalAABBFlag(), 0);
    EXPECT_TRUE(withCloth->AreBoundsDirty());
}

// With the physics module and its cloth scene: the skinned vertices reach
// the cloth through HandSkinToCloth, and the cloth scene's step writes the
// simulated positions back into the renderer's CPU-skinned bytes.
TEST_F(SkinnedMeshRendererTest, ARealClothTakesTheSkinnedVerticesAndWritesTheSimulationBack)
{
    const bool madeKit = GetDynamicsSDK() == nullptr;
    if (madeKit)
        PhysicsManager::InitializePhysics();
    PhysicsModule module;
    SetIPhysics(&module);
    Mesh* mesh = MakeSkinnedMesh(3, 2);
    Quarn::GameObject* body = MakeGameObject("body");
    T(body)->SetPosition(Vector3f(0, 5, 0));
    SkinnedMeshRenderer* renderer = MakeRenderer(body, mesh);
    renderer->SetBones(MakeBones(2));
    void* storage = AllocateWithLabel(sizeof(Cloth), 16, kMemBaseObject, 0, "", __LINE__);
    Cloth* cloth = new (storage) Cloth(kMemBaseObject, kCreateObjectDefault);
    cloth->AssignNewInstanceID();
    Track(cloth);
    body->AttachComponent(*cloth);
    cloth->Initialize();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_EQ(renderer->GetCloth(), cloth);

    // The first hand-over puts the particles at the skinned pose.
    cloth->SetTeleport();
    dynamic_array<SkinnedMeshRenderer*> processed;
    SkinnedMeshRenderer::UpdateAllSkinning(false, &processed);
    ASSERT_EQ(processed.size(), 1u);
    const dynamic_array<uint8_t>& skinned = renderer->GetCPUSkinnedVertices();
    ASSERT_EQ(skinned.size(), 72u);
    float before[3];
    std::memcpy(before, skinned.data() + 24, 12);
    EXPECT_FLOAT_EQ(before[0], 10.0f);

    PhysicsManager::StepClothScene(0.2f);
    float after[3];
    std::memcpy(after, skinned.data() + 24, 12);
    EXPECT_NEAR(after[0], before[0], 1e-3f);
    EXPECT_LT(after[1], before[1] - 0.1f) << "the free cloth fell from the skinned pose in the cloth scene's gravity";
    EXPECT_GT(after[1], before[1] - 0.3f);
    EXPECT_LT(cloth->GetBounds().GetMin().y, 5.0f);
    SkinnedMeshRenderer::UploadClothVertices(processed);

    cloth->Release();
    EXPECT_EQ(renderer->GetCloth(), nullptr);
    ReleaseClothScene();
    SetIPhysics(nullptr);
    if (madeKit)
        PhysicsManager::CleanupPhysics();
}

// A cloth renderer without bones keeps the root's rotation and scale in its
// record, also when it carries blend-shape weights.
TEST_F(SkinnedMeshRendererTest, ClothRecordWithoutBonesHoldsTheRootMatrix)
{
    Mesh* mesh = MakeSkinnedMesh(3, 0);
    AddChannels(*mesh, 1);
    Quarn::GameObject* body = MakeGameObject("body");
    T(body)->SetLocalScale(Vector3f(2, 2, 2));
    SkinnedMeshRenderer* renderer = MakeRenderer(body, mesh);
    Cloth cloth(kMemBaseObject, kCreateObjectDefault);
    renderer->SetCloth(&cloth);
    for (float weight : {0.0f, 40.0f})
    {
        SCOPED_TRACE(weight);
        renderer->SetBlendShapeWeight(0, weight);
        SkinMeshInfo* info = renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareSkinForCloth, nullptr);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->boneCount, 0u);
        EXPECT_EQ(info->blendShapeCount, weight > 0 ? 1 : 0);
        ASSERT_NE(info->boneMatrices, nullptr);
        EXPECT_FLOAT_EQ(info->boneMatrices[0].m_Data[0], 2.0f);
        EXPECT_FLOAT_EQ(info->boneMatrices[0].m_Data[12], 0.0f);
        EXPECT_EQ(info->outVertices, renderer->GetCPUSkinnedVertices().data());
        FreeSkinMeshInfo(info);
    }
    // Without cloth the record carries no matrix.
    renderer->SetCloth(nullptr);
    SkinMeshInfo* info = renderer->PrepareSkin(0, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->boneMatrices, nullptr);
    FreeSkinMeshInfo(info);
}
