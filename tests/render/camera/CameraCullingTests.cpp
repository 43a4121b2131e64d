// A camera's culling (parameters, refusals, explicit culling) and its render
// sequence around the render loop: messages, re-entrancy, clears, depth
// textures, standalone renders and the render manager's walks.
#include "CameraTestSupport.h"
#include "TargetDevice.h"
#include "core/math/ColorSpace.h"
#include "core/threads/JobScheduler.h"
#include "core/utility/GlobalCallbacks.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/CullResults.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RendererScene.h"
#include "render/lighting/Light.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "scene/ClassIDs.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include "tests/scene/SceneTestSupport.h"
#include <algorithm>
#include <functional>

namespace
{
using Texts = std::vector<std::string>;

// What the camera's game object was told, and what to do then.
std::vector<std::string> g_Messages;
std::function<void(Camera&)> g_OnPreCull;
std::function<void(Camera&)> g_OnPreRender;

void PreCullHandler(Object* receiver, int, MessageData&)
{
    g_Messages.push_back("OnPreCull");
    if (g_OnPreCull)
        g_OnPreCull(*static_cast<Camera*>(receiver));
}
void PreRenderHandler(Object* receiver, int, MessageData&)
{
    g_Messages.push_back("OnPreRender");
    if (g_OnPreRender)
        g_OnPreRender(*static_cast<Camera*>(receiver));
}
void PostRenderHandler(Object*, int, MessageData&) { g_Messages.push_back("OnPostRender"); }

// Records every clear with its mask and colour.
class ClearDevice : public TargetDevice
{
public:
    struct ClearCall
    {
        uint32_t mask;
        ColorRGBAf color;
    };
    std::vector<ClearCall> clears;
    bool valid = true;
    void Clear(uint32_t mask, const ColorRGBAf& color, float depth, int stencil) override
    {
        clears.push_back(ClearCall{mask, color});
        TargetDevice::Clear(mask, color, depth, stencil);
    }
    bool IsValidState() override { return valid; }
};

int LinearSpace() { return 1; }

class CameraCullingTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        CreateMessageDispatchTable();
        RunClassInitializers();
        RegisterMessageCallback(ClassID::Camera, kPreCull, &PreCullHandler, 0);
        RegisterMessageCallback(ClassID::Camera, kPreRender, &PreRenderHandler, 0);
        RegisterMessageCallback(ClassID::Camera, kPostRender, &PostRenderHandler, 0);
        BuildMessageDispatchTables();
        RunClassPostInitializers();
        Quarn::GameObject::InitializeClass();
        CreateRenderManager();
        CreateRenderBufferManager();
        CreateJobScheduler(0);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
        m_Log = std::make_unique<LogCapture>();
        g_Messages.clear();
        g_OnPreCull = nullptr;
        g_OnPreRender = nullptr;
        GetGraphicsCaps().hasScreenSpaceShadowCollection = false;
        GetGraphicsCaps().canSampleDepthTexture = false;
    }
    void TearDown() override
    {
        g_OnPreCull = nullptr;
        g_OnPreRender = nullptr;
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        DestroyJobScheduler();
        DestroyRenderBufferManager();
        DestroyRenderManager();
        SceneTest::TearDown();
        m_Log.reset();
    }

    Camera& MakeCamera(const char* name = "cam")
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", "Camera", nullptr);
        m_GameObjects.push_back(&gameObject);
        Camera& camera = *static_cast<Camera*>(&gameObject.GetComponentAtIndex(1));
        camera.SetNear(1.0f);
        camera.SetFar(100.0f);
        return camera;
    }
    std::vector<std::string> Log() { return TakeMessages(*m_Log); }
    std::vector<std::string> Taken()
    {
        std::vector<std::string> out;
        out.swap(g_Messages);
        return out;
    }

    ClearDevice* m_ClearDevice = new ClearDevice();
    ScopedTargetDevice m_Device{m_ClearDevice};
    std::vector<Quarn::GameObject*> m_GameObjects;
    std::unique_ptr<LogCapture> m_Log;
};

