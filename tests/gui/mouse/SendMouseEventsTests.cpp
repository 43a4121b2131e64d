// The mouse messages sent to the objects under the pointer over frames, with
// real cameras, GUI layers and GUI elements, and a fake physics raycast.
#include "MouseTestSupport.h"
#include "tests/scripting/MonoManagerTestSupport.h"
#include "core/threads/ThreadID.h"
#include "gui/GUILayer.h"
#include "physics/Collider.h"
#include "physics/IRaycast.h"
#include "physics/PhysXRaycast.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scene/Transform.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingInvocation.h"
#include "input/InputManager.h"
#include "playerservices/ModuleInterfaces.h"
#include "scriptapi/app/UnhandledExceptionHandler.h"
#include "scriptapi/gui/GUILayer.h"
#include "scriptapi/gui/SendMouseEvents.h"
#include "tests/scene/ManagerTestSupport.h"
#include "tests/scriptapi/ScriptApiTestSupport.h"
#include <deque>
#include <string>
#include <vector>

namespace QE = QuarnEngine;
using Messages = std::vector<std::string>;

namespace mouseevents
{
Messages g_Messages;

// Records "<game object>:<message>" for each mouse message it receives.
struct Receiver : QE::MonoBehaviour
{
    void Record(const char* message)
    {
        ::Object* self = ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(this));
        const Quarn::Component* component = static_cast<Quarn::Component*>(self);
        g_Messages.push_back(std::string(component->GetGameObject().GetName()) + ":" + message);
    }
    void OnMouseDown() { Record("Down"); }
    void OnMouseUpAsButton() { Record("UpAsButton"); }
    void OnMouseUp() { Record("Up"); }
    void OnMouseDrag() { Record("Drag"); }
    void OnMouseOver() { Record("Over"); }
    void OnMouseExit() { Record("Exit"); }
    void OnMouseEnter() { Record("Enter"); }
};

MRT_CLASS(Receiver, QE::MonoBehaviour, "Game.dll", "MouseTests", "Receiver")
{
    c.Method<&Receiver::OnMouseDown>("OnMouseDown");
    c.Method<&Receiver::OnMouseUpAsButton>("OnMouseUpAsButton");
    c.Method<&Receiver::OnMouseUp>("OnMouseUp");
    c.Method<&Receiver::OnMouseDrag>("OnMouseDrag");
    c.Method<&Receiver::OnMouseOver>("OnMouseOver");
    c.Method<&Receiver::OnMouseExit>("OnMouseExit");
    c.Method<&Receiver::OnMouseEnter>("OnMouseEnter");
}

// Hands out the queued game objects, one per ray, and records each query.
class FakeRaycast : public IRaycast
{
public:
    std::deque<Quarn::GameObject*> results;
    std::vector<std::pair<float, uint32_t>> queries;  // distance, mask

    int IntersectSegments(const RaycastSegment*, int, RaycastSegmentHit*, uint32_t, bool) override { return 0; }
    bool Raycast(const Ray&, float maxDistance, uint32_t layerMask, RaycastHit&) override
    {
        queries.emplace_back(maxDistance, layerMask);
        m_Owner = nullptr;
        if (results.empty())
            return false;
        m_Owner = results.front();
        results.pop_front();
        return m_Owner != nullptr;
    }
    void RaycastAll(const Ray&, float, uint32_t, dynamic_array<RaycastHit>&) override {}
    Quarn::GameObject* GetHitOwner(const RaycastHit&) override { return m_Owner; }

private:
    Quarn::GameObject* m_Owner = nullptr;
};
} // namespace mouseevents

