// The camera's render set-up, its render targets and quality-dependent
// decisions, the viewport helpers and the render manager's lists.
#include "TargetDevice.h"
#include "core/math/Color.h"
#include "CameraTestSupport.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "render/camera/ImageFilters.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderLoop.h"
#include "render/camera/ShadowMapCache.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/MessageHandler.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/LogCapture.h"

struct RenderManagerTestAccess
{
    static void SetInsideRender(RenderManager& manager, bool inside) { manager.m_InsideRenderLoop = inside; }
};

namespace
{
Vector4f BuiltinVector(GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
    return index >= 0 ? device.GetBuiltinParamValues().GetVectorParam(index) : Vector4f();
}

void ExpectVector(const Vector4f& actual, const Vector4f& expected, float eps = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
    EXPECT_NEAR(actual.w, expected.w, eps);
}

class CameraRenderTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        StartCameraClasses();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
        m_Quality = Produce<QualitySettings>();
        m_Quality->ResetToDefaults();
        SetManagerInTable(kQualitySettingsSlot, m_Quality);
        m_Log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        SetManagerInTable(kQualitySettingsSlot, nullptr);
        DestroyRenderManager();
        SceneTest::TearDown();
        m_Log.reset();
    }

    Camera& MakeCamera(const char* name = "cam")
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", "Camera", nullptr);
        m_GameObjects.push_back(&gameObject);
        return *static_cast<Camera*>(&gameObject.GetComponentAtIndex(1));
    }
    RenderTexture* MakeTexture(int width, int height)
    {
        return DescribeRenderTexture(Produce<RenderTexture>(), width, height);
    }
    void SetQualityAntiAliasing(int antiAliasing)
    {
        QualitySettings::QualitySettingVector levels(1, QualitySetting(), QualitySettings::QualitySettingVector::allocator_type(kMemTempAlloc));
        levels[0].antiAliasing = antiAliasing;
        levels[0].shadowDistance = 70.0f;
        m_Quality->SetLevels(levels, 0);
    }
    std::vector<std::string> Messages() { return TakeMessages(*m_Log); }

    ScopedTargetDevice m_Device;
    QualitySettings* m_Quality = nullptr;
    std::vector<Quarn::GameObject*> m_GameObjects;
    std::unique_ptr<LogCapture> m_Log;
};

typedef std::vector<std::string> Texts;
const char kForwardAA[] = "HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera will "
                          "render without HDR buffers. Disable Antialiasing in the Quality settings if you want to use HDR.";
const char kNoHDRFormat[] =
    "HDR RenderTexture format is not supported on this platform. This camera will render without HDR buffers.";
const char kNoMixedMRT[] = "HDR in combination with Deferred Shading Rendering Path requires mixed bit depth MRTs, which "
                           "are not available on this platform. This camera will render without HDR buffers.";

TEST_F(CameraRenderTest, HDRWarningsFollowQualityAndDevice)
{
    struct Case
    {
        int antiAliasing;
        int path;
        bool hdrFormat;
        bool mixedMRT;
        Texts messages;
        bool usingHDR;
    };
    const Case cases[] = {
        {0, Camera::kRenderPathForward, true, true, {}, true},
        {2, Camera::kRenderPathForward, true, true, {kForwardAA}, false},
        {2, Camera::kRenderPathVertexLit, true, true, {}, false},
        {0, Camera::kRenderPathForward, false, true, {kNoHDRFormat}, false},
        {0, Camera::kRenderPathDeferred, true, false, {kNoMixedMRT}, false},
        {4, Camera::kRenderPathDeferred, false, false, {kNoHDRFormat, kNoMixedMRT}, false},
        {4, Camera::kRenderPathDeferred, true, true, {}, true},
    };
    GetGraphicsCaps().hasDeferredShading = true;
    Camera& camera = MakeCamera();
    camera.SetHDR(true);
    for (const Case& c : cases)
    {
        SetQualityAntiAliasing(c.antiAliasing);
        camera.SetRenderingPath(c.path);
        GetGraphicsCaps().supportsRenderTextureFormat[m_Device->GetDefaultHDRRTFormat()] = c.hdrFormat;
        GetGraphicsCaps().hasMixedBitDepthMRT = c.mixedMRT;
        camera.AfterLoad(1);
        EXPECT_EQ(Messages(), c.messages) << c.antiAliasing << " " << c.path;
        EXPECT_EQ(camera.CalculateUsingHDR(), c.usingHDR) << c.antiAliasing << " " << c.path;
    }
}

