// Cameras drawing a small scene on the OpenGL ES device over surfaceless
// EGL through the render manager: an on-screen orthographic camera with a
// solid-colour clear over four "Unlit/Texture" quads (RGBA32, PVRTC and ETC2
// textures and the render texture of an off-screen camera), read back,
// screenshots of that frame, and a text mesh drawn with the font shader;
// cameras drawing into their depth and depth-normals textures and into cube
// maps, and halos and flares with the default shaders.
#include "ShaderFileSupport.h"
#include "TextureDrawTest.h"
#include "core/math/Color.h"
#include "files/FileSystem.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/ImageFilters.h"
#include "render/camera/FlareManager.h"
#include "render/lighting/HaloManager.h"
#include "render/lighting/RenderSettings.h"
#include "render/lighting/Skybox.h"
#include "render/lighting/gi/GIEnvironment.h"
#include "render/lighting/ReflectionProbes.h"
#include "render/camera/QualitySettings.h"
#include <algorithm>
#include <cmath>
#include "render/shaders/ScriptMapper.h"
#include "render/textures/Cubemap.h"
#include "render/camera/RenderTexture.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshFilter.h"
#include "render/mesh/MeshRenderer.h"
#include "render/mesh/Renderer.h"
#include "particles/EllipsoidParticleEmitter.h"
#include "particles/ParticleRenderer.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemRenderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/textures/Image.h"
#include "render/textures/ImageDecoder.h"
#include "render/textures/Screenshot.h"
#include "render/textures/SharedTextureData.h"
#include "render/textures/Texture2D.h"
#include "render/textures/TextureDecompression.h"
#include "render/textures/TextureFormat.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include "tests/render/camera/CameraTestSupport.h"
#include "tests/text/StaticTestFont.h"
#include "text/TextMesh.h"
#include "text/GUIText.h"
#include "gui/DrawGUITexture.h"
#include "gui/GUILayer.h"
#include "render/camera/CameraUtil.h"
#include "text/TextRenderingModule.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "core/math/AABB.h"
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include "tests/support/TempFolder.h"
#include <vector>

namespace
{
using Quarn::Material;
typedef std::array<uint8_t, 4> RGBA;

const int kSize = 32;
const ColorRGBAf kClearColor(0.25f, 0.25f, 0.25f, 1.0f);

class CameraDrawTest : public EngineObjectsOnGLESTest
{
protected:
    void SetUp() override
    {
        EngineObjectsOnGLESTest::SetUp();
        if (IsSkipped())
            return;
        StartCameraClasses();
        CreateDevice(kGfxLevelES3);
        // Cameras clear their viewport with the device's clear.
        GetGraphicsCaps().clearHonoursViewport = true;

        CreateTestBackBuffer(*m_Device, kSize, kSize, m_Color, m_Depth);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            JoinScreenshotThread();
            RenderTexture::SetActive(nullptr);
            for (Quarn::GameObject* gameObject : m_GameObjects)
                DestroyObjectWithChecks(gameObject, true);
            m_GameObjects.clear();
            DestroyShaderTestObjects(m_Objects);
            DestroyTestBackBuffer(*m_Device, m_Color, m_Depth);
        }
        DestroyRenderManager();
        EngineObjectsOnGLESTest::TearDown();
    }
    void BindBackBuffer() { BindTestBackBuffer(*m_Device, m_Color, m_Depth); }

    Camera& MakeCamera(const char* name, const Vector3f& position)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", "Camera", nullptr);
        m_GameObjects.push_back(&gameObject);
        gameObject.QueryComponent<Transform>()->SetPosition(position);
        Camera& camera = *static_cast<Camera*>(&gameObject.GetComponentAtIndex(1));
        camera.SetClearFlags(Camera::kClearSolidColor);
        return camera;
    }
    // A texture of the format whose pixels are one colour, with the colour
    // its upload shows (decoded from the blocks for compressed formats).
    Texture2D* MakeTexture(TextureFormat format, const std::vector<uint8_t>& blocks, RGBA& shown)
    {
        Texture2D* texture = Produce<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(8, 8, format, 0));
        texture->SetFilterMode(0);
        SharedTextureData* data = texture->GetTexData();
        std::vector<uint8_t> bytes(size_t(data->GetImageSize()));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = blocks[i % blocks.size()];
        memcpy(data->GetData(), bytes.data(), bytes.size());
        std::vector<uint8_t> decoded(8 * 8 * 4);
        if (format == kTexFormatRGBA32)
            decoded = bytes;
        else
            EXPECT_TRUE(DecompressNativeTextureFormat(format, 8, 8, bytes.data(), bytes.size(), 8, 8, decoded.data()));
        shown = RGBA{decoded[0], decoded[1], decoded[2], decoded[3]};
        texture->UploadTexture(true);
        return texture;
    }
    // A quad of half-size 0.4 at the position, showing the texture with
    // "Unlit/Texture"; both faces are drawn.
    Quarn::GameObject& MakeQuad(const char* name, const Vector3f& position, Texture* texture)
    {
        Material* material = Material::CreateMaterial(UnlitShader(), 0);
        m_Objects.push_back(material);
        material->SetTexture(Property("_MainTex"), texture);
        return MakeQuadWith(name, position, material);
    }
    Shader* UnlitShader()
    {
        if (m_Unlit == nullptr)
        {
            m_Unlit = Produce<Shader>();
            m_Unlit->SetScriptText(ReadShaderFile("Unlit-Texture.shader"));
        }
        return m_Unlit;
    }
    // The quad (its normal towards -z) drawn with the material.
    Quarn::GameObject& MakeQuadWith(const char* name, const Vector3f& position, Material* material)
    {
        if (m_Quad == nullptr)
        {
            m_Quad = Produce<Mesh>();
            dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
            dynamic_array<Vector2f> uv(kMemTempAlloc), none(kMemTempAlloc);
            dynamic_array<Vector4f> tangents(kMemTempAlloc);
            dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
            const float corners[4][2] = {{-0.4f, -0.4f}, {0.4f, -0.4f}, {-0.4f, 0.4f}, {0.4f, 0.4f}};
            for (const auto& corner : corners)
            {
                positions.push_back(Vector3f(corner[0], corner[1], 0));
                uv.push_back(Vector2f(corner[0] + 0.5f, corner[1] + 0.5f));
                normals.push_back(Vector3f(0, 0, -1));
            }
            m_Quad->SetVertexArrays(positions, uv, none, tangents, normals, colors);
            const uint32_t triangles[12] = {0, 2, 1, 2, 3, 1, 0, 1, 2, 2, 1, 3};
            EXPECT_TRUE(m_Quad->SetTriangles(triangles, 12, 0));
        }
        Quarn::GameObject& gameObject =
            CreateGameObjectWithComponents(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_GameObjects.push_back(&gameObject);
        gameObject.QueryComponent<Transform>()->SetPosition(position);
        gameObject.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(m_Quad->GetInstanceID()));
        MeshRenderer& renderer = *gameObject.QueryComponent<MeshRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterialID(0, material->GetInstanceID());
        return gameObject;
    }

    // The scene: the clear colour in the corners, the quads' centres at
    // pixels (8, 8), (24, 8), (8, 24) and (24, 24) of the 32 x 32 target.
    void BuildScene()
    {
        Camera& camera = MakeCamera("Main Camera", Vector3f(0, 0, -5));
        camera.SetOrthographic(true);
        camera.SetOrthographicSize(1.0f);
        camera.SetBackgroundColor(kClearColor);

        // The off-screen camera only clears its texture, yellow.
        m_Target = DescribeRenderTexture(Produce<RenderTexture>(), 8, 8);
        Camera& offscreen = MakeCamera("Offscreen Camera", Vector3f(0, 0, -5));
        offscreen.SetTargetTexture(m_Target);
        offscreen.SetCullingMask(0);
        offscreen.SetBackgroundColor(ColorRGBAf(1, 1, 0, 1));
        m_Expected[3] = RGBA{255, 255, 0, 255};

        const std::vector<uint8_t> red = {255, 0, 0, 255};
        // PVRTC: both colours opaque green (R5 G5 B5; colour A's blue has 4 bits).
        const uint32_t colorA = 0x8000u | 0u << 10 | 31u << 5 | 0u << 1;
        const uint32_t colorB = 0x80000000u | 0u << 26 | 31u << 21 | 0u << 16;
        const uint32_t colors = colorA | colorB;
        const std::vector<uint8_t> pvrtc = {0, 0, 0, 0, uint8_t(colors), uint8_t(colors >> 8), uint8_t(colors >> 16),
                                            uint8_t(colors >> 24)};
        // ETC2: a differential block, base blue (2, 2, 28) with no delta,
        // table 0, every pixel index 0.
        const std::vector<uint8_t> etc2 = {2 << 3, 2 << 3, 28 << 3, 0x02, 0, 0, 0, 0};
        MakeQuad("RGBA32", Vector3f(-0.5f, -0.5f, 0), MakeTexture(kTexFormatRGBA32, red, m_Expected[0]));
        MakeQuad("PVRTC", Vector3f(0.5f, -0.5f, 0), MakeTexture(kTexFormatPVRTC_RGBA4, pvrtc, m_Expected[1]));
        MakeQuad("ETC2", Vector3f(-0.5f, 0.5f, 0), MakeTexture(kTexFormatETC2_RGB, etc2, m_Expected[2]));
        MakeQuad("Render texture", Vector3f(0.5f, 0.5f, 0), m_Target);
    }
    void RenderFrame()
    {
        UpdateAllRenderers();
        m_Device->BeginFrame();
        GetRenderManager().RenderOffscreenCameras();
        GetRenderManager().RenderCameras(0);
        m_Device->EndFrame();
        RenderTexture::SetActive(nullptr);
        BindBackBuffer();
    }
    std::vector<uint8_t> ReadFrame()
    {
        std::vector<uint8_t> pixels(kSize * kSize * 4, 0);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }
    static RGBA At(const std::vector<uint8_t>& pixels, int x, int y, int width = kSize)
    {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
        return RGBA{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    static bool Near(const RGBA& a, const RGBA& b, int tolerance = 2)
    {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a[c]) - int(b[c])) > tolerance)
                return false;
        return true;
    }
    static std::string Describe(const RGBA& p)
    {
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
               std::to_string(p[3]);
    }
    void ExpectScene(const std::vector<uint8_t>& pixels, int width = kSize, int scale = 1)
    {
        const RGBA clear = {64, 64, 64, 255};
        for (const auto& corner : {std::array<int, 2>{0, 0}, {kSize - 1, 0}, {0, kSize - 1}, {kSize - 1, kSize - 1}})
        {
            const RGBA pixel = At(pixels, corner[0] * scale, corner[1] * scale, width);
            EXPECT_TRUE(Near(pixel, clear)) << corner[0] << "," << corner[1] << ": " << Describe(pixel);
        }
        const int centres[4][2] = {{8, 8}, {24, 8}, {8, 24}, {24, 24}};
        for (int i = 0; i < 4; ++i)
        {
            const RGBA pixel = At(pixels, centres[i][0] * scale, centres[i][1] * scale, width);
            EXPECT_TRUE(Near(pixel, m_Expected[i])) << "quad " << i << ": " << Describe(pixel) << " expected "
                                                    << Describe(m_Expected[i]);
        }
    }

    RenderSurfaceHandle m_Color, m_Depth;
    std::vector<Quarn::GameObject*> m_GameObjects;
    Mesh* m_Quad = nullptr;
    Shader* m_Unlit = nullptr;
    RenderTexture* m_Target = nullptr;
    RGBA m_Expected[4];
};

