// The default skin as the data builder writes it into the default resources:
// loaded by the style module, installed by GUI.skin = null, its twenty
// styles found by name with backgrounds that tell the states apart.
#include "StyleTestSupport.h"
#include "files/BuiltinResources.h"
#include "files/FileSystem.h"
#include "gui/GUIState.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassIDs.h"
#include "scriptapi/gui/GUI.h"
#include "scriptapi/gui/GUISkin.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scripting/MonoBehaviour.h"
#include "serialize/PersistentManager.h"
#include "tests/support/DefaultResources.h"
#include "tests/support/TempFolder.h"
#include "tests/support/SmallScreenHost.h"
#include "gfx/gles/GLESApi.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "tests/gfx/gles/GLESTestSupport.h"
#include "gui/GUIClip.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "platform/ios/GLContext.h"
#include "render/camera/RenderTexture.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include "input/ScreenManager.h"
#include <array>
#include <cstdlib>
#include <set>

namespace QE = QuarnEngine;

namespace
{
// Adds the file system and persistent manager that loading the built-in resources needs. TearDown
// undoes this in reverse, starting with the loaded resources.
class DefaultSkinTest : public styletest::StyleTest
{
protected:
    void SetUp() override
    {
        StyleTest::SetUp();
        CreateFileSystem();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        // Unloaded first, while the persistent manager and the file system still exist.
        GetBuiltinResourceTable().UnloadAllResources();
        CleanupPersistentManager();
        DestroyFileSystem();
        StyleTest::TearDown();
    }
};

TEST_F(DefaultSkinTest, TheDefaultResourcesHoldTheSkinThatGUISkinNoneInstalls)
{
    TempFolder folder;
    const ProgramRun made = UseDefaultResourcesOf(QUARN_MAKE_DATA_PROGRAM, folder / "Data");
    // A non-zero status ends the test here with the program's own output, as none of the lookups
    // below could then mean anything.
    ASSERT_EQ(made.status, 0) << made.output;

    // The 26 skin textures (local IDs 11001 to 11026) load, each its own.
    std::set<int> textures;
    for (const BuiltinResourceTable::Resource& resource : GetBuiltinResourceTable().GetResources())
    {
        // Both ends belong to the range: 11026 - 11001 + 1 = 26. Resources with other IDs are
        // passed over.
        if (resource.localID < 11001 || resource.localID > 11026)
            continue;
        Texture2D* texture = GetBuiltinResourceTable().GetResource<Texture2D>(resource.name);
        ASSERT_NE(texture, nullptr) << resource.name;
        EXPECT_GT(texture->GetDataWidth(), 0) << resource.name;
        // Collected as instance IDs in a set, so two names that led to one texture would count
        // once and leave 25 instead of 26.
        textures.insert(texture->GetInstanceID());
    }
    EXPECT_EQ(textures.size(), 26u);
    // The space inside the word is part of the name looked up. Keep the spelling, since the test
    // asks for exactly this name.
    ASSERT_NE(GetBuiltinResourceTable().GetResource<Texture2D>("GameSkin/slidert humb hover.png"), nullptr);

    MonoBehaviour* behaviour = GetDefaultGUISkin(0);
    ASSERT_NE(behaviour, nullptr);
    auto* skin = static_cast<QE::GUISkin*>(mrt::IsInstance(static_cast<mrt::Object*>(behaviour->GetInstance()),
                                                            mrt::GetClass<QE::GUISkin>()));
    // Loaded whole, with nothing reported.
    for (const scenetest::LogEntry& e : scenetest::TakeLog())
        ADD_FAILURE() << e.message;
    // Checked after the log has been reported, because a failed ASSERT leaves the test at once and
    // would hide the load messages that explain a null skin.
    ASSERT_NE(skin, nullptr);

    // GUI.skin = null inside a GUI call installs the default skin.
    GetGUIState().m_OnGUIDepth = 1;
    QE::GUI::set_skin(nullptr);
    EXPECT_EQ(QE::GUI::get_skin(), skin);
    // Depth 1 stood for being inside a GUI call. The check above is an EXPECT, so this reset is
    // reached even when it fails.
    GetGUIState().m_OnGUIDepth = 0;

    const char* styles[] = {"box",
                            "button",
                            "toggle",
                            "label",
                            "window",
                            "textfield",
                            "textarea",
                            "horizontalslider",
                            "horizontalsliderthumb",
                            "verticalslider",
                            "verticalsliderthumb",
                            "horizontalscrollbar",
                            "horizontalscrollbarthumb",
                            "horizontalscrollbarleftbutton",
                            "horizontalscrollbarrightbutton",
                            "verticalscrollbar",
                            "verticalscrollbarthumb",
                            "verticalscrollbarupbutton",
                            "verticalscrollbardownbutton",
                            "scrollview"};
    // Holds the style pointers, not the names. If several names led to one shared style, each
    // lookup would pass on its own, but the set would end up smaller than 20.
    std::set<QE::GUIStyle*> found;
    for (const char* name : styles)
    {
        QE::GUIStyle* style = skin->FindStyle(sat::Str(name));
        ASSERT_NE(style, nullptr) << name;
        found.insert(style);
    }
    EXPECT_EQ(found.size(), 20u);

    // The button's states show the button textures.
    const ::GUIStyle& button = *static_cast<::GUIStyle*>(skin->m_Button->m_Ptr);
    // Compares texture objects, not pixels: the style must refer to the very texture that the
    // table returns for the name.
    EXPECT_EQ(button.m_Normal.GetBackground(), GetBuiltinResourceTable().GetResource<Texture2D>("GameSkin/button.png"));
    EXPECT_EQ(button.m_Hover.GetBackground(),
              GetBuiltinResourceTable().GetResource<Texture2D>("GameSkin/button hover.png"));
    EXPECT_EQ(button.m_Active.GetBackground(),
              GetBuiltinResourceTable().GetResource<Texture2D>("GameSkin/button active.png"));
    EXPECT_EQ(button.m_Border.m_Left, 4);
}

// The default skin's button drawn on the OpenGL ES device over surfaceless
// EGL, read back: its normal, hover and active textures in the three states.
class DefaultSkinGLESTest : public DefaultSkinTest
{
protected:
    static const int kWidth = 64;
    static const int kHeight = 32;

