// One GUI button through whole frames of the player loop: a touch injected
// through the device host becomes the GUI's pointer events, which the GUI
// manager hands to a script's OnGUI; the button answers true on the release.
#include "tests/scriptapi/CoreApiTestSupport.h"
#include "tests/scripting/MonoManagerTestSupport.h"
#include "tests/game/TouchSupport.h"
#include "tests/support/TestHost.h"
#include "core/threads/ThreadID.h"
#include "gui/GUIManager.h"
#include "gui/GUIState.h"
#include "platform/runtime/MrtFinalizers.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/MessageHandler.h"
#include "scene/ObjectRegistry.h"
#include "scene/TimeManager.h"
#include "scriptapi/RegisterInternalCalls.h"
#include "scriptapi/app/UnhandledExceptionHandler.h"
#include "scriptapi/gui/Event.h"
#include "scriptapi/gui/GUI.h"
#include "scriptapi/gui/GUISkin.h"
#include "scripting/MonoBehaviour.h"
#include "shell/player/PlayerLoop.h"
#include "tests/gfx/gles/ShaderFileSupport.h"
#include "files/BuiltinResources.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/GLESApi.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "tests/gfx/gles/GLESTestSupport.h"
#include "gui/GUIClip.h"
#include "gui/GUIStyle.h"
#include "platform/ios/GLContext.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/textures/SharedTextureData.h"
#include "render/textures/Texture2D.h"
#include "scriptapi/gui/GUIContent.h"
#include "scriptapi/gui/GUIStyle.h"
#include "shell/Classes/Quarn/DisplayManager.h"
#include "shell/Classes/QuarnAppControllerRendering.h"
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

namespace QE = QuarnEngine;

namespace guiframe
{
// What the script saw: "<event type>:<button result>" per GUI call, and the
// GUI manager's mouse-used flag at each Update.
std::vector<std::string> g_ButtonCalls;
std::vector<bool> g_ButtonMouseUsed;
// Shared by both scripts. This plain pointer does not keep the skin alive; the handle taken in
// SetUp does.
QE::GUISkin* g_ButtonSkin = nullptr;

struct ButtonScript : QE::MonoBehaviour
{
    void OnGUI()
    {
        // Read before the button runs, because a button that takes the event changes its type to
        // used, and the record would then show that type instead of the one delivered.
        const int type = GetGUIState().GetCurrentEvent().type;
        QE::GUI::set_skin(g_ButtonSkin);
        const bool pressed = QE::GUI::Button(QE::Rect(50, 50, 100, 40), sat::Str("Press"));
        g_ButtonCalls.push_back(std::to_string(type) + ":" + (pressed ? "true" : "false"));
    }
    // Adds one entry per frame, so entry 1 belongs to the second frame. The flag is already set in
    // the frame of the press, since the GUI gets its pointer events before Update runs.
    void Update() { g_ButtonMouseUsed.push_back(GetGUIManager().mouseUsed); }
};
// Draws a box with the skin's box style over the top left of the screen.
int g_BoxRepaints = 0;
struct BoxScript : QE::MonoBehaviour
{
    void OnGUI()
    {
        QE::GUI::set_skin(g_ButtonSkin);
        // OnGUI also runs for layout, so the type is checked to count just the calls that draw.
        if (GetGUIState().GetCurrentEvent().type == kGUIRepaint)
            ++g_BoxRepaints;
        QE::GUI::Box(QE::Rect(0, 0, 100, 50), QE::GUIContent::Temp(sat::Str("")), g_ButtonSkin->get_box());
    }
};
MRT_CLASS(BoxScript, QE::MonoBehaviour, "Game.dll", "GUIFrameTests", "BoxScript")
{
    c.Method<&BoxScript::OnGUI>("OnGUI");
}
MRT_CLASS(ButtonScript, QE::MonoBehaviour, "Game.dll", "GUIFrameTests", "ButtonScript")
{
    c.Method<&ButtonScript::OnGUI>("OnGUI");
    c.Method<&ButtonScript::Update>("Update");
}
} // namespace guiframe