TEST_F(CameraDrawTest, TheSceneShowsTheClearColourAndEachTexture)
{
    BuildScene();
    RenderFrame();
    ExpectScene(ReadFrame());
    // Another frame draws the same.
    RenderFrame();
    ExpectScene(ReadFrame());
}

// A particle system's billboard and a legacy emitter's quad, both drawn by
// the camera with "Unlit/Vertex Color": their particle colours show where
// the camera projects the particles, the clear colour everywhere else.
TEST_F(CameraDrawTest, ParticlesShowWhereTheCameraProjectsThem)
{
    Camera& camera = MakeCamera("Main Camera", Vector3f(0, 0, -5));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(1.0f);
    camera.SetBackgroundColor(kClearColor);
    Shader* shader = Produce<Shader>();
    shader->SetScriptText(ReadShaderFile("Unlit-VertexColor.shader"));
    Material* material = Material::CreateMaterial(shader, 0);
    m_Objects.push_back(material);

    // The system: one red particle of size 0.4 at (-0.5, -0.5).
    Quarn::GameObject& systemObject = CreateGameObjectWithComponents("Particle System", "Transform", "ParticleSystem", nullptr);
    m_GameObjects.push_back(&systemObject);
    if (systemObject.QueryComponentByClass(ClassID::ParticleSystemRenderer) == nullptr)
        AddComponentByName(systemObject, "ParticleSystemRenderer", nullptr);
    ParticleSystem& system = *static_cast<ParticleSystem*>(systemObject.QueryComponentByClass(ClassID::ParticleSystem));
    ParticleSystemRenderer& systemRenderer =
        *static_cast<ParticleSystemRenderer*>(systemObject.QueryComponentByClass(ClassID::ParticleSystemRenderer));
    system.GetEmissionModule().rate.scalar = 0.0f;
    system.GetState().moveWithTransform = false;
    ParticleBuffer& p = system.GetParticles();
    p.array_resize(1);
    p.position[0] = Vector3f(-0.5f, -0.5f, 0);
    p.velocity[0] = p.animatedVelocity[0] = Vector3f(0, 0, 0);
    p.rotation[0] = 0.0f;
    p.size[0] = 0.4f;
    p.color[0] = ColorRGBA32(255, 0, 0, 255);
    p.randomSeed[0] = 1;
    p.lifetime[0] = 1.0f;
    p.startLifetime[0] = 2.0f;
    systemRenderer.SetMaterialCount(1);
    systemRenderer.SetMaterialID(0, material->GetInstanceID());
    systemRenderer.SetLocalBounds(AABB(Vector3f(-0.5f, -0.5f, 0), Vector3f(0.3f, 0.3f, 0.3f)));

    // The legacy emitter: one green particle of size 0.4 at (0.5, 0.5).
    Quarn::GameObject& legacyObject =
        CreateGameObjectWithComponents("Legacy", "Transform", "EllipsoidParticleEmitter", "ParticleRenderer", nullptr);
    m_GameObjects.push_back(&legacyObject);
    ParticleEmitter& emitter = *static_cast<ParticleEmitter*>(legacyObject.QueryComponentByClass(ClassID::ParticleEmitter));
    ParticleRenderer& legacyRenderer = *static_cast<ParticleRenderer*>(legacyObject.QueryComponentByClass(ClassID::ParticleRenderer));
    emitter.m_Emit = false;
    LegacyParticle particle{};
    particle.position = Vector3f(0.5f, 0.5f, 0);
    particle.size = 0.4f;
    particle.energy = particle.startEnergy = 1.0f;
    particle.color = ColorRGBA32(0, 255, 0, 255);
    emitter.GetParticles().push_back(particle);
    EmitterFrameInfo& info = emitter.GetFrameInfo();
    info.worldSpace = true;
    info.bounds.Encapsulate(particle.position);
    info.maxGrownParticleSize = 0.4f;
    legacyRenderer.SetMaterialCount(1);
    legacyRenderer.SetMaterialID(0, material->GetInstanceID());
    legacyRenderer.SetPendingUpdate(true);

    RenderFrame();
    const std::vector<uint8_t> pixels = ReadFrame();
    const RGBA clear = {64, 64, 64, 255};
    // World (x, y) in [-1, 1] maps to pixels 0..32 (the read-back's first row is the bottom).
    auto pixelAt = [&](float x, float y) { return At(pixels, int((x + 1.0f) * 16.0f), int((y + 1.0f) * 16.0f)); };
    EXPECT_TRUE(Near(pixelAt(-0.5f, -0.5f), RGBA{255, 0, 0, 255})) << Describe(pixelAt(-0.5f, -0.5f));
    EXPECT_TRUE(Near(pixelAt(0.5f, 0.5f), RGBA{0, 255, 0, 255})) << Describe(pixelAt(0.5f, 0.5f));
    for (const auto& point : {std::array<float, 2>{-0.5f, 0.5f}, {0.5f, -0.5f}, {0.0f, 0.0f}, {-0.5f, -0.05f}, {0.05f, 0.5f}})
        EXPECT_TRUE(Near(pixelAt(point[0], point[1]), clear)) << point[0] << "," << point[1] << ": "
                                                              << Describe(pixelAt(point[0], point[1]));
    EXPECT_TRUE(legacyRenderer.IsInScene());
    EXPECT_TRUE(systemRenderer.IsInScene());
}