TEST_F(CameraRenderTest, PathsTargetsAndShadowDistance)
{
    Camera& camera = MakeCamera();
    GetGraphicsCaps().hasDeferredLighting = true;
    camera.SetRenderingPath(Camera::kRenderPathPrePass);
    EXPECT_EQ(camera.GetRenderingPath(), Camera::kRenderPathPrePass);
    // With render textures switched off a deferred path renders forward.
    RenderTexture::SetEnabled(false);
    EXPECT_EQ(camera.GetRenderingPath(), Camera::kRenderPathForward);
    RenderTexture::SetEnabled(true);

    // The shadow distance of the quality level, cut at the far plane.
    SetQualityAntiAliasing(0);
    EXPECT_FLOAT_EQ(camera.CalculateShadowDistance(), 70.0f);
    camera.SetFar(50.0f);
    EXPECT_FLOAT_EQ(camera.CalculateShadowDistance(), 50.0f);

    // A created target texture passes its surfaces; the camera moves to the
    // off-screen list and its rectangle covers the texture.
    RenderTexture* texture = MakeTexture(200, 100);
    ASSERT_TRUE(texture->Create());
    camera.SetTargetTexture(texture);
    EXPECT_EQ(camera.GetTargetColorSurface(0), texture->GetColorSurfaceHandle());
    EXPECT_EQ(camera.GetTargetDepthSurface(), texture->GetDepthSurfaceHandle());
    EXPECT_EQ(GetRenderManager().GetOffscreenCameras().size(), 1u);
    const Rectf rect = camera.GetScreenViewportRect();
    EXPECT_EQ(rect.width, 200.0f);
    EXPECT_EQ(rect.height, 100.0f);
    EXPECT_FLOAT_EQ(camera.GetAspect(), 2.0f);
    // Back to the screen: the device's back-buffer surfaces.
    camera.SetTargetTexture(nullptr);
    EXPECT_EQ(camera.GetTargetColorSurface(0), m_Device->GetBackBufferColorSurface());
    EXPECT_EQ(GetRenderManager().GetOnscreenCameras().size(), 1u);

    // Releasing a camera whose target is the active render texture.
    camera.SetTargetTexture(texture);
    RenderTexture::SetActive(texture);
    EXPECT_EQ(camera.GetBuiltinRenderTexture(1), texture);
    DestroyObjectWithChecks(&camera.GetGameObject(), true);
    m_GameObjects.clear();
    EXPECT_EQ(Messages(), Texts{"Releasing render texture that is set to be RenderTexture.active!"});
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(texture->IsCreated());
}

TEST_F(CameraRenderTest, SetupMatricesWritesTheBuiltInValues)
{
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    Camera& camera = MakeCamera();
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    camera.SetupMatrices(state, camera.GetRenderMatrices(), Camera::kSetupActivateTarget);

    // Perspective: near 0.3, far 1000 over a 320 x 480 rectangle.
    ExpectVector(BuiltinVector(*m_Device, "_ProjectionParams"), Vector4f(1.0f, 0.3f, 1000.0f, 0.001f));
    ExpectVector(BuiltinVector(*m_Device, "_ScreenParams"),
                 Vector4f(320.0f, 480.0f, 1.0f + 1.0f / 320.0f, 1.0f + 1.0f / 480.0f));
    const float fn = 1000.0f / 0.3f;
    ExpectVector(BuiltinVector(*m_Device, "_ZBufferParams"), Vector4f(1.0f - fn, fn, (1.0f - fn) / 1000.0f, fn / 1000.0f), 0.05f);
    ExpectVector(BuiltinVector(*m_Device, "quarn_OrthoParams"), Vector4f(5.0f * 320.0f / 480.0f, 5.0f, 0.0f, 0.0f));
    EXPECT_EQ(GetRenderManager().GetCurrentViewport(), (RenderViewport{0, 0, 320, 480}));
    EXPECT_EQ(m_Device->GetViewport(), RectInt(0, 0, 320, 480));
    EXPECT_EQ(m_Device->Bound().color[0], m_Device->GetBackBufferColorSurface());
    EXPECT_EQ(camera.GetCurrentTargetTexture(), nullptr);

    // Orthographic with near 0: far / near counts near as 1.
    camera.SetOrthographic(true);
    camera.SetNear(0.0f);
    camera.SetFar(10.0f);
    camera.SetupMatrices(state, camera.GetRenderMatrices(), 0);
    ExpectVector(BuiltinVector(*m_Device, "_ZBufferParams"), Vector4f(-9.0f, 10.0f, -0.9f, 1.0f));
    ExpectVector(BuiltinVector(*m_Device, "quarn_OrthoParams"), Vector4f(5.0f * 320.0f / 480.0f, 5.0f, 0.0f, 1.0f));

    // Keywords: HDR by its use, gamma unless the colour space is linear.
    const int hdr = Camera::GetHDRKeyword();
    const int gamma = Camera::GetColorSpaceGammaKeyword();
    ASSERT_GE(hdr, 0);
    EXPECT_FALSE(state.keywords.IsEnabled(hdr));
    EXPECT_TRUE(state.keywords.IsEnabled(gamma));
    // (Forward rendering takes HDR only without anti-aliasing.)
    camera.SetHDR(true);
    SetQualityAntiAliasing(0);
    GetGraphicsCaps().supportsRenderTextureFormat[m_Device->GetDefaultHDRRTFormat()] = true;
    camera.SetupMatrices(state, camera.GetRenderMatrices(), 0);
    EXPECT_TRUE(state.keywords.IsEnabled(hdr));
    EXPECT_TRUE(camera.GetUsingHDR());
}