    // On each early return, by skip or failed ASSERT, m_Device is still null, and TearDown runs
    // all the same. The device work is therefore guarded there by m_Device and the host by
    // m_HostRunning.
    void SetUp() override
    {
        DefaultSkinTest::SetUp();
        std::string reason;
        if (!ios::IsGLAvailable(&reason))
            GTEST_SKIP() << "no EGL display: " << reason;
        std::string error;
        ASSERT_NE(StartSmallScreenHost(m_HostFolder, "64 x 32", &error), nullptr) << error;
        m_HostRunning = true;
        // An earlier test in the process may have chosen the API already, so it is selected only
        // while none is set. The assert below then requires OpenGL ES 3 in both cases.
        if (QuarnSelectedRenderingAPI() == apiNone)
        {
            const int preferences[] = {apiOpenGLES3};
            SelectRenderingAPI(preferences, 1);
        }
        ASSERT_EQ(QuarnSelectedRenderingAPI(), apiOpenGLES3);
        // Copied before the device is created, so that TearDown puts back the values from before
        // its creation.
        m_SavedCaps = GetGraphicsCaps();
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxLevelES3));
        ASSERT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device);
        SetRealGfxDevice(m_Device);
        m_Color = m_Device->CreateRenderColorSurface(TextureID(), kWidth, kHeight, 1, 1, 2, 0, 0);
        m_Depth = m_Device->CreateRenderDepthSurface(TextureID(), kWidth, kHeight, 1, 2, 2, 0);
        m_Device->SetBackBufferColorSurface(m_Color);
        m_Device->SetBackBufferDepthSurface(m_Depth);
        CreateScreenManager();
        m_SavedScreen = GetIPhoneScreenRecord();
        // The screen record is given the size of the render target, so that screen, viewport and
        // button rectangle are all 64 x 32. The record is shared, hence the copy taken first.
        GetIPhoneScreenRecord().screenWidth = kWidth;
        GetIPhoneScreenRecord().screenHeight = kHeight;
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // Each of the three may be null and is then skipped. They go while the device is still
            // set, as do the resources, shaders and back buffer surfaces below.
            for (Object* object : {static_cast<Object*>(GetGUITextureClipMaterial()),
                                   static_cast<Object*>(GetGUITextClipMaterial()),
                                   static_cast<Object*>(GetGUIClipTexture())})
                if (object != nullptr)
                    DestroySingleObject(object);
            ResetGUIStyleGlobals();
            GetBuiltinResourceTable().UnloadAllResources();
            CleanupShaders();
            GetIPhoneScreenRecord() = m_SavedScreen;
            ReleaseScreenManager();
            RenderTexture::SetActive(nullptr);
            DestroyTestBackBuffer(*m_Device, m_Color, m_Depth);
            DestroyMeshVertexFormatManager();
            // Both global pointers are cleared before the device is deleted, so that neither is
            // left pointing at a deleted device.
            SetGfxDevice(nullptr);
            SetRealGfxDevice(nullptr);
            m_Device->DeleteDevice();
            m_Device = nullptr;
            GetGraphicsCaps() = m_SavedCaps;
        }
        DestroyMainDisplay();
        // Outside the device block, because the host starts before the device and may be running
        // when no device was made.
        if (m_HostRunning)
            ios::Host::Shutdown();
        DefaultSkinTest::TearDown();
    }
    void BindBackBuffer() { BindTestBackBuffer(*m_Device, m_Color, m_Depth); }
    // The button drawn over the whole target in one state; the pixels read
    // back, row 0 at the bottom.
    std::vector<uint8_t> DrawButton(const ::GUIStyle& button, bool hover, bool active)
    {
        m_Device->BeginFrame();
        RenderTexture::SetActive(nullptr);
        BindBackBuffer();
        m_Device->SetViewport(RectInt(0, 0, kWidth, kHeight));
        // Opaque black is far from each expected colour. A button that drew nothing reads 0, 0, 0
        // and fails even the frame check, as 40 - 0 is more than 3.
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        GUIState& state = GetGUIState();
        GUIEventRecord& event = state.GetCurrentEvent();
        event.type = kGUIRepaint;
        // Well outside the target, so that the state drawn follows from the hover and active
        // arguments and not from the pointer.
        event.mousePosition = Vector2f(-100.0f, -100.0f);
        state.m_ClipState.BeginOnGUI(event);
        Matrix4x4f identity;
        identity.SetIdentity();
        m_Device->SetWorldMatrix(identity);
        button.Draw(state, Rectf(0, 0, float(kWidth), float(kHeight)), GUIContent(), hover, active, false, false);
        state.m_ClipState.EndOnGUI(event);
        m_Device->EndFrame();
        // The target is bound again after the frame has ended, so that the read-back comes from
        // m_Color whatever EndFrame left bound.
        RenderTexture::SetActive(nullptr);
        BindBackBuffer();
        // Four bytes per pixel, 64 * 32 * 4 = 8192 in all. They start at zero, so a capture that
        // writes nothing also reads as black.
        std::vector<uint8_t> pixels(kWidth * kHeight * 4, 0);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        return pixels;
    }
    static std::array<int, 3> At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        // Rows follow one another without padding. Pixel (10, 10) starts at (10 * 64 + 10) * 4 =
        // 2600; the fourth byte, alpha, is left out.
        const size_t i = (size_t(y) * kWidth + size_t(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    static bool Near(const std::array<int, 3>& a, const std::array<int, 3>& b)
    {
        // Each channel may differ by up to 3, which leaves room for rounding: for 96, the values
        // 93 to 99 pass and 100 fails.
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] - b[c]) > 3)
                return false;
        return true;
    }

    TempFolder m_HostFolder;
    bool m_HostRunning = false;
    GfxDeviceGLES* m_Device = nullptr;
    RenderSurfaceHandle m_Color;
    RenderSurfaceHandle m_Depth;
    GraphicsCaps m_SavedCaps;
    IPhoneScreenRecord m_SavedScreen;
};