namespace
{
using mouseevents::Receiver;

void IgnoreTerminateRequest() {}

const int kMouseButton0 = 323;

class MouseEventsTest : public scenetest::ManagerTest, public mousetest::SceneObjects
{
protected:
    void SetUp() override
    {
        SetMainThreadID(GetCurrentThreadID());
        sat::StartRuntime();
        QE::SetUnhandledExceptionTerminator(&IgnoreTerminateRequest);
        ManagerTest::SetUp();
        mousetest::InitializeClassesForScene();
        m_Factory = new mousetest::TestElementFactory();
        MonoManager* manager = Produce<MonoManager>();
        LoadOurAssemblies(*manager);
        m_Dispatch = manager->GetCommonClasses().doSendMouseEvents;
        ASSERT_TRUE(m_Dispatch) << "the engine finds the dispatch by name";
        m_Input = Produce<InputManager>();
        SetManagerInTable(kInputManagerSlot, m_Input);
        CreateRenderManager();
        GetRenderManager().SetWindowRect(Rectf(0, 0, 400, 300));
        SetIRaycast(&m_Raycast);
        // Whatever earlier tests left under the pointer is let go.
        QE::SendMouseEvents::DoSendMouseEvents(1, 1);
        scenetest::ClearLog();
        mouseevents::g_Messages.clear();
    }

    void TearDown() override
    {
        DestroyAll();
        QE::SendMouseEvents::DoSendMouseEvents(1, 1);
        mouseevents::g_Messages.clear();
        SetIRaycast(nullptr);
        DestroyRenderManager();
        delete m_Factory;
        ManagerTest::TearDown();
    }

    // An active game object with a camera (pixel rectangle: the whole
    // 400 x 300 window) and a GUI layer.
    Camera* AddCamera(const char* name, float depth, uint32_t clearFlags = Camera::kClearSkybox)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithTransform(name);
        Keep(gameObject);
        Camera* camera = static_cast<Camera*>(AddComponent(gameObject, ClassID::Camera, nullptr, nullptr, nullptr));
        AddComponent(gameObject, ClassID::GUILayer, nullptr, nullptr, nullptr);
        camera->SetDepth(depth);
        camera->SetClearFlags(clearFlags);
        gameObject.Activate();
        return camera;
    }

    // A receiver on the game object of the element.
    void Listen(Quarn::GameObject& gameObject)
    {
        std::string error;
        AddComponentWithScriptClass(gameObject, ClassID::MonoBehaviour, mrt::GetClass<Receiver>(), error);
        EXPECT_EQ(error, "");
    }
    mousetest::TestElement* AddListeningElement(const char* name, Rectf rect, float z = 0.0f)
    {
        mousetest::TestElement* element = AddElement(name, rect, z);
        Listen(element->GetGameObject());
        return element;
    }
    Quarn::GameObject& AddListeningObject(const char* name)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithTransform(name);
        Keep(gameObject);
        gameObject.Activate();
        Listen(gameObject);
        return gameObject;
    }

    enum Button
    {
        kUp,
        kPress,
        kHeld,
        kRelease,
        kClick,  // down and up within the frame
    };
    // One frame: the pointer at (x, y), the button change, the dispatch; the
    // messages it sent.
    Messages Frame(float x, float y, Button button, int mouseUsed = 0)
    {
        m_Input->SetMousePosition(x, y);
        if (button == kPress || button == kClick)
            m_Input->SetKeyState(kMouseButton0, true);
        if (button == kRelease || button == kClick)
            m_Input->SetKeyState(kMouseButton0, false);
        // Called as the player loop calls it.
        ScriptingInvocation invocation(m_Dispatch);
        invocation.arguments.AddInt(mouseUsed);
        invocation.arguments.AddInt(1);
        invocation.Invoke();
        m_Input->InputEndFrame();
        Messages messages;
        messages.swap(mouseevents::g_Messages);
        return messages;
    }

    InputManager* m_Input = nullptr;
    ScriptingMethodPtr m_Dispatch;
    mouseevents::FakeRaycast m_Raycast;
    mousetest::TestElementFactory* m_Factory = nullptr;
};

