#pragma once
// Canvas fixtures: an item class and an alpha-group class of the tests' own,
// registered under the class IDs the canvas reads (nothing in the player
// registers them), and helpers to build canvas hierarchies.
#include "core/memory/MemoryMacros.h"
#include "gui/canvas/Canvas.h"
#include "gui/canvas/CanvasItem.h"
#include "gui/canvas/CanvasManager.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/MessageHandler.h"
#include "scene/RectTransform.h"
#include "scene/Transform.h"
#include "input/ScreenManager.h"
#include "tests/scene/SceneTestSupport.h"
#include <new>
#include <vector>

namespace canvastest
{
// An item that owns its quads.
class TestItem : public UI::CanvasItem
{
public:
    TestItem(MemLabelIdentifier label, ObjectCreationMode mode) : UI::CanvasItem(label, mode) {}

    // Appends an axis-aligned quad at z 0 with the vertex colour.
    void AddQuad(float x, float y, float width, float height, ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255))
    {
        const Vector3f corners[4] = {Vector3f(x, y, 0), Vector3f(x, y + height, 0), Vector3f(x + width, y + height, 0),
                                     Vector3f(x + width, y, 0)};
        for (const Vector3f& corner : corners)
        {
            UI::CanvasVertex vertex = {};
            vertex.position = corner;
            vertex.normal = Vector3f(0, 0, -1);
            vertex.color = color;
            vertex.tangent = Vector4f(1, 0, 0, -1);
            m_Storage.push_back(vertex);
        }
        m_Vertices = m_Storage.data();
        m_VertexCount = int32_t(m_Storage.size());
        SetDirty(UI::kCanvasItemDirtyVertices | UI::kCanvasItemDirtyLocalBounds | UI::kCanvasItemDirtyRect);
    }
    void ClearQuads()
    {
        m_Storage.clear();
        m_Vertices = nullptr;
        m_VertexCount = 0;
        SetDirty(UI::kCanvasItemDirtyVertices | UI::kCanvasItemDirtyLocalBounds | UI::kCanvasItemDirtyRect);
    }
    void SetMaterial(int material, int texture = 0)
    {
        m_Materials[0] = m_Materials[1] = m_Materials[2] = material;
        m_Texture = texture;
        SetDirty(UI::kCanvasItemDirtyMaterial);
    }

    std::vector<UI::CanvasVertex> m_Storage;
};

class TestAlphaGroup : public UI::CanvasAlphaGroup
{
public:
    TestAlphaGroup(MemLabelIdentifier label, ObjectCreationMode mode) : UI::CanvasAlphaGroup(label, mode) {}
};

template<class T>
Object* ProduceTestObject(MemLabelIdentifier label, ObjectCreationMode mode)
{
    void* storage = AllocateWithLabel(sizeof(T), 16, label, 0, "", __LINE__);
    return storage != nullptr ? new (storage) T(label, mode) : nullptr;
}

// After the engine's classes: the two test classes, the class hooks (the
// canvas module starts), the message tables and the render manager.
inline void StartCanvasClasses()
{
    RegisterEngineClass(UI::CanvasItem::kClassID, ClassID::Component, "TestCanvasItem", int(sizeof(TestItem)),
                        &ProduceTestObject<TestItem>, false);
    RegisterEngineClass(UI::CanvasAlphaGroup::kClassID, ClassID::Behaviour, "TestAlphaGroup",
                        int(sizeof(TestAlphaGroup)), &ProduceTestObject<TestAlphaGroup>, false);
    BuildClassRegistry();
    CreateMessageDispatchTable();
    RunClassInitializers();
    BuildMessageDispatchTables();
    RunClassPostInitializers();
    Quarn::GameObject::InitializeClass();
    CreateRenderManager();
    CreateScreenManager();
}

inline void StopCanvasClasses()
{
    ReleaseScreenManager();
    DestroyRenderManager();
}

// Builds and owns game objects; destroys them (newest first) at the end.
class Hierarchy
{
public:
    ~Hierarchy() { DestroyAll(); }
    void DestroyAll()
    {
        for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
            DestroyObjectWithChecks(*it, true);
        m_Roots.clear();
    }

    // A game object with a RectTransform (under the parent when given).
    Quarn::GameObject& MakeObject(const char* name, Quarn::GameObject* parent = nullptr)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents(name, "RectTransform", nullptr);
        if (parent != nullptr)
            gameObject.GetTransformPtr()->SetParent(parent->GetTransformPtr());
        else
            m_Roots.push_back(&gameObject);
        return gameObject;
    }
    UI::Canvas& MakeCanvas(const char* name, int mode, Quarn::GameObject* parent = nullptr)
    {
        Quarn::GameObject& gameObject = MakeObject(name, parent);
        return AddCanvas(gameObject, mode);
    }
    // Adds a canvas of the mode; it joins its lists as an enabled component.
    UI::Canvas& AddCanvas(Quarn::GameObject& gameObject, int mode)
    {
        UI::Canvas* canvas = static_cast<UI::Canvas*>(AddComponent(gameObject, ClassID::Canvas, nullptr, nullptr, nullptr));
        // The mode decides the list: leave and join again with it set.
        canvas->SetEnabled(false);
        canvas->SetRenderMode(mode);
        canvas->SetEnabled(true);
        return *canvas;
    }
    TestItem& MakeItem(const char* name, Quarn::GameObject& parent)
    {
        Quarn::GameObject& gameObject = MakeObject(name, &parent);
        return *static_cast<TestItem*>(AddComponent(gameObject, UI::CanvasItem::kClassID, nullptr, nullptr, nullptr));
    }
    Camera& MakeCamera(const char* name)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", "Camera", nullptr);
        m_Roots.push_back(&gameObject);
        return *gameObject.QueryComponent<Camera>();
    }

private:
    std::vector<Quarn::GameObject*> m_Roots;
};

inline Quarn::GameObject& OwnerOf(Quarn::Component& component) { return *component.GetGameObjectPtr(); }

// A scene with the canvas module running on a 640 x 480 screen.
class CanvasFixture : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        StartCanvasClasses();
        SetScreenSize(640, 480);
    }
    void TearDown() override
    {
        m_Objects.DestroyAll();
        StopCanvasClasses();
        SceneTest::TearDown();
    }

    UI::CanvasManager& Manager() { return *UI::GetCanvasManagerPtr(); }
    std::vector<UI::Canvas*> Listed()
    {
        return std::vector<UI::Canvas*>(Manager().GetCanvases().begin(), Manager().GetCanvases().end());
    }
    // A canvas of the mode with a sorting order, joined with both set.
    UI::Canvas& MakeSorted(const char* name, int mode, int order)
    {
        UI::Canvas& canvas = m_Objects.MakeCanvas(name, mode);
        canvas.SetEnabled(false);
        canvas.SetSortingOrder(order);
        canvas.SetEnabled(true);
        return canvas;
    }
    static Transform& TransformOf(Quarn::Component& component) { return *component.GetGameObjectPtr()->GetTransformPtr(); }
    static UI::RectTransform& RectOf(Quarn::Component& component) { return *UI::AsRectTransform(&TransformOf(component)); }

    Hierarchy m_Objects;
};
} // namespace canvastest