const char kRecursive[] = "Recursive culling with the same camera is not possible.";
const char kReentrant[] = "Attempting to render from a camera that is currently rendering. Create a copy of the "
                          "camera (Camera.CopyFrom) if you wish to do this.";

Camera* g_CullAgain = nullptr;
void CullAgainAfterCulling(const void*, void*)
{
    if (g_CullAgain == nullptr)
        return;
    CullResults inner;
    g_CullAgain->Cull(inner);
    EXPECT_FALSE(inner.isCulled);
}

// A camera culled again while it culls (here from the after-culling
// callbacks) is refused; "OnPreCull" comes before the enabled test: a camera
// that disables itself there is still culled, but the render manager does
// not render it; explicit culling (CullWithReplacement) culls an inactive
// camera, plain culling does not.
TEST_F(CameraCullingTest, CullingRefusalsAndExplicitCulling)
{
    Camera& camera = MakeCamera();
    g_CullAgain = &camera;
    GlobalCallbacks::Get().afterCulling.Register(&CullAgainAfterCulling);
    CullResults results;
    camera.Cull(results);
    GlobalCallbacks::Get().afterCulling.Unregister(&CullAgainAfterCulling);
    g_CullAgain = nullptr;
    EXPECT_TRUE(results.isCulled);
    EXPECT_EQ(Log(), Texts{kRecursive});
    EXPECT_EQ(Taken(), Texts{"OnPreCull"});

    g_OnPreCull = [](Camera& c) { c.SetEnabled(false); };
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ(Taken(), Texts{"OnPreCull"});
    EXPECT_FALSE(camera.GetEnabled());
    g_OnPreCull = nullptr;

    CullResults disabled;
    camera.Cull(disabled);
    EXPECT_FALSE(disabled.isCulled);
    camera.GetGameObject().SetActive(false);
    CullResults inactive;
    camera.CullWithReplacement(nullptr, "", inactive);
    EXPECT_TRUE(inactive.isCulled);
    EXPECT_TRUE(Log().empty());
}

// The planes: with an explicit world-to-camera matrix exactly those of the
// world-to-clip matrix; with the implicit one the near and far planes come
// from the camera's axis. Layer distances: spherical copies them; otherwise
// each layer's distance along the view, 0 meaning the far plane. Occlusion
// culling changes nothing.
TEST_F(CameraCullingTest, CullingParametersFollowTheMatrices)
{
    Camera& camera = MakeCamera();
    camera.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 5));
    CullingParameters implicit;
    camera.CalculateCullingParameters(implicit);
    // The camera looks along its transform's +z: from z = 5 the near plane
    // keeps z >= 6 and the far plane z <= 105; along the view v = 5.
    EXPECT_NEAR(implicit.cullingPlanes[4].normal.z, 1.0f, 1e-6f);
    EXPECT_NEAR(implicit.cullingPlanes[4].distance, -5.0f - 1.0f, 1e-5f);
    EXPECT_NEAR(implicit.cullingPlanes[5].normal.z, -1.0f, 1e-6f);
    EXPECT_NEAR(implicit.cullingPlanes[5].distance, 5.0f + 100.0f, 1e-4f);
    EXPECT_EQ(implicit.layerCull, kLayerCullPlanar);
    EXPECT_NEAR(implicit.layerCullDistances[0], 5.0f + 100.0f, 1e-4f);
    EXPECT_EQ(implicit.cullingPlaneCount, 6);

    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -2));
    camera.SetWorldToCameraMatrix(view);
    CullingParameters explicitPlanes;
    camera.CalculateCullingParameters(explicitPlanes);
    Plane expected[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), expected);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(explicitPlanes.cullingPlanes[i].normal, expected[i].normal) << i;
        EXPECT_EQ(explicitPlanes.cullingPlanes[i].distance, expected[i].distance) << i;
    }
    // v = the far plane's distance less far.
    EXPECT_FLOAT_EQ(explicitPlanes.layerCullDistances[3], (expected[5].distance - 100.0f) + 100.0f);
    camera.ResetWorldToCameraMatrix();

    float distances[32] = {};
    distances[2] = 30.0f;
    camera.SetLayerCullDistances(distances);
    CullingParameters planar;
    camera.CalculateCullingParameters(planar);
    EXPECT_NEAR(planar.layerCullDistances[2], 5.0f + 30.0f, 1e-4f);
    camera.SetLayerCullSpherical(true);
    CullingParameters spherical;
    camera.CalculateCullingParameters(spherical);
    EXPECT_EQ(spherical.layerCull, kLayerCullSpherical);
    EXPECT_EQ(spherical.layerCullDistances[2], 30.0f);
    EXPECT_EQ(spherical.layerCullDistances[3], 0.0f);

    // Occlusion culling requested or not: the same visible renderers.
    CullResults with, without;
    CullingRequest request;
    request.camera = &camera;
    request.cullingFlags = kCullFlagNeedsLighting | kCullFlagOcclusionCull;
    camera.CustomCull(request, with);
    request.cullingFlags = kCullFlagNeedsLighting;
    camera.CustomCull(request, without);
    EXPECT_TRUE(with.isCulled);
    EXPECT_EQ(with.nodes.size(), without.nodes.size());
    EXPECT_FALSE(with.cullingOutput.useOcclusionCulling);
}

