// The GUI manager's dispatch: a layout pass before every event, the order of
// the GUI objects by depth, stopping at the object that uses an event, the
// queue, the repaint event, keyboard focus and tab navigation.
#include "tests/scene/SceneTestSupport.h"
#include "gui/GUIEventQueue.h"
#include "gui/GUIManager.h"
#include "gui/GUIState.h"
#include <functional>
#include <string>
#include <vector>

namespace
{
// Runs the GUI manager against fake objects that write each of their calls into one shared log, so
// a test can check who was called, for which event type and in what order. A test registers its
// objects, dispatches an event and takes the log. Taking it also empties it, so an expectation
// covers just the calls since the last take. The manager, the event queue and this log are global,
// so the fixture starts each test with a new manager and empties the other two.
std::vector<std::string> g_Calls;

// A GUI object standing in for a script behaviour: records each call as
// "name:type", leaves its depth in the state, runs what the test asks.
struct FakeGUIObject
{
    std::string name;
    // Equals the depth BeginOnGUI resets the state to. Objects that keep it tie, and registration
    // order decides between them.
    int depth = 1;
    std::function<bool(GUIState&)> onGUI;
    // Outlives the single call, so IDs handed out in the layout pass are found again by the event
    // that follows.
    ObjectGUIState ids;
    GUIBehaviourLink link;

    explicit FakeGUIObject(const char* n) : name(n)
    {
        // The link stores this object's address, so a copied or moved fake would still point at
        // the old one. The tests keep their fakes as locals and register them by reference.
        link.owner = this;
        link.guiCall = &Call;
        link.objectStateCall = &IDs;
    }

    static bool Call(void* object, int layoutType, int skinMode)
    {
        EXPECT_EQ(layoutType, 1);
        EXPECT_EQ(skinMode, 0);
        FakeGUIObject& self = *static_cast<FakeGUIObject*>(object);
        GUIState& state = GetGUIState();
        GUIEventRecord& event = state.GetCurrentEvent();
        // Logged before the handler runs, so the entry holds the type as it arrived, even if the
        // event is used afterwards.
        g_Calls.push_back(self.name + ":" + std::to_string(event.type));
        state.BeginOnGUI(self.ids);
        // Has to follow BeginOnGUI, which resets the depth to 1. The manager sorts by this value
        // in the same dispatch, so it must already be there after the layout call.
        state.m_Depth = self.depth;
        const bool used = self.onGUI ? self.onGUI(state) : false;
        state.EndOnGUI();
        if (used)
            state.GetCurrentEvent().type = kGUIUsed;
        // Reads the type again instead of returning the handler's answer, so a handler that marks
        // the event used by itself counts as well.
        return state.GetCurrentEvent().type == kGUIUsed;
    }
    // Reaches the same list that Call passes to BeginOnGUI, without running any GUI code.
    static ObjectGUIState& IDs(void* object) { return static_cast<FakeGUIObject*>(object)->ids; }
};

std::vector<std::string> TakeCalls()
{
    std::vector<std::string> calls;
    calls.swap(g_Calls);
    return calls;
}

class GUIManagerTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes up first and comes down last, so the manager exists only inside
        // its lifetime.
        SceneTest::SetUp();
        CreateGUIManager();
        GetGUIEventQueue().Clear();
        g_Calls.clear();
    }
    void TearDown() override
    {
        GetGUIEventQueue().Clear();
        DestroyGUIManager();
        SceneTest::TearDown();
    }

    // Returns the record as the dispatch left it, so a caller can tell a used event from one that
    // kept its type. Repaints pass false to walk from the back.
    GUIEventRecord Dispatch(int type, bool frontToBack = true)
    {
        GUIEventRecord event;
        event.type = type;
        GetGUIManager().DispatchEvent(event, frontToBack);
        return event;
    }
    void Register(FakeGUIObject& object) { GetGUIManager().AddGUIBehaviour(object.link); }
};

TEST_F(GUIManagerTest, LayoutRunsBeforeEveryEventInRegistrationOrder)
{
    FakeGUIObject a("A"), b("B");
    Register(a);
    Register(b);
    // The layout pass in between must not show in the caller's record, which keeps its mouse-down
    // type.
    EXPECT_EQ(Dispatch(kGUIMouseDown).type, kGUIMouseDown);
    // In the log 8 is layout and 0 mouse down; below, 7 is repaint and 4 key down.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A:8", "B:8", "A:0", "B:0"}));
    // Equal depths: repaint goes the other way round.
    Dispatch(kGUIRepaint, false);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A:8", "B:8", "B:7", "A:7"}));
    // Registering again moves an object to the tail.
    Register(a);
    Dispatch(kGUIKeyDown);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"B:8", "A:8", "B:4", "A:4"}));
    EXPECT_EQ(GetGUIManager().GetGUIBehaviourCount(), 2u);
}