TEST_F(DefaultSkinGLESTest, TheDefaultButtonShowsItsNormalHoverAndActiveTextures)
{
    TempFolder folder;
    const ProgramRun made = UseDefaultResourcesOf(QUARN_MAKE_DATA_PROGRAM, folder / "Data");
    ASSERT_EQ(made.status, 0) << made.output;
    MonoBehaviour* behaviour = GetDefaultGUISkin(0);
    ASSERT_NE(behaviour, nullptr);
    auto* skin = static_cast<QE::GUISkin*>(mrt::IsInstance(static_cast<mrt::Object*>(behaviour->GetInstance()),
                                                            mrt::GetClass<QE::GUISkin>()));
    ASSERT_NE(skin, nullptr);
    const ::GUIStyle& button = *static_cast<::GUIStyle*>(skin->m_Button->m_Ptr);

    // The skin's button fills: grey, blue when hovered, orange when pressed;
    // a dark frame around each.
    const struct
    {
        const char* state;
        // The active case sets hover as well, so it also shows that active wins over hover: orange
        // is expected, not blue.
        bool hover, active;
        std::array<int, 3> fill;
    } states[] = {
        {"normal", false, false, {96, 96, 96}},
        {"hover", true, false, {64, 128, 208}},
        {"active", true, true, {208, 128, 48}},
    };
    const std::array<int, 3> frame = {40, 40, 40};
    for (const auto& c : states)
    {
        SCOPED_TRACE(c.state);
        const std::vector<uint8_t> pixels = DrawButton(button, c.hover, c.active);
        // The fill is sampled at (32, 16) and at (10, 10), beyond the left border of 4. The frame
        // is sampled at the left edge (0, 16), the right edge (63, 5) and the bottom row (32, 0).
        EXPECT_TRUE(Near(At(pixels, kWidth / 2, kHeight / 2), c.fill));
        EXPECT_TRUE(Near(At(pixels, 10, 10), c.fill));
        EXPECT_TRUE(Near(At(pixels, 0, kHeight / 2), frame));
        EXPECT_TRUE(Near(At(pixels, kWidth - 1, 5), frame));
        EXPECT_TRUE(Near(At(pixels, kWidth / 2, 0), frame));
    }
}
} // namespace
