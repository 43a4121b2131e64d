/*
 * Checks the camera script bindings from the managed side, both as internal calls resolved by name
 * and as methods on the managed wrapper. Each test builds real engine cameras through the fixture,
 * sets state on the native object and reads it back through its wrapper. The fixture keeps a
 * render manager with a fixed window size alive around each test, and the pixel and aspect numbers
 * depend on that size. Raycast tests swap in a recording fake for the physics interface, so they
 * can check what the binding passed on as well as what it returned.
 */
#include "tests/scriptapi/CoreApiTestSupport.h"
#include "physics/IRaycast.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scriptapi/camera/CameraBindings.h"
#include "playerservices/ModuleInterfaces.h"
#include <string>

namespace QE = QuarnEngine;

namespace
{
// The native of an internal call, resolved by its full managed name.
template<class F>
F Icall(const char* fullName)
{
    // The lookup uses the name without its parameter list, so
    // "QuarnEngine.Camera::get_allCamerasCount()" is resolved as
    // "QuarnEngine.Camera::get_allCamerasCount". A name without a parenthesis is kept whole,
    // because find then gives npos.
    const std::string name(fullName);
    // The cast is unchecked: F has to match the native's real signature, or the call is undefined
    // behaviour.
    return reinterpret_cast<F>(mrt::ResolveInternalCallOrRaise(name.substr(0, name.find('(')).c_str()));
}

// Records each query and answers a configured hit.
class FakeRaycast : public IRaycast
{
public:
    int IntersectSegments(const RaycastSegment*, int, RaycastSegmentHit*, uint32_t, bool) override { return 0; }
    // Stores the arguments before answering, so a test can inspect them even when the configured
    // answer is a miss.
    bool Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, RaycastHit& hit) override
    {
        ++calls;
        lastRay = ray;
        lastDistance = maxDistance;
        lastMask = layerMask;
        hit.distance = 1.0f;
        return hits;
    }
    void RaycastAll(const Ray&, float, uint32_t, dynamic_array<RaycastHit>&) override {}
    Quarn::GameObject* GetHitOwner(const RaycastHit&) override { return owner; }

    int calls = 0;
    Ray lastRay;
    float lastDistance = 0.0f;
    uint32_t lastMask = 0;
    bool hits = true;
    // Borrowed, not owned. Null stands for a hit on something that has no game object.
    Quarn::GameObject* owner = nullptr;
};

// Fixture that owns the render manager and the game objects a test creates. Objects pushed to
// m_GameObjects are destroyed in TearDown, so a test must not destroy a listed game object itself;
// destroying just its camera component is fine.
class CameraApiTest : public sat::CoreApiTest
{
protected:
    void SetUp() override
    {
        CoreApiTest::SetUp();
        CreateRenderManager();
        // Viewport and screen-point expectations are worked out from this 640 by 480 window.
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
    }
    void TearDown() override
    {
        // The registered fake is a local of the test body and is already gone here, so the pointer
        // is dropped before any object is destroyed.
        SetIRaycast(nullptr);
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        DestroyRenderManager();
        CoreApiTest::TearDown();
    }

    Camera& MakeCamera(const char* name, float depth = 0.0f)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", "Camera", nullptr);
        m_GameObjects.push_back(&gameObject);
        // Components sit in the order they were named at creation: Transform at 0, Camera at 1.
        // The static_cast relies on that order.
        Camera& camera = *static_cast<Camera*>(&gameObject.GetComponentAtIndex(1));
        camera.SetDepth(depth);
        return camera;
    }
    static QE::Camera* Wrap(Camera& camera) { return WrapperOf<QE::Camera>(&camera); }

    std::vector<Quarn::GameObject*> m_GameObjects;
};

typedef int32_t (*GetAllCamerasFn)(mrt::ArrayOf<QE::Camera*>*);
typedef int32_t (*CountFn)();
// The instance comes first and the ray by reference, as the INTERNAL_CALL natives take them.
typedef QE::GameObject* (*RaycastFn)(QE::Camera*, QE::Ray&, float, int32_t);

