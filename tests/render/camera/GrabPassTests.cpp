// Grab passes copy what the current camera rendered into temporary textures
// from the pool and publish them as global shader textures: unnamed grabs on
// every use, named grabs once per camera render.
#include "TargetDevice.h"
#include "CameraTestSupport.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/Pass.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/shaders/TexEnv.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
using Lumaform::Pass;

FastPropertyName Name(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

class GrabPassTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        StartCameraClasses();
        CreateRenderBufferManager();
        m_Unnamed = QuarnNew<Pass>(kMemShader, Pass::kGrab);
        m_Named = QuarnNew<Pass>(kMemShader, Pass::kGrab);
        m_Named->SetGrabTextureName(Name("_Refraction"));
    }
    void TearDown() override
    {
        ReleaseGrabPassTextures();
        m_Unnamed->Release();
        m_Named->Release();
        GetRenderBufferManager().Cleanup();
        DestroyRenderBufferManager();
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        DestroyRenderManager();
        SceneTest::TearDown();
    }

    Camera& MakeCamera()
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents("cam", "Transform", "Camera", nullptr);
        m_GameObjects.push_back(&gameObject);
        return *static_cast<Camera*>(&gameObject.GetComponentAtIndex(1));
    }
    static void Apply(Pass* pass) { EXPECT_EQ(pass->ApplyPass(0, nullptr, GetGlobalShaderProperties(), nullptr), nullptr); }
    // The texture published under the name, with its scale and offset.
    static Texture* Published(const char* name, Vector4f* scaleOffset = nullptr)
    {
        const Lumaform::PropertySheet::TexEnvEntry* entry =
            GetGlobalShaderProperties().GetSheet().FindTexEnvEntry(Name(name));
        if (entry == nullptr || entry->texEnv == nullptr)
            return nullptr;
        if (scaleOffset != nullptr && entry->scaleOffset != nullptr)
            *scaleOffset = *entry->scaleOffset;
        return entry->texEnv->registeredTexture;
    }

    ScopedTargetDevice m_Device;
    Pass* m_Unnamed = nullptr;
    Pass* m_Named = nullptr;
    std::vector<Quarn::GameObject*> m_GameObjects;
};

// Without a current camera a grab does nothing.
TEST_F(GrabPassTest, NothingWithoutCamera)
{
    Apply(m_Unnamed);
    Apply(m_Named);
    EXPECT_EQ(m_Device->GetGrabCount(), 0);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
}

// A named grab copies once per camera render and later passes only bind it;
// the next camera render copies again. The texture is a bilinear "GrabPass
// Temp" of the camera's size, published with scale (1, 1) and offset (0, 0).
TEST_F(GrabPassTest, NamedGrabCopiesOncePerCameraRender)
{
    Camera& first = MakeCamera();
    Camera& second = MakeCamera();
    GetRenderManager().SetCurrentCamera(&first);
    Apply(m_Named);
    Apply(m_Named);
    EXPECT_EQ(m_Device->GetGrabCount(), 1);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 1);
    Vector4f scaleOffset(9, 9, 9, 9);
    Texture* texture = Published("_Refraction", &scaleOffset);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "GrabPass Temp");
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 1);
    // The camera covers the device's 640 x 480 back buffer.
    EXPECT_EQ(texture->GetDataWidth(), 640);
    EXPECT_EQ(texture->GetDataHeight(), 480);
    EXPECT_EQ(static_cast<RenderTexture*>(texture)->GetColorFormat(), m_Device->GetDefaultRTFormat());
    EXPECT_EQ(scaleOffset.x, 1.0f);
    EXPECT_EQ(scaleOffset.y, 1.0f);
    EXPECT_EQ(scaleOffset.z, 0.0f);
    EXPECT_EQ(scaleOffset.w, 0.0f);
    // The copy covers the camera's render rectangle.
    EXPECT_EQ(m_Device->grab, RectInt(0, 0, 640, 480));

    first.CleanupAfterRender();
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
    GetRenderManager().SetCurrentCamera(&second);
    Apply(m_Named);
    Apply(m_Named);
    EXPECT_EQ(m_Device->GetGrabCount(), 2);
}

// An unnamed grab copies every time, publishing "_GrabTexture"; the previous
// temporary goes back first, so the second grab takes the same texture.
TEST_F(GrabPassTest, UnnamedGrabCopiesEveryTime)
{
    Camera& camera = MakeCamera();
    GetRenderManager().SetCurrentCamera(&camera);
    Apply(m_Unnamed);
    Texture* first = Published("_GrabTexture");
    ASSERT_NE(first, nullptr);
    Apply(m_Unnamed);
    EXPECT_EQ(m_Device->GetGrabCount(), 2);
    EXPECT_EQ(Published("_GrabTexture"), first);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 1);
    camera.CleanupAfterRender();
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 1);
}

// An HDR camera grabs into the device's default HDR format; a grab while a
// render texture is active takes that texture's size.
TEST_F(GrabPassTest, HDRCameraAndActiveTextureSize)
{
    Camera& camera = MakeCamera();
    camera.SetHDR(true);
    GetRenderManager().SetCurrentCamera(&camera);
    RenderTexture* target = DescribeRenderTexture(Produce<RenderTexture>(), 40, 24);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    Apply(m_Unnamed);
    RenderTexture* grabbed = static_cast<RenderTexture*>(Published("_GrabTexture"));
    ASSERT_NE(grabbed, nullptr);
    EXPECT_EQ(grabbed->GetColorFormat(), m_Device->GetDefaultHDRRTFormat());
    EXPECT_EQ(grabbed->GetDataWidth(), 40);
    EXPECT_EQ(grabbed->GetDataHeight(), 24);
    RenderTexture::SetActive(nullptr);
}

// Forgetting drops the textures without giving them back (the pool's
// clean-up destroys them).
TEST_F(GrabPassTest, ForgetKeepsThePoolAsItIs)
{
    Camera& camera = MakeCamera();
    GetRenderManager().SetCurrentCamera(&camera);
    Apply(m_Unnamed);
    Apply(m_Named);
    ForgetGrabPassTextures();
    ReleaseGrabPassTextures();
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 2);
}
} // namespace