TEST_F(CameraRenderTest, SetupMatricesBindsTheTargetTexture)
{
    Camera& camera = MakeCamera();
    RenderTexture* texture = MakeTexture(128, 64);
    camera.SetTargetTexture(texture);
    camera.SetClearFlags(Camera::kClearDepthOnly);
    camera.SetupMatrices(GetGlobalShaderProperties(), camera.GetRenderMatrices(), Camera::kSetupActivateTarget);
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    EXPECT_EQ(camera.GetCurrentTargetTexture(), texture);
    EXPECT_EQ(m_Device->Bound().color[0], texture->GetColorSurfaceHandle());
    EXPECT_EQ(m_Device->GetViewport(), RectInt(0, 0, 128, 64));
    EXPECT_EQ(camera.GetBuiltinRenderTexture(2), texture);
    RenderTexture::SetActive(nullptr);
}

TEST_F(CameraRenderTest, ViewportHelpers)
{
    // A back buffer that counts y from the top flips the rectangle.
    GetGraphicsCaps().flipBackBufferViewport = true;
    {
        ScopedTargetDevice metal(kGfxRendererMetal);
        RectInt rect(0, 0, 200, 100);
        FlipRectForDevice(*metal, rect);
        EXPECT_EQ(rect, RectInt(0, 380, 200, 100));
        // Into a render texture nothing flips.
        RenderTexture* texture = MakeTexture(64, 64);
        RenderTexture::SetActive(texture);
        rect = RectInt(0, 0, 32, 16);
        FlipRectForDevice(*metal, rect);
        EXPECT_EQ(rect, RectInt(0, 0, 32, 16));
        texture->Release();
        m_Log->reports.clear();
    }
    SetGfxDevice(&*m_Device);

    const ColorRGBA32 bytes = ColorRGBA32::FromColorRGBAf(ColorRGBAf(-0.5f, 0.5f, 1.2f, 1.0f));
    EXPECT_EQ(bytes, ColorRGBA32(0, 128, 255, 255));

    // The planes of an orthographic box x -2..2, y -1..1, z -0.5..-10.
    Matrix4x4f ortho;
    ortho.SetOrtho(-2.0f, 2.0f, -1.0f, 1.0f, 0.5f, 10.0f);
    Plane planes[6];
    ExtractProjectionPlanes(ortho, planes);
    const Vector4f expected[6] = {{1, 0, 0, 2}, {-1, 0, 0, 2}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, -1, -0.5f}, {0, 0, 1, 10}};
    for (int i = 0; i < 6; ++i)
        ExpectVector(Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance),
                     expected[i]);

    // The saver restores projection, view and world on leaving its scope.
    Matrix4x4f a, b, c;
    a.SetScale(Vector3f(2, 2, 2));
    b.SetScale(Vector3f(3, 3, 3));
    c.SetScale(Vector3f(4, 4, 4));
    m_Device->SetProjectionMatrix(a);
    m_Device->SetViewMatrix(b);
    m_Device->SetWorldMatrix(c);
    {
        DeviceMVPMatricesState saved(*m_Device);
        LoadFullScreenOrthoMatrix(false, *m_Device);
        m_Device->SetWorldMatrix(a);
    }
    EXPECT_EQ(m_Device->GetProjectionMatrix().Get(0, 0), 2.0f);
    EXPECT_EQ(m_Device->GetViewMatrix().Get(0, 0), 3.0f);
    EXPECT_EQ(m_Device->GetWorldMatrix().Get(0, 0), 4.0f);

    // The full-screen projection maps 0..1 to the clip square; with half-texel
    // offsets it starts half a pixel in (down on the back buffer).
    m_Device->SetViewport(RectInt(0, 0, 200, 100));
    struct Case
    {
        bool offsets;
        bool skip;
        float x0, y0;
    };
    for (const Case& k : {Case{false, false, 0, 0}, Case{true, false, 0.0025f, -0.005f}, Case{true, true, 0, 0}})
    {
        GetGraphicsCaps().needsHalfTexelOffset = k.offsets;
        LoadFullScreenOrthoMatrix(k.skip, *m_Device);
        const Vector4f corner = m_Device->GetProjectionMatrix().MultiplyVector4(Vector4f(k.x0, k.y0, 0.0f, 1.0f));
        EXPECT_NEAR(corner.x, -1.0f, 1e-5f) << k.offsets << k.skip;
        EXPECT_NEAR(corner.y, -1.0f, 1e-5f) << k.offsets << k.skip;
        EXPECT_EQ(m_Device->GetViewMatrix().Get(0, 0), 1.0f);
    }
}