// A text mesh with the static test font (letters 10 wide and 12 tall, a
// space 5 wide) whose glyph texture is opaque in every glyph cell and clear
// elsewhere, drawn with "Hidden/Internal-Font" through the font's material.
class TextMeshDrawTest : public CameraDrawTest
{
protected:
    void SetUp() override
    {
        CameraDrawTest::SetUp();
        if (IsSkipped())
            return;
        TextRenderingModuleCallbacks::Startup();
        m_Time = Produce<TimeManager>();
        SetManagerInTable(kTimeManagerSlot, m_Time);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            for (Quarn::GameObject* gameObject : m_GameObjects)
                DestroyObjectWithChecks(gameObject, true);
            m_GameObjects.clear();
            TextRenderingModuleCallbacks::Shutdown();
            ClearManagerTable();
        }
        CameraDrawTest::TearDown();
    }
    // Glyph cell c is texel column c of a 128 x 4 Alpha8 texture; the test
    // font's cells of printable letters are opaque, the others clear.
    Font& MakeFont()
    {
        Texture2D* texture = Produce<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(128, 4, kTexFormatAlpha8, 0));
        texture->SetFilterMode(0);
        uint8_t* texels = texture->GetTexData()->GetData();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 128; ++x)
                texels[y * 128 + x] = x > 32 && x < 127 ? 255 : 0;
        texture->UploadTexture(true);

        Font& font = *Produce<Font>();
        FillStaticTestFont(font);
        font.m_Texture = PPtr<Texture>(texture->GetInstanceID());
        Shader* shader = Produce<Shader>();
        shader->SetScriptText(ReadShaderFile("Font.shader"));
        EXPECT_TRUE(shader->IsSupported());
        Material* material = Material::CreateMaterial(shader, 0);
        m_Objects.push_back(material);
        material->SetTexture(Property("_MainTex"), texture);
        font.m_DefaultMaterial = PPtr<Material>(material->GetInstanceID());
        return font;
    }
    // The pixel rectangle [x0, x1) x [y0, y1) the world box covers on the
    // 32 x 32 target of the orthographic camera of size 1.
    static std::array<int, 4> PixelBounds(const AABB& box)
    {
        const Vector3f lo = box.GetMin(), hi = box.GetMax();
        auto pixel = [](float v) { return int(std::lround((v + 1.0f) * kSize / 2.0f)); };
        return {pixel(lo.x), pixel(lo.y), pixel(hi.x), pixel(hi.y)};
    }
    TimeManager* m_Time = nullptr;
};

// "A B" in green, its box placed on whole pixels. Inside the box the letters show the text colour and the space
// between them the clear colour; outside it only the clear colour shows.
TEST_F(TextMeshDrawTest, TheTextShowsItsColourInsideItsProjectedBoundsOnly)
{
    Camera& camera = MakeCamera("Main Camera", Vector3f(0, 0, -5));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(1.0f);
    camera.SetBackgroundColor(kClearColor);
    Font& font = MakeFont();

    Quarn::GameObject& gameObject = CreateGameObjectWithComponents("Label", "Transform", "TextMesh", nullptr);
    m_GameObjects.push_back(&gameObject);
    TextMesh& label = *gameObject.QueryComponent<TextMesh>();
    // With the font's pixel scale 0.1, one font pixel is 1/16 unit: one
    // target pixel.
    ASSERT_FLOAT_EQ(font.m_PixelScale, 0.1f);
    label.m_CharacterSize = 0.625f;
    label.m_Anchor = 4;
    label.m_Alignment = 1;
    label.m_Color = ColorRGBA32(0, 255, 0, 255);
    label.m_Font = PPtr<Font>(font.GetInstanceID());
    label.SetText("A B");
    label.SetUpRenderer();
    MeshRenderer* renderer = gameObject.QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->GetMaterial(0).GetInstanceID(), font.m_DefaultMaterial.GetInstanceID());

    // Placed so that the box's lower left corner is at pixel (4, 8).
    AABB box = label.GetMesh()->GetLocalAABB();
    const Vector3f position = Vector3f(-0.75f, -0.5f, 0) - Vector3f(box.GetMin().x, box.GetMin().y, 0);
    gameObject.QueryComponent<Transform>()->SetPosition(position);
    box.m_Center += position;
    const std::array<int, 4> bounds = PixelBounds(box);
    // 25 font pixels wide; the box spans the 16-pixel line, the letters
    // are 12 tall within it.
    ASSERT_EQ(bounds[0], 4);
    ASSERT_EQ(bounds[1], 8);
    ASSERT_EQ(bounds[2] - bounds[0], 25);
    ASSERT_EQ(bounds[3] - bounds[1], 16);

    RenderFrame();
    const std::vector<uint8_t> pixels = ReadFrame();
    const RGBA clear = {64, 64, 64, 255}, green = {0, 255, 0, 255};
    int inside = 0, insideClear = 0, strays = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const RGBA pixel = At(pixels, x, y);
            const bool within = x >= bounds[0] && x < bounds[2] && y >= bounds[1] && y < bounds[3];
            if (!within)
            {
                strays += !Near(pixel, clear);
                EXPECT_TRUE(Near(pixel, clear)) << x << "," << y << ": " << Describe(pixel);
                continue;
            }
            inside += Near(pixel, green);
            insideClear += Near(pixel, clear);
        }
    EXPECT_EQ(strays, 0);
    // "A" and "B" are 10 x 12 each; the space and the rest of the line
    // show the clear colour.
    EXPECT_EQ(inside, 2 * 10 * 12);
    EXPECT_EQ(insideClear, 25 * 16 - 2 * 10 * 12);
}

