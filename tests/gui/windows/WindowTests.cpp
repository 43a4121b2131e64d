/*
 * Checks how GUI windows receive events, keep their order and focus, and recover from errors, and
 * then how buttons and toggles respond within the same kind of pass. A recorder takes the place of
 * the scripted window entry, so each call into a window leaves an entry and can trigger an action
 * chosen by the test. Pass runs one event through routing, GUI code and window finish, and Event
 * puts the layout pass in front of it that declares the windows. The recorder's state is static,
 * so the fixture clears it for each test.
 */
#include "tests/scriptapi/CoreApiTestSupport.h"
#include "tests/scene/SceneTestSupport.h"
#include "gui/GUIContent.h"
#include "gui/GUIState.h"
#include "gui/GUIStyle.h"
#include "gui/GUIWindows.h"
#include "gui/IMGUIUtils.h"
#include "scripting/ScriptingRuntime.h"
#include <functional>
#include <string>
#include <vector>

namespace windowtest
{
// Stands in for the managed window-function entry: records each window call
// and does what the test asks of the window with that ID.
struct WindowRecorder : mrt::Object
{
    struct Call
    {
        int id;
        int eventType;
        int forceRect;
        float width, height;
        int hasFocus;
        // Obtained with a fixed hint from inside the window, so it shows which ID list was active:
        // a window that lives on gets the same number again, a recreated one gets a different one.
        int controlID;
    };
    // Static because the entry below is a static function with no object of the test to write to.
    static inline std::vector<Call> calls;
    static inline std::function<void(int)> action;

    static void CallWindowDelegate(mrt::Object*, int32_t id, mrt::Object*, int32_t forceRect, float width, float height,
                                   mrt::Object*)
    {
        GUIState& state = GetGUIState();
        const int controlID = state.GetControlID(7, kGUIFocusKeyboard);
        // Recorded before the action runs, so a call whose action raises an exception is still
        // counted.
        calls.push_back({id, state.GetCurrentEvent().type, forceRect, width, height, state.m_HasFocus, controlID});
        if (action)
            action(id);
    }
};
// Registers the recorder as a class of the scripting runtime, which lets SetUp find its method by
// name like one from a real assembly.
MRT_CLASS(WindowRecorder, mrt::Object, "Game.dll", "WindowTest", "WindowRecorder")
{
    c.Method<&WindowRecorder::CallWindowDelegate>("CallWindowDelegate");
}
} // namespace windowtest

namespace
{
using windowtest::WindowRecorder;

// Both are x, y, width, height and overlap from 50 to 100 on each axis. So (75, 75) lies in both,
// (10, 10) only in A, (140, 140) only in B, and (500, 500) in neither.
const Rectf kA(0.0f, 0.0f, 100.0f, 100.0f);
const Rectf kB(50.0f, 50.0f, 100.0f, 100.0f);
const Rectf kZero(0.0f, 0.0f, 0.0f, 0.0f);

// Swaps the runtime's window entry for the recorder during each test and plays the part of the GUI
// manager through Pass and Event.
class WindowTest : public sat::CoreApiTest
{
protected:
    void SetUp() override
    {
        CoreApiTest::SetUp();
        CreateGUIState();
        m_State = &GetGUIState();
        m_State->SetCurrentEvent(&m_Event);
        CommonScriptingClasses& common = m_Scripting->GetCommonClasses();
        // The entry belongs to the shared scripting classes, so the original is kept and put back
        // in TearDown.
        m_SavedDelegate = common.callGUIWindowDelegate;
        common.callGUIWindowDelegate =
            ScriptingClassFindMethod(mrt::GetClass<WindowRecorder>(), "CallWindowDelegate", -1, 0);
        ASSERT_FALSE(common.callGUIWindowDelegate.IsNull());
        // Any live script object will do as the window function, because the recorder receives it
        // without ever invoking it.
        m_Function = reinterpret_cast<ScriptingObjectPtr>(mrt::StringNew("window function"));
        m_FunctionHandle = ScriptingGCHandleNew(m_Function);
        WindowRecorder::calls.clear();
        WindowRecorder::action = nullptr;
        scenetest::ClearLog();
    }
    void TearDown() override
    {
        // The action may capture locals of the test body, which no longer exist at this point, so
        // it is dropped before anything else can call it.
        WindowRecorder::action = nullptr;
        m_Scripting->GetCommonClasses().callGUIWindowDelegate = m_SavedDelegate;
        // The window set is deleted while the GUI state still exists, and the pointer is cleared
        // so that DestroyGUIState does not meet a deleted set.
        DeleteGUIWindowSet(m_State->m_Windows);
        m_State->m_Windows = nullptr;
        DestroyGUIState();
        ScriptingGCHandleFree(m_FunctionHandle);
        CoreApiTest::TearDown();
    }