TEST_F(CameraRenderTest, ListChangesDuringARenderApplyAtItsEnd)
{
    Camera& a = MakeCamera("a");
    Camera& b = MakeCamera("b");
    RenderManager& manager = GetRenderManager();
    manager.RemoveCamera(&b);

    // Added then removed: absent; removed then added: present.
    RenderManagerTestAccess::SetInsideRender(manager, true);
    manager.AddCamera(&b);
    manager.RemoveCamera(&b);
    manager.RemoveCamera(&a);
    manager.AddCamera(&a);
    EXPECT_EQ(manager.GetOnscreenCameras().size(), 1u);
    RenderManagerTestAccess::SetInsideRender(manager, false);
    manager.ApplyPendingCameraChanges();
    ASSERT_EQ(manager.GetOnscreenCameras().size(), 1u);
    EXPECT_EQ(manager.GetOnscreenCameras()[0].GetInstanceID(), a.GetInstanceID());

    // Custom renderables: equal queues keep their order; removal erases
    // every entry of an object.
    struct Drawn : Renderable
    {
        void RenderRenderable(const CullResults&) override {}
    } x, y, z;
    manager.AddRenderable(&x, 3000);
    manager.AddRenderable(&y, 2000);
    manager.AddRenderable(&z, 3000);
    manager.AddRenderable(&x, 3000);
    std::vector<Renderable*> order;
    for (const auto& entry : manager.GetRenderables())
        order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<Renderable*>{&y, &x, &z, &x}));
    manager.RemoveRenderable(&x);
    order.clear();
    for (const auto& entry : manager.GetRenderables())
        order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<Renderable*>{&y, &z}));
}

const char kNotTempBuffer[] = "Attempting to release RenderTexture that were not gotten as a temp buffer";

