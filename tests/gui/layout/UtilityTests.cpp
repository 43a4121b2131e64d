// Layout records, registration and the measuring drivers, driven by the
// current event's type.
#include "LayoutTestSupport.h"
#include "core/memory/MemoryManager.h"
#include "gui/GUIEventRecord.h"
#include "gui/GUIState.h"
#include "gui/GUIWindows.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scriptapi/gui/Event.h"
#include "scriptapi/gui/GUIContent.h"
#include "scriptapi/gui/GUILayout.h"
#include "scriptapi/gui/GUILayoutUtility.h"
#include "scriptapi/gui/GUIUtility.h"
#include "input/ScreenManager.h"

namespace layouttest
{

namespace
{
// Raw values written to the native event's type. MismatchedCallsRaise expects the number 7 in a
// message, so it is tied to kRepaint.
constexpr int32_t kRepaint = 7;
constexpr int32_t kLayout = 8;
constexpr int32_t kUsed = 12;

// Gives each test a 400 by 300 screen, a current event whose type can be switched between passes,
// and a plain style. The tests use owner and window IDs of their own, which keeps their layout
// records apart within the one runtime of the process.
class LayoutUtilityTest : public LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        CreateScreenManager();
        // Saved before the size is overwritten, so that TearDown can put the record back before it
        // releases the screen manager.
        m_SavedScreen = GetIPhoneScreenRecord();
        GetIPhoneScreenRecord().screenWidth = 400;
        GetIPhoneScreenRecord().screenHeight = 300;
        // A depth above 0 counts as being inside a GUI pass, which registering content requires.
        GetGUIState().m_OnGUIDepth = 1;
        m_Event = Event::New();
        Event::set_current(m_Event);
        m_Plain = NewStyle(StyleParams{});
    }

    void TearDown() override
    {
        GetGUIState().m_OnGUIDepth = 0;
        GetIPhoneScreenRecord() = m_SavedScreen;
        ReleaseScreenManager();
    }

    // Writes through to the native record of the event that SetUp made current, so the layout
    // calls see the new type at once without a new Event.
    void SetType(int32_t type) { static_cast<GUIEventRecord*>(static_cast<void*>(m_Event->m_Ptr))->type = type; }

    // A plain registration of a fixed size.
    Rect Fixed(float width, float height) { return GUILayoutUtility::GetRect(width, height, m_Plain, nullptr); }

    IPhoneScreenRecord m_SavedScreen;
    Event* m_Event = nullptr;
    GUIStyle* m_Plain = nullptr;
};

// Exact float comparison works because the sizes and positions in these tests are small whole
// numbers.
void ExpectRect(const Rect& r, float x, float y, float width, float height, const char* what)
{
    EXPECT_EQ(r.m_X, x) << what;
    EXPECT_EQ(r.m_Y, y) << what;
    EXPECT_EQ(r.m_Width, width) << what;
    EXPECT_EQ(r.m_Height, height) << what;
}
} // namespace

TEST_F(LayoutUtilityTest, RegistrationReturnsThePlaceholderThenTheArrangedRect)
{
    SetType(kLayout);
    // During a layout event the registrations build the owner's tree. Nothing is arranged yet, so
    // they return the placeholder (0, 0, 1, 1).
    GUILayoutUtility::BeginOwner(1);
    ExpectRect(Fixed(100, 20), 0, 0, 1, 1, "layout");
    ExpectRect(Fixed(50, 10), 0, 0, 1, 1, "layout");
    GUILayoutUtility::LayoutAll();

    SetType(kRepaint);
    // Beginning the owner again goes back to its first item, so the same calls in the same order
    // receive the rectangles just arranged.
    GUILayoutUtility::BeginOwner(1);
    ExpectRect(Fixed(100, 20), 0, 0, 100, 20, "first");
    // Placed below the first item, at y = 20, and kept at its own maximum width of 50.
    ExpectRect(Fixed(50, 10), 0, 20, 50, 10, "second");

    // The used event never reads the tree.
    SetType(kUsed);
    GUILayoutUtility::BeginOwner(1);
    // The tree still holds (0, 0, 100, 20) for this item, yet the placeholder comes back.
    ExpectRect(Fixed(100, 20), 0, 0, 1, 1, "used");
}

