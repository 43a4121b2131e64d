// Render textures and a camera's target on the OpenGL ES device over
// surfaceless EGL.
#include "tests/gfx/gles/GLESTestSupport.h"
#include "CameraTestSupport.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/textures/Image.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/MessageHandler.h"
#include "tests/scene/SceneTestSupport.h"

namespace
{
// Runs render textures and a camera's target on a real OpenGL ES 3 device and judges the result by
// the pixels read back. SetUp starts a small screen host, creates the device and installs it
// before the camera classes start; without an EGL display the test is skipped. The tests bind a
// target, clear it to one colour and compare ReadBack with Solid. TearDown removes scene objects
// while the device still exists, then the device, the display and the host.
class RenderTextureGLESTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        InitializeMemoryLabelIDs();
        std::string reason;
        if (!ios::IsGLAvailable(&reason))
            GTEST_SKIP() << "no EGL display: " << reason;
        // TearDown writes this copy back when m_HostRunning is set, so it must be taken before the
        // host starts.
        m_SavedCaps = GetGraphicsCaps();
        ASSERT_NE(StartSmallScreenHost(m_Folder, "24 x 16", &m_Error), nullptr) << m_Error;
        m_HostRunning = true;
        // A selection made earlier in the process is kept.
        if (QuarnSelectedRenderingAPI() == apiNone)
        {
            const int preferences[] = {apiOpenGLES3};
            SelectRenderingAPI(preferences, 1);
        }
        m_Device = CreateGfxDeviceGLES(kGfxLevelES3);
        ASSERT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device);
        SetRealGfxDevice(m_Device);
        StartCameraClasses();
    }
    void TearDown() override
    {
        if (m_GameObject != nullptr)
            DestroyObjectWithChecks(m_GameObject, true);
        SceneTest::TearDown();
        DestroyRenderManager();
        // TearDown also runs after a skip or a failed SetUp, so the device may be null. The global
        // pointers are cleared first so that they never refer to a deleted device.
        if (m_Device != nullptr)
        {
            SetGfxDevice(nullptr);
            SetRealGfxDevice(nullptr);
            m_Device->DeleteDevice();
        }
        DestroyMainDisplay();
        if (m_HostRunning)
        {
            ios::Host::Shutdown();
            GetGraphicsCaps() = m_SavedCaps;
        }
    }

    RenderTexture* MakeTexture(int width, int height)
    {
        return DescribeRenderTexture(Produce<RenderTexture>(), width, height);
    }
    // The pixels of the current target.
    std::vector<uint8_t> ReadBack(int width, int height)
    {
        // RGBA32 takes four bytes a pixel, so a 16 x 8 target gives 512 bytes.
        Image image(width, height, kTexFormatRGBA32);
        EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, width, height, 0, 0));
        return std::vector<uint8_t>(image.GetImageData(), image.GetImageData() + width * height * 4);
    }
    static std::vector<uint8_t> Solid(int count, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < count; ++i)
            pixels.insert(pixels.end(), {r, g, b, a});
        return pixels;
    }

    TempFolder m_Folder;
    std::string m_Error;
    bool m_HostRunning = false;
    GraphicsCaps m_SavedCaps;
    GfxDevice* m_Device = nullptr;
    Quarn::GameObject* m_GameObject = nullptr;
};

TEST_F(RenderTextureGLESTest, ATextureIsCreatedBoundClearedAndReadBack)
{
    ASSERT_TRUE(RenderTexture::IsEnabled());
    RenderTexture* texture = MakeTexture(16, 8);
    // MakeTexture only describes the texture; binding it is what creates the surfaces, as the next
    // check shows.
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    EXPECT_EQ(m_Device->GetViewport(), RectInt(0, 0, 16, 8));
    // Eight bytes for each of the 128 pixels, 1024 in all. Release must bring the total back to 0.
    EXPECT_EQ(m_Device->GetRenderTextureMemory(), 16 * 8 * 8);
    m_Device->Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(ReadBack(16, 8), Solid(16 * 8, 255, 0, 0, 255));

    // Back to the back buffer; the texture keeps its pixels.
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    // Nothing is cleared after this second bind, so the red pixels can come only from the first
    // one.
    RenderTexture::SetActive(texture);
    EXPECT_EQ(ReadBack(16, 8), Solid(16 * 8, 255, 0, 0, 255));
    // Unbound before Release, because releasing the active texture is reported as an error.
    RenderTexture::SetActive(nullptr);
    texture->Release();
    EXPECT_EQ(m_Device->GetRenderTextureMemory(), 0);
}

TEST_F(RenderTextureGLESTest, ACameraBindsItsTargetTextureInSetupMatrices)
{
    m_GameObject = &CreateGameObjectWithComponents("cam", "Transform", "Camera", nullptr);
    // Components keep the order of the names given above: Transform is 0 and Camera is 1.
    Camera& camera = *static_cast<Camera*>(&m_GameObject->GetComponentAtIndex(1));
    RenderTexture* texture = MakeTexture(32, 16);
    camera.SetTargetTexture(texture);
    // The test does not call SetActive for the texture itself, so the binding checked below is the
    // work of SetupMatrices under this flag.
    camera.SetupMatrices(GetGlobalShaderProperties(), camera.GetRenderMatrices(), Camera::kSetupActivateTarget);
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), texture->GetColorSurfaceHandle());
    EXPECT_EQ(m_Device->GetViewport(), RectInt(0, 0, 32, 16));
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    EXPECT_EQ(ReadBack(32, 16), Solid(32 * 16, 0, 0, 255, 255));
    RenderTexture::SetActive(nullptr);
}
} // namespace
