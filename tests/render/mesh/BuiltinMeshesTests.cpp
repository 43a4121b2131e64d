#include "tests/scene/ManagerTestSupport.h"
#include "files/BuiltinResources.h"
#include "files/FileSystem.h"
#include "render/mesh/Mesh.h"
#include "scene/ObjectRegistry.h"
#include "serialize/PersistentManager.h"
#include "tests/support/DefaultResources.h"
#include "tests/support/TempFolder.h"
#include <cmath>
#include <vector>

namespace
{
class BuiltinMeshesTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        CreateFileSystem();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        GetBuiltinResourceTable().UnloadAllResources();
        CleanupPersistentManager();
        DestroyFileSystem();
        ManagerTest::TearDown();
    }
};

// The default resources written by the data builder hold the primitive
// meshes at their local IDs: the resource table hands them out by name as
// readable meshes with positions, normals and texture coordinates.
TEST_F(BuiltinMeshesTest, TheDefaultResourcesHoldThePrimitiveMeshes)
{
    TempFolder folder;
    const ProgramRun made = UseDefaultResourcesOf(QUARN_MAKE_DATA_PROGRAM, folder / "Data");
    ASSERT_EQ(made.status, 0) << made.output;
    const uint32_t expected = 1u << kShaderChannelVertex | 1u << kShaderChannelNormal | 1u << kShaderChannelTexCoord0;
    for (const char* name : {"Sphere.fbx", "Cube.fbx", "Cylinder.fbx", "Plane.fbx", "Capsule.fbx", "New-Cylinder.fbx",
                             "New-Sphere.fbx", "New-Capsule.fbx", "New-Plane.fbx", "Quad.fbx", "icosphere.fbx",
                             "icosahedron.fbx", "pyramid.fbx"})
    {
        Mesh* mesh = GetBuiltinResourceTable().GetResource<Mesh>(name);
        ASSERT_NE(mesh, nullptr) << name;
        EXPECT_STREQ(mesh->GetName(), name);
        EXPECT_TRUE(mesh->GetIsReadable()) << name;
        EXPECT_EQ(mesh->GetAvailableChannels(), expected) << name;
        EXPECT_GT(mesh->GetSubMeshRecord(0).indexCount, 0u) << name;
        EXPECT_EQ(mesh->GetSubMeshRecord(0).indexCount % 3, 0u) << name;
    }
    Mesh* cube = GetBuiltinResourceTable().GetResource<Mesh>("Cube.fbx");
    EXPECT_EQ(cube->GetVertexCount(), 24u);
    EXPECT_EQ(cube->GetSubMeshRecord(0).indexCount, 36u);
    EXPECT_FLOAT_EQ(cube->GetLocalAABB().m_Extent.x, 0.5f);

    // The light volumes, scaled by a light's range, enclose the light: every
    // face of the spheres lies at least one unit out, and the pyramid holds
    // the cone from its apex at the origin to the unit circle at z = 1.
    auto faceDistances = [](const Mesh& mesh, const Vector3f& inside) {
        std::vector<Vector3f> vertices(mesh.GetVertexCount());
        mesh.GetVertices(vertices.data());
        const uint16_t* indices = mesh.GetSubMeshIndices16(0);
        std::vector<std::pair<Vector3f, float>> planes;
        for (uint32_t i = 0; i + 2 < mesh.GetSubMeshRecord(0).indexCount; i += 3)
        {
            const Vector3f a = vertices[indices[i]], b = vertices[indices[i + 1]], c = vertices[indices[i + 2]];
            const Vector3f normal = Normalize(Cross(b - a, c - a));
            // Outward: the inside point is behind every face.
            EXPECT_LT(Dot(normal, inside - a), 0.0f) << mesh.GetName() << " face " << i / 3;
            planes.emplace_back(normal, Dot(normal, a));
        }
        return planes;
    };
    for (const char* name : {"icosphere.fbx", "icosahedron.fbx"})
    {
        const Mesh* sphere = GetBuiltinResourceTable().GetResource<Mesh>(name);
        for (const std::pair<Vector3f, float>& plane : faceDistances(*sphere, Vector3f(0, 0, 0)))
            EXPECT_GE(plane.second, 0.9999f) << name;
    }
    const Mesh* pyramid = GetBuiltinResourceTable().GetResource<Mesh>("pyramid.fbx");
    for (const std::pair<Vector3f, float>& plane : faceDistances(*pyramid, Vector3f(0, 0, 0.5f)))
        for (int step = 0; step < 16; ++step)
        {
            const float angle = float(step) * 0.3926991f;
            const Vector3f rim(std::cos(angle), std::sin(angle), 1.0f);
            EXPECT_LE(Dot(plane.first, rim), plane.second + 1e-4f);
            EXPECT_LE(Dot(plane.first, Vector3f(0, 0, 0)), plane.second + 1e-4f);
        }
}
} // namespace
