// Control IDs, the event-type filters and tab navigation of the GUI state.
#include "tests/scene/SceneTestSupport.h"
#include "gui/GUIState.h"
#include <vector>

namespace
{
class GUIStateTest : public scenetest::SceneTest
{
protected:
    // One GUI call of the object for an event of the type: the IDs of the
    // hints asked in order.
    std::vector<int> Pass(ObjectGUIState& object, int type, const std::vector<int>& hints,
                          int focus = kGUIFocusPassive)
    {
        state.GetCurrentEvent().type = type;
        state.BeginOnGUI(object);
        std::vector<int> ids;
        for (int hint : hints)
            ids.push_back(state.GetControlID(hint, focus));
        state.EndOnGUI();
        return ids;
    }

    // Puts the absolute pointer at (5, 5) inside the innermost clip, or
    // outside it.
    void SetPointerInClip(bool inside)
    {
        GUIEventRecord& event = state.GetCurrentEvent();
        const int type = event.type;
        event.type = kGUIIgnore;
        event.mousePosition = Vector2f(5.0f, 5.0f);
        state.m_ClipState.BeginOnGUI(event);
        if (!inside)
            state.m_ClipState.Push(event, Rectf(100.0f, 100.0f, 10.0f, 10.0f), Vector2f(0, 0), Vector2f(0, 0), false);
        event.type = type;
        ASSERT_EQ(state.m_ClipState.IsPointerInClip(), inside);
    }

