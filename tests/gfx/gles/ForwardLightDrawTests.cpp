// A forward camera drawing "Legacy Shaders/Diffuse" quads lit by a
// directional sun (the base pass) and by a red point light (the additive
// pass) on the OpenGL ES device over surfaceless EGL, read back and compared
// with the colours computed from the light values.
#include "LitSceneSupport.h"
#include "ShaderFileSupport.h"
#include "TextureDrawTest.h"
#include "render/camera/Camera.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightAttenuation.h"
#include "render/lighting/Shadows.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshFilter.h"
#include "render/mesh/MeshRenderer.h"
#include "render/mesh/Renderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/Shader.h"
#include "render/textures/BuiltinTextures.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/Transform.h"
#include "tests/render/camera/CameraTestSupport.h"
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace forwardlighttest
{
using Quarn::Material;
typedef std::array<uint8_t, 4> RGBA;

const int kSize = 32;

class ForwardLightDrawTest : public EngineObjectsOnGLESTest
{
public:
    // Draws the scenes of the tests below at the level and checks their colours.
    void RunSunAndPointLight(int level);
    void RunVertexLit(int level);
    void RunShadowedWall(int level, float normalBias = -1.0f);

protected:
    void StartDevice(int level)
    {
        StartCameraClasses();
        CreateDevice(level);
        GetGraphicsCaps().clearHonoursViewport = true;
        if (GetRenderBufferManagerPtr() == nullptr)
            CreateRenderBufferManager();
        // The falloff ramp the point lights sample.
        BuiltinTextures::Create();
        CreateLightManager();
        CreateTestBackBuffer(*m_Device, kSize, kSize, m_Color, m_Depth);
        m_Quality = Produce<QualitySettings>();
        m_Quality->ResetToDefaults();
        const_cast<QualitySetting&>(m_Quality->GetCurrent()).pixelLightCount = 4;
        SetManagerInTable(kQualitySettingsSlot, m_Quality);
        m_Diffuse = Produce<Shader>();
        m_Diffuse->SetScriptText(ReadShaderFile("Diffuse.shader"));
        ASSERT_TRUE(m_Diffuse->IsSupported());
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            m_Lights.clear();
            RenderTexture::SetActive(nullptr);
            CleanupScreenSpaceShadows();
            for (Quarn::GameObject* gameObject : m_GameObjects)
                DestroyObjectWithChecks(gameObject, true);
            m_GameObjects.clear();
            SetManagerInTable(kQualitySettingsSlot, nullptr);
            SetManagerInTable(kScriptMapperSlot, nullptr);
            if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
                buffers->Cleanup();
            DestroyRenderBufferManager();
            BuiltinTextures::Destroy();
            DestroyLightManager();
            DestroyShaderTestObjects(m_Objects);
            DestroyTestBackBuffer(*m_Device, m_Color, m_Depth);
        }
        DestroyRenderManager();
        EngineObjectsOnGLESTest::TearDown();
    }
    Camera& MakeCamera(int path = Camera::kRenderPathForward)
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
    // A white quad facing the camera, diffuse unless another shader is given.
    Quarn::GameObject& MakeQuad(const Vector3f& position, int layer, Shader* shader = nullptr)
    {
        Material* material = Material::CreateMaterial(shader != nullptr ? shader : m_Diffuse, 0);
        m_Objects.push_back(material);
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
    Light& MakeLight(int type, const ColorRGBAf& color, const Vector3f& position, const Quaternionf& rotation,
                     uint32_t cullingMask)
    {
        m_Lights.push_back(std::make_unique<Light>());
        Light& light = *m_Lights.back();
        light.m_Type = type;
        light.m_Color = color;
        light.m_CullingMask = cullingMask;
        light.Precalc();
        light.SetWorldTransform(position, rotation);
        light.AddToManager();
        return light;
    }
    std::vector<uint8_t> RenderAndRead()
    {
        UpdateAllRenderers();
        m_Device->BeginFrame();
        GetRenderManager().RenderCameras(0);
        m_Device->EndFrame();
        RenderTexture::SetActive(nullptr);
        BindTestBackBuffer(*m_Device, m_Color, m_Depth);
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
    static bool Near(const RGBA& a, const RGBA& b, int tolerance)
    {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a[c]) - int(b[c])) > tolerance)
                return false;
        return true;
    }

    RenderSurfaceHandle m_Color, m_Depth;
    std::vector<Quarn::GameObject*> m_GameObjects;
    std::vector<std::unique_ptr<Light>> m_Lights;
    QualitySettings* m_Quality = nullptr;
    Shader* m_Diffuse = nullptr;
    Mesh* m_Quad = nullptr;
};