// A full render: "OnPreCull", "OnPreRender", "OnPostRender" in order; a
// render of the same camera from "OnPreRender" is refused with a warning
// and does not render twice; a camera on display 1 is never rendered by
// the on-screen walk.
TEST_F(CameraCullingTest, RenderSequenceAndReentrancy)
{
    Camera& camera = MakeCamera();
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ(Taken(), (Texts{"OnPreCull", "OnPreRender", "OnPostRender"}));

    g_OnPreRender = [](Camera& c)
    {
        CullResults inner;
        c.Cull(inner);
        c.Render(inner, GetGlobalShaderProperties(), Camera::kRenderFlagSetRenderTarget);
    };
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ(Taken(), (Texts{"OnPreCull", "OnPreRender", "OnPreCull", "OnPostRender"}));
    EXPECT_EQ(Log(), Texts{kReentrant});
    g_OnPreRender = nullptr;

    camera.SetTargetDisplay(1);
    GetRenderManager().RenderCameras(0);
    EXPECT_TRUE(Taken().empty());
}

// Camera list changes made while the cameras render. A camera removed and
// destroyed from another camera's "OnPreRender" leaves both lists when the
// walk ends, although its queued removal no longer resolves. A camera that
// removes itself while it is current, still heading the list, hands the
// current camera to the next listed camera, not to itself.
TEST_F(CameraCullingTest, CamerasRemovedDuringTheRenderLeaveTheLists)
{
    RenderManager& manager = GetRenderManager();
    Camera& first = MakeCamera("first");
    first.SetDepth(-1.0f);
    Camera& second = MakeCamera("second");
    Camera& doomed = MakeCamera("doomed");
    doomed.SetDepth(1.0f);
    ASSERT_EQ(manager.GetCameraCount(), 3);
    const int doomedID = doomed.GetInstanceID();
    Quarn::GameObject* doomedObject = &doomed.GetGameObject();
    m_GameObjects.erase(std::find(m_GameObjects.begin(), m_GameObjects.end(), doomedObject));

    g_OnPreRender = [&](Camera& c) {
        if (&c != &second || doomedObject == nullptr)
            return;
        manager.RemoveCamera(static_cast<Camera*>(&doomedObject->GetComponentAtIndex(1)));
        DestroyObjectWithChecks(doomedObject, true);
        doomedObject = nullptr;
    };
    manager.RenderCameras(0);
    EXPECT_EQ(Taken(), (Texts{"OnPreCull", "OnPreRender", "OnPostRender", "OnPreCull", "OnPreRender", "OnPostRender"}));
    EXPECT_EQ(manager.GetCameraCount(), 2);
    for (const RenderManager::CameraList* list : {&manager.GetOnscreenCameras(), &manager.GetOffscreenCameras()})
        for (const PPtr<Camera>& entry : *list)
        {
            EXPECT_NE(entry.GetInstanceID(), doomedID);
            EXPECT_NE(entry.Dereference(), nullptr);
        }

    int currentWhileRemoved = -1;
    g_OnPreRender = [&](Camera& c) {
        if (&c != &first)
            return;
        manager.RemoveCamera(&first);
        currentWhileRemoved = manager.GetCurrentCameraID();
    };
    manager.RenderCameras(0);
    g_OnPreRender = nullptr;
    EXPECT_EQ(currentWhileRemoved, second.GetInstanceID());
    ASSERT_EQ(manager.GetCameraCount(), 1);
    EXPECT_EQ(manager.GetOnscreenCameras()[0].GetInstanceID(), second.GetInstanceID());
}