    // One event as the GUI manager gives it: the windows' routing, the
    // behaviours' GUI code (onGUI), then the windows' finish in a clip stack.
    void Pass(int type, Vector2f pointer, const std::function<void()>& onGUI)
    {
        // Type, pointer and character are written anew for each pass, since the previous one may
        // have left the event as kGUIUsed. The test can read the outcome from m_Event afterwards.
        m_Event.type = type;
        m_Event.mousePosition = pointer;
        m_Event.character = m_Character;
        IMGUI::RouteEventToWindows(*m_State, m_Event);
        m_State->m_ClipState.BeginOnGUI(m_Event);
        m_State->BeginOnGUI(m_Behaviour);
        // A null function stands for GUI code that declares no window in this pass.
        if (onGUI)
            onGUI();
        m_State->EndOnGUI();
        m_State->m_ClipState.EndOnGUI(m_Event);
        m_State->m_ClipState.BeginOnGUI(m_Event);
        IMGUI::FinishWindows(*m_State, m_Event);
        m_State->m_ClipState.EndOnGUI(m_Event);
    }
    // A layout pass right before the event, both declaring through onGUI.
    void Event(int type, Vector2f pointer, const std::function<void()>& onGUI)
    {
        // Windows are created, kept or dropped by the layout pass, so the event that follows finds
        // the set declared just before it. Tests that need a missing declaration call Pass
        // directly.
        Pass(kGUILayout, pointer, onGUI);
        Pass(type, pointer, onGUI);
    }
    // Declares a window with an empty title and no style or skin, and returns the rectangle that
    // the window layer settles on, which may differ from the one passed in.
    Rectf Declare(int id, const Rectf& rect, bool modal = false)
    {
        return IMGUI::DoWindow(*m_State, id, rect, m_Function, GUIContent(), nullptr, nullptr, true, modal);
    }
    std::function<void()> DeclareAB()
    {
        // The order matters: on first declaration A comes before B and therefore starts in front
        // of it.
        return [this] {
            Declare(1, kA);
            Declare(2, kB);
        };
    }
    // IDs of the window calls made with the event type, in order.
    static std::vector<int> CallsOf(int type)
    {
        // Filtering by type hides the layout calls that Event adds, so a test sees just the calls
        // made for the event itself.
        std::vector<int> ids;
        for (const WindowRecorder::Call& call : WindowRecorder::calls)
            if (call.eventType == type)
                ids.push_back(call.id);
        return ids;
    }
    std::vector<int> FrontToBack() const
    {
        std::vector<int> ids;
        // Needs an existing window set, because m_Windows is null until a window has been
        // declared.
        for (GUIWindow* window : m_State->m_Windows->m_Windows)
            ids.push_back(window->m_ID);
        return ids;
    }