// The sun (white, intensity 1, shining along (0, -0.6, 0.8)) lights the
// quad on the default layer at N.L = 0.8 through the base pass; a red point
// light of range 4, one unit in front of a quad on layer 3 (outside the
// sun's mask), lights that quad only through the additive pass, at the
// falloff of its distance.
void ForwardLightDrawTest::RunSunAndPointLight(int level)
{
    {
        StartDevice(level);
        if (HasFatalFailure())
            return;
        MakeCamera();
        MakeQuad(Vector3f(-0.5f, -0.5f, 0), 0);
        MakeQuad(Vector3f(0.5f, 0.5f, 0), 3);
        // The quads before any light: black (no ambient light is stored).
        std::vector<uint8_t> unlit = RenderAndRead();
        EXPECT_TRUE(Near(At(unlit, 10, 10), RGBA{0, 0, 0, 255}, 2)) << Describe(At(unlit, 10, 10));
        EXPECT_TRUE(Near(At(unlit, 21, 21), RGBA{0, 0, 0, 255}, 2)) << Describe(At(unlit, 21, 21));

        // A rotation taking +z to (0, -0.6, 0.8): about x by asin(0.6).
        const float half = 0.5f * std::asin(0.6f);
        MakeLight(kLightDirectional, ColorRGBAf(1, 1, 1, 1), Vector3f(0, 5, 0),
                  Quaternionf(std::sin(half), 0, 0, std::cos(half)), ~(1u << 3));
        Light& point = MakeLight(kLightPoint, ColorRGBAf(1, 0, 0, 1), Vector3f(0.5f, 0.5f, -1.0f),
                                 Quaternionf::identity(), 1u << 3);
        point.SetRange(4.0f);
        ASSERT_NEAR(m_Lights[0]->GetForward().y, -0.6f, 1e-5f);
        ASSERT_EQ(point.m_LightTexture, BuiltinTextures::GetAttenuationTexture());

        const std::vector<uint8_t> lit = RenderAndRead();
        const int sun = int(std::lround(0.8f * 255.0f));
        const int red = int(std::lround(CalculateLightAttenuation(1.0f / 16.0f) * 255.0f));
        EXPECT_TRUE(Near(At(lit, 10, 10), RGBA{uint8_t(sun), uint8_t(sun), uint8_t(sun), 255}, 3))
            << Describe(At(lit, 10, 10)) << " expected " << sun;
        EXPECT_TRUE(Near(At(lit, 21, 21), RGBA{uint8_t(red), 0, 0, 255}, 4))
            << Describe(At(lit, 21, 21)) << " expected " << red;
        // The background stays the clear colour.
        EXPECT_TRUE(Near(At(lit, 0, 31), RGBA{64, 64, 64, 255}, 2)) << Describe(At(lit, 0, 31));
    }
}

// A vertex-lit camera draws a fixed-function lit quad: the sun reaches it
// through the device's fixed-function lights at N.L = 0.8 (the device sends
// fixed-function light colours at half their value).
void ForwardLightDrawTest::RunVertexLit(int level)
{
    StartDevice(level);
    if (HasFatalFailure())
        return;
    GetGraphicsCaps().hasFixedFunction = true;
    Shader* vertexLit = Produce<Shader>();
    vertexLit->SetScriptText("Shader \"Test/VertexLit\" { SubShader { Pass { Tags { \"LightMode\"=\"Vertex\" } "
                             "Material { Diffuse (1, 1, 1, 1) } Lighting On } } }");
    ASSERT_TRUE(vertexLit->IsSupported());
    MakeCamera(Camera::kRenderPathVertexLit);
    MakeQuad(Vector3f(-0.5f, -0.5f, 0), 0, vertexLit);
    const std::vector<uint8_t> unlit = RenderAndRead();
    const RGBA dark = At(unlit, 10, 10);
    const float half = 0.5f * std::asin(0.6f);
    MakeLight(kLightDirectional, ColorRGBAf(1, 1, 1, 1), Vector3f(0, 5, 0),
              Quaternionf(std::sin(half), 0, 0, std::cos(half)), 0xFFFFFFFFu);
    const std::vector<uint8_t> lit = RenderAndRead();
    const int sun = int(std::lround(0.8f * 0.5f * 255.0f));
    EXPECT_TRUE(Near(At(lit, 10, 10), RGBA{uint8_t(std::min(255, dark[0] + sun)), uint8_t(std::min(255, dark[1] + sun)),
                                           uint8_t(std::min(255, dark[2] + sun)), 255},
                     4))
        << Describe(At(lit, 10, 10)) << " unlit " << Describe(dark) << " expected + " << sun;
}