// Two overlapping pixel-correct GUI texts on the camera's GUI layer, "AB"
// in red from pixel 8 and in green from pixel 13: the one with the larger z
// shows where they overlap.
TEST_F(TextMeshDrawTest, TheGUITextWithTheLargerZIsDrawnOnTop)
{
    Quarn::GameObject& cameraObject =
        CreateGameObjectWithComponents("GUI Camera", "Transform", "Camera", "GUILayer", nullptr);
    m_GameObjects.push_back(&cameraObject);
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetBackgroundColor(kClearColor);
    Font& font = MakeFont();

    auto makeText = [&](const char* name, float x, ColorRGBA32 color) {
        Quarn::GameObject& go = CreateGameObjectWithComponents(name, "Transform", "GUIText", nullptr);
        m_GameObjects.push_back(&go);
        go.QueryComponent<Transform>()->SetPosition(Vector3f(x, 0.75f, 0));
        GUIText& text = *go.QueryComponent<GUIText>();
        text.m_Text = "AB";
        text.m_Font = PPtr<Font>(font.GetInstanceID());
        text.m_Color = color;
        return &go;
    };
    Quarn::GameObject* red = makeText("Red", 0.25f, ColorRGBA32(255, 0, 0, 255));
    Quarn::GameObject* green = makeText("Green", 13.0f / 32.0f, ColorRGBA32(0, 255, 0, 255));
    // The GUI layer draws the elements of every layer the camera's culling
    // mask sees: the default layer.
    camera.SetCullingMask(1);

    const RGBA clear = {64, 64, 64, 255}, redPixel = {255, 0, 0, 255}, greenPixel = {0, 255, 0, 255};
    for (int order = 0; order < 2; ++order)
    {
        SCOPED_TRACE(order);
        Quarn::GameObject* top = order == 0 ? green : red;
        Quarn::GameObject* below = order == 0 ? red : green;
        top->QueryComponent<Transform>()->SetLocalPosition(
            Vector3f(top->QueryComponent<Transform>()->GetLocalPosition().x, 0.75f, 1.0f));
        below->QueryComponent<Transform>()->SetLocalPosition(
            Vector3f(below->QueryComponent<Transform>()->GetLocalPosition().x, 0.75f, 0.0f));
        RenderFrame();
        const std::vector<uint8_t> pixels = ReadFrame();
        int rows = 0;
        for (int y = 0; y < kSize; ++y)
        {
            // Column 10 only has red, column 30 only green, column 20 both.
            const RGBA left = At(pixels, 10, y), right = At(pixels, 30, y), both = At(pixels, 20, y);
            if (Near(left, clear))
            {
                EXPECT_TRUE(Near(right, clear)) << y;
                EXPECT_TRUE(Near(both, clear)) << y;
                continue;
            }
            ++rows;
            EXPECT_TRUE(Near(left, redPixel)) << y << ": " << Describe(left);
            EXPECT_TRUE(Near(right, greenPixel)) << y << ": " << Describe(right);
            EXPECT_TRUE(Near(both, order == 0 ? greenPixel : redPixel)) << y << ": " << Describe(both);
        }
        // The letters are 12 pixels tall.
        EXPECT_EQ(rows, 12);
    }
}

// A nine-slice GUI texture draw of an 8 x 8 texture with 2-pixel borders
// (red left, blue right, yellow in texture rows 0-1, green in rows 6-7,
// white inside) stretched over the whole 32 x 32 target: the border bands
// stay 2 pixels wide, only the inside stretches.
TEST_F(TextMeshDrawTest, ANineSliceGUITextureKeepsItsBordersAtTheirPixelWidths)
{
    Texture2D* texture = Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0));
    texture->SetFilterMode(0);
    uint8_t* texels = texture->GetTexData()->GetData();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            RGBA color = {255, 255, 255, 255};
            if (x < 2)
                color = {255, 0, 0, 255};
            else if (x >= 6)
                color = {0, 0, 255, 255};
            else if (y < 2)
                color = {255, 255, 0, 255};
            else if (y >= 6)
                color = {0, 255, 0, 255};
            memcpy(texels + (y * 8 + x) * 4, color.data(), 4);
        }
    texture->UploadTexture(true);
    Shader* shader = Produce<Shader>();
    shader->SetScriptText(ReadShaderFile("Internal-GUITexture.shader"));
    ASSERT_TRUE(shader->IsSupported());
    Material* material = Material::CreateMaterial(shader, 0);
    m_Objects.push_back(material);

    m_Device->BeginFrame();
    RenderTexture::SetActive(nullptr);
    BindBackBuffer();
    m_Device->SetViewport(RectInt(0, 0, kSize, kSize));
    m_Device->Clear(kGfxClearAll, kClearColor, 1.0f, 0);
    {
        DeviceMVPMatricesState saved(*m_Device);
        LoadOrthoForRect(Rectf(0, 0, float(kSize), float(kSize)), *m_Device, true, false);
        Matrix4x4f identity;
        identity.SetIdentity();
        m_Device->SetWorldMatrix(identity);
        EXPECT_TRUE(DrawGUITexture(Rectf(0, 0, float(kSize), float(kSize)), texture, 2, 2, 2, 2,
                                   ColorRGBA32(255, 255, 255, 255), material));
    }
    m_Device->EndFrame();
    RenderTexture::SetActive(nullptr);
    BindBackBuffer();
    const std::vector<uint8_t> pixels = ReadFrame();

    const RGBA red = {255, 0, 0, 255}, blue = {0, 0, 255, 255}, yellow = {255, 255, 0, 255},
               green = {0, 255, 0, 255}, white = {255, 255, 255, 255};
    // Across the middle row: 2 red, 28 white, 2 blue.
    for (int x = 0; x < kSize; ++x)
    {
        const RGBA expected = x < 2 ? red : x >= kSize - 2 ? blue : white;
        EXPECT_TRUE(Near(At(pixels, x, kSize / 2), expected)) << x << ": " << Describe(At(pixels, x, kSize / 2));
    }
    // Down the middle column: the draw's rectangle has y down, so texture
    // row 0 is at its top edge: 2 yellow rows at the top of the target (the
    // last rows read back), 28 white, 2 green at the bottom.
    for (int y = 0; y < kSize; ++y)
    {
        const RGBA expected = y < 2 ? green : y >= kSize - 2 ? yellow : white;
        EXPECT_TRUE(Near(At(pixels, kSize / 2, y), expected)) << y << ": " << Describe(At(pixels, kSize / 2, y));
    }
}

TEST_F(CameraDrawTest, VertexLitCamerasDrawTheSceneAsForwardCamerasDo)
{
    BuildScene();
    for (Quarn::GameObject* gameObject : m_GameObjects)
        if (Camera* camera = gameObject->QueryComponent<Camera>())
        {
            camera->SetRenderingPath(Camera::kRenderPathVertexLit);
            ASSERT_EQ(camera->GetRenderingPath(), Camera::kRenderPathVertexLit);
        }
    RenderFrame();
    ExpectScene(ReadFrame());
}

// Cameras that render into textures of their own: the depth texture of a
// camera that asks for one, and the faces of a cube map.
class CameraDrawTexturesTest : public CameraDrawTest
{
protected:
    void SetUp() override
    {
        CameraDrawTest::SetUp();
        if (IsSkipped())
            return;
        CreateRenderBufferManager();
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            RenderTexture::SetActive(nullptr);
            // The pool's textures go before the device.
            GetRenderBufferManagerPtr()->Cleanup();
            DestroyRenderBufferManager();
            // The internal materials are kept for the process: made again
            // by the next test from its own shaders.
            if (Material* copy = GetBlitCopyMaterial())
                DestroySingleObject(copy);
            ForgetBlitCopyMaterial();
            // The flare layers leave the flare manager before it goes.
            for (Quarn::GameObject* gameObject : m_GameObjects)
                DestroyObjectWithChecks(gameObject, true);
            m_GameObjects.clear();
            CleanupFlareManager();
            if (Material* halo = GetHaloMaterial())
                DestroySingleObject(halo);
            ForgetHaloMaterial();
            SetManagerInTable(kScriptMapperSlot, nullptr);
        }
        CameraDrawTest::TearDown();
    }
    // Lists the default shaders of the files in a script mapper, by the
    // names they declare, as the default data does.
    void ProvideShaders(std::initializer_list<const char*> files)
    {
        ScriptMapper* mapper = Produce<ScriptMapper>();
        SetManagerInTable(kScriptMapperSlot, mapper);
        for (const char* file : files)
        {
            Shader* shader = Produce<Shader>();
            shader->SetScriptText(ReadShaderFile(file));
            EXPECT_TRUE(shader->IsSupported()) << file;
            mapper->GetShaders().Add(PPtr<Shader>(shader), shader->GetShaderName());
        }
        mapper->GetShaders().RebuildNameIndex();
    }
    Texture2D* SolidTexture(const RGBA& color)
    {
        RGBA shown;
        return MakeTexture(kTexFormatRGBA32, {color[0], color[1], color[2], color[3]}, shown);
    }
    Material* MaterialOf(const std::string& text)
    {
        Shader* shader = Produce<Shader>();
        shader->SetScriptText(text);
        EXPECT_TRUE(shader->IsSupported());
        Material* material = Material::CreateMaterial(shader, 0);
        m_Objects.push_back(material);
        return material;
    }
    FlareAsset m_Flare;
};

