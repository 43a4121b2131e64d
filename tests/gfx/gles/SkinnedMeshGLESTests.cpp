// A skinned mesh renderer's frame pass on the OpenGL ES device: the mesh is
// skinned on the GPU by transform feedback, and the result matches the CPU
// kernels on Mesa.
#include "TextureDrawTest.h"
#include "files/PlayerSettings.h"
#include "gfx/gles/DrawBufferGLES.h"
#include "gfx/gles/FramebufferGLES.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/SkinMeshInfo.h"
#include "render/mesh/SkinnedMeshRenderer.h"
#include "scene/ManagerContext.h"
#include "tests/render/mesh/MeshTestSupport.h"
#include <cmath>
#include <new>
#include <vector>

namespace
{
// Fixture with a device, a small render target and player settings that ask for GPU skinning. A
// test builds a mesh, then a renderer that makes its own bones and enters the active list, and
// lets the frame pass find it there.
class SkinnedMeshGLESTest : public EngineObjectsOnGLESTest
{
protected:
    void SetUp() override
    {
        EngineObjectsOnGLESTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked again before a device is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        CreateDevice(3);
        BindSmallTarget(*m_Device, m_Color, m_Depth);
        m_Device->GetFramebuffer().Apply(*m_Device);
        PlayerSettings* settings = Produce<PlayerSettings>();
        settings->gpuSkinning = true;
        SetManagerInTable(kPlayerSettingsSlot, settings);
    }
    void TearDown() override
    {
        // The list is shared by all renderers and links nodes that live inside them, so it is
        // emptied before the base class tears down.
        SkinnedMeshRenderer::GetActiveSkinnedRendererList().UnlinkAll();
        SetManagerInTable(kPlayerSettingsSlot, nullptr);
        // SetUp may have returned before it created a device.
        if (m_Device != nullptr)
        {
            m_Device->DestroyRenderSurface(m_Color);
            m_Device->DestroyRenderSurface(m_Depth);
        }
        EngineObjectsOnGLESTest::TearDown();
    }

    // Six vertices with positions, unit normals and tangents (w of either
    // sign), one triangle list, three bind poses and four influences each.
    Mesh* MakeSkinnedMesh()
    {
        const int n = 6;
        Mesh* mesh = CreateMeshFromCode();
        m_Objects.push_back(mesh);
        std::vector<Vector3f> positions;
        for (int v = 0; v < n; ++v)
            positions.push_back(Vector3f(0.5f * float(v), 1.0f - 0.25f * float(v), 0.1f * float(v * v)));
        mesh->SetVertices(positions.data(), n);
        SharedMeshData& shared = *MeshTestAccess::Shared(*mesh);
        for (int v = 0; v < n; ++v)
        {
            // The four weights sum to 1: vertex 2 gets 0.3, 0.6, 0.06 and 0.04 for bones 2, 0, 1
            // and 0. A bone may thus appear twice, and from vertex 4 on the first weight is the
            // largest instead of the second.
            const float w0 = 0.1f + 0.1f * float(v);
            shared.m_Skin.push_back(BoneInfluence{{w0, 0.9f - w0, 0.06f, 0.04f}, {v % 3, (v + 1) % 3, (v + 2) % 3, 0}});
        }
        // Adds the two channels to those already there; they must exist before the float arrays
        // are written into them below.
        mesh->ResizeVertices(n, mesh->GetAvailableChannels() | 1u << kShaderChannelNormal | 1u << kShaderChannelTangent);
        std::vector<float> normals, tangents;
        for (int v = 0; v < n; ++v)
        {
            const float a = 0.6f * float(v), b = 0.9f + 0.3f * float(v);
            // Spherical coordinates, so the normal has length 1. The tangent (y, -x, 0) is
            // perpendicular to it but has length sin(b), about 0.78 for vertex 0.
            const float direction[3] = {std::cos(a) * std::sin(b), std::sin(a) * std::sin(b), std::cos(b)};
            normals.insert(normals.end(), direction, direction + 3);
            tangents.insert(tangents.end(), {direction[1], -direction[0], 0.0f, v % 2 == 0 ? 1.0f : -1.0f});
        }
        WriteChannelFromFloats(shared.m_VertexData, kShaderChannelNormal, normals.data(), 3);
        WriteChannelFromFloats(shared.m_VertexData, kShaderChannelTangent, tangents.data(), 4);
        for (int b = 0; b < 3; ++b)
        {
            Matrix4x4f bind;
            bind.SetIdentity();
            // Elements 12 and 13 are the x and y translation; bone 2 gets (-1, 0.5, 0).
            bind.m_Data[12] = -0.5f * float(b);
            bind.m_Data[13] = 0.25f * float(b);
            shared.m_BindPose.push_back(bind);
        }
        // The influences and bind poses went straight into the shared data, so anything cached
        // from earlier contents is dropped.
        mesh->ClearSkinCache();
        const uint32_t triangles[3] = {0, 1, 2};
        EXPECT_TRUE(mesh->SetTriangles(triangles, 3, 0));
        return mesh;
    }
    // Three bones, each moved, turned and scaled differently.
    dynamic_array<PPtr<Transform>> MakeBones()
    {
        dynamic_array<PPtr<Transform>> bones;
        for (int b = 0; b < 3; ++b)
        {
            Transform* bone = Produce<Transform>();
            bone->ResetToDefaults();
            const float angle = 0.4f + 0.7f * float(b);
            // The axis (1, 2, 3) has length sqrt(14); dividing the half-angle sine by it keeps the
            // quaternion at unit length. The x scale grows from 1 to 2 over the bones, so skinned
            // directions change length.
            const float s = std::sin(angle * 0.5f) / std::sqrt(14.0f);
            bone->SetLocalPositionRotationScale(Vector3f(float(b), 2.0f * float(b) - 1.0f, 0.5f - float(b)),
                                                Quaternionf(s, 2.0f * s, 3.0f * s, std::cos(angle * 0.5f)),
                                                Vector3f(1.0f + 0.5f * float(b), 1.0f, 1.0f));
            bones.push_back(PPtr<Transform>(bone));
        }
        return bones;
    }
    SkinnedMeshRenderer* MakeRenderer(Mesh* mesh)
    {
        void* storage = AllocateWithLabel(sizeof(SkinnedMeshRenderer), 16, kMemBaseObject, 0, "", __LINE__);
        SkinnedMeshRenderer* renderer = new (storage) SkinnedMeshRenderer(kMemBaseObject, kCreateObjectDefault);
        renderer->AssignNewInstanceID();
        m_Objects.push_back(renderer);
        renderer->SetMesh(PPtr<Mesh>(mesh));
        renderer->SetBones(MakeBones());
        // The frame pass takes no renderer as an argument, so this one is linked into the active
        // list by hand.
        SkinnedMeshRenderer::GetActiveSkinnedRendererList().PushBack(renderer->GetActiveNode());
        return renderer;
    }