TEST_F(LayoutUtilityTest, OwnerPassesFitTheScreen)
{
    struct Case
    {
        const char* name;
        float itemWidth;
        bool toScreen;
        float expectedWidth, expectedHeight;
    };
    // The height given to each item is 20. A width of 1000 is cut to the screen's 400 and 120
    // stays 120, while LayoutToScreen yields the full 400 by 300 whatever the item asked for.
    const Case cases[] = {
        {"wider than the screen", 1000, false, 400, 20},
        {"narrower keeps its maximum", 120, false, 120, 20},
        {"to the screen ignores the maximum", 120, true, 400, 300},
    };
    for (const Case& c : cases)
    {
        SetType(kLayout);
        // Owner 5 is reused, but a layout event starts its tree afresh: the second case gets 120,
        // with nothing left of the item 1000 wide.
        GUILayoutUtility::BeginOwner(5);
        Fixed(c.itemWidth, 20);
        if (c.toScreen)
            GUILayoutUtility::LayoutToScreen();
        else
            GUILayoutUtility::LayoutAll();
        const Rect r = GUILayoutUtility::get_current()->topLevel->rect;
        EXPECT_EQ(r.m_Width, c.expectedWidth) << c.name;
        EXPECT_EQ(r.m_Height, c.expectedHeight) << c.name;
    }
}

TEST_F(LayoutUtilityTest, OwnersAndWindowsKeepSeparateRecords)
{
    SetType(kLayout);
    // The second argument chooses between owner and window records, so ID 7 can name one of each.
    GUILayoutRecord* ownerRecord = GUILayoutUtility::SelectRecord(7, false);
    GUILayoutUtility::BeginOwner(7);
    Fixed(30, 30);
    GUILayoutUtility::LayoutAll();
    GUILayoutUtility::BeginOwner(8);
    Fixed(60, 60);
    GUILayoutUtility::LayoutAll();
    // Selecting also makes this record the current one, which the check of the working record
    // below relies on.
    GUILayoutRecord* windowRecord = GUILayoutUtility::SelectRecord(7, true);
    EXPECT_NE(windowRecord, ownerRecord);
    EXPECT_NE(windowRecord->topLevel, ownerRecord->topLevel);
    // The working record is re-pointed, never replaced.
    EXPECT_EQ(GUILayoutUtility::get_current()->topLevel, windowRecord->topLevel);
    EXPECT_EQ(GUILayoutUtility::SelectRecord(7, false), ownerRecord);

    SetType(kRepaint);
    // Read back in the opposite order to the layout passes, so a record shared by the owners would
    // show up as a wrong size.
    GUILayoutUtility::BeginOwner(8);
    ExpectRect(Fixed(60, 60), 0, 0, 60, 60, "owner 8");
    GUILayoutUtility::BeginOwner(7);
    ExpectRect(Fixed(30, 30), 0, 0, 30, 30, "owner 7");
}

TEST_F(LayoutUtilityTest, MismatchedCallsRaise)
{
    SetType(kLayout);
    GUILayoutUtility::BeginOwner(9);
    Fixed(10, 10);
    GUILayoutUtility::LayoutAll();

    SetType(kRepaint);
    GUILayoutUtility::BeginOwner(9);
    Fixed(10, 10);
    // The layout event registered one item, so a second request in the same pass runs past the end
    // of the tree.
    const auto pastEnd = Raised([&] { Fixed(10, 10); });
    EXPECT_EQ(pastEnd.first, "ArgumentException");
    EXPECT_NE(pastEnd.second.find("event type 7"), std::string::npos) << pastEnd.second;

    // Starts over at the first slot, which holds a plain item. Asking for a group there raises,
    // because the kinds do not match.
    GUILayoutUtility::BeginOwner(9);
    EXPECT_EQ(Raised([&] { GUILayoutUtility::BeginLayoutGroup<GUILayoutGroup>(GUIStyle::get_none(), nullptr); }).first,
              "ArgumentException");
    // GUILayoutItem is the base item type and not a group, so it is refused as the type of a new
    // group.
    EXPECT_EQ(Raised([&] { GUILayoutUtility::CreateLayoutGroup(mrt::ClassGetTypeObject(mrt::GetClass<GUILayoutItem>())); })
                  .first,
              "ArgumentException");
    // Content registration checks for a GUI pass.
    GetGUIState().m_OnGUIDepth = 0;
    EXPECT_EQ(Raised([&] { GUILayoutUtility::GetRect(GUIContent::get_none(), m_Plain, nullptr); }).first,
              "ArgumentException");
}

