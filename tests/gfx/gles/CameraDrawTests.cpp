// Cameras drawing a small scene on the OpenGL ES device over surfaceless
// EGL through the render manager: an on-screen orthographic camera with a
// solid-colour clear over four "Unlit/Texture" quads (RGBA32, PVRTC and ETC2
// textures and the render texture of an off-screen camera), read back, and
// screenshots of that frame.
#include "ShaderFileSupport.h"
#include "TextureDrawTest.h"
#include "core/math/Color.h"
#include "files/FileSystem.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshFilter.h"
#include "render/mesh/MeshRenderer.h"
#include "render/mesh/Renderer.h"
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

        m_Color = m_Device->CreateRenderColorSurface(TextureID(), kSize, kSize, 1, 1, 2, 0, 0);
        m_Depth = m_Device->CreateRenderDepthSurface(TextureID(), kSize, kSize, 1, 2, 2, 0);
        m_Device->SetBackBufferColorSurface(m_Color);
        m_Device->SetBackBufferDepthSurface(m_Depth);
        BindBackBuffer();
        GetRenderManager().SetWindowRect(Rectf(0, 0, float(kSize), float(kSize)));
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
            m_Device->SetBackBufferColorSurface(RenderSurfaceHandle());
            m_Device->SetBackBufferDepthSurface(RenderSurfaceHandle());
            m_Device->DestroyRenderSurface(m_Color);
            m_Device->DestroyRenderSurface(m_Depth);
        }
        DestroyRenderManager();
        EngineObjectsOnGLESTest::TearDown();
    }
    void BindBackBuffer()
    {
        RenderTargetSetup setup;
        setup.color[0] = m_Color;
        setup.colorCount = 1;
        setup.depth = m_Depth;
        m_Device->SetRenderTargets(setup);
        m_Device->ApplyCurrentTarget();
    }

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
    void MakeQuad(const char* name, const Vector3f& position, Texture* texture)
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
            }
            m_Quad->SetVertexArrays(positions, uv, none, tangents, normals, colors);
            const uint32_t triangles[12] = {0, 2, 1, 2, 3, 1, 0, 1, 2, 2, 1, 3};
            EXPECT_TRUE(m_Quad->SetTriangles(triangles, 12, 0));
            m_Unlit = Produce<Shader>();
            m_Unlit->SetScriptText(ReadShaderFile("Unlit-Texture.shader"));
        }
        Material* material = Material::CreateMaterial(m_Unlit, 0);
        m_Objects.push_back(material);
        material->SetTexture(Property("_MainTex"), texture);
        Quarn::GameObject& gameObject =
            CreateGameObjectWithComponents(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_GameObjects.push_back(&gameObject);
        gameObject.QueryComponent<Transform>()->SetPosition(position);
        gameObject.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(m_Quad->GetInstanceID()));
        MeshRenderer& renderer = *gameObject.QueryComponent<MeshRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterialID(0, material->GetInstanceID());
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