// Each walk goes over the cameras listed when it begins, once each: a camera
// unlisted since the last walk is not rendered again. A walk begun from a
// camera's "OnPreRender" renders every listed camera and applies the changes
// queued so far; the walk it was begun from still goes on over its own list
// (the queued removal takes the camera out of the lists, not out of the walk
// that had begun).
TEST_F(CameraCullingTest, EachWalkGoesOverItsOwnListOnce)
{
    RenderManager& manager = GetRenderManager();
    Camera& first = MakeCamera("first");
    first.SetDepth(-1.0f);
    Camera& second = MakeCamera("second");
    Texts culled;
    g_OnPreCull = [&](Camera& c) { culled.push_back(c.GetGameObject().GetName()); };

    manager.RenderCameras(0);
    EXPECT_EQ(culled, (Texts{"first", "second"}));
    culled.clear();
    manager.RemoveCamera(&second);
    manager.RenderCameras(0);
    EXPECT_EQ(culled, Texts{"first"});

    manager.AddCamera(&second);
    culled.clear();
    Taken();
    bool nested = false;
    g_OnPreRender = [&](Camera& c) {
        if (&c != &first || nested)
            return;
        nested = true;
        manager.RemoveCamera(&second);
        manager.RenderCameras(0);
    };
    manager.RenderCameras(0);
    g_OnPreRender = nullptr;
    // The inner walk culls first again (its render is refused: first is
    // rendering), then second.
    EXPECT_EQ(culled, (Texts{"first", "first", "second", "second"}));
    EXPECT_EQ(Log(), Texts{kReentrant});
    ASSERT_EQ(manager.GetCameraCount(), 1);
    EXPECT_EQ(manager.GetOnscreenCameras()[0].GetInstanceID(), first.GetInstanceID());
}

// Clear flags: 1 and 2 clear everything, 3 keeps colour, 4 clears nothing,
// anything else everything; in linear colour space the background colour
// is converted from sRGB (alpha stays).
TEST_F(CameraCullingTest, ClearsFollowTheClearFlagsAndColourSpace)
{
    Camera& camera = MakeCamera();
    camera.SetBackgroundColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    const struct
    {
        uint32_t flags;
        bool colorOnly;
        int clears;
        uint32_t mask;
    } cases[] = {{0, false, 1, 7}, {1, false, 1, 7}, {2, false, 1, 7}, {3, false, 1, 6},
                 {4, false, 0, 0}, {3, true, 0, 0},  {2, true, 1, 1}};
    for (const auto& c : cases)
    {
        m_ClearDevice->clears.clear();
        camera.SetClearFlags(c.flags);
        camera.Clear(c.colorOnly);
        ASSERT_EQ(int(m_ClearDevice->clears.size()), c.clears) << c.flags;
        if (c.clears != 0)
        {
            EXPECT_EQ(m_ClearDevice->clears[0].mask, c.mask) << c.flags;
        }
    }
    m_ClearDevice->clears.clear();
    SetActiveColorSpaceSource(&LinearSpace);
    camera.SetClearFlags(2);
    camera.Clear(false);
    SetActiveColorSpaceSource(nullptr);
    ASSERT_EQ(m_ClearDevice->clears.size(), 1u);
    EXPECT_NEAR(m_ClearDevice->clears[0].color.r, 0.214f, 0.001f);
    EXPECT_NEAR(m_ClearDevice->clears[0].color.b, 0.214f, 0.001f);
    EXPECT_EQ(m_ClearDevice->clears[0].color.a, 0.5f);
}