// Shows the depth texture's value at each pixel as grey, over everything.
const char kShowDepthShader[] = R"(Shader "Test/ShowDepth" {
SubShader {
 Tags { "Queue"="Transparent" "RenderType"="Transparent" }
 Pass {
  ZTest Always ZWrite Off Cull Off
  Program "vp" {
   SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
out lowp vec4 _glesFragData;
void main() {
  float depth = texelFetch(_CameraDepthTexture, ivec2(gl_FragCoord.xy), 0).r;
  _glesFragData = vec4(depth, depth, depth, 1.0);
}
#endif
"
   }
  }
  Program "fp" { SubProgram "gles3 " { "!!GLES3" } }
 }
}
})";

// An orthographic camera from z = -5 with near 1 and far 11 sees a quad at
// distance 3 in front of a larger one at distance 8; its depth texture,
// sampled by a transparent quad over the whole view, holds (distance - 1) / 10
// where the quads are (the nearer one where they overlap) and 1 elsewhere.
// The transparent quad itself is not in the depth texture.
TEST_F(CameraDrawTexturesTest, ADepthTextureCameraPublishesTheSceneDepthToItsDraws)
{
    Camera& camera = MakeCamera("Main Camera", Vector3f(0, 0, -5));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(1.0f);
    camera.SetNear(1.0f);
    camera.SetFar(11.0f);
    camera.SetBackgroundColor(kClearColor);
    camera.SetDepthTextureMode(1);
    Texture2D* white = SolidTexture(RGBA{255, 255, 255, 255});
    // The far quad covers pixels 3..28 both ways, the near one 3..15 across
    // and 10..22 up.
    MakeQuad("Far", Vector3f(0, 0, 3), white).QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 2, 1));
    MakeQuad("Near", Vector3f(-0.4f, 0, -2), white);
    Material* show = MaterialOf(kShowDepthShader);
    ASSERT_EQ(show->GetActualRenderQueue(), 3000);
    MakeQuadWith("Show depth", Vector3f(0, 0, 0), show)
        .QueryComponent<Transform>()
        ->SetLocalScale(Vector3f(3, 3, 1));

    RenderFrame();
    const std::vector<uint8_t> pixels = ReadFrame();
    const struct
    {
        int x, y;
        int value;
    } cases[] = {
        {10, 16, 51}, {5, 12, 51},     // near: 0.2
        {24, 16, 178}, {20, 5, 178},   // far: 0.7
        {1, 1, 255}, {30, 30, 255},    // nothing: cleared to 1
    };
    for (const auto& c : cases)
    {
        const RGBA pixel = At(pixels, c.x, c.y);
        EXPECT_TRUE(Near(pixel, RGBA{uint8_t(c.value), uint8_t(c.value), uint8_t(c.value), 255}, 3))
            << c.x << "," << c.y << ": " << Describe(pixel) << " expected " << c.value;
    }
    EXPECT_EQ(m_Log->reports.size(), 0u) << m_Log->reports[0].message;
}

// A camera at the origin amid six quads, one colour in each axis direction
// at distance 2, each large enough to fill the 90-degree view towards it.
// Every face of the cube map shows its own direction's colour: the +Y and
// -Y faces swap when the face basis is taken as columns.
TEST_F(CameraDrawTexturesTest, EachCubeFaceShowsTheColourInItsDirection)
{
    Camera& camera = MakeCamera("Cube Camera", Vector3f(0, 0, 0));
    camera.SetNear(0.1f);
    camera.SetFar(10.0f);
    camera.SetBackgroundColor(kClearColor);
    const RGBA colours[6] = {{255, 0, 0, 255},   {0, 255, 255, 255}, {0, 255, 0, 255},
                             {255, 0, 255, 255}, {0, 0, 255, 255},   {255, 255, 0, 255}};
    const Vector3f directions[6] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                    Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    for (int face = 0; face < 6; ++face)
    {
        Transform& transform =
            *MakeQuad("Side", directions[face] * 2.0f, SolidTexture(colours[face])).QueryComponent<Transform>();
        transform.SetLocalScale(Vector3f(12, 12, 1));
        // The quad lies in its local x-y plane: turned to face the origin.
        if (face < 2)
            transform.SetLocalEulerAngles(Vector3f(0, 90, 0));
        else if (face < 4)
            transform.SetLocalEulerAngles(Vector3f(90, 0, 0));
    }
    // Pixels of a 16 x 16 face, away from its edges.
    const int samples[5][2] = {{8, 8}, {3, 3}, {12, 3}, {3, 12}, {12, 12}};

    // The faces of a cube render texture are copied with the blit shader.
    ProvideShaders({"Internal-BlitCopy.shader"});

    Cubemap* cubemap = Produce<Cubemap>();
    ASSERT_TRUE(cubemap->InitTexture(16, 16, kTexFormatARGB32, 0, 6));
    cubemap->SetIsReadable(true);
    m_Device->BeginFrame();
    ASSERT_TRUE(camera.RenderToCubemap(cubemap, 0x3F));
    m_Device->EndFrame();
    const SharedTextureData& data = *cubemap->GetTexData();
    for (int face = 0; face < 6; ++face)
        for (const auto& sample : samples)
        {
            // ARGB32: alpha first.
            const uint8_t* texel = data.GetData() + size_t(face) * size_t(data.GetImageSize()) +
                                   (size_t(sample[1]) * 16 + size_t(sample[0])) * 4;
            const RGBA pixel = {texel[1], texel[2], texel[3], texel[0]};
            EXPECT_TRUE(Near(pixel, colours[face])) << "face " << face << " at " << sample[0] << "," << sample[1]
                                                    << ": " << Describe(pixel);
        }

    RenderTexture* cube = Produce<RenderTexture>();
    cube->SetWidth(16);
    cube->SetHeight(16);
    cube->SetDimension(RenderTexture::kDimensionCube);
    ASSERT_TRUE(cube->Create());
    m_Device->BeginFrame();
    ASSERT_TRUE(camera.RenderToCubemap(cube, 0x3F));
    m_Device->EndFrame();
    RenderTexture::SetActive(nullptr);
    const GLESEntryPoints& gl = m_Device->GetApi().gl;
    const GLuint name = m_Device->GetNativeTextureID(cube->GetTextureID());
    ASSERT_NE(name, 0u);
    GLuint framebuffer = 0;
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    for (int face = 0; face < 6; ++face)
    {
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face),
                                  name, 0);
        ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        std::vector<uint8_t> pixels(16 * 16 * 4, 0);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (const auto& sample : samples)
        {
            const RGBA pixel = At(pixels, sample[0], sample[1], 16);
            EXPECT_TRUE(Near(pixel, colours[face])) << "render texture face " << face << " at " << sample[0] << ","
                                                    << sample[1] << ": " << Describe(pixel);
        }
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &framebuffer);
    m_Device->InvalidateState();
    EXPECT_EQ(m_Log->reports.size(), 0u) << m_Log->reports[0].message;
}

