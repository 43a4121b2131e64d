// Cameras on the two deferred paths drawing a scene of deferred-capable and
// forward-only quads on the OpenGL ES device over surfaceless EGL, read
// back: the deferred quads through the paths' own passes and the default
// data's lighting shaders, the forward ones by the forward loop afterwards.
#include "LitSceneSupport.h"
#include "ShaderFileSupport.h"
#include "TextureDrawTest.h"
#include "render/camera/Camera.h"
#include "render/camera/DeferredRenderLoops.h"
#include "render/camera/GraphicsSettings.h"
#include "render/camera/ImageFilters.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "render/lighting/Light.h"
#include "render/lighting/Shadows.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshFilter.h"
#include "render/mesh/MeshRenderer.h"
#include "render/mesh/Renderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/Shader.h"
#include "render/textures/Texture2D.h"
#include "render/textures/SharedTextureData.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/Transform.h"
#include "tests/render/camera/CameraTestSupport.h"
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Quarn::Material;
typedef std::array<uint8_t, 4> RGBA;

const int kSize = 32;

class DeferredDrawTest : public EngineObjectsOnGLESTest
{
public:
    // The shadowed wall of the tests below, drawn by cameras of the paths.
    void RunShadowedWall(int level, std::initializer_list<int> paths, int lightType = kLightDirectional);

protected:
    void StartDevice(int level)
    {
        StartCameraClasses();
        CreateDevice(level);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.clearHonoursViewport = true;
        // The paths need only what the test's device has; deferred shading
        // is off by default, and its geometry passes load only when it is on.
        caps.hasDeferredLighting = true;
        caps.hasDeferredShading = level >= kGfxLevelES3;
        if (GetRenderBufferManagerPtr() == nullptr)
            CreateRenderBufferManager();
        CleanupDeferredRenderLoops();

        CreateTestBackBuffer(*m_Device, kSize, kSize, m_Color, m_Depth);

        m_Settings = Produce<GraphicsSettings>();
        SetManagerInTable(kGraphicsSettingsSlot, m_Settings);
        m_Settings->GetLegacyDeferred().m_Shader = PPtr<Shader>(LoadShader("Internal-PrePassLighting.shader"));
        if (caps.hasDeferredShading)
            m_Settings->GetDeferred().m_Shader = PPtr<Shader>(LoadShader("Internal-DeferredShading.shader"));
        m_DeferredShader = Produce<Shader>();
        m_DeferredShader->SetScriptText(ReadShaderFile("Deferred-Check.shader"));
        m_UnlitShader = Produce<Shader>();
        m_UnlitShader->SetScriptText(ReadShaderFile("Unlit-Texture.shader"));
        // A deferred camera draws into an intermediate texture, copied to
        // the screen by the blit shader at the end.
        Shader* blit = Produce<Shader>();
        blit->SetScriptText(ReadShaderFile("Internal-BlitCopy.shader"));
        ScriptMapper* mapper = Produce<ScriptMapper>();
        SetManagerInTable(kScriptMapperSlot, mapper);
        mapper->GetShaders().Add(PPtr<Shader>(blit), "Hidden/BlitCopy");
        mapper->GetShaders().RebuildNameIndex();
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            RenderTexture::SetActive(nullptr);
            for (Quarn::GameObject* gameObject : m_GameObjects)
                DestroyObjectWithChecks(gameObject, true);
            m_GameObjects.clear();
            CleanupDeferredRenderLoops();
            CleanupScreenSpaceShadows();
            SetManagerInTable(kQualitySettingsSlot, nullptr);
            if (Material* copy = GetBlitCopyMaterial())
                DestroySingleObject(copy);
            ForgetBlitCopyMaterial();
            SetManagerInTable(kScriptMapperSlot, nullptr);
            SetManagerInTable(kGraphicsSettingsSlot, nullptr);
            if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
                buffers->Cleanup();
            DestroyRenderBufferManager();
            DestroyShaderTestObjects(m_Objects);
            DestroyTestBackBuffer(*m_Device, m_Color, m_Depth);
        }
        DestroyRenderManager();
        EngineObjectsOnGLESTest::TearDown();
    }
    int LoadShader(const char* file)
    {
        Shader* shader = Produce<Shader>();
        shader->SetScriptText(ReadShaderFile(file));
        EXPECT_TRUE(shader->IsSupported()) << file;
        return shader->GetInstanceID();
    }
    void BindBackBuffer() { BindTestBackBuffer(*m_Device, m_Color, m_Depth); }
    Camera& MakeCamera(int path)
    {
        return MakeLitSceneCamera(m_GameObjects, path);
    }
    Mesh& Quad()
    {
        if (m_Quad == nullptr)
        {
            m_Quad = Produce<Mesh>();
            FillLitSceneQuad(*m_Quad);
        }
        return *m_Quad;
    }
    Quarn::GameObject& MakeQuad(const Vector3f& position, Material* material, int layer = 0)
    {
        Quarn::GameObject& gameObject =
            CreateGameObjectWithComponents("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_GameObjects.push_back(&gameObject);
        gameObject.QueryComponent<Transform>()->SetPosition(position);
        gameObject.SetLayer(layer);
        gameObject.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(Quad().GetInstanceID()));
        MeshRenderer& renderer = *gameObject.QueryComponent<MeshRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterialID(0, material->GetInstanceID());
        return gameObject;
    }
    Material* DeferredMaterial(const ColorRGBAf& color)
    {
        Material* material = Material::CreateMaterial(m_DeferredShader, 0);
        m_Objects.push_back(material);
        Quarn::QuarnSavedColor saved;
        saved.r = color.r;
        saved.g = color.g;
        saved.b = color.b;
        saved.a = color.a;
        material->SetColor(Property("_Color"), saved);
        return material;
    }
    Material* ForwardMaterial(const RGBA& color)
    {
        Texture2D* texture = Produce<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
        uint8_t* texels = texture->GetTexData()->GetData();
        for (int i = 0; i < 4; ++i)
            memcpy(texels + i * 4, color.data(), 4);
        texture->UploadTexture(true);
        Material* material = Material::CreateMaterial(m_UnlitShader, 0);
        m_Objects.push_back(material);
        material->SetTexture(Property("_MainTex"), texture);
        return material;
    }
    // Two deferred quads (red and green, drawn at half their colour by the
    // check shader) and two forward quads (blue and white), one per quarter
    // of the target.
    void BuildScene(int path, int greenLayer = 0, bool hdr = false)
    {
        Camera& camera = MakeCamera(path);
        camera.SetHDR(hdr);
        ASSERT_EQ(camera.GetRenderingPath(), path);
        MakeQuad(Vector3f(-0.5f, -0.5f, 0), DeferredMaterial(ColorRGBAf(1, 0, 0, 1)));
        MakeQuad(Vector3f(0.5f, 0.5f, 0), DeferredMaterial(ColorRGBAf(0, 1, 0, 1)), greenLayer);
        MakeQuad(Vector3f(0.5f, -0.5f, 0), ForwardMaterial(RGBA{0, 0, 255, 255}));
        MakeQuad(Vector3f(-0.5f, 0.5f, 0), ForwardMaterial(RGBA{255, 255, 255, 255}));
    }
    std::vector<uint8_t> RenderAndRead()
    {
        UpdateAllRenderers();
        m_Device->BeginFrame();
        GetRenderManager().RenderCameras(0);
        m_Device->EndFrame();
        RenderTexture::SetActive(nullptr);
        BindBackBuffer();
        std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }
    static RGBA At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const size_t i = (size_t(y) * kSize + size_t(x)) * 4;
        return RGBA{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    static std::string Describe(const RGBA& p)
    {
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    }
    static bool Near(const RGBA& a, const RGBA& b)
    {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a[c]) - int(b[c])) > 3)
                return false;
        return true;
    }
    void ExpectScene(const std::vector<uint8_t>& pixels, int deferredLevel = 128, int greenLevel = -1)
    {
        if (greenLevel < 0)
            greenLevel = deferredLevel;
        // The quad centres at (+-0.5, +-0.5) lie 0.5 / tan(30 deg) / 2.5 of
        // the half-height from the centre: pixels 16 +- 5.5.
        const struct
        {
            int x, y;
            RGBA color;
        } expected[] = {{10, 10, {uint8_t(deferredLevel), 0, 0, 255}},
                        {21, 21, {0, uint8_t(greenLevel), 0, 255}},
                        {21, 10, {0, 0, 255, 255}},
                        {10, 21, {255, 255, 255, 255}},
                        {0, 0, {64, 64, 64, 255}},
                        {31, 31, {64, 64, 64, 255}},
                        {16, 16, {64, 64, 64, 255}}};
        for (const auto& e : expected)
            EXPECT_TRUE(Near(At(pixels, e.x, e.y), e.color))
                << e.x << "," << e.y << ": " << Describe(At(pixels, e.x, e.y)) << " expected " << Describe(e.color);
    }

    RenderSurfaceHandle m_Color, m_Depth;
    std::vector<Quarn::GameObject*> m_GameObjects;
    GraphicsSettings* m_Settings = nullptr;
    Shader* m_DeferredShader = nullptr;
    Shader* m_UnlitShader = nullptr;
    Mesh* m_Quad = nullptr;
};