    GUIState state;
};

TEST_F(GUIStateTest, ControlIDsAreStableAcrossLayoutInputAndRepaint)
{
    ObjectGUIState object;
    const std::vector<int> layout = Pass(object, kGUILayout, {7, 7, 9});
    EXPECT_EQ(layout, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Pass(object, kGUIMouseDown, {7, 7, 9}), layout);
    EXPECT_EQ(Pass(object, kGUIRepaint, {7, 7, 9}), layout);
    EXPECT_EQ(object.m_IDs.size(), 3u);

    // Asking for the later hint alone finds its old entry past the first.
    EXPECT_EQ(Pass(object, kGUIRepaint, {9}), (std::vector<int>{3}));
    // A used event hands out -1 and records nothing.
    EXPECT_EQ(Pass(object, kGUIUsed, {7, 11}), (std::vector<int>{-1, -1}));
    EXPECT_EQ(object.m_IDs.size(), 3u);
    // A new hint gets a new ID from the shared counter; another object's
    // list is its own.
    ObjectGUIState other;
    EXPECT_EQ(Pass(other, kGUILayout, {7}), (std::vector<int>{4}));
    EXPECT_EQ(Pass(object, kGUILayout, {7, 7, 9, 12}), (std::vector<int>{1, 2, 3, 5}));
    // Outside any GUI call the counter just goes on.
    EXPECT_EQ(state.GetControlID(7, kGUIFocusPassive), 6);
    EXPECT_EQ(state.GetControlID(7, kGUIFocusPassive), 7);
    EXPECT_EQ(state.m_OnGUIDepth, 0);
}

TEST_F(GUIStateTest, RectIsRecordedForFocusableControlsOutsideLayout)
{
    ObjectGUIState object;
    const Rectf rect(1.0f, 2.0f, 3.0f, 4.0f);
    const Rectf none(-1.0f, -1.0f, -1.0f, -1.0f);
    for (int type : {kGUILayout, kGUIMouseDown})
    {
        state.GetCurrentEvent().type = type;
        state.BeginOnGUI(object);
        state.GetControlIDWithRect(1, kGUIFocusKeyboard, rect);
        state.GetControlIDWithRect(2, kGUIFocusPassive, rect);
        state.GetControlIDWithRect(3, -5, rect); // any type but 0 and 2 is focusable
        state.EndOnGUI();
        ASSERT_EQ(object.m_IDs.size(), 3u);
        const bool recorded = type != kGUILayout;
        EXPECT_EQ(object.m_IDs[0].rect, recorded ? rect : none);
        EXPECT_EQ(object.m_IDs[1].rect, none);
        EXPECT_EQ(object.m_IDs[2].rect, recorded ? rect : none);
    }
}

TEST_F(GUIStateTest, BeginOnGUIResetsTheCallState)
{
    ObjectGUIState object;
    state.color = ColorRGBAf(0, 0, 0, 0);
    state.enabled = 0;
    state.changed = 1;
    state.m_Depth = 7;
    state.BeginOnGUI(object);
    EXPECT_EQ(state.color.r, 1.0f);
    EXPECT_EQ(state.contentColor.a, 1.0f);
    EXPECT_EQ(state.enabled, 1);
    EXPECT_EQ(state.changed, 0);
    EXPECT_EQ(state.m_Depth, 1);
    EXPECT_EQ(state.m_ObjectGUIState, &object);
    EXPECT_EQ(state.m_OnGUIDepth, 1);
    state.EndOnGUI();
    EXPECT_EQ(state.m_ObjectGUIState, nullptr);
    EXPECT_EQ(state.m_OnGUIDepth, 0);
}

TEST_F(GUIStateTest, EventTypeAsScriptsSeeIt)
{
    struct Case
    {
        bool enabled, inClip;
        int type, expected;
    };
    const Case cases[] = {
        // Enabled: pointer events that need the clip are ignored outside it.
        {true, true, kGUIMouseDown, kGUIMouseDown},
        {true, false, kGUIMouseDown, kGUIIgnore},
        {true, false, kGUIMouseUp, kGUIIgnore},
        {true, false, kGUIDropUpdate, kGUIIgnore},
        {true, false, kGUIDropApply, kGUIIgnore},
        {true, false, kGUIPointerMenu, kGUIIgnore},
        {true, true, kGUIPointerMenu, kGUIPointerMenu},
        {true, false, kGUIMouseDrag, kGUIMouseDrag},
        {true, false, kGUIKeyDown, kGUIKeyDown},
        {true, false, kGUIScrollWheel, kGUIScrollWheel},
        {true, false, kGUIRepaint, kGUIRepaint},
        // Disabled: only repaint, layout and used pass.
        {false, true, kGUIRepaint, kGUIRepaint},
        {false, true, kGUILayout, kGUILayout},
        {false, true, kGUIUsed, kGUIUsed},
        {false, true, kGUIMouseDown, kGUIIgnore},
        {false, true, kGUIKeyDown, kGUIIgnore},
        {false, true, kGUIDropApply, kGUIIgnore},
        {false, true, kGUICommandRun, kGUIIgnore},
        {false, true, 40, kGUIIgnore},
    };
    for (const Case& c : cases)
    {
        SetPointerInClip(c.inClip);
        state.enabled = c.enabled ? 1 : 0;
        GUIEventRecord record;
        record.type = c.type;
        EXPECT_EQ(state.GetEventType(record), c.expected) << c.enabled << c.inClip << " type " << c.type;
    }
}

TEST_F(GUIStateTest, EventTypeForControlWithAHotControl)
{
    const int hot = 5, keyboard = 6, other = 7;
    struct Case
    {
        int hotControl;
        bool enabled, inClip;
        int type, control, expected;
    };
    const Case cases[] = {
        // Key events: the hot control, the keyboard control, or any in the clip.
        {hot, true, false, kGUIKeyDown, hot, kGUIKeyDown},
        {hot, true, false, kGUIKeyUp, keyboard, kGUIKeyUp},
        {hot, true, false, kGUIKeyDown, other, kGUIIgnore},
        {hot, true, true, kGUIScrollWheel, other, kGUIScrollWheel},
        {hot, false, true, kGUIKeyDown, hot, kGUIIgnore},
        // Pointer events: only the hot control outside the clip.
        {hot, true, false, kGUIMouseDrag, hot, kGUIMouseDrag},
        {hot, true, false, kGUIMouseUp, keyboard, kGUIIgnore},
        {hot, true, true, kGUIMouseMove, other, kGUIMouseMove},
        {hot, false, true, kGUIMouseDown, hot, kGUIIgnore},
        // Later types pass unchanged, even while disabled.
        {hot, false, false, kGUIRepaint, other, kGUIRepaint},
        {hot, false, false, kGUIDropApply, other, kGUIDropApply},
        // No hot control: as the plain type.
        {0, true, false, kGUIMouseDown, other, kGUIIgnore},
        {0, true, false, kGUIMouseDrag, other, kGUIMouseDrag},
        {0, false, true, kGUIDropApply, other, kGUIIgnore},
    };
    state.m_KeyboardControl = keyboard;
    for (const Case& c : cases)
    {
        SetPointerInClip(c.inClip);
        state.enabled = c.enabled ? 1 : 0;
        state.m_ControlState->hotControl = c.hotControl;
        GUIEventRecord record;
        record.type = c.type;
        EXPECT_EQ(state.GetEventTypeForControl(record, c.control), c.expected)
            << "hot " << c.hotControl << " enabled " << c.enabled << " clip " << c.inClip << " type " << c.type
            << " control " << c.control;
    }
}

class TabFocusTest : public GUIStateTest
{
protected:
    // A key event over the objects: the first asks for two focusable
    // controls and a passive one, the second (when given) for one focusable.
    void KeyPass()
    {
        state.GetCurrentEvent().type = kGUIKeyDown;
        state.BeginOnGUI(first);
        state.GetControlID(1, kGUIFocusKeyboard);
        state.GetControlID(2, kGUIFocusKeyboard);
        state.GetControlID(3, kGUIFocusPassive);
        state.EndOnGUI();
        if (withSecond)
            Pass(second, kGUIKeyDown, {1}, kGUIFocusKeyboard);
    }
    int Tab(bool forward)
    {
        KeyPass();
        std::vector<ObjectGUIState*> lists{&first};
        if (withSecond)
            lists.push_back(&second);
        state.CycleKeyboardFocus(lists.data(), lists.size(), forward);
        return state.m_KeyboardControl;
    }

