#include "tests/scene/ManagerTestSupport.h"
#include "files/BuiltinResources.h"
#include "files/FileSystem.h"
#include "render/mesh/Mesh.h"
#include "scene/ObjectRegistry.h"
#include "serialize/PersistentManager.h"
#include "tests/support/DefaultResources.h"
#include "tests/support/TempFolder.h"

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
}
} // namespace