TEST_F(MouseEventsTest, GUIElementsGetDownDragUpAndHoverMessages)
{
    Camera* camera = AddCamera("Camera", 0);
    camera->SetEventMask(0);  // the GUI channel needs no event mask
    // Window y grows with screen y here: the camera covers the whole window.
    AddListeningElement("A", Rectf(0, 0, 100, 100));
    AddListeningElement("B", Rectf(200, 0, 100, 100));
    GUILayer::RenderElements(~0u, camera->GetScreenViewportRect());

    EXPECT_EQ(Frame(50, 50, kUp), (Messages{"A:Enter", "A:Over"}));
    EXPECT_EQ(Frame(50, 50, kPress), (Messages{"A:Down", "A:Over"}));
    // Held while moving from A to B: A keeps the drag messages.
    EXPECT_EQ(Frame(60, 50, kHeld), (Messages{"A:Drag", "A:Over"}));
    EXPECT_EQ(Frame(250, 50, kHeld), (Messages{"A:Drag", "A:Exit", "B:Enter", "B:Over"}));
    EXPECT_EQ(Frame(250, 50, kRelease), (Messages{"A:Up", "B:Over"})) << "released over another object";
    // Down and up within one frame: the down now, the release next frame.
    EXPECT_EQ(Frame(250, 50, kClick), (Messages{"B:Down", "B:Over"}));
    EXPECT_EQ(Frame(250, 50, kUp), (Messages{"B:UpAsButton", "B:Up", "B:Over"}));
    EXPECT_EQ(Frame(150, 50, kUp), (Messages{"B:Exit"}));
    EXPECT_EQ(Frame(150, 50, kUp), (Messages{}));
    EXPECT_EQ(m_Raycast.queries.size(), 0u) << "no raycasts with event mask 0";
}

TEST_F(MouseEventsTest, GUIUsingTheMouseOrThePointerLeavingEveryCameraReleasesAndExits)
{
    Camera* camera = AddCamera("Camera", 0);
    AddListeningElement("A", Rectf(0, 0, 100, 100));
    GUILayer::RenderElements(~0u, camera->GetScreenViewportRect());

    EXPECT_EQ(Frame(50, 50, kPress), (Messages{"A:Down", "A:Enter", "A:Over"}));
    EXPECT_EQ(Frame(50, 50, kHeld, 1), (Messages{"A:Drag", "A:Exit"})) << "the GUI used the mouse";
    EXPECT_EQ(Frame(50, 50, kHeld), (Messages{"A:Drag", "A:Enter", "A:Over"}));
    EXPECT_EQ(Frame(500, 50, kRelease), (Messages{"A:Up", "A:Exit"})) << "outside every camera";
}

TEST_F(MouseEventsTest, PhysicsHitsOfLaterCamerasOverrideUnlessTheirClearFlagsKeepTheEarlierPicture)
{
    Camera* first = AddCamera("First", 0);
    Camera* second = AddCamera("Second", 1, Camera::kClearDepthOnly);
    (void)first;
    Quarn::GameObject& a = AddListeningObject("A");
    Quarn::GameObject& b = AddListeningObject("B");

    // The second camera's hit replaces the first's.
    m_Raycast.results = {&a, &b};
    EXPECT_EQ(Frame(200, 150, kUp), (Messages{"B:Enter", "B:Over"}));
    ASSERT_EQ(m_Raycast.queries.size(), 2u);
    EXPECT_NEAR(m_Raycast.queries[0].first, first->GetFar() - first->GetNear(), 1e-3);
    EXPECT_EQ(m_Raycast.queries[0].second, first->GetCullingMask() & first->GetEventMask() & ~4u) << "layer 2 never hits";

    // A second camera that keeps the earlier picture and hits nothing keeps
    // the first camera's hit.
    m_Raycast.results = {&a, nullptr};
    EXPECT_EQ(Frame(200, 150, kPress), (Messages{"A:Down", "B:Exit", "A:Enter", "A:Over"}));
    // One that clears the picture and hits nothing clears it.
    second->SetClearFlags(Camera::kClearSolidColor);
    m_Raycast.results = {&a, nullptr};
    EXPECT_EQ(Frame(200, 150, kRelease), (Messages{"A:Up", "A:Exit"})) << "released over nothing";

    // A camera that renders into a texture never takes part.
    RenderTexture* texture = static_cast<RenderTexture*>(ProduceObject(ClassID::RenderTexture, 0, kMemBaseObject,
                                                                       kCreateObjectDefault));
    Track(texture);
    second->SetTargetTexture(texture);
    m_Raycast.queries.clear();
    m_Raycast.results = {&a, &b};
    EXPECT_EQ(Frame(200, 150, kUp), (Messages{"A:Enter", "A:Over"}));
    EXPECT_EQ(m_Raycast.queries.size(), 1u);
    second->SetTargetTexture(nullptr);
}