    ObjectGUIState first, second;
    bool withSecond = true;
};

TEST_F(TabFocusTest, CyclesThroughFocusableControlsOfAllLists)
{
    // IDs: first list 1, 2 (and passive 3), second list 4.
    KeyPass();
    ASSERT_EQ(first.m_IDs.size(), 3u);
    state.m_KeyboardControl = 0;
    EXPECT_EQ(Tab(true), 1);  // no keyboard control: first of the first list
    EXPECT_EQ(Tab(true), 2);
    EXPECT_EQ(Tab(true), 4);  // the passive control is skipped
    EXPECT_EQ(Tab(true), 1);  // wraps round
    EXPECT_EQ(Tab(false), 4); // backwards from the first: the last of the list before
    EXPECT_EQ(Tab(false), 2);
    state.m_KeyboardControl = 0;
    EXPECT_EQ(Tab(false), 4); // no keyboard control: last of the last list
}

TEST_F(TabFocusTest, OnlyListWrapsToItsFirstControl)
{
    withSecond = false;
    state.m_KeyboardControl = 2;
    EXPECT_EQ(Tab(true), 1);
    EXPECT_EQ(Tab(false), 2);
}

TEST_F(TabFocusTest, NothingFocusableGivesNoKeyboardControl)
{
    ObjectGUIState passive;
    Pass(passive, kGUIKeyDown, {1, 2}, kGUIFocusPassive);
    state.m_KeyboardControl = 1;
    ObjectGUIState* lists[] = {&passive};
    state.CycleKeyboardFocus(lists, 1, true);
    EXPECT_EQ(state.m_KeyboardControl, 0);
    // A disabled state does not scan.
    ObjectGUIState object;
    state.enabled = 0;
    state.GetCurrentEvent().type = kGUIKeyDown;
    state.m_ObjectGUIState = &object;
    state.GetControlID(1, kGUIFocusKeyboard);
    state.m_ObjectGUIState = nullptr;
    EXPECT_EQ(object.m_FocusScan.first, -1);
}

TEST_F(GUIStateTest, SetCurrentEventFreesOnlyOwnedRecords)
{
    GUIEventRecord* own = state.GetCurrentEventPtr();
    ASSERT_TRUE(state.OwnsCurrentEvent());
    GUIEventRecord outside;
    outside.type = kGUIRepaint;
    state.SetCurrentEvent(&outside);
    EXPECT_EQ(state.GetCurrentEventPtr(), &outside);
    EXPECT_FALSE(state.OwnsCurrentEvent());
    (void)own; // freed by the state (a leak or double free shows under asan)
    // Setting it again, or no record at all, changes nothing.
    state.SetCurrentEvent(&outside);
    EXPECT_EQ(state.GetCurrentEventPtr(), &outside);
    state.SetCurrentEvent(nullptr);
    EXPECT_EQ(state.GetCurrentEventPtr(), &outside);
    // A record about to go is replaced by one the state owns.
    state.ForgetEvent(&outside);
    EXPECT_NE(state.GetCurrentEventPtr(), &outside);
    EXPECT_TRUE(state.OwnsCurrentEvent());
    EXPECT_EQ(state.GetCurrentEvent().type, kGUIIgnore);
}

TEST(GUIEventRecordTest, CopiesOwnTheirCommandName)
{
    GUIEventRecord a;
    EXPECT_EQ(a.type, kGUIIgnore);
    EXPECT_EQ(a.commandName, nullptr);
    a.SetCommandName("Copy");
    GUIEventRecord b(a);
    ASSERT_NE(b.commandName, nullptr);
    EXPECT_NE(b.commandName, a.commandName);
    EXPECT_STREQ(b.commandName, "Copy");
    GUIEventRecord c;
    c.SetCommandName("Paste");
    c = a;
    EXPECT_STREQ(c.commandName, "Copy");
    c = c;
    EXPECT_STREQ(c.commandName, "Copy");
    a.SetCommandName(nullptr);
    EXPECT_EQ(a.commandName, nullptr);
    EXPECT_STREQ(b.commandName, "Copy");
}
} // namespace