// Depth textures: a forward camera with a shadowed directional light takes
// one on a device that collects screen-space shadows, even with depth
// texture mode 0; a deferred camera with mode 2 takes no separate
// depth-and-normals texture.
TEST_F(CameraCullingTest, SetupRenderRequestsTheDepthTexturesItNeeds)
{
    CreateLightManager();
    Camera& camera = MakeCamera();
    camera.SetRenderingPath(Camera::kRenderPathForward);
    Light sun;
    sun.m_Type = kLightDirectional;
    sun.m_ShadowType = 1;
    sun.Precalc();
    sun.AddToManager();
    CullResults results;
    camera.Cull(results);
    ASSERT_TRUE(results.activeLights.hasShadowedDirectionalLight);
    // The camera's size is the depth texture's: it renders now.
    GetRenderManager().SetCurrentCamera(&camera);

    camera.SetupRender(results);
    EXPECT_EQ(camera.GetDepthTexture(), nullptr);
    GetGraphicsCaps().hasScreenSpaceShadowCollection = true;
    camera.SetupRender(results);
    EXPECT_NE(camera.GetDepthTexture(), nullptr);
    camera.ReleaseDepthTextures();

    // Deferred shading, depth texture mode 2.
    GetGraphicsCaps().hasDeferredShading = true;
    camera.SetRenderingPath(Camera::kRenderPathDeferred);
    ASSERT_EQ(camera.GetRenderingPath(), Camera::kRenderPathDeferred);
    camera.SetDepthTextureMode(2);
    camera.SetupRender(results);
    EXPECT_NE(camera.GetDepthTexture(), nullptr);
    EXPECT_EQ(camera.GetDepthNormalsTexture(), nullptr);
    camera.ReleaseDepthTextures();
    GetGraphicsCaps().hasDeferredShading = false;
    sun.RemoveFromManager();
    DestroyLightManager();
}

// A standalone render restores the saved state, also when the device is in
// an invalid state and nothing renders.
TEST_F(CameraCullingTest, StandaloneRenderRestoresTheStateOnAnInvalidDevice)
{
    Camera& current = MakeCamera("current");
    Camera& other = MakeCamera("other");
    GetRenderManager().SetCurrentCamera(&current);
    const RectInt viewport(3, 4, 50, 60);
    m_ClearDevice->SetViewport(viewport);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    m_ClearDevice->SetWorldMatrix(world);
    m_ClearDevice->valid = false;
    other.StandaloneRender(0, nullptr, "");
    EXPECT_EQ(GetRenderManager().GetCurrentCamera(), &current);
    EXPECT_EQ(m_ClearDevice->GetWorldMatrix().Get(1, 3), 2.0f);
    EXPECT_EQ(m_ClearDevice->GetViewport().x, viewport.x);
    EXPECT_EQ(m_ClearDevice->GetViewport().width, viewport.width);
    EXPECT_FALSE(m_ClearDevice->IsInsideFrame());
    // Culled, never rendered.
    EXPECT_EQ(Taken(), Texts{"OnPreCull"});
}