TEST_F(DeferredDrawTest, ADeferredShadingCameraDrawsDeferredAndForwardObjects)
{
    if (IsSkipped())
        return;
    StartDevice(kGfxLevelES3);
    BuildScene(Camera::kRenderPathDeferred);
    ExpectScene(RenderAndRead());
    // Another frame draws the same.
    ExpectScene(RenderAndRead());
}

TEST_F(DeferredDrawTest, ALegacyDeferredCameraDrawsDeferredAndForwardObjects)
{
    if (IsSkipped())
        return;
    StartDevice(kGfxLevelES3);
    BuildScene(Camera::kRenderPathPrePass);
    ExpectScene(RenderAndRead());
}

TEST_F(DeferredDrawTest, ALegacyDeferredCameraDrawsOnOpenGLES2)
{
    if (IsSkipped())
        return;
    StartDevice(kGfxLevelES2);
    ASSERT_EQ(m_Device->GetRenderer(), kGfxRendererOpenGLES20);
    BuildScene(Camera::kRenderPathPrePass);
    ExpectScene(RenderAndRead());
}
// A white directional light of intensity 0.25 shining along +z onto the
// quads, whose normals face the camera: the deferred quads show three
// quarters of their colour (half of it unlit, a quarter from the light), the
// forward ones stay as they are.
TEST_F(DeferredDrawTest, ADirectionalLightLightsTheDeferredObjectsOfBothPaths)
{
    if (IsSkipped())
        return;
    StartDevice(kGfxLevelES3);
    CreateLightManager();
    Light light;
    light.m_Type = kLightDirectional;
    light.m_Intensity = 0.25f;
    light.Precalc();
    light.AddToManager();
    for (int path : {Camera::kRenderPathPrePass, Camera::kRenderPathDeferred})
    {
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        m_GameObjects.clear();
        SCOPED_TRACE(path);
        BuildScene(path);
        ExpectScene(RenderAndRead(), 191);
    }
    light.RemoveFromManager();
}
// A light that leaves out layer 5 does not light the green quad on that
// layer: the layer's stencil bit keeps its pixels out of the light pass.
TEST_F(DeferredDrawTest, ALightLeavesTheObjectsOfAnExcludedLayerUnlit)
{
    if (IsSkipped())
        return;
    StartDevice(kGfxLevelES3);
    CreateLightManager();
    Light light;
    light.m_Type = kLightDirectional;
    light.m_Intensity = 0.25f;
    light.m_CullingMask = ~(1u << 5);
    light.Precalc();
    light.AddToManager();
    for (int path : {Camera::kRenderPathPrePass, Camera::kRenderPathDeferred})
    {
        SCOPED_TRACE(path);
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        m_GameObjects.clear();
        BuildScene(path, 5);
        ExpectScene(RenderAndRead(), 191, 128);
    }
    light.RemoveFromManager();
}
// Under HDR the legacy light buffer and deferred shading's camera target
// hold plain light (added up): the same scene and light show the same.
TEST_F(DeferredDrawTest, HDRCamerasOfBothPathsShowTheSameLitScene)
{
    if (IsSkipped())
        return;
    StartDevice(kGfxLevelES3);
    GetGraphicsCaps().hasMixedBitDepthMRT = true;
    CreateLightManager();
    Light light;
    light.m_Type = kLightDirectional;
    light.m_Intensity = 0.25f;
    light.Precalc();
    light.AddToManager();
    for (int path : {Camera::kRenderPathPrePass, Camera::kRenderPathDeferred})
    {
        SCOPED_TRACE(path);
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        m_GameObjects.clear();
        BuildScene(path, 0, true);
        Camera* camera = m_GameObjects.front()->QueryComponent<Camera>();
        ASSERT_TRUE(camera->CalculateUsingHDR());
        ExpectScene(RenderAndRead(), 191);
    }
    light.RemoveFromManager();
}
// A sun of intensity 0.25 with hard shadows, shining along (0, -0.6, 0.8),
// throws the shadow of a white deferred quad at (0.5, 0.5, 0) onto a large
// white deferred wall behind it at z = 1: the shadow lands 0.75 lower,
// below the quad's own outline on screen. There the wall shows its unlit
// half colour; beside the shadow half its colour plus the sun at N.L = 0.8.
// The map was made at the size the 32 x 32 screen gives (int(32 x 3.8) = 121
// -> 128) in the native shadow-map format, and is back in the pool. Both
// deferred paths show the same.
//
// A spot light of intensity 0.5 in the same direction, placed 1 behind the
// quad along it (range 20: its map's near plane, at 0.04 of the range, lies
// before the quad), throws a larger shadow around the same place: the same
// pixels read shadowed and lit. So does a point light there, through the
// distances of its cube map.
void DeferredDrawTest::RunShadowedWall(int level, std::initializer_list<int> paths, int lightType)
{
    StartDevice(level);
    QualitySettings* quality = Produce<QualitySettings>();
    quality->ResetToDefaults();
    SetManagerInTable(kQualitySettingsSlot, quality);
    QualitySetting& setting = const_cast<QualitySetting&>(quality->GetCurrent());
    setting.shadows = 1;
    setting.shadowCascades = 1;
    setting.shadowProjection = 1;
    quality->SetShadowDistance(20.0f);
    ScriptMapper* mapper = GetScriptMapperPtr();
    ASSERT_NE(nullptr, mapper);
    Shader* collector = Produce<Shader>();
    collector->SetScriptText(ReadShaderFile("Internal-PrePassCollectShadows.shader"));
    ASSERT_TRUE(collector->IsSupported());
    mapper->GetShaders().Add(PPtr<Shader>(collector), collector->GetShaderName());
    mapper->GetShaders().RebuildNameIndex();
    CreateLightManager();
    Light sun;
    sun.m_Type = lightType;
    sun.m_Intensity = lightType == kLightDirectional ? 0.25f : 0.5f;
    sun.m_Range = 20.0f;
    sun.m_SpotAngle = 90.0f;
    sun.m_ShadowType = 1;
    sun.m_ShadowResolution = 3;
    sun.m_ShadowBias = 0.05f;
    sun.Precalc();
    const float half = 0.5f * std::asin(0.6f);
    const Vector3f position = lightType != kLightDirectional ? Vector3f(0.5f, 1.1f, -0.8f) : Vector3f(0, 5, 0);
    sun.SetWorldTransform(position, Quaternionf(std::sin(half), 0, 0, std::cos(half)));
    sun.AddToManager();

    for (int path : paths)
    {
        SCOPED_TRACE(path);
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        m_GameObjects.clear();
        Camera& camera = MakeCamera(path);
        ASSERT_EQ(camera.GetRenderingPath(), path);
        // The spot light's sphere crosses both clip planes: it is drawn as a
        // quad over the screen (the test has no built-in volume meshes).
        if (lightType != kLightDirectional)
            camera.SetFar(10.0f);
        MakeQuad(Vector3f(0.5f, 0.5f, 0), DeferredMaterial(ColorRGBAf(1, 1, 1, 1)));
        Quarn::GameObject& wall = MakeQuad(Vector3f(0, 0, 1), DeferredMaterial(ColorRGBAf(1, 1, 1, 1)));
        wall.SetName("Shadow Wall");
        wall.QueryComponent<Transform>()->SetLocalScale(Vector3f(5, 5, 1));

        const std::vector<uint8_t> pixels = RenderAndRead();
        const RGBA shadowed = At(pixels, 20, 13), beside = At(pixels, 9, 13);
        EXPECT_TRUE(Near(shadowed, RGBA{128, 128, 128, 255})) << Describe(shadowed);
        EXPECT_LT(int(shadowed[0]) + 20, int(beside[0]));
        if (lightType != kLightDirectional)
            continue;
        const int lit = int(std::lround((0.5f + 0.25f * 0.8f) * 255.0f));
        EXPECT_TRUE(Near(beside, RGBA{uint8_t(lit), uint8_t(lit), uint8_t(lit), 255})) << Describe(beside);

        RenderBufferManager& pool = GetRenderBufferManager();
        const int format = GetGraphicsCaps().hasNativeShadowMaps ? 3 : 1;
        RenderTexture* map =
            pool.GetTempBuffer(128, 128, RenderTexture::kDepth24, format, 0, RenderBufferManager::kRWDefault, 1);
        ASSERT_NE(nullptr, map);
        EXPECT_STREQ("Shadowmap", map->GetName());
        pool.ReleaseTempBuffer(map);
    }
    sun.RemoveFromManager();
}