    RenderSurfaceHandle m_Color, m_Depth;
};
} // namespace

// Runs the frame pass for each bone limit, reads its output buffer back, then prepares the same
// renderer for the CPU and compares float by float.
TEST_F(SkinnedMeshGLESTest, TheFramePassSkinsOnTheGPUAsTheCPUKernelsDo)
{
    Mesh* mesh = MakeSkinnedMesh();
    SkinnedMeshRenderer* renderer = MakeRenderer(mesh);
    for (int bonesPerVertex : {1, 2, 4})
    {
        SCOPED_TRACE(testing::Message() << bonesPerVertex << " bones per vertex");
        renderer->SetMaxBonesPerVertex(bonesPerVertex);
        // Makes the count of one skinned mesh below belong to this pass alone.
        m_Device->ResetFrameStats();
        SkinnedMeshRenderer::UpdateAllSkinning(true, nullptr);
        ASSERT_NE(renderer->GetGPUPoseBuffer(), nullptr);
        EXPECT_EQ(m_Device->GetFrameStats().GetDrawStats().skinnedMeshes, 1);
        EXPECT_EQ(renderer->GetVertexWriteJob(), 0u);
        ASSERT_EQ(m_Device->GetApi().gl.glGetError(), GLenum(GL_NO_ERROR));
        // Three position, three normal and four tangent floats per vertex: 60 for the six
        // vertices, and the 40-byte stride checked below.
        const size_t floats = size_t(mesh->GetVertexCount()) * 10;
        const std::vector<float> skinned = ReadBackFloats(renderer->GetSkinOutputBuffer(), floats);

        // The same frame on the CPU, into memory of the test's own.
        std::vector<float> expected(floats, 0.0f);
        // With this flag the renderer hands out a CPU job although GPU skinning is on. Its output
        // pointer is replaced before the kernel runs, so the GPU result is not involved.
        SkinMeshInfo* info = renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareKeepOutputBuffer, nullptr);
        ASSERT_NE(info, nullptr);
        ASSERT_FALSE(info->gpuSkinning);
        ASSERT_EQ(info->inStride, 40);
        info->outVertices = expected.data();
        DeformSkinnedMesh(*info);
        FreeSkinMeshInfo(info);
        // The shader normalises normals and tangents.
        for (size_t v = 0; v < floats; v += 10)
            for (size_t offset : {size_t(3), size_t(6)})
            {
                // Covers x, y and z only; the tangent's w at offset 9 holds a sign and stays as it
                // is.
                float* d = &expected[v + offset];
                const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                for (int i = 0; i < 3; ++i)
                    d[i] /= length;
            }
        // The tolerance is absolute up to 1 and relative above: an expected 5 may be off by 5e-4.
        for (size_t i = 0; i < floats; ++i)
            EXPECT_NEAR(skinned[i], expected[i], 1e-4f * std::max(1.0f, std::fabs(expected[i]))) << "float " << i;
    }
}