// A standalone render first runs the modules' pre-render slots 19 and 20,
// then its hooks with the camera, before culling.
void RecordSlot19() { g_Messages.push_back("slot 19"); }
void RecordSlot20() { g_Messages.push_back("slot 20"); }
void RecordHook(void* camera)
{
    g_Messages.push_back(std::string("hook ") + static_cast<Camera*>(camera)->GetGameObject().GetName());
}

TEST_F(CameraCullingTest, StandaloneRenderRunsThePreRenderSlotsAndHooksFirst)
{
    Camera& camera = MakeCamera("alone");
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    const PlayerLoopCallback saved[2] = {loop.slots[19], loop.slots[20]};
    loop.slots[19] = &RecordSlot19;
    loop.slots[20] = &RecordSlot20;
    ASSERT_TRUE(GlobalCallbacks::Get().cameraRenderSetup.Register(&RecordHook));
    m_ClearDevice->valid = false;
    camera.StandaloneRender(0, nullptr, "");
    EXPECT_EQ(Taken(), (Texts{"slot 19", "slot 20", "hook alone", "OnPreCull"}));
    GlobalCallbacks::Get().cameraRenderSetup.Unregister(&RecordHook);
    loop.slots[19] = saved[0];
    loop.slots[20] = saved[1];
}
} // namespace