TEST_F(LayoutUtilityTest, NestedGroupsAndSpaces)
{
    // Both events must run the same calls in the same order, since items are matched by position.
    // Spaces take a slot too. The layout pass leaves placeholders in out, which the repaint pass
    // overwrites.
    auto pass = [&](int32_t type, Rect* out) {
        SetType(type);
        GUILayoutUtility::BeginOwner(11);
        GUILayout::BeginHorizontal(nullptr);
        out[0] = Fixed(40, 10);
        GUILayout::Space(10);
        out[1] = Fixed(30, 10);
        GUILayout::EndHorizontal();
        GUILayout::BeginVertical(nullptr);
        out[2] = Fixed(40, 10);
        GUILayout::Space(10);
        out[3] = Fixed(30, 10);
        GUILayout::EndVertical();
        if (type == kLayout)
            GUILayoutUtility::LayoutAll();
    };
    Rect rects[4];
    pass(kLayout, rects);
    // The spaces' items: 10 along the group, 0 across, not stretching.
    GUILayoutGroup* row = static_cast<GUILayoutGroup*>(GUILayoutUtility::get_current()->topLevel->At(0));
    // Slot 1, between the two controls in slots 0 and 2.
    GUILayoutItem* rowSpace = row->At(1);
    EXPECT_EQ(rowSpace->minWidth, 10.0f);
    EXPECT_EQ(rowSpace->maxWidth, 10.0f);
    EXPECT_EQ(rowSpace->maxHeight, 0.0f);
    EXPECT_EQ(rowSpace->stretchWidth, 0);
    GUILayoutGroup* column = static_cast<GUILayoutGroup*>(GUILayoutUtility::get_current()->topLevel->At(1));
    GUILayoutItem* columnSpace = column->At(1);
    EXPECT_EQ(columnSpace->minHeight, 10.0f);
    EXPECT_EQ(columnSpace->maxHeight, 10.0f);
    EXPECT_EQ(columnSpace->maxWidth, 0.0f);
    EXPECT_EQ(columnSpace->stretchHeight, 0);

    pass(kRepaint, rects);
    // In the row the first control spans x 0 to 40 and the space 40 to 50, so the second starts at
    // 50. The row is 10 high, so the column starts at y = 10: control to 20, space to 30, second
    // control at 30.
    ExpectRect(rects[0], 0, 0, 40, 10, "row first");
    ExpectRect(rects[1], 50, 0, 30, 10, "row second");
    ExpectRect(rects[2], 0, 10, 40, 10, "column first");
    ExpectRect(rects[3], 0, 30, 30, 10, "column second");
}