// Everything a render took from the temporary pool goes back at the clean-up:
// the shadow maps (each once), the render loop's registered targets and the
// command buffers' temporaries. None of these textures came from the pool,
// so each hand-back is reported.
TEST_F(CameraRenderTest, CleanupAfterRenderGivesBackWhatTheRenderTook)
{
    CreateRenderBufferManager();
    Camera& camera = MakeCamera();
    EXPECT_EQ(&camera.GetRenderLoop().GetCamera(), &camera);
    EXPECT_EQ(camera.GetDepthTexture(), nullptr);
    EXPECT_EQ(camera.GetDepthNormalsTexture(), nullptr);
    RenderTexture* shadowMap = MakeTexture(64, 64);
    RenderTexture* target = MakeTexture(32, 32);

    ShadowMapCache& cache = camera.GetShadowMapCache();
    EXPECT_TRUE(cache.IsEmpty());
    EXPECT_EQ(cache.Find(7), nullptr);
    cache.Insert(7, ShadowMapData{target});
    cache.Insert(7, ShadowMapData{shadowMap}); // a second insert replaces the first
    cache.Insert(9, ShadowMapData{nullptr});
    ASSERT_NE(cache.Find(7), nullptr);
    EXPECT_EQ(cache.Find(7)->shadowMap, shadowMap);
    EXPECT_EQ(cache.Find(0), nullptr);
    EXPECT_EQ(cache.GetSize(), 2u);

    // Registered targets: type 1 always reads the active texture, type 2 is
    // the camera's own, other types come from the render loop's slots.
    camera.GetRenderLoop().SetBuiltinTarget(5, target);
    camera.GetRenderLoop().SetBuiltinTarget(15, target); // out of range: ignored
    camera.GetRenderLoop().SetBuiltinTarget(1, target);  // stored, but never read back
    EXPECT_EQ(camera.GetBuiltinRenderTexture(5), target);
    EXPECT_EQ(camera.GetBuiltinRenderTexture(15), nullptr);
    EXPECT_EQ(camera.GetBuiltinRenderTexture(1), nullptr);

    // The 23 event lists start empty; a buffer's temporary goes back too.
    CameraCommandBufferLists& lists = camera.GetCommandBuffers();
    for (int event = 0; event < CameraCommandBufferLists::kCameraEventCount; ++event)
        EXPECT_TRUE(lists.GetList(event).empty());
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
    ASSERT_NE(buffer, nullptr);
    buffer->GetTemporaryTextures().push_back(RenderingCommandBuffer::TemporaryTexture{3, shadowMap});
    lists.GetList(22).push_back(buffer);

    Messages();
    camera.CleanupAfterRender();
    EXPECT_TRUE(cache.IsEmpty());
    EXPECT_EQ(camera.GetBuiltinRenderTexture(5), nullptr);
    EXPECT_TRUE(buffer->GetTemporaryTextures().empty());
    // The shadow map, the targets in slots 1 and 5, the buffer's temporary.
    EXPECT_EQ(Messages(), (Texts{kNotTempBuffer, kNotTempBuffer, kNotTempBuffer, kNotTempBuffer}));
    // A second clean-up has nothing left to give back.
    camera.CleanupAfterRender();
    EXPECT_TRUE(Messages().empty());

    // Releasing the camera drops its command buffers (a buffer another
    // holder retains stays usable) and cleans up after the last render.
    buffer->Retain();
    cache.Insert(4, ShadowMapData{shadowMap});
    DestroyObjectWithChecks(&camera.GetGameObject(), true);
    m_GameObjects.clear();
    EXPECT_EQ(Messages(), Texts{kNotTempBuffer});
    buffer->ReleaseTemporaryRenderTextures();
    buffer->Release();
    DestroyRenderBufferManager();
}

// Image effects are kept by the camera's render loop in the order of their
// components on the game object, one chain per stage.
TEST_F(CameraRenderTest, ImageFiltersFollowComponentOrder)
{
    Quarn::GameObject& gameObject =
        CreateGameObjectWithComponents("fx", "Transform", "Camera", "MeshFilter", "FlareLayer", nullptr);
    m_GameObjects.push_back(&gameObject);
    ASSERT_EQ(gameObject.GetComponentCount(), 4);
    Camera& camera = *static_cast<Camera*>(&gameObject.GetComponentAtIndex(1));
    Quarn::Component* at2 = &gameObject.GetComponentAtIndex(2);
    Quarn::Component* at3 = &gameObject.GetComponentAtIndex(3);
    ImageFilterCallback first = [](Quarn::Component*, RenderTexture*, RenderTexture*) {};
    ImageFilterCallback second = [](Quarn::Component*, RenderTexture*, RenderTexture*) {};

    camera.AddImageFilter(ImageFilter{at3, first, false, false});
    camera.AddImageFilter(ImageFilter{at2, first, false, false});
    camera.AddImageFilter(ImageFilter{at2, second, true, false}); // equal position: after the earlier one
    camera.AddImageFilter(ImageFilter{nullptr, first, false, false}); // no game object: position -1
    camera.AddImageFilter(ImageFilter{at3, first, false, true});
    const ImageFilters& filters = camera.GetRenderLoop().GetImageFilters();
    const dynamic_array<ImageFilter>& final = filters.GetAfterEverythingFilters();
    ASSERT_EQ(final.size(), 4u);
    EXPECT_EQ(final[0].target, nullptr);
    EXPECT_EQ(final[1].target, at2);
    EXPECT_EQ(final[1].callback, first);
    EXPECT_EQ(final[2].callback, second);
    EXPECT_EQ(final[3].target, at3);
    ASSERT_EQ(filters.GetAfterOpaqueFilters().size(), 1u);

    // Removal takes every filter of that component and call from both chains.
    camera.RemoveImageFilter(at3, first);
    EXPECT_EQ(final.size(), 3u);
    EXPECT_TRUE(filters.GetAfterOpaqueFilters().empty());
    camera.RemoveImageFilter(at2, second);
    ASSERT_EQ(final.size(), 2u);
    EXPECT_EQ(final[1].callback, first);
    EXPECT_TRUE(filters.HasImageFilters());
}
} // namespace
