#pragma once
// A small tree asset class registered under the tree class ID, game objects
// with cameras, and a device that records the fences waited for.
#include "tests/render/camera/CameraTestSupport.h"
#include "tests/scene/ManagerTestSupport.h"
#include "gfx/device/NullGfxDevice.h"
#include "render/camera/Camera.h"
#include "render/shaders/Material.h"
#include "render/trees/TreeAsset.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"
#include <new>
#include <string>
#include <vector>

namespace treetest
{
// A tree asset that holds billboard data set by the test.
class TestTree : public TreeAsset
{
public:
    TestTree(MemLabelIdentifier label, ObjectCreationMode mode) : TreeAsset(label, mode) {}
    int GetClassID() const override { return kTreeAssetClassID; }
    const TreeBillboardData& GetBillboardData() const override { return data; }

    // imageCount rectangles (i, i, 1, 1), a quad of four corners and two
    // triangles.
    void SetImages(int imageCount)
    {
        data.imageTexCoords.clear();
        for (int i = 0; i < imageCount; ++i)
            data.imageTexCoords.push_back(Vector4f(float(i), float(i), 1.0f, 1.0f));
    }

    TreeBillboardData data;
};

inline Object* ProduceTestTree(MemLabelIdentifier label, ObjectCreationMode mode)
{
    void* storage = AllocateWithLabel(sizeof(TestTree), 16, label, 0, "", __LINE__);
    return new (storage) TestTree(label, mode);
}

// Records the fences the code waits for.
class FenceDevice : public NullGfxDevice
{
public:
    void WaitOnCPUFence(uint32_t fence) override { waited.push_back(fence); }
    std::vector<uint32_t> waited;
};

class TreeTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        RegisterEngineClass(kTreeAssetClassID, ClassID::NamedObject, "Tree", int(sizeof(TestTree)), &ProduceTestTree,
                            false);
        BuildClassRegistry();
        StartCameraClasses();
    }
    void TearDown() override
    {
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        m_GameObjects.clear();
        DestroyRenderManager();
        ManagerTest::TearDown();
    }

    // A material with a saved "_Tint" (materials with equal values hash
    // alike, whatever their names).
    Quarn::Material* MakeMaterial(const std::string& name, float tint = 0.0f)
    {
        Quarn::Material* material = Quarn::Material::CreateMaterial(nullptr, 0);
        material->SetName(name.c_str());
        FastPropertyName tintName;
        tintName.Init("_Tint");
        material->GetSavedProperties().m_Colors[tintName] = Quarn::QuarnSavedColor(tint, tint, tint, 1.0f);
        Track(material);
        return material;
    }
    // A tree with the images, a quad and the material.
    TestTree* MakeTree(const std::string& name, int imageCount, Quarn::Material* material)
    {
        Object* object = ProduceObject(kTreeAssetClassID, 0, kMemBaseObject, kCreateObjectDefault);
        Track(object);
        TestTree* tree = static_cast<TestTree*>(object);
        tree->SetName(name.c_str());
        tree->SetImages(imageCount);
        tree->data.width = 2.0f;
        tree->data.height = 3.0f;
        tree->data.bottom = -0.5f;
        const Vector2f corners[4] = {Vector2f(-1, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(-1, 1)};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        tree->data.vertices.assign(corners, corners + 4);
        tree->data.indices.assign(indices, indices + 6);
        tree->data.material = PPtr<Quarn::Material>(material);
        return tree;
    }
    Quarn::GameObject& MakeGameObject(const char* name)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithTransform(name);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }
    Camera& MakeCamera()
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents("cam", "Transform", "Camera", nullptr);
        m_GameObjects.push_back(&gameObject);
        return *static_cast<Camera*>(&gameObject.GetComponentAtIndex(1));
    }

    std::vector<Quarn::GameObject*> m_GameObjects;
};
} // namespace treetest