TEST_F(LayoutUtilityTest, WindowGroupIsArrangedAtTheWindowRect)
{
    GUIWindowSet* windows = NewGUIWindowSet();
    GUIWindow* window = QuarnNew<GUIWindow>(kMemManager);
    window->m_ID = 21;
    // Both sizes lie outside the limits set below: the options turn 500 into 200 and 5 into 50,
    // while x and y stay.
    window->m_Position = Rectf(10, 20, 500, 5);
    windows->m_Windows.push_back(window);
    GetGUIState().m_Windows = windows;

    SetType(kLayout);
    GUILayoutUtility::BeginWindowLayout(21, m_Plain, Options({GUILayout::Width(200), GUILayout::Height(50)}));
    GUILayoutGroup* topLevel = GUILayoutUtility::get_current()->topLevel;
    // Set by hand, as this test runs no GUILayoutWindowCall to mark the group.
    topLevel->isWindow = true;
    Fixed(30, 30);
    GUILayoutUtility::LayoutAll();
    // Clamped to the limits the options gave, then stored in the window.
    ExpectRect(topLevel->rect, 10, 20, 200, 50, "window group");
    EXPECT_EQ(window->m_Position, Rectf(10, 20, 200, 50));
    EXPECT_TRUE(window->m_Moved);

    // The same rectangle again does not move the window.
    window->m_Moved = false;
    // The stored rectangle already fits the limits, so arranging again yields the same values and
    // leaves the flag alone.
    GUILayoutUtility::LayoutOne(topLevel);
    EXPECT_FALSE(window->m_Moved);

    // Detached before the set is deleted, or the GUI state would keep a dangling pointer.
    GetGUIState().m_Windows = nullptr;
    DeleteGUIWindowSet(windows);
}
TEST_F(LayoutUtilityTest, ControlsThroughAGUIPass)
{
    // Neither the layout nor the used type, so the pass reads arranged rectangles back instead of
    // building a tree or getting placeholders.
    constexpr int32_t kIgnore = 11;
    constexpr int32_t kOwner = 42;
    GUIStyle* label = NewStyle(StyleParams{});
    // Starts as true so that the later check proves DoButton returned false.
    bool clicked = true;
    auto pass = [&](int32_t type) {
        SetType(type);
        GUIEventRecord* record = static_cast<GUIEventRecord*>(static_cast<void*>(m_Event->m_Ptr));
        // The clip state encloses the GUI pass, and both are closed in reverse order. LayoutAll is
        // not called here: after a layout event the rectangles are arranged by the time the pass
        // ends.
        GetGUIState().m_ClipState.BeginOnGUI(*record);
        QuarnEngine::GUIUtility::BeginGUI(0, kOwner, 1);
        GUIContent* text = GUIContent::Temp(mrt::StringNew("text"));
        GUILayout::BeginHorizontal(nullptr);
        GUILayout::DoLabel(text, label, Options({GUILayout::Width(40), GUILayout::Height(10)}));
        clicked = GUILayout::DoButton(text, label, Options({GUILayout::Width(30), GUILayout::Height(10)}));
        GUILayout::EndHorizontal();
        GUILayout::BeginArea(Rect(10, 20, 300, 200));
        GUILayout::DoLabel(text, label, Options({GUILayout::Width(50), GUILayout::Height(12)}));
        GUILayout::EndArea();
        QuarnEngine::GUIUtility::EndGUI(1);
        GetGUIState().m_ClipState.EndOnGUI(*record);
    };
    pass(kLayout);
    GUILayoutRecord* record = GUILayoutUtility::SelectRecord(kOwner, false);
    GUILayoutGroup* row = static_cast<GUILayoutGroup*>(record->topLevel->At(0));
    ExpectRect(row->At(0)->rect, 0, 0, 40, 10, "label in the row");
    ExpectRect(row->At(1)->rect, 40, 0, 30, 10, "button beside it");
    // An area is kept in the record's windows group, apart from the row in topLevel, so the row
    // does not shift it. Its children count from its own corner: the label is at (0, 0) although
    // the area is at (10, 20).
    GUILayoutGroup* area = static_cast<GUILayoutGroup*>(record->windows->At(0));
    ExpectRect(area->rect, 10, 20, 300, 200, "area");
    ExpectRect(area->At(0)->rect, 0, 0, 50, 12, "label placed relative to the area");

    // The event after layout takes the same items back in order.
    EXPECT_EQ(Raised([&] { pass(kIgnore); }).first, "");
    EXPECT_FALSE(clicked);
    // The cursor counts the items taken back: label and button in the row, one label in the area.
    EXPECT_EQ(row->cursor, 2);
    EXPECT_EQ(area->cursor, 1);
}
TEST_F(LayoutUtilityTest, ScrollViewThroughAGUIPass)
{
    constexpr int32_t kIgnore = 11;
    GUIStyle* label = NewStyle(StyleParams{});
    // Bars without a style take no room and draw nothing (the drawn bars need
    // a skin); the view clamps the position itself.
    GUIStyle* horizontalBar = GUIStyle::get_none();
    GUIStyle* verticalBar = GUIStyle::get_none();
    QuarnEngine::Vector2 position{7, 0};
    auto pass = [&](int32_t type) {
        SetType(type);
        GUIEventRecord* record = static_cast<GUIEventRecord*>(static_cast<void*>(m_Event->m_Ptr));
        GetGUIState().m_ClipState.BeginOnGUI(*record);
        QuarnEngine::GUIUtility::BeginGUI(0, 44, 1);
        // The returned position feeds the next pass, so the final check covers what both passes
        // made of the starting 7.
        position = GUILayout::BeginScrollView(position, false, false, horizontalBar, verticalBar, GUIStyle::get_none(),
                                              Options({GUILayout::Width(100), GUILayout::Height(50)}));
        GUILayout::DoLabel(GUIContent::get_none(), label, Options({GUILayout::Width(200), GUILayout::Height(30)}));
        GUILayout::EndScrollView(true);
        QuarnEngine::GUIUtility::EndGUI(1);
        GetGUIState().m_ClipState.EndOnGUI(*record);
    };
    pass(kLayout);
    GUILayoutRecord* record = GUILayoutUtility::SelectRecord(44, false);
    // The managed cast verifies the class at run time before the static_cast relies on it.
    GUIScrollLayoutGroup* scroll = static_cast<GUIScrollLayoutGroup*>(
        mrt::CastClass(record->topLevel->At(0), mrt::GetClass<GUIScrollLayoutGroup>()));
    ExpectRect(scroll->rect, 0, 0, 100, 50, "scroll view");
    // The content is 200 by 30 in a view of 100 by 50. It overflows in width, so the horizontal
    // bar shows although both flags passed were false. The client area takes the larger size on
    // each axis: 200 from the content and 50 from the view.
    EXPECT_TRUE(scroll->showsHorizontalBar);
    EXPECT_EQ(scroll->clientWidth, 200.0f);
    EXPECT_EQ(scroll->clientHeight, 50.0f);
    ExpectRect(scroll->At(0)->rect, 0, 0, 200, 30, "content");
    EXPECT_EQ(Raised([&] { pass(kIgnore); }).first, "");
    EXPECT_EQ(scroll->cursor, 1);
    EXPECT_EQ(position.x, 7.0f); // within 0 to 200 - 100
}