namespace
{
using namespace guiframe;

void IgnoreFrameTerminateRequest() {}

// Offset that places the host's clock on the fixture's time line, so switching to the host's clock
// does not make time jump.
double s_FrameHostBase = 0.0;
// Reads the current host, so it must not stay installed as the realtime clock once the host is
// shut down.
double FrameHostNow() { return s_FrameHostBase + ios::Host::Current()->GetClock().Now(); }

// Adds to the scene fixture what a whole frame needs: the managed runtime, the time manager, the
// GUI manager and state, and a device host with a virtual clock through which touches arrive. A
// test adds scripts, puts a touch down or lifts it, calls Frame, and then reads what the scripts
// left in the global lists. As time moves only in Frame, the frames do not depend on the speed of
// the machine.
class GUIFrameTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        SetMainThreadID(GetCurrentThreadID());
        sat::StartRuntime();
        QE::SetUnhandledExceptionTerminator(&IgnoreFrameTerminateRequest);
        ManagerTest::SetUp();
        CreateMessageDispatchTable();
        RunClassInitializers();
        BuildMessageDispatchTables();
        RunClassPostInitializers();
        MonoManager* manager = Produce<MonoManager>();
        Forget(manager);
        LoadOurAssemblies(*manager);
        m_Time = &InstallTimeManager();
        CreateGUIManager();
        CreateGUIState();

        std::string error;
        m_Host = ios::Host::Start(VirtualTimeHostOptions(m_Folder), &error);
        ASSERT_NE(m_Host, nullptr) << error;
        // At this moment FrameHostNow gives exactly s_Now. If s_Now were 10 and the host's clock
        // 3, the base would be 7, and a later host time of 3.02 would read as 10.02.
        s_FrameHostBase = s_Now - m_Host->GetClock().Now();
        TimeManager::SetRealtimeClock(&FrameHostNow);
        m_Touches.Install(Produce<InputManager>());

        g_ButtonSkin = static_cast<QE::GUISkin*>(mrt::ObjectNew(mrt::GetClass<QE::GUISkin>()));
        // The object is allocated first and its constructor called by hand, as nothing does this
        // on its own when native code makes the object.
        g_ButtonSkin->Constructor();
        g_ButtonSkin->Apply();
        // The handle keeps the skin alive while no script object refers to it. TearDown has to
        // free it, or the skin would outlive the test.
        m_SkinHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(g_ButtonSkin));
        g_ButtonCalls.clear();
        g_ButtonMouseUsed.clear();
        scenetest::ClearLog();
    }
    void TearDown() override
    {
        for (int id : m_GameObjects)
            if (Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectWithChecks(object, false);
        ScriptingGCHandleFree(m_SkinHandle);
        g_ButtonSkin = nullptr;
        // Run after the skin's handle is freed and before the GUI state goes, because finalizing
        // an event that is still current has to give that state a record of its own.
        mrt::RunAllFinalizers();
        m_Touches.Uninstall();
        // The clock is switched back before the host shuts down, since FrameHostNow reads the
        // host.
        TimeManager::SetRealtimeClock(&ManagerTest::Now);
        // The host is null when it failed to start; TearDown runs in that case too.
        if (m_Host != nullptr)
            ios::Host::Shutdown();
        QE::GetEventStatics()->s_Current = nullptr;
        ReleaseInternalCallStatics();
        DestroyGUIState();
        DestroyGUIManager();
        ManagerTest::TearDown();
    }

    template<class T>
    void AddScript(const char* name)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithTransform(name);
        gameObject.Activate();
        m_GameObjects.push_back(gameObject.GetInstanceID());
        std::string error;
        // A failed ASSERT leaves this helper but not the test that called it, so the calling test
        // goes on without the script.
        ASSERT_NE(AddComponentWithScriptClass(gameObject, ClassID::MonoBehaviour, mrt::GetClass<T>(), error), nullptr)
            << error;
    }
    void AddButtonScript() { AddScript<ButtonScript>("Button"); }

    // Moves the host's clock on and runs one frame of the player loop with
    // the frame's touches published.
    void Frame(bool batchMode = true)
    {
        // A step of 0.02 seconds is a steady 50 frames per second.
        m_Host->GetClock().AdvanceTo(m_Host->GetClock().Now() + 0.02);
        // The fixture's own time follows the host's clock, so code reading either one sees the
        // same moment.
        s_Now = FrameHostNow();
        // Touches are published before the loop step, so the frame that follows already sees a
        // press or release made just before this call.
        gametest::TouchRoad::PublishFrame();
        QuarnPlayerLoopStep(batchMode);
    }
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        calls.swap(g_ButtonCalls);
        return calls;
    }

    TempFolder m_Folder;
    ios::Host* m_Host = nullptr;
    gametest::TouchRoad m_Touches;
    TimeManager* m_Time = nullptr;
    ScriptingGCHandle m_SkinHandle = 0;
    std::vector<int> m_GameObjects;
};