// A box collider of the tests: a kit box on a static actor of its own.
class BoxTestCollider : public Collider
{
public:
    enum { kClassID = 65 };
    BoxTestCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode) {}
    int GetClassID() const override { return kClassID; }
    AABB GetBounds() const override { return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)); }
    void CreateShape(Rigidbody*) override
    {
        DetachShape();
        Transform* transform = GetGameObject().GetTransformPtr();
        physx::PxRigidStatic* actor = GetDynamicsSDK()->createRigidStatic(physx::PxTransform(ToPx(transform->GetPosition())));
        GetDynamicsScene()->addActor(*actor);
        AdoptShape(actor->createShape(physx::PxBoxGeometry(1, 1, 1), *GetKitDefaultMaterial()), nullptr);
        actor->userData = this;
    }
    void TransformChanged(int) override {}
    void Deactivate(Quarn::DeactivateOperation) override { DetachShape(); }
};

Object* ProduceBoxTestCollider(MemLabelIdentifier label, ObjectCreationMode mode)
{
    void* storage = AllocateWithLabel(sizeof(BoxTestCollider), 16, label, 0, "", __LINE__);
    return new (storage) BoxTestCollider(label, mode);
}

// The same dispatch and the camera's ray test against the physics scene.
class MouseEventsPhysicsTest : public MouseEventsTest
{
protected:
    void SetUp() override
    {
        MouseEventsTest::SetUp();
        RegisterEngineClass(BoxTestCollider::kClassID, ClassID::Collider, "BoxCollider", int(sizeof(BoxTestCollider)),
                            &ProduceBoxTestCollider, false);
        BuildClassRegistry();
        if (GetDynamicsScene() == nullptr)
        {
            PhysicsManager::InitializePhysics();
            m_MadeKit = true;
        }
        ASSERT_NE(GetDynamicsScene(), nullptr);
        SetIRaycast(&m_Physics);
    }
    void TearDown() override
    {
        MouseEventsTest::TearDown();
        if (m_MadeKit)
            PhysicsManager::CleanupPhysics();
    }
    // A listening game object with a 2 x 2 x 2 box at the position.
    Quarn::GameObject& AddBox(const char* name, const Vector3f& position, int layer = 0)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithTransform(name);
        Keep(gameObject);
        gameObject.GetTransformPtr()->SetPosition(position);
        gameObject.SetLayer(layer);
        Listen(gameObject);
        Collider* collider = static_cast<Collider*>(ProduceObject(BoxTestCollider::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject.AttachComponent(*collider);
        gameObject.Activate();
        collider->CreateShape(nullptr);
        return gameObject;
    }

    PhysXRaycast m_Physics;
    bool m_MadeKit = false;
};

TEST_F(MouseEventsPhysicsTest, TheCameraRayHitsTheBoxInFrontAndNeverOneOnLayerTwo)
{
    Camera* camera = AddCamera("Camera", 0);
    Quarn::GameObject& hidden = AddBox("Ignored", Vector3f(0, 0, 5), 2);
    Quarn::GameObject& target = AddBox("Target", Vector3f(0, 0, 10));
    (void)hidden;

    QE::Camera* wrapper = WrapperOf<QE::Camera>(camera);
    QE::Ray ray;
    ray.m_Origin = QE::Vector3(0.0f, 0.0f, 0.0f);
    ray.m_Direction = QE::Vector3(0.0f, 0.0f, 1.0f);
    // The box on layer 2 in front is passed, whatever the mask.
    EXPECT_EQ(wrapper->RaycastTry(ray, 100.0f, -1), WrapperOf<QE::GameObject>(&target));
    EXPECT_EQ(wrapper->RaycastTry(ray, 5.0f, -1), nullptr) << "the target lies beyond the distance";

    // Under the pointer at the window's centre the target gets enter and
    // over; moving off it, exit.
    EXPECT_EQ(Frame(200, 150, kUp), (Messages{"Target:Enter", "Target:Over"}));
    EXPECT_EQ(Frame(200, 150, kUp), (Messages{"Target:Over"}));
    EXPECT_EQ(Frame(5, 5, kUp), (Messages{"Target:Exit"}));
}
} // namespace
