// Script behaviours with OnGUI: joining and leaving the GUI manager, the GUI
// call around OnGUI, and a behaviour whose OnGUI throws.
#include "tests/scriptapi/CoreApiTestSupport.h"
#include "tests/scripting/MonoManagerTestSupport.h"
#include "core/threads/ThreadID.h"
#include "gui/GUIManager.h"
#include "gui/GUIState.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/MessageHandler.h"
#include "scene/ObjectRegistry.h"
#include "scriptapi/RegisterInternalCalls.h"
#include "scriptapi/app/UnhandledExceptionHandler.h"
#include "scriptapi/gui/Event.h"
#include "scriptapi/gui/GUIClip.h"
#include "scripting/MonoBehaviour.h"
#include <functional>
#include <string>
#include <vector>

namespace QE = QuarnEngine;

namespace behaviourgui
{
// Recording scripts append a line to one shared list for each GUI call they get, and the tests
// compare that list with the expected order of calls. The fixture starts the managed runtime,
// loads the script assemblies and then creates the GUI manager; AddGUIScript attaches a recording
// script to a new game object, and Dispatch sends one event through the manager. OnGUI records
// first and runs the test's action afterwards, so a call is in the list even when the action
// throws or uses the event. List and action are globals, which is why SetUp and TearDown both
// reset them.
std::vector<std::string> g_Calls;
// What OnGUI does after recording, by game-object name.
std::function<void(const std::string&)> g_Action;

struct GUIScript : QE::MonoBehaviour
{
    void OnGUI()
    {
        // The name is read from the native object behind the script, so a record tells which game
        // object's script ran.
        const std::string name = static_cast<::Object*>(m_CachedPtr)->GetName();
        GUIState& state = GetGUIState();
        const GUIEventRecord& event = state.GetCurrentEvent();
        // A record such as "A:8@15,25 depth 1" means A was called for event type 8 with the
        // pointer at (15, 25). The casts to int drop fractions, so positions that differ by less
        // than a pixel can look the same here.
        g_Calls.push_back(name + ":" + std::to_string(event.type) + "@" + std::to_string(int(event.mousePosition.x)) +
                          "," + std::to_string(int(event.mousePosition.y)) + " depth " +
                          std::to_string(state.m_OnGUIDepth));
        if (g_Action)
            g_Action(name);
    }
};
MRT_CLASS(GUIScript, QE::MonoBehaviour, "Game.dll", "GUICoreTests", "GUIScript")
{
    c.Method<&GUIScript::OnGUI>("OnGUI");
}
} // namespace behaviourgui

namespace
{
using behaviourgui::g_Action;
using behaviourgui::g_Calls;

void IgnoreTerminateRequest() {}

std::vector<std::string> TakeCalls()
{
    std::vector<std::string> calls;
    // Swapping leaves the shared list empty, so the next check sees just the calls made after this
    // one.
    calls.swap(g_Calls);
    return calls;
}

class BehaviourGUITest : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        SetMainThreadID(GetCurrentThreadID());
        sat::StartRuntime();
        // A script exception reaches the engine's unhandled-exception
        // catcher, which would end the process.
        QE::SetUnhandledExceptionTerminator(&IgnoreTerminateRequest);
        ManagerTest::SetUp();
        CreateMessageDispatchTable();
        RunClassInitializers();
        BuildMessageDispatchTables();
        RunClassPostInitializers();
        MonoManager* manager = Produce<MonoManager>();
        Forget(manager);
        LoadOurAssemblies(*manager);
        CreateGUIManager();
        // Start-up may have logged something; clearing here makes the later log counts those of
        // the test body.
        scenetest::ClearLog();
        g_Calls.clear();
        g_Action = nullptr;
    }

    void TearDown() override
    {
        // Objects go while the GUI manager they are registered with still exists. They are kept by
        // id, not by pointer, because a test may have destroyed one already, and the lookup then
        // finds nothing to destroy.
        for (int id : m_GameObjects)
            if (Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectWithChecks(object, false);
        g_Action = nullptr;
        g_Calls.clear();
        QE::GetEventStatics()->s_Current = nullptr;
        ReleaseInternalCallStatics();
        DestroyGUIManager();
        ManagerTest::TearDown();
    }

    MonoBehaviour* AddGUIScript(const char* name)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithTransform(name);
        gameObject.Activate();
        // Recorded before the script is added, so TearDown removes the game object even when
        // adding the component fails.
        m_GameObjects.push_back(gameObject.GetInstanceID());
        std::string error;
        Quarn::Component* added = AddComponentWithScriptClass(gameObject, ClassID::MonoBehaviour,
                                                              mrt::GetClass<behaviourgui::GUIScript>(), error);
        EXPECT_EQ(error, "");
        return static_cast<MonoBehaviour*>(added);
    }

    GUIEventRecord Dispatch(int type, Vector2f position)
    {
        GUIEventRecord event;
        event.type = type;
        event.mousePosition = position;
        GetGUIManager().DispatchEvent(event, true);
        // The caller gets the event as the dispatch left it: the type is kGUIUsed if a script used
        // it, and unchanged otherwise.
        return event;
    }

    std::vector<int> m_GameObjects;
};