// A camera at the origin that clears to the default six-sided sky of six
// one-colour faces sees, along each axis, that face's colour.
TEST_F(CameraDrawTexturesTest, ASixSidedSkyShowsEachFaceAlongItsAxis)
{
    Camera& camera = MakeCamera("Sky Camera", Vector3f(0, 0, 0));
    camera.SetNear(0.3f);
    camera.SetFar(100.0f);
    camera.SetClearFlags(Camera::kClearSkybox);
    camera.SetBackgroundColor(kClearColor);
    ProvideShaders({"Internal-BlitCopy.shader", "Skybox-6Sided.shader"});
    // Sky faces in their pass order: +Z, -Z, +X, -X, +Y, -Y.
    const RGBA colours[6] = {{255, 0, 0, 255},   {0, 255, 255, 255}, {0, 255, 0, 255},
                             {255, 0, 255, 255}, {0, 0, 255, 255},   {255, 255, 0, 255}};
    const char* const properties[6] = {"_FrontTex", "_BackTex", "_LeftTex", "_RightTex", "_UpTex", "_DownTex"};
    Material* sky = Material::CreateMaterial(GetScriptMapper().FindShader("Skybox/6 Sided"), 0);
    m_Objects.push_back(sky);
    for (int face = 0; face < 6; ++face)
        sky->SetTexture(Property(properties[face]), SolidTexture(colours[face]));
    RenderSettings* settings = Produce<RenderSettings>();
    settings->ResetToDefaults();
    settings->SetSkyboxMaterial(sky);
    SetManagerInTable(kRenderSettingsSlot, settings);

    Cubemap* cubemap = Produce<Cubemap>();
    ASSERT_TRUE(cubemap->InitTexture(16, 16, kTexFormatARGB32, 0, 6));
    cubemap->SetIsReadable(true);
    m_Device->BeginFrame();
    ASSERT_TRUE(camera.RenderToCubemap(cubemap, 0x3F));
    m_Device->EndFrame();
    SetManagerInTable(kRenderSettingsSlot, nullptr);
    ReleaseLightingDeviceResources();
    // Cube faces +X, -X, +Y, -Y, +Z, -Z show sky faces 2, 3, 4, 5, 0, 1.
    const int skyFace[6] = {2, 3, 4, 5, 0, 1};
    const SharedTextureData& data = *cubemap->GetTexData();
    for (int face = 0; face < 6; ++face)
        for (const auto& sample : {std::array<int, 2>{8, 8}, {1, 1}, {14, 1}, {1, 14}, {14, 14}})
        {
            const uint8_t* texel = data.GetData() + size_t(face) * size_t(data.GetImageSize()) +
                                   (size_t(sample[1]) * 16 + size_t(sample[0])) * 4;
            const RGBA pixel = {texel[1], texel[2], texel[3], texel[0]};
            EXPECT_TRUE(Near(pixel, colours[skyFace[face]]))
                << "cube face " << face << " at " << sample[0] << "," << sample[1] << ": " << Describe(pixel);
        }
    EXPECT_EQ(m_Log->reports.size(), 0u) << m_Log->reports[0].message;
}

// The GI environment capture of a six-sided sky whose faces have six
// colours: each face of the buffer holds the colour of the sky face in its
// direction, in linear space. Each capture face draws one sky face only, so
// a wrong view or a wrong face-to-pass choice leaves the cleared black.
TEST_F(CameraDrawTexturesTest, TheGIEnvironmentCaptureFillsEachFaceWithItsSkyColourInLinearSpace)
{
    ProvideShaders({"Internal-BlitCopy.shader", "Skybox-6Sided.shader"});
    // Sky faces in their pass order: +Z, -Z, +X, -X, +Y, -Y.
    const RGBA colours[6] = {{255, 0, 0, 255},   {0, 255, 255, 255}, {0, 255, 0, 255},
                             {255, 0, 255, 255}, {0, 0, 255, 255},   {128, 255, 0, 255}};
    const char* const properties[6] = {"_FrontTex", "_BackTex", "_LeftTex", "_RightTex", "_UpTex", "_DownTex"};
    Material* sky = Material::CreateMaterial(GetScriptMapper().FindShader("Skybox/6 Sided"), 0);
    m_Objects.push_back(sky);
    for (int face = 0; face < 6; ++face)
        sky->SetTexture(Property(properties[face]), SolidTexture(colours[face]));
    RenderSettings* settings = Produce<RenderSettings>();
    settings->ResetToDefaults();
    settings->SetSkyboxMaterial(sky);
    settings->m_AmbientMode = kAmbientSkybox;
    settings->m_AmbientIntensity = 1.0f;
    SetManagerInTable(kRenderSettingsSlot, settings);

    const int n = 8;
    std::vector<float> buffer(size_t(6 * n * n * 4), -1.0f);
    ASSERT_TRUE(CaptureEnvironment(n, buffer.data()));
    EXPECT_FALSE(m_Device->IsInsideFrame()) << "the frame begun for the capture is ended";
    SetManagerInTable(kRenderSettingsSlot, nullptr);
    ReleaseLightingDeviceResources();
    // Buffer faces +X, -X, +Y, -Y, +Z, -Z show sky faces 2, 3, 4, 5, 0, 1.
    const int skyFace[6] = {2, 3, 4, 5, 0, 1};
    for (int face = 0; face < 6; ++face)
        for (const auto& sample : {std::array<int, 2>{4, 4}, {1, 1}, {6, 1}, {1, 6}, {6, 6}})
        {
            const float* texel = &buffer[size_t(face * n * n + sample[1] * n + sample[0]) * 4];
            const RGBA& expected = colours[skyFace[face]];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(texel[c], GammaToLinear(expected[size_t(c)] / 255.0f), 0.01f)
                    << "face " << face << " channel " << c << " at " << sample[0] << "," << sample[1];
            EXPECT_EQ(texel[3], 1.0f);
        }
    EXPECT_EQ(m_Log->reports.size(), 0u) << m_Log->reports[0].message;
}

// A cube shader of the test: pass 0 writes what the fragment body makes of
// the direction `d` (the texture coordinate of the face quad).
std::string CubeTestShader(const char* name, const char* properties, const char* uniforms, const char* body)
{
    return std::string("Shader \"") + name + "\" {\nProperties {\n" + properties + "\n}\nSubShader {\n Pass {\n" +
           "  ZTest Always ZWrite Off Cull Off\n  Program \"vp\" {\n   SubProgram \"gles3 \" {\n\"!!GLES3\n" +
           "#version 300 es\n#ifdef VERTEX\nuniform highp mat4 glstate_matrix_mvp;\nin highp vec4 _glesVertex;\n" +
           "in highp vec4 _glesMultiTexCoord0;\nout highp vec3 xlv_DIR;\n" +
           "void main() { xlv_DIR = _glesMultiTexCoord0.xyz; gl_Position = glstate_matrix_mvp * _glesVertex; }\n" +
           "#endif\n#ifdef FRAGMENT\nprecision highp float;\n" + uniforms + "\nin highp vec3 xlv_DIR;\n" +
           "out lowp vec4 _glesFragData;\nvoid main() { highp vec3 d = xlv_DIR; _glesFragData = " + body +
           "; }\n#endif\n\"\n   }\n  }\n  Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n }\n}\n}\n";
}