TEST_F(GUIFrameTest, ATouchPressesAndReleasesAButtonOfAnOnGUIScript)
{
    AddButtonScript();
    // A frame without touches: the button is laid out and painted, the
    // pointer is nobody's.
    Frame();
    // The text from the colon on is the button's answer. The number of calls and their types are
    // left open, as a frame brings layout and repaint calls.
    for (const std::string& call : TakeCalls())
        EXPECT_EQ(call.substr(call.find(':')), ":false") << call;
    ASSERT_EQ(g_ButtonMouseUsed.size(), 1u);
    EXPECT_FALSE(g_ButtonMouseUsed[0]);

    // Pixels (100, 330) from the bottom left of the 400 x 400 screen are GUI
    // point (100, 70), inside the button.
    const std::string down = std::to_string(kGUIMouseDown);
    const std::string up = std::to_string(kGUIMouseUp);
    // The touch stays down until Up is called with this id, so press and release fall into
    // separate frames.
    const uint64_t touch = gametest::TouchRoad::Down(100.0f, 330.0f);
    Frame();
    const std::vector<std::string> pressed = TakeCalls();
    // The list is searched and not compared as a whole, because the frame's layout and repaint
    // calls are in it too. A press by itself answers false; the click counts once the pointer is
    // let go over the button.
    EXPECT_NE(std::find(pressed.begin(), pressed.end(), down + ":false"), pressed.end())
        << ::testing::PrintToString(pressed);
    EXPECT_NE(GetGUIState().m_ControlState->hotControl, 0) << "the button holds the pointer";
    ASSERT_EQ(g_ButtonMouseUsed.size(), 2u);
    EXPECT_TRUE(g_ButtonMouseUsed[1]) << "the press was the GUI's";

    ASSERT_TRUE(gametest::TouchRoad::Up(touch));
    Frame();
    const std::vector<std::string> released = TakeCalls();
    EXPECT_NE(std::find(released.begin(), released.end(), up + ":true"), released.end())
        << ::testing::PrintToString(released);
    // The button gives the pointer up on release; a value left here would keep later mouse events
    // from other controls.
    EXPECT_EQ(GetGUIState().m_ControlState->hotControl, 0);
    ASSERT_EQ(g_ButtonMouseUsed.size(), 3u);
    // The release is the GUI's as well, although no control holds the pointer any more when Update
    // runs.
    EXPECT_TRUE(g_ButtonMouseUsed[2]);
}

// The same on the OpenGL ES device over surfaceless EGL, frames rendered:
// a camera clears the 400 x 400 screen to blue, then the frame's GUI repaint
// draws an OnGUI script's box (a 2-pixel red frame around white) over it.
int s_FrameShaderIDs[4] = {0, 0, 0, 0};
// Turns a built-in resource's local id into the instance id of a shader the fixture made. It is
// registered as a plain function and can capture nothing, so the ids are in a static array, in the
// order of the files list in SetUp. An unknown id gives 0, meaning no object.
int FrameShaderID(const std::string&, int64_t localID)
{
    switch (localID)
    {
        case 17: return s_FrameShaderIDs[0];
        case 9000: return s_FrameShaderIDs[1];
        case 9001: return s_FrameShaderIDs[2];
        case 9002: return s_FrameShaderIDs[3];
        default: return 0;
    }
}

// Puts a real rendering device under the frame fixture: colour and depth surfaces that stand in
// for the screen, the shaders the GUI draws with, a background for the box style and a camera that
// just clears. Without an EGL display the tests are skipped. m_Device shows how far SetUp came,
// and TearDown undoes the rendering part if it is set.
class GUIFrameGLESTest : public GUIFrameTest
{
protected:
    static const int kSize = gametest::TouchRoad::kScreenPixels;

