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
QE::GUISkin* g_ButtonSkin = nullptr;

struct ButtonScript : QE::MonoBehaviour
{
    void OnGUI()
    {
        const int type = GetGUIState().GetCurrentEvent().type;
        QE::GUI::set_skin(g_ButtonSkin);
        const bool pressed = QE::GUI::Button(QE::Rect(50, 50, 100, 40), sat::Str("Press"));
        g_ButtonCalls.push_back(std::to_string(type) + ":" + (pressed ? "true" : "false"));
    }
    void Update() { g_ButtonMouseUsed.push_back(GetGUIManager().mouseUsed); }
};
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

double s_FrameHostBase = 0.0;
double FrameHostNow() { return s_FrameHostBase + ios::Host::Current()->GetClock().Now(); }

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
        s_FrameHostBase = s_Now - m_Host->GetClock().Now();
        TimeManager::SetRealtimeClock(&FrameHostNow);
        m_Touches.Install(Produce<InputManager>());

        g_ButtonSkin = static_cast<QE::GUISkin*>(mrt::ObjectNew(mrt::GetClass<QE::GUISkin>()));
        g_ButtonSkin->Constructor();
        g_ButtonSkin->Apply();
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
        mrt::RunAllFinalizers();
        m_Touches.Uninstall();
        TimeManager::SetRealtimeClock(&ManagerTest::Now);
        if (m_Host != nullptr)
            ios::Host::Shutdown();
        QE::GetEventStatics()->s_Current = nullptr;
        ReleaseInternalCallStatics();
        DestroyGUIState();
        DestroyGUIManager();
        ManagerTest::TearDown();
    }

    void AddButtonScript()
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithTransform("Button");
        gameObject.Activate();
        m_GameObjects.push_back(gameObject.GetInstanceID());
        std::string error;
        ASSERT_NE(AddComponentWithScriptClass(gameObject, ClassID::MonoBehaviour, mrt::GetClass<ButtonScript>(), error),
                  nullptr)
            << error;
    }

    // Moves the host's clock on and runs one frame of the player loop with
    // the frame's touches published.
    void Frame()
    {
        m_Host->GetClock().AdvanceTo(m_Host->GetClock().Now() + 0.02);
        s_Now = FrameHostNow();
        gametest::TouchRoad::PublishFrame();
        QuarnPlayerLoopStep(true);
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
    for (const std::string& call : TakeCalls())
        EXPECT_EQ(call.substr(call.find(':')), ":false") << call;
    ASSERT_EQ(g_ButtonMouseUsed.size(), 1u);
    EXPECT_FALSE(g_ButtonMouseUsed[0]);

    // Pixels (100, 330) from the bottom left of the 400 x 400 screen are GUI
    // point (100, 70), inside the button.
    const std::string down = std::to_string(kGUIMouseDown);
    const std::string up = std::to_string(kGUIMouseUp);
    const uint64_t touch = gametest::TouchRoad::Down(100.0f, 330.0f);
    Frame();
    const std::vector<std::string> pressed = TakeCalls();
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
    EXPECT_EQ(GetGUIState().m_ControlState->hotControl, 0);
    ASSERT_EQ(g_ButtonMouseUsed.size(), 3u);
    EXPECT_TRUE(g_ButtonMouseUsed[2]);
}
} // namespace