TEST_F(DeferredDrawTest, AShadowedSunDarkensTheWallBehindAQuadOnBothDeferredPaths)
{
    if (IsSkipped())
        return;
    RunShadowedWall(kGfxLevelES3, {Camera::kRenderPathDeferred, Camera::kRenderPathPrePass});
}

TEST_F(DeferredDrawTest, AShadowedSunDarkensTheWallBehindAQuadOnALegacyDeferredCameraOnOpenGLES2)
{
    if (IsSkipped())
        return;
    RunShadowedWall(kGfxLevelES2, {Camera::kRenderPathPrePass});
}
TEST_F(DeferredDrawTest, AShadowedSpotLightDarkensTheWallBehindAQuadOnBothDeferredPaths)
{
    if (IsSkipped())
        return;
    RunShadowedWall(kGfxLevelES3, {Camera::kRenderPathDeferred, Camera::kRenderPathPrePass}, kLightSpot);
}

TEST_F(DeferredDrawTest, AShadowedSpotLightDarkensTheWallBehindAQuadOnALegacyDeferredCameraOnOpenGLES2)
{
    if (IsSkipped())
        return;
    RunShadowedWall(kGfxLevelES2, {Camera::kRenderPathPrePass}, kLightSpot);
}
TEST_F(DeferredDrawTest, AShadowedPointLightDarkensTheWallBehindAQuadOnBothDeferredPaths)
{
    if (IsSkipped())
        return;
    RunShadowedWall(kGfxLevelES3, {Camera::kRenderPathDeferred, Camera::kRenderPathPrePass}, kLightPoint);
}
} // namespace