TEST_F(GUIManagerTest, DepthOrdersInputFrontToBackAndRepaintBackToFront)
{
    FakeGUIObject a("A"), b("B"), c("C");
    // The lower depth is in front: B at -2 gets input first, then A and C, tied at 3, in
    // registration order. Repaint is the exact reverse, C, A, B, so B is drawn last, over the
    // others.
    a.depth = 3;
    b.depth = -2;
    c.depth = 3;
    Register(a);
    Register(b);
    Register(c);
    Dispatch(kGUIMouseUp);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A:8", "B:8", "C:8", "B:1", "A:1", "C:1"}));
    Dispatch(kGUIRepaint, false);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A:8", "B:8", "C:8", "C:7", "A:7", "B:7"}));
    // The list stays sorted front to back even after the repaint, which walks it from the end.
    const dynamic_array<GUIObjectEntry>& objects = GetGUIManager().GetGUIObjects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].depth, -2);
    EXPECT_EQ(objects[0].object, &b);
}

TEST_F(GUIManagerTest, UsedEventStopsTheInputWalk)
{
    FakeGUIObject a("A"), b("B");
    // Answers true for the press alone, so the layout call stays unused.
    a.onGUI = [](GUIState& state) { return state.GetCurrentEvent().type == kGUIMouseDown; };
    Register(a);
    Register(b);
    EXPECT_EQ(Dispatch(kGUIMouseDown).type, kGUIUsed);
    // B still gets its layout call, since that pass is over before the press reaches A.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A:8", "B:8", "A:0"}));
    EXPECT_TRUE(GetGUIManager().mouseUsed);
    // The flag holds until the next repaint, which starts it afresh.
    EXPECT_EQ(Dispatch(kGUIMouseUp).type, kGUIMouseUp);
    EXPECT_TRUE(GetGUIManager().mouseUsed);
    Dispatch(kGUIRepaint, false);
    EXPECT_FALSE(GetGUIManager().mouseUsed);
    Dispatch(kGUIMouseUp);
    EXPECT_FALSE(GetGUIManager().mouseUsed);
}

TEST_F(GUIManagerTest, WithoutGUIObjectsADispatchOnlyClearsMouseUsed)
{
    // Set by hand to show the contrast with registered objects, where an event other than repaint
    // leaves the flag standing.
    GetGUIManager().mouseUsed = true;
    GUIEventRecord event;
    event.type = kGUIMouseDown;
    event.mousePosition = Vector2f(3.0f, 4.0f);
    GetGUIManager().DispatchEvent(event, true);
    EXPECT_FALSE(GetGUIManager().mouseUsed);
    EXPECT_EQ(event.type, kGUIMouseDown);
    EXPECT_EQ(event.mousePosition, Vector2f(3.0f, 4.0f));
    EXPECT_TRUE(GetGUIManager().GetGUIObjects().empty());
}

TEST_F(GUIManagerTest, ObjectMayLeaveDuringItsOwnCall)
{
    FakeGUIObject a("A"), b("B"), c("C");
    // Runs in both of A's calls. The layout call already takes A off the list, yet A still gets
    // the press, and that second call removes a link that is no longer in the list.
    a.onGUI = [&a](GUIState&) {
        a.link.RemoveFromList();
        return false;
    };
    Register(a);
    Register(b);
    Register(c);
    Dispatch(kGUIMouseDown);
    // A was collected for this dispatch; B and C are not disturbed.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A:8", "B:8", "C:8", "A:0", "B:0", "C:0"}));
    Dispatch(kGUIMouseDown);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"B:8", "C:8", "B:0", "C:0"}));
    EXPECT_EQ(GetGUIManager().GetGUIBehaviourCount(), 2u);
}