TEST_F(CameraApiTest, AllCamerasListsOnscreenThenOffscreenAndClearsTheTail)
{
    const GetAllCamerasFn getAll = Icall<GetAllCamerasFn>("QuarnEngine.Camera::GetAllCameras(QuarnEngine.Camera[])");
    const CountFn count = Icall<CountFn>("QuarnEngine.Camera::get_allCamerasCount()");
    Camera& late = MakeCamera("late", 3.0f);
    Camera& early = MakeCamera("early", -1.0f);
    // Has the lowest depth of the three yet is expected last, which shows that a target texture
    // outweighs depth in the order.
    Camera& offscreen = MakeCamera("offscreen", -5.0f);
    offscreen.SetTargetTexture(Produce<RenderTexture>());
    EXPECT_EQ(count(), 3);

    mrt::Class* klass = mrt::GetClass<QE::Camera>();
    EXPECT_EQ(sat::Raised([&] { getAll(nullptr); }), std::make_pair(std::string("NullReferenceException"), std::string("(null)")));
    // Two slots for three cameras, one too few.
    mrt::ArrayOf<QE::Camera*>* shortArray = mrt::ArrayNewOf<QE::Camera*>(klass, 2);
    EXPECT_EQ(sat::Raised([&] { getAll(shortArray); }),
              std::make_pair(std::string("ArgumentException"),
                             std::string("Passed in array to fill with cameras is to small to hold the number of cameras. "
                                         "Use Camera.allCamerasCount to get the needed size.")));

    mrt::ArrayOf<QE::Camera*>* cameras = mrt::ArrayNewOf<QE::Camera*>(klass, 5);
    // Every slot starts non-null, so the nulls expected in slots 3 and 4 can only come from the
    // call clearing them.
    for (int i = 0; i < 5; ++i)
        cameras->Items()[i] = Wrap(late);
    // The result is the number of cameras written, not the array's length of 5.
    EXPECT_EQ(getAll(cameras), 3);
    EXPECT_EQ(cameras->Items()[0], Wrap(early));
    EXPECT_EQ(cameras->Items()[1], Wrap(late));
    EXPECT_EQ(cameras->Items()[2], Wrap(offscreen));
    EXPECT_EQ(cameras->Items()[3], nullptr);
    EXPECT_EQ(cameras->Items()[4], nullptr);
    EXPECT_EQ(QE::Camera::get_allCamerasCount(), 3);
    EXPECT_EQ(QE::Camera::GetAllCameras(cameras), 3);
}

TEST_F(CameraApiTest, PropertiesAndConversionsReadTheEngineCamera)
{
    Camera& camera = MakeCamera("cam");
    camera.SetNear(0.5f);
    camera.SetFar(300.0f);
    camera.SetOrthographicSize(4.0f);
    camera.SetCullingMask(0xF0u);
    camera.SetEventMask(0x30u);
    camera.SetClearFlags(3);
    // The right half of the window: x = 0.5 * 640 = 320, width 320 and height 480, hence the
    // aspect of 320 / 480 below.
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    QE::Camera* wrapper = Wrap(camera);
    EXPECT_FLOAT_EQ(wrapper->get_nearClipPlane(), 0.5f);
    EXPECT_FLOAT_EQ(wrapper->get_farClipPlane(), 300.0f);
    EXPECT_FLOAT_EQ(wrapper->get_orthographicSize(), 4.0f);
    EXPECT_FALSE(wrapper->get_orthographic());
    EXPECT_FLOAT_EQ(wrapper->get_aspect(), 320.0f / 480.0f);
    EXPECT_EQ(wrapper->get_cullingMask(), 0xF0);
    EXPECT_EQ(wrapper->get_eventMask(), 0x30);
    EXPECT_EQ(wrapper->get_clearFlags(), 3);
    EXPECT_EQ(wrapper->get_targetTexture(), nullptr);
    const QE::Rect pixels = wrapper->get_pixelRect();
    EXPECT_EQ(std::make_tuple(pixels.m_X, pixels.m_Y, pixels.m_Width, pixels.m_Height),
              std::make_tuple(320.0f, 0.0f, 320.0f, 480.0f));

    typedef QE::Vector3 (*ConvertFn)(QE::Camera*, QE::Vector3&);
    // A point on the view axis of a camera left at the origin, so it lands in the middle of the
    // viewport.
    QE::Vector3 ahead(0.0f, 0.0f, 10.0f);
    const QE::Vector3 viewport = Icall<ConvertFn>(
        "QuarnEngine.Camera::INTERNAL_CALL_WorldToViewportPoint(QuarnEngine.Camera,QuarnEngine.Vector3&)")(wrapper, ahead);
    EXPECT_NEAR(viewport.x, 0.5f, 1e-4f);
    EXPECT_NEAR(viewport.y, 0.5f, 1e-4f);
    // z stays the distance from the camera in world units, not a 0 to 1 depth, which is why the
    // result can be fed straight back to ViewportToWorldPoint.
    EXPECT_NEAR(viewport.z, 10.0f, 1e-4f);
    const QE::Vector3 world = wrapper->ViewportToWorldPoint(viewport);
    EXPECT_NEAR(world.z, 10.0f, 1e-3f);
    EXPECT_NEAR(world.x, 0.0f, 1e-3f);
    // The centre of the camera's pixel rect, not of the window: 320 + 320 / 2 = 480 and 480 / 2 =
    // 240.
    const QE::Vector3 fromScreen = wrapper->ScreenToWorldPoint(QE::Vector3(480.0f, 240.0f, 7.0f));
    EXPECT_NEAR(fromScreen.x, 0.0f, 1e-3f);
    EXPECT_NEAR(fromScreen.z, 7.0f, 1e-3f);
    const QE::Ray ray = wrapper->ScreenPointToRay(QE::Vector3(480.0f, 240.0f, 0.0f));
    // The ray starts on the near plane, set to 0.5 above, rather than at the camera's position.
    EXPECT_NEAR(ray.m_Origin.z, 0.5f, 1e-4f);
    EXPECT_NEAR(ray.m_Direction.z, 1.0f, 1e-5f);

    RenderTexture* texture = Produce<RenderTexture>();
    camera.SetTargetTexture(texture);
    EXPECT_EQ(wrapper->get_targetTexture(), WrapperOf<QE::RenderTexture>(texture));

    // A dead camera raises with an empty message.
    DestroyObjectWithChecks(&camera, true);
    EXPECT_EQ(sat::Raised([&] { wrapper->get_nearClipPlane(); }),
              std::make_pair(std::string("NullReferenceException"), std::string("")));
    EXPECT_EQ(sat::Raised([&] { wrapper->ScreenPointToRay(QE::Vector3(0.0f, 0.0f, 0.0f)); }).first,
              "NullReferenceException");
}