// A realtime probe in the middle of six coloured walls, rendered at once:
// after the capture, the convolution and the copy into the probe's texture,
// each face of that texture holds the colour of the wall in its direction,
// at the top level and at the first remapped level.
TEST_F(CameraDrawTexturesTest, AProbeCapturesTheWallsAroundItIntoItsCube)
{
    const RGBA colours[6] = {{255, 0, 0, 255},   {0, 255, 255, 255}, {0, 255, 0, 255},
                             {255, 0, 255, 255}, {0, 0, 255, 255},   {255, 255, 0, 255}};
    const Vector3f directions[6] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                    Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    for (int face = 0; face < 6; ++face)
    {
        Transform& transform =
            *MakeQuad("Wall", directions[face] * 2.0f, SolidTexture(colours[face])).QueryComponent<Transform>();
        transform.SetLocalScale(Vector3f(12, 12, 1));
        if (face < 2)
            transform.SetLocalEulerAngles(Vector3f(0, 90, 0));
        else if (face < 4)
            transform.SetLocalEulerAngles(Vector3f(90, 0, 0));
    }
    ProvideShaders({"Internal-BlitCopy.shader"});
    ScriptMapper& mapper = GetScriptMapper();
    const std::string shaders[3] = {
        CubeTestShader("Hidden/CubeCopy", " _MainTex (\"\", Cube) = \"\" {}\n _Level (\"\", Float) = 0",
                       "uniform highp samplerCube _MainTex;\nuniform highp float _Level;",
                       "textureLod(_MainTex, d, _Level)"),
        CubeTestShader("Hidden/CubeBlur",
                       " _MainTex (\"\", Cube) = \"\" {}\n _Level (\"\", Float) = 0\n _Texel (\"\", Float) = 0\n"
                       " _Scale (\"\", Float) = 1\n _Radius (\"\", Float) = 3",
                       "uniform highp samplerCube _MainTex;\nuniform highp float _Level;",
                       "textureLod(_MainTex, d, _Level)"),
        CubeTestShader("Hidden/CubeBlend",
                       " _TexA (\"\", Cube) = \"\" {}\n _TexB (\"\", Cube) = \"\" {}\n _value (\"\", Float) = 0\n"
                       " _Level (\"\", Float) = 0",
                       "uniform highp samplerCube _TexA;\nuniform highp samplerCube _TexB;\n"
                       "uniform highp float _value;\nuniform highp float _Level;",
                       "mix(textureLod(_TexA, d, _Level), textureLod(_TexB, d, _Level), _value)"),
    };
    for (const std::string& text : shaders)
    {
        Shader* shader = Produce<Shader>();
        shader->SetScriptText(text);
        ASSERT_TRUE(shader->IsSupported()) << text;
        mapper.GetShaders().Add(PPtr<Shader>(shader), shader->GetShaderName());
    }
    mapper.GetShaders().RebuildNameIndex();
    QualitySettings* quality = Produce<QualitySettings>();
    quality->ResetToDefaults();
    QualitySettings::QualitySettingVector levels = quality->GetLevels();
    for (auto& level : levels)
        level.realtimeReflectionProbes = true;
    quality->SetLevels(levels, 0);
    SetManagerInTable(kQualitySettingsSlot, quality);
    CreateReflectionProbes();

    ReflectionProbe probe;
    probe.m_Mode = ReflectionProbe::kModeRealtime;
    probe.m_Resolution = 16;
    probe.m_HDR = false;
    probe.m_NearClip = 0.1f;
    probe.m_FarClip = 10.0f;
    probe.m_ClearFlags = 2;
    probe.m_BackgroundColor = ColorRGBAf(0, 0, 0, 1);
    GetReflectionProbes().AddProbe(&probe);
    probe.ScheduleRender(2, nullptr, false);
    m_Device->BeginFrame();
    EXPECT_TRUE(GetReflectionProbes().Update());
    m_Device->EndFrame();
    RenderTexture::SetActive(nullptr);
    ASSERT_NE(probe.m_RealtimeTexture, nullptr);
    EXPECT_TRUE(probe.m_RealtimeTextureValid);
    EXPECT_EQ(probe.GetTexture(), probe.m_RealtimeTexture);

    const GLESEntryPoints& gl = m_Device->GetApi().gl;
    const GLuint name = m_Device->GetNativeTextureID(probe.m_RealtimeTexture->GetTextureID());
    ASSERT_NE(name, 0u);
    GLuint framebuffer = 0;
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    for (int level : {0, 1})
        for (int face = 0; face < 6; ++face)
        {
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                      GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), name, level);
            ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
            const int size = 16 >> level;
            std::vector<uint8_t> pixels(size_t(size * size * 4), 0);
            gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
            gl.glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            const RGBA pixel = At(pixels, size / 2, size / 2, size);
            EXPECT_TRUE(Near(pixel, colours[face])) << "level " << level << " face " << face << ": " << Describe(pixel);
        }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &framebuffer);
    m_Device->InvalidateState();

    GetReflectionProbes().RemoveProbe(&probe);
    DestroySingleObject(probe.m_RealtimeTexture);
    ForgetCubeMaterials();
    DestroyReflectionProbes();
    SetManagerInTable(kQualitySettingsSlot, nullptr);
    EXPECT_EQ(m_Log->reports.size(), 0u) << m_Log->reports[0].message;
}

// Shows the depth-normals texture's texels as they are, over everything.
const char kShowDepthNormalsShader[] = R"(Shader "Test/ShowDepthNormals" {
SubShader {
 Tags { "Queue"="Transparent" "RenderType"="Transparent" }
 Pass {
  ZTest Always ZWrite Off Cull Off
  Program "vp" {
   SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 _glesVertex;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthNormalsTexture;
out lowp vec4 _glesFragData;
void main() { _glesFragData = texelFetch(_CameraDepthNormalsTexture, ivec2(gl_FragCoord.xy), 0); }
#endif
"
   }
  }
  Program "fp" { SubProgram "gles3 " { "!!GLES3" } }
 }
}
})";

// With the default depth-normals shader, an orthographic camera (far 10)
// asking for depth normals sees a quad facing it at distance 3 and one
// turned by 60 degrees about y. The texels hold the folded view normal in
// red and green and the depth over the far plane in blue and alpha; the
// transparent quad that shows them is not of type "Opaque" and is absent.
TEST_F(CameraDrawTexturesTest, TheDefaultDepthNormalsShaderEncodesViewNormalAndDepth)
{
    ProvideShaders({"Camera-DepthNormalTexture.shader"});
    Camera& camera = MakeCamera("Main Camera", Vector3f(0, 0, -5));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(1.0f);
    camera.SetNear(1.0f);
    camera.SetFar(10.0f);
    camera.SetBackgroundColor(kClearColor);
    camera.SetDepthTextureMode(2);
    Texture2D* white = SolidTexture(RGBA{255, 255, 255, 255});
    MakeQuad("Facing", Vector3f(-0.5f, 0, -2), white);
    MakeQuad("Turned", Vector3f(0.5f, 0, -2), white)
        .QueryComponent<Transform>()
        ->SetLocalEulerAngles(Vector3f(0, 60, 0));
    MakeQuadWith("Show", Vector3f(0, 0, 0), MaterialOf(kShowDepthNormalsShader))
        .QueryComponent<Transform>()
        ->SetLocalScale(Vector3f(3, 3, 1));

    RenderFrame();
    const std::vector<uint8_t> pixels = ReadFrame();
    auto depthOf = [](const RGBA& p) { return p[2] / 255.0f + p[3] / (255.0f * 255.0f); };
    // Facing: the normal (0, 0, 1) in view space folds to (0.5, 0.5).
    const RGBA facing = At(pixels, 8, 16);
    EXPECT_NEAR(facing[0], 128, 2) << Describe(facing);
    EXPECT_NEAR(facing[1], 128, 2) << Describe(facing);
    EXPECT_NEAR(depthOf(facing), 0.3f, 1.5f / 255.0f) << Describe(facing);
    // Turned: view normal (-sin 60, 0, cos 60) folds to red
    // 0.5 - 0.866 / 1.5 / 1.7777 / 2 (86).
    const RGBA turned = At(pixels, 24, 16);
    EXPECT_NEAR(turned[0], 86, 3) << Describe(turned);
    EXPECT_NEAR(turned[1], 128, 2) << Describe(turned);
    // Nothing drawn: the clear value, a camera-facing normal at the far plane.
    EXPECT_TRUE(Near(At(pixels, 1, 1), RGBA{128, 128, 255, 255})) << Describe(At(pixels, 1, 1));
    EXPECT_EQ(m_Log->reports.size(), 0u) << m_Log->reports[0].message;
}