namespace
{
// A window function of a script: registers one control.
struct LayoutTestWindow : mrt::Object
{
    // Draw is static and has no target object, so these statics carry its ID and rectangle out to
    // the test.
    static inline int32_t s_LastID = 0;
    static inline QuarnEngine::Rect s_LastRect{};
    static void Draw(int32_t id)
    {
        s_LastID = id;
        s_LastRect = GUILayoutUtility::GetRect(30, 30, GUIStyle::get_none(), nullptr);
    }
};
// Registers the class and its method with the runtime, so that the test can find Draw by name and
// wrap it in a delegate.
MRT_CLASS(LayoutTestWindow, mrt::Object, "LayoutTests.dll", "LayoutTests", "LayoutTestWindow")
{
    c.Method<&LayoutTestWindow::Draw>("Draw", mrt::kMethodPublic | mrt::kMethodStatic);
}
} // namespace

TEST_F(LayoutUtilityTest, WindowCallLaysOutTheWindowsTopLevelGroup)
{
    constexpr int32_t kIgnore = 11;
    using QuarnEngine::GUI;
    // The delegate target is null because Draw is static.
    auto* function = static_cast<GUI::WindowFunction*>(
        mrt::DelegateNew(mrt::GetClass<GUI::WindowFunction>(), nullptr,
                         mrt::ClassFindMethod(mrt::GetClass<LayoutTestWindow>(), "Draw", 1, 2)));
    auto* call = NewOrRaise<QuarnEngine::GUILayoutWindowCall>();
    // The option width of 120 differs on purpose from the rectangle's 100, so the checks can tell
    // which of the two was used.
    call->Constructor(function, Rect(5, 6, 100, 80), GUIContent::get_none(), Options({GUILayout::Width(120)}), m_Plain);

    SetType(kLayout);
    GUILayoutUtility::BeginWindowLayout(31, GUIStyle::get_none(), nullptr);
    // Replaces the empty style and null options from BeginWindowLayout with those of the call,
    // then runs Draw, which adds the single item counted below.
    call->DoWindow(31);
    GUILayoutGroup* topLevel = GUILayoutUtility::get_current()->topLevel;
    EXPECT_TRUE(topLevel->isWindow);
    EXPECT_TRUE(topLevel->resetCoords);
    EXPECT_EQ(topLevel->windowID, 31);
    EXPECT_EQ(topLevel->style, m_Plain);
    EXPECT_EQ(topLevel->minWidth, 120.0f);
    // Still the rectangle as passed, 100 wide; the minimum of 120 takes effect when the group is
    // arranged.
    ExpectRect(topLevel->rect, 5, 6, 100, 80, "screen rectangle");
    EXPECT_EQ(LayoutTestWindow::s_LastID, 31);
    EXPECT_EQ(topLevel->Count(), 1);
    // No window with that ID exists: the group is arranged at (0, 0) within
    // its limits; the control's empty style stretches it over the width.
    GUILayoutUtility::LayoutAll();
    ExpectRect(topLevel->At(0)->rect, 0, 0, 120, 30, "control");

    SetType(kIgnore);
    // Selects window 31 again and starts at its first item, so Draw takes the same control back
    // and overwrites the placeholder saved during layout.
    GUILayoutUtility::BeginWindowLayout(31, GUIStyle::get_none(), nullptr);
    call->DoWindow(31);
    ExpectRect(LayoutTestWindow::s_LastRect, 0, 0, 120, 30, "control after layout");
}
} // namespace layouttest