TEST_F(BehaviourGUITest, BehavioursWithOnGUIJoinAndLeaveTheManager)
{
    MonoBehaviour* a = AddGUIScript("A");
    MonoBehaviour* b = AddGUIScript("B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetGUIManager().GetGUIBehaviourCount(), 2u);

    EXPECT_EQ(Dispatch(kGUIMouseDown, Vector2f(15.0f, 25.0f)).type, kGUIMouseDown);
    // One mouse event makes two rounds over the behaviours: a layout call (8) to A and B first,
    // then the mouse-down itself (0) to A and B.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A:8@15,25 depth 1", "B:8@15,25 depth 1", "A:0@15,25 depth 1",
                                                     "B:0@15,25 depth 1"}));
    EXPECT_EQ(GetGUIState().m_OnGUIDepth, 0);
    // The master event is the one GUI code sees.
    ASSERT_NE(QE::Event::get_current(), nullptr);
    EXPECT_EQ(QE::Event::get_current()->m_Ptr, GetGUIState().GetCurrentEventPtr());

    // Enabling and disabling reach the manager at once, with no frame in between: the count goes
    // from 2 to 1 and the next dispatch calls B alone.
    a->SetEnabled(false);
    EXPECT_EQ(GetGUIManager().GetGUIBehaviourCount(), 1u);
    Dispatch(kGUIMouseUp, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"B:8@0,0 depth 1", "B:1@0,0 depth 1"}));
    a->SetEnabled(true);
    EXPECT_EQ(GetGUIManager().GetGUIBehaviourCount(), 2u);
}

TEST_F(BehaviourGUITest, BehaviourDestroyedDuringADispatchIsSkipped)
{
    AddGUIScript("A");
    AddGUIScript("B");
    const int b = m_GameObjects[1];
    // B dies inside A's layout call, before its own first turn in this dispatch, so it must get
    // neither the layout nor the mouse-down call. The id is captured by value, and the object is
    // looked up when the action runs.
    g_Action = [b](const std::string& name) {
        if (name == "A" && GetGUIState().GetCurrentEvent().type == kGUILayout)
            DestroyObjectWithChecks(FindObjectInInstanceIDMap(b), false);
    };
    Dispatch(kGUIMouseDown, Vector2f(1.0f, 1.0f));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A:8@1,1 depth 1", "A:0@1,1 depth 1"}));
    EXPECT_EQ(GetGUIManager().GetGUIBehaviourCount(), 1u);
}

TEST_F(BehaviourGUITest, UsingTheEventStopsTheDispatch)
{
    AddGUIScript("A");
    AddGUIScript("B");
    g_Action = [](const std::string& name) {
        // Clips pushed and popped in the script's own coordinates.
        QE::GUIClip::Push(QE::Rect(10.0f, 20.0f, 50.0f, 50.0f), QE::Vector2(0, 0), QE::Vector2(0, 0), false);
        QE::Event* current = QE::Event::get_current();
        if (name == "A" && current->get_rawType() == kGUIMouseDown)
        {
            // The clip starts at (10, 20), so the pointer at (15, 25) reads as (15 - 10, 25 - 20)
            // = (5, 5) inside it.
            EXPECT_EQ(current->get_mousePosition(), QE::Vector2(5.0f, 5.0f));
            current->Use();
        }
        QE::GUIClip::Pop();
    };
    EXPECT_EQ(Dispatch(kGUIMouseDown, Vector2f(15.0f, 25.0f)).type, kGUIUsed);
    // Both layout calls are made, as the event is used later, in A's mouse-down call; that ends
    // the round before B's turn.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A:8@15,25 depth 1", "B:8@15,25 depth 1", "A:0@15,25 depth 1"}));
    EXPECT_EQ(scenetest::CountLog("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are "
                                  "balanced)"),
              0);
    EXPECT_TRUE(GetGUIManager().mouseUsed);
}

TEST_F(BehaviourGUITest, ThrowingOnGUIIsLoggedAndTheNextBehaviourStillRuns)
{
    AddGUIScript("A");
    AddGUIScript("B");
    g_Action = [](const std::string& name) {
        if (name != "A" || GetGUIState().GetCurrentEvent().type != kGUIMouseDown)
            return;
        // This clip is left open by the exception below, so the dispatch itself has to restore the
        // clip state before B is called.
        QE::GUIClip::Push(QE::Rect(10.0f, 20.0f, 50.0f, 50.0f), QE::Vector2(0, 0), QE::Vector2(0, 0), false);
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "InvalidOperationException", "gui failed");
    };
    // A throw does not count as using the event: its type stays and B still gets its mouse-down.
    EXPECT_EQ(Dispatch(kGUIMouseDown, Vector2f(15.0f, 25.0f)).type, kGUIMouseDown);
    // B reads the pointer in absolute coordinates, not in A's clip.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A:8@15,25 depth 1", "B:8@15,25 depth 1", "A:0@15,25 depth 1",
                                                     "B:0@15,25 depth 1"}));
    int logged = 0;
    for (const scenetest::LogEntry& entry : scenetest::TakeLog())
        logged += entry.message.find("gui failed") != std::string::npos ? 1 : 0;
    // At least one entry is asked for, so an exception reported in several log entries passes too.
    EXPECT_GE(logged, 1);
    // Depth and object state are put back on the exception path as well; a depth left at 1 would
    // show as "depth 2" in the next record.
    EXPECT_EQ(GetGUIState().m_OnGUIDepth, 0);
    EXPECT_EQ(GetGUIState().m_ObjectGUIState, nullptr);
}
} // namespace