TEST_F(CameraApiTest, RaycastsGoThroughThePhysicsInterfaceWithoutLayerTwo)
{
    const RaycastFn raycast = Icall<RaycastFn>(
        "QuarnEngine.Camera::INTERNAL_CALL_RaycastTry(QuarnEngine.Camera,QuarnEngine.Ray&,System.Single,System.Int32)");
    const RaycastFn raycast2D = Icall<RaycastFn>(
        "QuarnEngine.Camera::INTERNAL_CALL_RaycastTry2D(QuarnEngine.Camera,QuarnEngine.Ray&,System.Single,System.Int32)");
    Camera& camera = MakeCamera("cam");
    camera.SetCullingMask(0xFFu);
    camera.SetEventMask(0x0Fu);
    QE::Camera* wrapper = Wrap(camera);
    QE::Ray ray;
    ray.m_Origin = QE::Vector3(1.0f, 2.0f, 3.0f);
    // Length 4 on purpose, so that a direction passed through unnormalised would show up as z = 4.
    ray.m_Direction = QE::Vector3(0.0f, 0.0f, 4.0f);

    // No physics: null.
    EXPECT_EQ(raycast(wrapper, ray, 100.0f, -1), nullptr);

    FakeRaycast physics;
    Quarn::GameObject& target = CreateGameObjectWithComponents("target", "Transform", nullptr);
    m_GameObjects.push_back(&target);
    physics.owner = &target;
    SetIRaycast(&physics);

    // The camera's masks without layer 2, the caller's mask unused; the
    // direction normalised.
    EXPECT_EQ(raycast(wrapper, ray, 100.0f, 0), WrapperOf<QE::GameObject>(&target));
    EXPECT_EQ(physics.calls, 1);
    // 0xFF & 0x0F = 0x0F, and dropping bit 2 (value 4) leaves 0x0B. The caller passed 0, which
    // would have left no layer at all.
    EXPECT_EQ(physics.lastMask, 0x0Bu);
    EXPECT_FLOAT_EQ(physics.lastDistance, 100.0f);
    EXPECT_FLOAT_EQ(physics.lastRay.direction.z, 1.0f);
    EXPECT_FLOAT_EQ(physics.lastRay.origin.y, 2.0f);
    EXPECT_EQ(wrapper->RaycastTry(ray, 5.0f, 0x0B), WrapperOf<QE::GameObject>(&target));

    // Distance 0 and a degenerate direction never reach physics.
    const int before = physics.calls;
    EXPECT_EQ(raycast(wrapper, ray, 0.0f, -1), nullptr);
    QE::Ray flat = ray;
    flat.m_Direction = QE::Vector3(0.0f, 0.000001f, 0.0f);
    EXPECT_EQ(raycast(wrapper, flat, 100.0f, -1), nullptr);
    // The null results alone would not tell a refused query from a miss; the unchanged count does.
    EXPECT_EQ(physics.calls, before);

    // A miss, or a hit without owner, gives null; 2-D physics does not exist.
    physics.owner = nullptr;
    EXPECT_EQ(raycast(wrapper, ray, 100.0f, -1), nullptr);
    // The owner is put back so that the next null comes from the miss alone.
    physics.owner = &target;
    physics.hits = false;
    EXPECT_EQ(raycast(wrapper, ray, 100.0f, -1), nullptr);
    EXPECT_EQ(raycast2D(wrapper, ray, 100.0f, -1), nullptr);
    EXPECT_EQ(wrapper->RaycastTry2D(ray, 100.0f, -1), nullptr);
}
} // namespace