TEST_F(GUIManagerTest, QueuedEventsAreDispatchedAndUsedOnesRemoved)
{
    FakeGUIObject a("A");
    a.onGUI = [](GUIState& state) { return state.GetCurrentEvent().type == kGUIMouseUp; };
    Register(a);
    GUIEventQueue& queue = GetGUIEventQueue();
    GUIEventRecord record;
    // One record is refilled and queued four times, so the queue has to keep copies. The pointer's
    // x is the event type, which later tells which event a position came from.
    for (int type : {kGUIMouseDown, kGUIMouseMove, kGUIMouseUp, kGUIMouseDrag})
    {
        record.type = type;
        record.mousePosition = Vector2f(float(type), 10.0f);
        record.delta = Vector2f(1.0f, 2.0f);
        record.modifiers = kGUIModifierShift;
        queue.QueueEvent(record);
    }
    GetGUIManager().ProcessQueuedEvents();
    // The pointer move is never dispatched.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A:8", "A:0", "A:8", "A:1", "A:8", "A:3"}));
    // Only the used mouse up leaves the queue. The unused press and drag stay, and so does the
    // move that was skipped.
    ASSERT_EQ(queue.GetCount(), 3u);
    EXPECT_EQ(queue.GetEvent(0).type, kGUIMouseDown);
    EXPECT_EQ(queue.GetEvent(1).type, kGUIMouseMove);
    EXPECT_EQ(queue.GetEvent(2).type, kGUIMouseDrag);

    // The repaint carries the last queued event's pointer and modifiers.
    GUIEventRecord seen;
    // Overwritten on each call, so after the layout and repaint calls it holds the repaint.
    a.onGUI = [&seen](GUIState& state) {
        seen = state.GetCurrentEvent();
        return false;
    };
    GetGUIManager().Repaint();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A:8", "A:7"}));
    EXPECT_EQ(seen.type, kGUIRepaint);
    EXPECT_EQ(seen.mousePosition, Vector2f(float(kGUIMouseDrag), 10.0f));
    EXPECT_EQ(seen.delta, Vector2f(1.0f, 2.0f));
    EXPECT_EQ(seen.modifiers, kGUIModifierShift);
}

TEST_F(GUIManagerTest, PressNobodyUsesClearsKeyboardFocus)
{
    FakeGUIObject a("A");
    bool use = false;
    // Captures the flag by reference, so the test can switch between a used and an unused press.
    // Layout returns early to keep the flag from using that pass.
    a.onGUI = [&use](GUIState& state) {
        if (state.GetCurrentEvent().type == kGUILayout)
            return false;
        if (state.GetCurrentEvent().type == kGUIKeyUp)
            state.m_KeyboardControl = 42;
        return use;
    };
    Register(a);
    Dispatch(kGUIKeyUp);
    // The manager saves the focus the handler left in the GUI state, which is how 42 outlasts the
    // dispatch.
    EXPECT_EQ(GetGUIManager().GetSavedFocusState().keyboardControl, 42);
    use = true;
    Dispatch(kGUIMouseDown);
    EXPECT_EQ(GetGUIManager().GetSavedFocusState().keyboardControl, 42);
    use = false;
    Dispatch(kGUIMouseDown);
    EXPECT_EQ(GetGUIManager().GetSavedFocusState().keyboardControl, 0);
}

TEST_F(GUIManagerTest, TabKeyMovesKeyboardFocus)
{
    FakeGUIObject a("A"), b("B");
    bool useKeys = false;
    // Both fields ask with the same hint and still get separate IDs, because the search for the
    // second goes on after the first one's entry.
    auto twoFields = [&useKeys](GUIState& state) {
        state.GetControlID(1, kGUIFocusKeyboard);
        state.GetControlID(1, kGUIFocusKeyboard);
        return useKeys && state.GetCurrentEvent().type == kGUIKeyDown;
    };
    a.onGUI = twoFields;
    b.onGUI = twoFields;
    Register(a);
    Register(b);
    Dispatch(kGUILayout); // IDs: A 1, 2; B 3, 4

    // Sends one key press and returns the control that has the focus afterwards, so the checks
    // below form one chain, each starting where the last ended.
    auto tab = [](uint16_t character, bool shift) {
        GUIEventRecord event;
        event.type = kGUIKeyDown;
        event.character = character;
        event.modifiers = shift ? kGUIModifierShift : 0;
        GetGUIManager().DispatchEvent(event, true);
        return GetGUIManager().GetSavedFocusState().keyboardControl;
    };
    EXPECT_EQ(tab(9, false), 1);
    EXPECT_EQ(tab(9, false), 2);
    // Direction comes from Shift, not from the character: 25 without Shift moves forward, from A's
    // last field 2 to B's first field 3.
    EXPECT_EQ(tab(25, false), 3);
    EXPECT_EQ(tab(9, true), 2);
    EXPECT_EQ(tab(25, true), 1);
    // Going back from the first field wraps to the last field of the last object.
    EXPECT_EQ(tab(9, true), 4);
    EXPECT_EQ(tab(10, false), 4); // not a tab character
    useKeys = true;
    EXPECT_EQ(tab(9, false), 4); // a used key press moves nothing
}
} // namespace