namespace
{
// The shadowed part of a camera's view: the fit of the culling sphere, the
// fade values, and the culling data a cull prepares.
class ShadowCullingDataTest : public CameraCullingTest
{
protected:
    void SetUp() override
    {
        CameraCullingTest::SetUp();
        m_Quality = Produce<QualitySettings>();
        m_Quality->ResetToDefaults();
        SetManagerInTable(kQualitySettingsSlot, m_Quality);
    }
    void TearDown() override
    {
        SetManagerInTable(kQualitySettingsSlot, nullptr);
        Destroy(m_Quality);
        CameraCullingTest::TearDown();
    }
    void SetProjection(int projection, float distance)
    {
        QualitySetting& setting = const_cast<QualitySetting&>(m_Quality->GetCurrent());
        setting.shadowProjection = projection;
        setting.shadowDistance = distance;
    }
    QualitySettings* m_Quality = nullptr;
};

TEST_F(ShadowCullingDataTest, CloseAndStableFit)
{
    Camera& camera = MakeCamera();
    camera.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    camera.SetFov(60.0f);

    // Close fit: no sphere; the fade centre is the camera with type 0.
    SetProjection(0, 40.0f);
    Vector3f centre(9, 9, 9);
    float radius = -1.0f;
    EXPECT_FALSE(GetShadowCullingSphere(camera, centre, radius));
    EXPECT_EQ(radius, -1.0f);
    Vector4f centreAndType;
    float distance = 0.0f;
    EXPECT_FALSE(GetShadowDistanceAndSphere(camera, centreAndType, distance, radius));
    EXPECT_EQ(centreAndType, Vector4f(1, 2, 3, 0));
    EXPECT_EQ(distance, 40.0f);
    EXPECT_EQ(radius, 40.0f);

    // Stable fit at a field of view of 60: shifted 0.26667 D forward (the
    // camera looks along +z), radius 0.73333 D.
    SetProjection(1, 40.0f);
    EXPECT_NEAR(GetShadowSphereShiftFactor(camera), 0.4f * (1.0f - 60.0f / 180.0f), 1e-6f);
    EXPECT_TRUE(GetShadowDistanceAndSphere(camera, centreAndType, distance, radius));
    EXPECT_NEAR(centreAndType.z, 3.0f + 0.266667f * 40.0f, 1e-4f);
    EXPECT_EQ(centreAndType.w, 1.0f);
    EXPECT_NEAR(radius, 0.733333f * 40.0f, 1e-4f);
    camera.SetOrthographic(true);
    EXPECT_EQ(GetShadowSphereShiftFactor(camera), 0.4f);
    // The far clip limits the shadow distance.
    camera.SetOrthographic(false);
    SetProjection(0, 500.0f);
    EXPECT_FALSE(GetShadowDistanceAndSphere(camera, centreAndType, distance, radius));
    EXPECT_EQ(distance, 100.0f);
}

TEST_F(ShadowCullingDataTest, FadeParameters)
{
    Camera& camera = MakeCamera();
    Vector4f fade;
    CalculateShadowFadeParams(camera, fade, 0.75f, 40.0f, 0.0f);
    EXPECT_EQ(fade.x, 0.25f);
    EXPECT_EQ(fade.y, std::numeric_limits<float>::infinity());
    EXPECT_EQ(fade.z, 0.0f);
    EXPECT_EQ(fade.w, 1.0f);
    // With a sphere of radius 30 the fade runs from 0 at 22 to 1 at 30.
    CalculateShadowFadeParams(camera, fade, 1.0f, 40.0f, 30.0f);
    EXPECT_EQ(fade.x, 0.0f);
    EXPECT_FLOAT_EQ(fade.y, 100.0f / 40.0f);
    EXPECT_FLOAT_EQ(22.0f * fade.z + fade.w, 0.0f);
    EXPECT_FLOAT_EQ(30.0f * fade.z + fade.w, 1.0f);
}

// A cull with lights fills the data: planes at the near and shadow
// distances, the camera's far plane, the ratio and the sphere; an off-centre
// projection is rebuilt from the camera's own planes.
TEST_F(ShadowCullingDataTest, ACullPreparesTheShadowCullingData)
{
    SetProjection(1, 40.0f);
    Camera& camera = MakeCamera();
    CullResults results;
    camera.Cull(results);
    ASSERT_NE(results.shadowCullData, nullptr);
    const ShadowCullData& data = *results.shadowCullData;
    EXPECT_EQ(data.camera, &camera);
    EXPECT_EQ(data.viewDirection, Vector3f(0, 0, 1));
    EXPECT_EQ(data.shadowDistance, 40.0f);
    EXPECT_FLOAT_EQ(data.shadowDistanceRatio, 0.4f);
    EXPECT_FLOAT_EQ(data.shadowCullingPlanes[4].GetDistanceToPoint(Vector3f(0, 0, 1)), 0.0f);
    EXPECT_FLOAT_EQ(data.shadowCullingPlanes[5].GetDistanceToPoint(Vector3f(0, 0, 40)), 0.0f);
    EXPECT_FLOAT_EQ(data.cameraCullingPlanes[5].GetDistanceToPoint(Vector3f(0, 0, 100)), 0.0f);
    EXPECT_TRUE(data.useCullingSphere);
    EXPECT_FLOAT_EQ(data.cullingSphereSqrRadius, data.cullingSphereRadius * data.cullingSphereRadius);
    EXPECT_EQ(data.cullingOutput, &results.cullingOutput);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(data.shadowViewProjection[i], data.cameraViewProjection[i]) << i;

    // An oblique projection (its depth tilted with x): the shadow matrix is
    // the camera's own frustum.
    Matrix4x4f skewed;
    skewed.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    skewed.Get(2, 0) = 0.5f;
    camera.SetProjectionMatrix(skewed);
    CullResults skewedResults;
    camera.Cull(skewedResults);
    const ShadowCullData& rebuilt = *skewedResults.shadowCullData;
    const Matrix4x4f projection = camera.CalculateProjectionMatrixForPlanes(camera.GetNear(), camera.GetFar());
    Matrix4x4f expected;
    MultiplyMatrices4x4(&projection, &camera.GetWorldToCameraMatrix(), &expected);
    bool differs = false;
    for (int i = 0; i < 16; ++i)
        differs |= rebuilt.shadowViewProjection[i] != rebuilt.cameraViewProjection[i];
    EXPECT_TRUE(differs);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(rebuilt.shadowViewProjection[i], expected[i], 1e-5f) << i;
}
} // namespace