    void SetUp() override
    {
        GUIFrameTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string reason;
        if (!ios::IsGLAvailable(&reason))
            GTEST_SKIP() << "no EGL display: " << reason;
        // The choice of API outlives a single test, so it is made just when none has been made
        // yet; the check below then covers both cases.
        if (QuarnSelectedRenderingAPI() == apiNone)
        {
            const int preferences[] = {apiOpenGLES3};
            SelectRenderingAPI(preferences, 1);
        }
        ASSERT_EQ(QuarnSelectedRenderingAPI(), apiOpenGLES3);
        // Saved before the device is created and the capabilities are changed, so that TearDown
        // can put them back for later tests.
        m_SavedCaps = GetGraphicsCaps();
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxLevelES3));
        ASSERT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device);
        SetRealGfxDevice(m_Device);
        GetGraphicsCaps().clearHonoursViewport = true;
        m_Color = m_Device->CreateRenderColorSurface(TextureID(), kSize, kSize, 1, 1, 2, 0, 0);
        m_Depth = m_Device->CreateRenderDepthSurface(TextureID(), kSize, kSize, 1, 2, 2, 0);
        // Without a window these surfaces take the place of the screen: the frame is drawn into
        // them and ReadFrame reads it back.
        m_Device->SetBackBufferColorSurface(m_Color);
        m_Device->SetBackBufferDepthSurface(m_Depth);
        CreateRenderManager();
        GetRenderManager().SetWindowRect(Rectf(0, 0, float(kSize), float(kSize)));
        const char* files[] = {"Internal-ErrorShader.shader", "Internal-GUITextureClip.shader",
                               "Internal-GUITextureClipText.shader", "Internal-GUITexture.shader"};
        for (int i = 0; i < 4; ++i)
        {
            Shader* shader = static_cast<Shader*>(ProduceObject(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
            shader->SetScriptText(ReadShaderFile(files[i]));
            EXPECT_TRUE(shader->IsSupported()) << files[i];
            // Entry i must match file i, because FrameShaderID picks the shader by its position.
            s_FrameShaderIDs[i] = shader->GetInstanceID();
        }
        GetBuiltinResourceTable().RegisterBuiltinResources(&FrameShaderID);

        // The box's background: an 8 x 8 red frame around white.
        m_Frame = static_cast<Texture2D*>(ProduceObject(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_TRUE(m_Frame->InitTexture(8, 8, kTexFormatRGBA32, 0));
        // Point filtering keeps red and white from blending where the texture is stretched; a
        // mixed colour would read as "?" in At.
        m_Frame->SetFilterMode(0);
        uint8_t* texels = m_Frame->GetTexData()->GetData();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                // Columns and rows 0, 1, 6 and 7 are red, which leaves 4 x 4 white texels in the
                // middle.
                const bool edge = x < 2 || y < 2 || x >= 6 || y >= 6;
                const uint8_t texel[4] = {255, uint8_t(edge ? 0 : 255), uint8_t(edge ? 0 : 255), 255};
                memcpy(texels + (y * 8 + x) * 4, texel, 4);
            }
        m_Frame->UploadTexture(true);
        ::GUIStyle& box = *static_cast<::GUIStyle*>(g_ButtonSkin->get_box()->m_Ptr);
        box.m_Normal.m_Background = PPtr<Texture2D>(m_Frame->GetInstanceID());
        // The border equals the red frame's width, so the edges keep their 2 pixels while the
        // white middle is stretched to fill the 100 x 50 box.
        box.m_Border = ::RectOffset{2, 2, 2, 2};

        Quarn::GameObject& camera = CreateGameObjectWithComponents("Camera", "Transform", "Camera", nullptr);
        m_GameObjects.push_back(camera.GetInstanceID());
        Camera& component = *camera.QueryComponent<Camera>();
        component.SetClearFlags(Camera::kClearSolidColor);
        component.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
        // An empty mask makes the camera draw no objects, so its whole picture is the blue clear
        // colour.
        component.SetCullingMask(0);
    }
    void TearDown() override
    {
        // The device is null if SetUp skipped or failed before creating it; the base clean-up is
        // then sufficient.
        if (m_Device != nullptr)
        {
            // The objects are destroyed while the device and render manager still exist, as a
            // camera and its resources may need them. The list is cleared afterwards, which leaves
            // nothing for the base TearDown to repeat.
            for (int id : m_GameObjects)
                if (Object* object = FindObjectInInstanceIDMap(id))
                    DestroyObjectWithChecks(object, false);
            m_GameObjects.clear();
            // The materials go before the shaders they use. GetGUIClipTexture makes the texture if
            // it does not exist, so a new one may be made here just to be destroyed.
            for (Object* object : {static_cast<Object*>(GetGUITextureClipMaterial()),
                                   static_cast<Object*>(GetGUITextClipMaterial()),
                                   static_cast<Object*>(GetGUIClipTexture()), static_cast<Object*>(m_Frame)})
                if (object != nullptr)
                    DestroySingleObject(object);
            // The style code's globals must not refer to the objects destroyed above when the next
            // test draws.
            ResetGUIStyleGlobals();
            for (int& id : s_FrameShaderIDs)
            {
                if (Object* shader = FindObjectInInstanceIDMap(id))
                    DestroySingleObject(shader);
                id = 0;
            }
            // An empty table takes the place of the one that knows FrameShaderID, whose shaders
            // are gone.
            GetBuiltinResourceTable() = BuiltinResourceTable();
            CleanupShaders();
            DestroyRenderManager();
            RenderTexture::SetActive(nullptr);
            DestroyTestBackBuffer(*m_Device, m_Color, m_Depth);
            DestroyMeshVertexFormatManager();
            // Both device pointers are cleared before the device is deleted, so that no later call
            // can reach it through them.
            SetGfxDevice(nullptr);
            SetRealGfxDevice(nullptr);
            m_Device->DeleteDevice();
            m_Device = nullptr;
            GetGraphicsCaps() = m_SavedCaps;
            DestroyMainDisplay();
        }
        GUIFrameTest::TearDown();
    }
    std::vector<uint8_t> ReadFrame()
    {
        RenderTexture::SetActive(nullptr);
        // The frame may have ended with another target bound, so the surfaces are bound again
        // before reading.
        BindTestBackBuffer(*m_Device, m_Color, m_Depth);
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4, 0);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }
    // The colour at GUI point (x, y) (rows down from the top).
    static std::string At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        // The pixels are stored from the bottom row up with 4 bytes each, while GUI rows count
        // from the top. GUI point (50, 25) is in row 400 - 1 - 25 = 374, so its index is (374 *
        // 400 + 50) * 4 = 598600.
        const size_t i = (size_t(kSize - 1 - y) * kSize + size_t(x)) * 4;
        // The wide bands absorb small rounding differences, while a value from 50 to 200 gives
        // "?", which matches no expected colour and so exposes blending.
        auto level = [](uint8_t v) { return v > 200 ? '1' : v < 50 ? '0' : '?'; };
        return std::string{level(pixels[i]), level(pixels[i + 1]), level(pixels[i + 2])};
    }

    GfxDeviceGLES* m_Device = nullptr;
    RenderSurfaceHandle m_Color;
    RenderSurfaceHandle m_Depth;
    GraphicsCaps m_SavedCaps;
    Texture2D* m_Frame = nullptr;
};