    GUIState* m_State = nullptr;
    GUIEventRecord m_Event;
    ObjectGUIState m_Behaviour;
    ScriptingMethodPtr m_SavedDelegate;
    ScriptingObjectPtr m_Function = nullptr; // kept alive by the handle
    ScriptingGCHandle m_FunctionHandle = 0;
    uint16_t m_Character = 0;
};

// Follows one pair of windows through layout, presses, repaint, keys and drags. Each step relies
// on the order and focus left by the one before, so the steps can't be rearranged.
TEST_F(WindowTest, LayoutCallsEveryWindowAndAPressRaisesAndFocusesTheWindowUnderThePointer)
{
    Pass(kGUILayout, Vector2f(500, 500), DeclareAB());
    EXPECT_EQ(CallsOf(kGUILayout), (std::vector<int>{1, 2}));
    EXPECT_EQ(WindowRecorder::calls[0].forceRect, 1);
    EXPECT_FLOAT_EQ(WindowRecorder::calls[0].width, 100.0f);

    // In the overlap the front window (declared first) takes the press only.
    WindowRecorder::calls.clear();
    Event(kGUIMouseDown, Vector2f(75, 75), DeclareAB());
    EXPECT_EQ(CallsOf(kGUIMouseDown), (std::vector<int>{1}));
    EXPECT_EQ(m_State->m_Windows->m_FocusedWindow, 1);
    EXPECT_EQ(WindowRecorder::calls.back().hasFocus, 1);

    // A press on B alone raises it: it is front-most and repainted last.
    Event(kGUIMouseDown, Vector2f(140, 140), DeclareAB());
    EXPECT_EQ(FrontToBack(), (std::vector<int>{2, 1}));
    EXPECT_EQ(m_State->m_Windows->m_FocusedWindow, 2);
    EXPECT_EQ(IMGUI::GetFocusedWindowGUIState(*m_State), &m_State->m_Windows->FindWindow(2)->m_ObjectGUIState);
    WindowRecorder::calls.clear();
    bool hoverSeenByBehaviours = true;
    Event(kGUIRepaint, Vector2f(75, 75), [&] {
        DeclareAB()();
        // Read inside the GUI code, where hovering is switched off because a window covers the
        // pointer. After the pass it is allowed again, as the next check shows.
        hoverSeenByBehaviours = m_State->m_ControlState->hoverAllowed;
    });
    EXPECT_FALSE(hoverSeenByBehaviours) << "a window lies under the pointer";
    EXPECT_TRUE(m_State->m_ControlState->hoverAllowed);
    // Painting goes from back to front: B was raised by the press, so A is drawn first and B on
    // top of it.
    EXPECT_EQ(CallsOf(kGUIRepaint), (std::vector<int>{1, 2}));
    EXPECT_EQ(m_State->mouseUsed, 1);

    // Key events go to the focused window wherever the pointer is.
    WindowRecorder::calls.clear();
    Event(kGUIKeyDown, Vector2f(10, 10), DeclareAB());
    EXPECT_EQ(CallsOf(kGUIKeyDown), (std::vector<int>{2}));

    // Drags go to the window under the pointer, or to the focused one while a
    // control holds the pointer.
    WindowRecorder::calls.clear();
    Event(kGUIMouseDrag, Vector2f(10, 10), DeclareAB());
    // Any non-zero ID marks the pointer as held. The same drag at (10, 10) goes to A, which lies
    // under it, without a hot control, and to the focused window B with one.
    m_State->m_ControlState->hotControl = 99;
    Event(kGUIMouseDrag, Vector2f(10, 10), DeclareAB());
    m_State->m_ControlState->hotControl = 0;
    EXPECT_EQ(CallsOf(kGUIMouseDrag), (std::vector<int>{1, 2}));

    // A press on no window clears the focus and calls nothing.
    WindowRecorder::calls.clear();
    Event(kGUIMouseDown, Vector2f(500, 500), DeclareAB());
    EXPECT_TRUE(CallsOf(kGUIMouseDown).empty());
    EXPECT_EQ(m_State->m_Windows->m_FocusedWindow, -1);
    EXPECT_EQ(IMGUI::GetFocusedWindowGUIState(*m_State), nullptr);
}

TEST_F(WindowTest, AWindowNotDeclaredInALayoutIsGoneAndComesBackNew)
{
    Event(kGUIMouseDown, Vector2f(10, 10), DeclareAB());
    ASSERT_EQ(m_State->m_Windows->m_FocusedWindow, 1);
    // Kept for comparison with the ID that window 1 receives after it has been dropped and
    // declared again.
    const int firstID = WindowRecorder::calls.front().controlID;

    // A layout that names only B is what removes A. The focus goes with it, and the rectangle of
    // the missing window reads as zero.
    Pass(kGUILayout, Vector2f(500, 500), [this] { Declare(2, kB); });
    EXPECT_EQ(FrontToBack(), (std::vector<int>{2}));
    EXPECT_EQ(IMGUI::GetWindowRect(*m_State, 1), kZero);
    EXPECT_EQ(m_State->m_Windows->m_FocusedWindow, -1) << "the focused window is gone";

    WindowRecorder::calls.clear();
    Pass(kGUILayout, Vector2f(500, 500), DeclareAB());
    EXPECT_EQ(FrontToBack(), (std::vector<int>{1, 2})) << "created anew at the front";
    ASSERT_EQ(CallsOf(kGUILayout).front(), 1);
    EXPECT_NE(WindowRecorder::calls.front().controlID, firstID) << "with a new, empty ID list";
    // The recorder asks for one ID per call, so a fresh list holds exactly one entry after one
    // layout.
    EXPECT_EQ(m_State->m_Windows->FindWindow(1)->m_ObjectGUIState.m_IDs.size(), 1u);
}

TEST_F(WindowTest, ReferencesAreHeldOnlyUntilTheNextNonLayoutStep)
{
    Pass(kGUILayout, Vector2f(500, 500), DeclareAB());
    GUIWindow* a = m_State->m_Windows->FindWindow(1);
    EXPECT_NE(a->m_Function, 0u) << "kept through the layout for the event that follows";
    // Any pass other than a layout releases the function handle, even when the press hits no
    // window and nothing is declared.
    Pass(kGUIMouseDown, Vector2f(500, 500), nullptr);
    EXPECT_EQ(a->m_Function, 0u);
    // Declared in the layout only: the event itself cannot call the function.
    WindowRecorder::calls.clear();
    Pass(kGUIMouseDown, Vector2f(10, 10), nullptr);
    EXPECT_TRUE(WindowRecorder::calls.empty());
}

TEST_F(WindowTest, DeclarationErrorsInsideAWindowAndForASecondModalWindow)
{
    // Starts as a non-zero rectangle, so the zero found later proves that the nested declaration
    // ran and was refused.
    Rectf nested(1, 1, 1, 1);
    WindowRecorder::action = [&](int id) {
        if (id == 1)
            nested = Declare(3, kB);
    };
    Pass(kGUILayout, Vector2f(500, 500), DeclareAB());
    EXPECT_EQ(nested, kZero);
    EXPECT_EQ(scenetest::CountLog("GUI Error: You called GUI.Window inside a another window's function. Ensure to "
                                  "call it in a OnGUI code path."),
              1);
    // The refused window leaves no trace in the set, and the current window is cleared once the
    // outer call returns.
    EXPECT_EQ(m_State->m_Windows->FindWindow(3), nullptr);
    EXPECT_EQ(m_State->m_Windows->m_CurrentWindow, nullptr);

    const Rectf first(10, 10, 30, 30), second(20, 20, 40, 40);
    Pass(kGUILayout, Vector2f(500, 500), [&] {
        EXPECT_EQ(Declare(10, first, true), first);
        // A refused second modal window still gets its own rectangle back, so the caller can't
        // tell from the result. The log entry and the zero rectangle of window 11 below show that
        // it was not added.
        EXPECT_EQ(Declare(11, second, true), second);
        EXPECT_EQ(Declare(10, second, true), second) << "the same modal window again is fine";
    });
    EXPECT_EQ(scenetest::CountLog("You cannot show two modal windows at once"), 1);
    EXPECT_EQ(IMGUI::GetWindowRect(*m_State, 10), second) << "the modal window is searched too";
    EXPECT_EQ(IMGUI::GetWindowRect(*m_State, 11), kZero);
}

TEST_F(WindowTest, GetAndMoveWindowRect)
{
    EXPECT_EQ(IMGUI::GetWindowRect(*m_State, 1), kZero) << "no window set";
    // Moving an unknown window is ignored and does not create the window set either.
    IMGUI::MoveWindow(*m_State, 1, kB);
    EXPECT_EQ(m_State->m_Windows, nullptr);

    Pass(kGUILayout, Vector2f(500, 500), DeclareAB());
    GUIWindow* a = m_State->m_Windows->FindWindow(1);
    IMGUI::MoveWindow(*m_State, 1, kA);
    EXPECT_FALSE(a->m_Moved) << "its own rect";
    IMGUI::MoveWindow(*m_State, 7, kB);
    EXPECT_EQ(IMGUI::GetWindowRect(*m_State, 7), kZero);

    const Rectf moved(5, 6, 70, 80);
    IMGUI::MoveWindow(*m_State, 1, moved);
    EXPECT_TRUE(a->m_Moved);
    EXPECT_EQ(IMGUI::GetWindowRect(*m_State, 1), moved);
    // A move wins over exactly one declaration: this one returns (5, 6, 70, 80) despite being
    // given kA and clears the flag, and the next one takes kA again.
    EXPECT_EQ(Declare(1, kA), moved) << "the next declaration keeps the moved rect";
    EXPECT_FALSE(a->m_Moved);
    EXPECT_EQ(Declare(1, kA), kA);
}

TEST_F(WindowTest, AnExceptionInAWindowFunctionIsLoggedAndTheOtherWindowsStillRun)
{
    WindowRecorder::action = [&](int id) {
        if (id == 1)
        {
            GUIEventRecord& event = GetGUIState().GetCurrentEvent();
            // Pushes a clip that is never popped because the exception leaves first. The window
            // layer has to cope with that before it can call window 2.
            GetGUIState().m_ClipState.Push(event, kA, Vector2f(0, 0), Vector2f(0, 0), false);
            mrt::RaiseNullReference();
        }
    };
    Pass(kGUILayout, Vector2f(500, 500), DeclareAB());
    EXPECT_EQ(CallsOf(kGUILayout), (std::vector<int>{1, 2}));
    // The window layer's own report of the exception (the runtime's
    // unhandled-exception event reports it separately).
    int reported = 0;
    for (const std::string& line : TakeConsole())
    {
        // A search anchored at position 0 tests whether the line starts with the exception's name,
        // so lines that mention it further on are not counted.
        reported += line.rfind("NullReferenceException", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(reported, 1);
    // Depth, object state and current window are all back at rest, so the exception did not leave
    // the GUI state inside a window.
    EXPECT_EQ(m_State->m_OnGUIDepth, 0);
    EXPECT_EQ(m_State->m_ObjectGUIState, nullptr);
    EXPECT_EQ(m_State->m_Windows->m_CurrentWindow, nullptr);
}

// ---------------------------------------------------------------------------
// Button and toggle

class ControlTest : public WindowTest
{
protected:
    // One event for a button at kA; true when it reported a click.
    bool Button(int type, Vector2f pointer)
    {
        // Filled in by the GUI code inside the pass; the event type left behind can be checked in
        // m_Event after the call.
        bool clicked = false;
        Pass(type, pointer, [&] { clicked = IMGUI::DoButton(*m_State, kA, m_Content, m_Style); });
        return clicked;
    }
    bool Toggle(int type, Vector2f pointer, bool value)
    {
        bool result = value;
        Pass(type, pointer, [&] {
            // The ID is requested immediately before the toggle and is the only one in the pass,
            // so it becomes the first entry of m_Behaviour.
            result = IMGUI::DoToggle(*m_State, kA, m_State->GetControlID(5, kGUIFocusNative), value, m_Content,
                                     m_Style);
        });
        return result;
    }
    // Valid only after a pass has drawn the control, because the ID list is empty until then.
    int ButtonID() const { return m_Behaviour.m_IDs[0].id; }

    GUIContent m_Content;
    GUIStyle m_Style;
};

TEST_F(ControlTest, ButtonClicksOnlyWhenPressedAndReleasedInside)
{
    // The two points differ only in x: 50 lies within the 100 wide button and 150 beyond it. The
    // loop below relies on this when it compares x alone.
    const Vector2f in(50, 50), out(150, 50);
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, Vector2f>> events;
        bool clickOnLast;
    };
    const Case cases[] = {
        {"press and release inside", {{kGUIMouseDown, in}, {kGUIMouseUp, in}}, true},
        {"drag out and release outside", {{kGUIMouseDown, in}, {kGUIMouseDrag, out}, {kGUIMouseUp, out}}, false},
        {"press outside, release inside", {{kGUIMouseDown, out}, {kGUIMouseUp, in}}, false},
    };
    for (const Case& c : cases)
    {
        // Starts each case without a held control, so that a failure in one does not spill into
        // the next.
        m_State->m_ControlState->hotControl = 0;
        bool clicked = false;
        for (const auto& [type, pointer] : c.events)
        {
            // Cleared before every event, so the final check sees only what the last one did.
            m_State->changed = 0;
            clicked = Button(type, pointer);
            if (type == kGUIMouseDown && pointer.x == in.x)
            {
                EXPECT_EQ(m_State->m_ControlState->hotControl, ButtonID()) << c.name;
                EXPECT_EQ(m_Event.type, kGUIUsed) << c.name;
            }
            if (type == kGUIMouseDrag)
            {
                // In the one case with a drag the pointer has already left the button, yet the
                // event is consumed because the press made the button hot.
                EXPECT_EQ(m_Event.type, kGUIUsed) << c.name;
            }
        }
        EXPECT_EQ(clicked, c.clickOnLast) << c.name;
        EXPECT_EQ(m_State->changed, c.clickOnLast ? 1 : 0) << c.name;
        EXPECT_EQ(m_State->m_ControlState->hotControl, 0) << c.name;
    }
}

TEST_F(ControlTest, SpaceClicksTheButtonWithKeyboardFocusAndADisabledGUIIgnoresInput)
{
    // A layout pass gives the button its ID, which the next line needs in order to focus it.
    Button(kGUILayout, Vector2f(0, 0));
    m_State->m_KeyboardControl = ButtonID();
    m_Character = 'a';
    EXPECT_FALSE(Button(kGUIKeyDown, Vector2f(500, 500)));
    // A key other than space is left unused, so another control could still take it.
    EXPECT_EQ(m_Event.type, kGUIKeyDown);
    m_Character = ' ';
    EXPECT_TRUE(Button(kGUIKeyDown, Vector2f(500, 500)));
    EXPECT_EQ(m_Event.type, kGUIUsed);
    m_State->m_KeyboardControl = 0;
    EXPECT_FALSE(Button(kGUIKeyDown, Vector2f(500, 500))) << "without keyboard focus";

    bool clicked = true;
    Pass(kGUIMouseDown, Vector2f(50, 50), [&] {
        // Switched off inside the pass, just before the button is drawn. The press then neither
        // makes it hot nor consumes the event.
        m_State->enabled = 0;
        clicked = IMGUI::DoButton(*m_State, kA, m_Content, m_Style);
    });
    EXPECT_FALSE(clicked);
    EXPECT_EQ(m_State->m_ControlState->hotControl, 0);
    EXPECT_EQ(m_Event.type, kGUIMouseDown);
}

TEST_F(ControlTest, ToggleInvertsOnACompletedClickOrSpaceOnly)
{
    const Vector2f in(50, 50);
    EXPECT_TRUE(Toggle(kGUILayout, in, true));
    EXPECT_TRUE(Toggle(kGUIMouseDown, in, true)) << "the press alone keeps the value";
    // The release completes the click that began with the press above and turns true into false.
    // It also ends the hold, so the second release below leaves the value as passed in.
    EXPECT_FALSE(Toggle(kGUIMouseUp, in, true));
    EXPECT_EQ(m_State->changed, 1);
    EXPECT_FALSE(Toggle(kGUIMouseUp, in, false)) << "not hot any more";
    // The keyboard route needs focus and a space but no earlier press; it inverts false to true on
    // the key-down itself.
    m_State->m_KeyboardControl = m_Behaviour.m_IDs[0].id;
    m_Character = ' ';
    EXPECT_TRUE(Toggle(kGUIKeyDown, in, false));
    EXPECT_EQ(m_State->changed, 1);
}
} // namespace