// The sun (as above, hard shadows) throws the shadow of a small quad at
// (0.5, 0.5, 0) onto a large wall behind it at z = 1: along the sun's
// direction the shadow lands 0.75 lower, around (0.5, -0.25, 1), below the
// small quad's own outline on screen. There the wall shows no sun (and no
// ambient light is stored: black); beside the shadow it shows the sun at
// N.L = 0.8, as does the small quad.
//
// With a normal bias of 20 texels the casters move inwards along their
// normals (by 0.6 of the bias, N.L being 0.8) past the wall: the shadow
// leaves the wall and the same point shows the sun.
void ForwardLightDrawTest::RunShadowedWall(int level, float normalBias)
{
    StartDevice(level);
    if (HasFatalFailure())
        return;
    QualitySetting& quality = const_cast<QualitySetting&>(m_Quality->GetCurrent());
    quality.shadows = 1;
    quality.shadowCascades = 1;
    quality.shadowProjection = 1;
    m_Quality->SetShadowDistance(20.0f);
    // The collector shader, found by name as in the default data.
    ScriptMapper* mapper = Produce<ScriptMapper>();
    SetManagerInTable(kScriptMapperSlot, mapper);
    Shader* collector = Produce<Shader>();
    collector->SetScriptText(ReadShaderFile("Internal-PrePassCollectShadows.shader"));
    ASSERT_TRUE(collector->IsSupported());
    mapper->GetShaders().Add(PPtr<Shader>(collector), collector->GetShaderName());
    mapper->GetShaders().RebuildNameIndex();
    MakeCamera();
    MakeQuad(Vector3f(0.5f, 0.5f, 0), 0);
    Quarn::GameObject& wall = MakeQuad(Vector3f(0, 0, 1), 0);
    wall.SetName("Shadow Wall");
    wall.QueryComponent<Transform>()->SetLocalScale(Vector3f(5, 5, 1));
    const float half = 0.5f * std::asin(0.6f);
    Light& sun = MakeLight(kLightDirectional, ColorRGBAf(1, 1, 1, 1), Vector3f(0, 5, 0),
                           Quaternionf(std::sin(half), 0, 0, std::cos(half)), 0xFFFFFFFFu);
    sun.m_ShadowType = 1;
    sun.m_ShadowResolution = 3;
    sun.m_ShadowBias = 0.05f;
    if (normalBias >= 0.0f)
        sun.m_ShadowNormalBias = normalBias;
    sun.Precalc();

    const std::vector<uint8_t> lit = RenderAndRead();
    const int s = int(std::lround(0.8f * 255.0f));
    const RGBA sunLit{uint8_t(s), uint8_t(s), uint8_t(s), 255};
    if (normalBias >= 0.0f)
    {
        EXPECT_TRUE(Near(At(lit, 20, 13), sunLit, 4)) << Describe(At(lit, 20, 13));
        return;
    }
    // (0.5, -0.3, 1) on screen: in the shadow.
    EXPECT_TRUE(Near(At(lit, 20, 13), RGBA{0, 0, 0, 255}, 6)) << Describe(At(lit, 20, 13));
    // (-0.8, -0.3, 1): the wall beside the shadow.
    EXPECT_TRUE(Near(At(lit, 9, 13), sunLit, 4)) << Describe(At(lit, 9, 13));
    // The small quad itself.
    EXPECT_TRUE(Near(At(lit, 20, 20), sunLit, 4)) << Describe(At(lit, 20, 20));
}

TEST_F(ForwardLightDrawTest, AShadowedSunDarkensTheWallBehindAQuadOnOpenGLES3)
{
    if (IsSkipped())
        return;
    RunShadowedWall(kGfxLevelES3);
}

TEST_F(ForwardLightDrawTest, AShadowedSunDarkensTheWallBehindAQuadOnOpenGLES2)
{
    if (IsSkipped())
        return;
    RunShadowedWall(kGfxLevelES2);
}

TEST_F(ForwardLightDrawTest, ALargeNormalBiasMovesTheCastersOffTheWall)
{
    if (IsSkipped())
        return;
    RunShadowedWall(kGfxLevelES3, 20.0f);
}

TEST_F(ForwardLightDrawTest, AVertexLitCameraLightsThroughFixedFunctionLights)
{
    if (IsSkipped())
        return;
    RunVertexLit(kGfxLevelES3);
}

TEST_F(ForwardLightDrawTest, TheSunAndAnAdditivePointLightLightTheirQuadsOnOpenGLES3)
{
    if (IsSkipped())
        return;
    RunSunAndPointLight(kGfxLevelES3);
}

TEST_F(ForwardLightDrawTest, TheSunAndAnAdditivePointLightLightTheirQuadsOnOpenGLES2)
{
    if (IsSkipped())
        return;
    RunSunAndPointLight(kGfxLevelES2);
}
} // namespace forwardlighttest