TEST_F(GUIFrameGLESTest, TheFramesRepaintDrawsAnOnGUIBoxOverTheCamerasPicture)
{
    AddScript<BoxScript>("Box");
    // The counter is a global that the fixture does not reset, so the test does it before its
    // frame.
    g_BoxRepaints = 0;
    // Batch mode is off, so the frame is rendered: first the camera's clear, then the GUI's
    // repaint.
    Frame(false);
    EXPECT_EQ(g_BoxRepaints, 1);
    const std::vector<uint8_t> pixels = ReadFrame();
    const std::string red = "100", white = "111", blue = "001";
    EXPECT_EQ(At(pixels, 0, 0), red);
    EXPECT_EQ(At(pixels, 1, 25), red);
    EXPECT_EQ(At(pixels, 50, 25), white);
    // The box covers columns 0 to 99 and rows 0 to 49, so (98, 48) is in the last two of both. The
    // points at column 100 and row 50 are the first ones outside, and blue there proves that the
    // box is not a pixel too large.
    EXPECT_EQ(At(pixels, 98, 48), red);
    EXPECT_EQ(At(pixels, 100, 25), blue);
    EXPECT_EQ(At(pixels, 50, 50), blue);
    EXPECT_EQ(At(pixels, 300, 300), blue);
}
} // namespace