// A halo of size 0.5 at the centre of the orthographic view (16 pixels a
// unit), drawn with the default halo shader: its colour is added with the
// square of the fade from the centre to the edge of the sprite, nothing
// outside it.
TEST_F(CameraDrawTexturesTest, AHaloAddsItsColourFadingFromItsCentre)
{
    ProvideShaders({"Internal-Halo.shader"});
    Camera& camera = MakeCamera("Main Camera", Vector3f(0, 0, -5));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(1.0f);
    camera.SetBackgroundColor(kClearColor);
    HaloManager* halos = Produce<HaloManager>();
    halos->AfterLoad(0);
    const int handle = halos->AddHalo();
    halos->UpdateHalo(handle, ColorRGBA32(200, 0, 100, 255), 1, Vector3f(0, 0, 0), 0.5f);

    RenderFrame();
    const std::vector<uint8_t> pixels = ReadFrame();
    const int samples[][2] = {{16, 16}, {15, 15}, {12, 15}, {18, 13}, {20, 20}, {11, 16}, {16, 24}, {4, 4}, {30, 16}};
    for (const auto& sample : samples)
    {
        // The sprite's texture coordinate runs from -1 to 1 over 8 pixels
        // each side of (16, 16).
        const float dx = (sample[0] + 0.5f - 16.0f) / 8.0f, dy = (sample[1] + 0.5f - 16.0f) / 8.0f;
        const float fade = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
        const RGBA expected = {uint8_t(std::min(255.0f, 64 + 200 * fade * fade + 0.5f)), 64,
                               uint8_t(std::min(255.0f, 64 + 100 * fade * fade + 0.5f)), 255};
        const RGBA pixel = At(pixels, sample[0], sample[1]);
        EXPECT_TRUE(Near(pixel, expected, 3)) << sample[0] << "," << sample[1] << ": " << Describe(pixel)
                                              << " expected " << Describe(expected);
    }
    EXPECT_EQ(m_Log->reports.size(), 0u) << m_Log->reports[0].message;
}

// A camera with a flare layer draws a red light's flare with the default
// flare shader: one element of size 5 at the light (half-size 5 x 5 x 0.01
// = 0.25 units, 4 pixels), the white flare texture times the light colour
// added over the clear colour.
TEST_F(CameraDrawTexturesTest, AFlareLayerDrawsTheFlareWithTheFlareShader)
{
    ProvideShaders({"Internal-Flare.shader"});
    Quarn::GameObject& gameObject =
        CreateGameObjectWithComponents("Main Camera", "Transform", "Camera", "FlareLayer", nullptr);
    m_GameObjects.push_back(&gameObject);
    gameObject.QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -5));
    Camera& camera = *gameObject.QueryComponent<Camera>();
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(1.0f);
    camera.SetBackgroundColor(kClearColor);
    ASSERT_NE(GetFlareManager().GetFades(camera), nullptr);

    m_Flare.texture = PPtr<Texture>(SolidTexture(RGBA{255, 255, 255, 255})->GetInstanceID());
    m_Flare.useFog = false;
    FlareElement element;
    element.size = 5.0f;
    element.position = 0.0f;
    m_Flare.elements.push_back(element);
    FlareManager& flares = GetFlareManager();
    const int handle = flares.AddFlare();
    // The light at (0.5, 0.5): pixel (24, 24); strength 1, so the element
    // shows the light colour at full intensity once it has faded in (a step
    // of 3 outside play mode).
    flares.UpdateFlare(handle, &m_Flare, Vector3f(0.5f, 0.5f, 0), false, ColorRGBAf(1, 0, 0, 1), 1, 0, 1.0f, 3.0f);

    RenderFrame();
    const std::vector<uint8_t> pixels = ReadFrame();
    for (const auto& inside : {std::array<int, 2>{24, 24}, {21, 21}, {26, 22}})
        EXPECT_TRUE(Near(At(pixels, inside[0], inside[1]), RGBA{255, 64, 64, 255}))
            << inside[0] << "," << inside[1] << ": " << Describe(At(pixels, inside[0], inside[1]));
    for (const auto& outside : {std::array<int, 2>{18, 24}, {24, 29}, {8, 8}})
        EXPECT_TRUE(Near(At(pixels, outside[0], outside[1]), RGBA{64, 64, 64, 255}))
            << outside[0] << "," << outside[1] << ": " << Describe(At(pixels, outside[0], outside[1]));
    EXPECT_EQ(m_Log->reports.size(), 0u) << m_Log->reports[0].message;
}
} // namespace

namespace
{
std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The PNG's pixels as RGBA32, bottom row first (the read-back order).
std::vector<uint8_t> DecodePNGFile(const std::string& path, int& width, int& height)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    PngDecoder decoder;
    decoder.SetMemorySource(bytes.data(), uint32_t(bytes.size()));
    width = decoder.GetWidth();
    height = decoder.GetHeight();
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    if (!pixels.empty())
        decoder.Decode(pixels.data(), width * 4, true, kTexFormatRGBA32);
    return pixels;
}

class ScreenshotGLESTest : public CameraDrawTest
{
protected:
    void SetUp() override
    {
        CameraDrawTest::SetUp();
        CreateFileSystem();
    }
    void TearDown() override
    {
        CameraDrawTest::TearDown();
        DestroyFileSystem();
    }
    // The present step: the resolved target is bound and a pending request
    // is served.
    void Present()
    {
        BindBackBuffer();
        if (Screenshot::IsPending())
            Screenshot::CaptureAndSave();
        JoinScreenshotThread();
    }
    TempFolder m_Files;
};

TEST_F(ScreenshotGLESTest, APlainCaptureEqualsTheFrameAndSuperSizeShowsTheSceneLarger)
{
    BuildScene();
    RenderFrame();
    const std::vector<uint8_t> frame = ReadFrame();
    const std::string path = m_Files / "frame.png";
    Screenshot::Request(path, 1);
    Present();
    int width = 0, height = 0;
    const std::vector<uint8_t> shot = DecodePNGFile(path, width, height);
    ASSERT_EQ(width, kSize);
    ASSERT_EQ(height, kSize);
    for (size_t i = 0; i < shot.size(); i += 4)
    {
        ASSERT_EQ(shot[i], frame[i]) << i / 4;
        ASSERT_EQ(shot[i + 1], frame[i + 1]) << i / 4;
        ASSERT_EQ(shot[i + 2], frame[i + 2]) << i / 4;
        ASSERT_EQ(shot[i + 3], 255);
    }

    const std::string big = m_Files / "big.png";
    Screenshot::Request(big, 3);
    Present();
    const std::vector<uint8_t> large = DecodePNGFile(big, width, height);
    ASSERT_EQ(width, kSize * 3);
    ASSERT_EQ(height, kSize * 3);
    ExpectScene(large, kSize * 3, 3);
    EXPECT_FALSE(Screenshot::IsPending());
}
} // namespace
