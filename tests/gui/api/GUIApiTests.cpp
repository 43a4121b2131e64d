// The managed GUI and GUIUtility classes: their internal calls, the GUI state
// they reach, boxes, repeat buttons, the skin, groups and the frame of a GUI
// pass.
#include "GUIApiTestSupport.h"
#include "gui/GUIState.h"
#include "gui/IMGUIUtils.h"
#include "scriptapi/frame/InternalCallSlot.h"
#include "scriptapi/gui/GUILayoutUtility.h"
#include <set>
#include <utility>
#include <vector>

namespace guiapitest
{
// A window function: records its window ID and the skin it runs with.
struct WindowProbe : mrt::Object
{
    // Static, so records outlive a single test; a test that counts calls has to clear the list
    // first. The skins are kept as plain pointers and are only compared by address.
    static inline std::vector<std::pair<int32_t, QE::GUISkin*>> calls;
    // Reads the skin at the moment of the call, which lets a test tell the skin installed for the
    // window function from the one its caller had set.
    static void Run(int32_t id) { calls.emplace_back(id, QE::GUI::get_skin()); }
};
MRT_CLASS(WindowProbe, mrt::Object, "Game.dll", "GUIApiTests", "WindowProbe")
{
    // Registered by name because the window test looks the method up with ClassFindMethod before
    // it wraps it in a delegate.
    c.Method<&WindowProbe::Run>("Run");
}

namespace
{
TEST_F(GUIApiTest, InternalCallsResolveByTheirFullNames)
{
// Applied by the lists below to each pair of native function and full name. A fresh slot is
// resolved for every name and must give exactly the address of the function listed with it; the
// name is printed on failure.
#define GUIAPI_EXPECT_RESOLVES(native, name)                                                                           \
    {                                                                                                                  \
        InternalCallSlot slot(name);                                                                                   \
        EXPECT_EQ(ResolveInternalCallSlot(slot), reinterpret_cast<void*>(&icall::native)) << name;                    \
    }
    QUARN_GUI_INTERNAL_CALLS(GUIAPI_EXPECT_RESOLVES)
    QUARN_GUIUTILITY_INTERNAL_CALLS(GUIAPI_EXPECT_RESOLVES)
    QUARN_GUILAYOUTUTILITY_WINDOW_INTERNAL_CALLS(GUIAPI_EXPECT_RESOLVES)
#undef GUIAPI_EXPECT_RESOLVES
    // The names the managed wrappers are compiled against, spelled out.
    const char* const names[] = {
        "QuarnEngine.GUI::INTERNAL_CALL_DoToggle(QuarnEngine.Rect&,System.Int32,System.Boolean,QuarnEngine.GUIContent,"
        "System.IntPtr)",
        "QuarnEngine.GUI::INTERNAL_CALL_DoWindow(System.Int32,QuarnEngine.Rect&,QuarnEngine.GUI/WindowFunction,"
        "QuarnEngine.GUIContent,QuarnEngine.GUIStyle,QuarnEngine.GUISkin,System.Boolean)",
        "QuarnEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2(System.Int32,QuarnEngine.FocusType,"
        "QuarnEngine.Rect&)",
        "QuarnEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,QuarnEngine.Rect&)",
    };
    for (const char* name : names)
    {
        // These names are literals rather than entries of the lists, so a change to a listed
        // signature shows up here even if the list still agrees with itself. Only a successful
        // lookup is required, not a particular function.
        InternalCallSlot slot(name);
        EXPECT_NE(ResolveInternalCallSlot(slot), nullptr) << name;
    }
}

TEST_F(GUIApiTest, StateRoundTripsThroughTheNativeGUIState)
{
    // The reference is to the native state itself, so each managed setter is checked by what it
    // writes there and each getter by what it reads back.
    GUIState& state = GetGUIState();
    // Every channel has its own value, so a mixed-up channel order would fail. The values are only
    // copied, which is why they can be compared exactly.
    QE::GUI::set_color(QE::Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(state.color.g, 0.5f);
    EXPECT_EQ(QE::GUI::get_color().b, 0.75f);
    QE::GUI::set_contentColor(QE::Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(state.contentColor.a, 0.4f);

    QE::GUI::set_changed(true);
    EXPECT_EQ(state.changed, 1);
    icall::GUI_set_changed(7); // any non-zero value stores 1
    EXPECT_EQ(state.changed, 1);
    QE::GUI::set_changed(false);
    EXPECT_EQ(state.changed, 0);
    // Negative values count as set too: the flag is stored as 1, not as the number passed in.
    icall::GUIUtility_set_mouseUsed(-3);
    EXPECT_EQ(state.mouseUsed, 1);

    QE::GUIUtility::set_hotControl(42);
    // The hot control is reached through the control state pointer, while the keyboard control is
    // a field of the GUI state itself.
    EXPECT_EQ(state.m_ControlState->hotControl, 42);
    EXPECT_EQ(QE::GUIUtility::get_hotControl(), 42);
    QE::GUIUtility::set_keyboardControl(17);
    EXPECT_EQ(state.m_KeyboardControl, 17);
    EXPECT_EQ(QE::GUIUtility::get_keyboardControl(), 17);
    EXPECT_TRUE(QE::GUI::get_usePageScrollbars());

    // The window calls on an ID no window has: zeros, and nothing moved.
    EXPECT_EQ(icall::GUILayoutUtility_Internal_GetWindowRect(1234).m_Width, 0.0f);
    QE::Rect r(1, 2, 3, 4);
    icall::GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(1234, &r);
    // The move above passed x 1, so reading 0 shows that moving an unknown ID did not create a
    // window for it.
    EXPECT_EQ(icall::GUILayoutUtility_Internal_GetWindowRect(1234).m_X, 0.0f);
}

TEST_F(GUIApiTest, StaticsStartAsSpecifiedWithDistinctHints)
{
    QE::GUIStatics* s = QE::GUI::Statics();
    EXPECT_EQ(s->scrollStepSize, 10.0f);
    EXPECT_EQ(s->hotTextField, -1);
    const std::set<int32_t> hints = {s->boxHint,   s->repeatButtonHint, s->toggleHint,     s->spareHint,
                                     s->sliderHint, s->groupHint,        s->scrollViewHint, IMGUI::kButtonHint};
    // A set drops duplicates, so a size of 8 means that no two of the eight hints are equal. Equal
    // hints would let different kinds of control be matched to the same ID.
    EXPECT_EQ(hints.size(), 8u);
    EXPECT_EQ(hints.count(0), 0u);
}

TEST_F(GUIApiTest, ContextCheckedMembersRaiseOutsideAGUICall)
{
    // No pass is running here. The style is null as well, yet the error is the one about the GUI
    // call, so the context check comes before any use of the style.
    const auto raised = sat::Raised([] { QE::GUI::Box(QE::Rect(0, 0, 10, 10), QE::GUIContent::get_none(), nullptr); });
    EXPECT_EQ(raised.first, "ArgumentException");
    EXPECT_NE(raised.second.find("OnGUI"), std::string::npos);
    EXPECT_EQ(sat::Raised([] { QE::GUI::get_skin(); }).first, "ArgumentException");
    EXPECT_EQ(sat::Raised([] { QE::GUI::BeginGroup(QE::Rect(0, 0, 1, 1), nullptr, nullptr); }).first,
              "ArgumentException");
}

TEST_F(GUIApiTest, BoxTakesAnIDOnEveryEventAndNeedsItsStyleOnlyToDraw)
{
    // Holds the ID handed out right after the box on each event. If the box skipped its own ID on
    // one of them, the following ID would differ and later controls would lose their identity
    // between events.
    int32_t after[3] = {};
    const int types[3] = {kLayout, kMouseDown, kRepaint};
    for (int i = 0; i < 3; ++i)
        Pass(types[i], 5, 5, [&] {
            // The layout and mouse passes give no style and must not raise; only the repaint pass,
            // with i at 2, supplies one.
            QE::GUI::Box(QE::Rect(0, 0, 10, 10), QE::GUIContent::get_none(), i < 2 ? nullptr : Style());
            after[i] = QE::GUIUtility::GetControlID(0, QE::FocusType::Passive);
        });
    EXPECT_EQ(after[0], after[1]);
    EXPECT_EQ(after[1], after[2]);
    // The raise is caught around the whole pass, since the exception leaves the callback and the
    // pass with it.
    EXPECT_EQ(sat::Raised([&] {
                  Pass(kRepaint, 5, 5, [] { QE::GUI::Box(QE::Rect(0, 0, 10, 10), QE::GUIContent::get_none(), nullptr); });
              }).first,
              "NullReferenceException");
}

TEST_F(GUIApiTest, RepeatButtonHoldsThePointerAndClicksOnlyWhenReleasedInside)
{
    QE::GUIStyle* style = Style();
    const QE::Rect rect(0, 0, 20, 20);
    // Starts as true so that the first false can only come from the button's own answer.
    bool result = true;
    // All events go through this one call, so the button asks for its ID in the same way each time
    // and is recognised as the control that was pressed.
    auto button = [&] { result = QE::GUI::DoRepeatButton(rect, QE::GUIContent::get_none(), style, QE::FocusType::Passive); };

    Pass(kMouseDown, 5, 5, button);
    EXPECT_FALSE(result);
    // The press makes the button the hot control and uses up the event, but does not yet count as
    // a click.
    const int id = HotControl();
    EXPECT_NE(id, 0);
    EXPECT_EQ(Record().type, kUsed);
    Pass(kRepaint, 5, 5, button);
    EXPECT_TRUE(result); // held with the pointer inside
    // At x 50 the pointer is outside the 20 wide rectangle, so the button reports false until the
    // pointer comes back or is released.
    Pass(kRepaint, 50, 5, button);
    EXPECT_FALSE(result);
    Pass(kMouseUp, 50, 5, button); // released outside
    EXPECT_FALSE(result);
    EXPECT_EQ(HotControl(), 0);

    Pass(kMouseDown, 5, 5, button);
    // The release need not be at the pressed point, (5, 5); any point inside the rectangle makes
    // it a click.
    Pass(kMouseUp, 6, 6, button);
    EXPECT_TRUE(result);
    EXPECT_EQ(HotControl(), 0);
}

TEST_F(GUIApiTest, SkinSetterInstallsTheGivenOrTheDefaultSkin)
{
    QE::GUISkin* skin = NewSkin();
    Pass(kRepaint, 0, 0, [&] {
        // The skin is set inside a pass because the skin getter raises outside one. The setter
        // must update both the GUI's skin and the skin class's own current one.
        QE::GUI::set_skin(skin);
        EXPECT_EQ(QE::GUI::get_skin(), skin);
        EXPECT_EQ(QE::GUISkin::GetCurrent(), skin);
        QE::GUI::set_skin(nullptr);
        QE::GUISkin* fallback = QE::GUIUtility::GetDefaultSkin();
        EXPECT_EQ(QE::GUI::get_skin(), fallback);
        // The default skin can be null here; the skin class's current skin is compared only when
        // there is one.
        if (fallback != nullptr)
        {
            EXPECT_EQ(QE::GUISkin::GetCurrent(), fallback);
        }
    });
}

TEST_F(GUIApiTest, StringLabelReusesTheTemporaryContent)
{
    // Keeps the shared temporary content object. The label's string form writes into that same
    // object, so its text turns from "one" to "two" without a new content being made.
    QE::GUIContent* first = QE::GUIContent::Temp(sat::Str("one"));
    Pass(kRepaint, 0, 0, [&] { QE::GUI::Label(QE::Rect(0, 0, 50, 20), sat::Str("two"), Style()); });
    EXPECT_EQ(sat::Text(first->get_text()), "two");
    // This call runs outside a pass and still fails on the missing style, not on the GUI context,
    // unlike the box and group calls tested above.
    EXPECT_EQ(sat::RaisedClass([] { QE::GUI::Label(QE::Rect(0, 0, 1, 1), sat::Str("x"), nullptr); }),
              "NullReferenceException");
}

TEST_F(GUIApiTest, GroupWithNoneContentAndStyleNeverMarksThePointerUsed)
{
    // Covers x 10 to 110 and y 10 to 60, so the pointer at (20, 20) is inside and the one at (200,
    // 20) is outside.
    const QE::Rect position(10, 10, 100, 50);
    Pass(kMouseDown, 20, 20, [&] {
        QE::GUI::BeginGroup(position, QE::GUIContent::get_none(), QE::GUIStyle::get_none());
        // The group's clip is on top of the stack only until EndGroup, so it has to be read
        // between the two calls.
        const GUIClipEntry* top = GetGUIState().m_ClipState.GetTopEntry();
        EXPECT_EQ(top->rect.x, 10.0f);
        EXPECT_EQ(top->rect.width, 100.0f);
        QE::GUI::EndGroup();
    });
    EXPECT_EQ(GetGUIState().mouseUsed, 0);
    // Begin and end must balance: an entry left behind would clip whatever is drawn next.
    EXPECT_EQ(GetGUIState().m_ClipState.GetCount(), 0u);

    // A group with a style of its own takes the pointer inside it, not outside.
    Pass(kMouseDown, 200, 20, [&] {
        QE::GUI::BeginGroup(position, QE::GUIContent::get_none(), Style());
        QE::GUI::EndGroup();
    });
    // The outside case is checked before the inside one, while the flag is still 0 from the passes
    // above.
    EXPECT_EQ(GetGUIState().mouseUsed, 0);
    Pass(kMouseDown, 20, 20, [&] {
        QE::GUI::BeginGroup(position, QE::GUIContent::get_none(), Style());
        QE::GUI::EndGroup();
    });
    EXPECT_EQ(GetGUIState().mouseUsed, 1);
}

TEST_F(GUIApiTest, ButtonAndToggleReachTheNativeControls)
{
    QE::GUIStyle* style = Style();
    bool clicked = false;
    bool on = false;
    // Both controls run on every event so that their IDs stay the same. The toggle's answer is fed
    // back as its next value; the button covers y 0 to 20 and the toggle y 30 to 50.
    auto controls = [&] {
        clicked = QE::GUI::Button(QE::Rect(0, 0, 50, 20), QE::GUIContent::get_none(), style);
        on = QE::GUI::Toggle(QE::Rect(0, 30, 50, 20), on, QE::GUIContent::get_none(), style);
    };
    Pass(kMouseDown, 10, 10, controls);
    EXPECT_FALSE(clicked);
    Pass(kMouseUp, 10, 10, controls);
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(on);
    Pass(kMouseDown, 10, 40, controls);
    Pass(kMouseUp, 10, 40, controls);
    EXPECT_FALSE(clicked);
    EXPECT_TRUE(on);
    EXPECT_EQ(GetGUIState().changed, 1);
    // The string form draws with the current skin's button style.
    EXPECT_EQ(sat::RaisedClass([] { QE::GUI::Button(QE::Rect(0, 0, 1, 1), sat::Str("x")); }),
              "NullReferenceException");
}

TEST_F(GUIApiTest, WindowFunctionRunsWithTheWindowsSkinAndItsOwnLayout)
{
    QE::GUISkin* outer = NewSkin();
    QE::GUISkin* inner = NewSkin();
    const mrt::MethodInfo* run = mrt::ClassFindMethod(mrt::GetClass<WindowProbe>(), "Run", 1, 2);
    ASSERT_NE(run, nullptr);
    // Run is static, so the delegate is created without a target object.
    auto* function =
        static_cast<QE::GUI::WindowFunction*>(mrt::DelegateNew(mrt::GetClass<QE::GUI::WindowFunction>(), nullptr, run));
    WindowProbe::calls.clear();
    for (int type : {kLayout, kRepaint})
        Pass(type, 0, 0, [&] {
            QE::GUIUtility::BeginGUI(0, 500, 1);
            // Must come after BeginGUI, which puts the default skin back and would discard a skin
            // set earlier.
            QE::GUI::set_skin(outer);
            QE::GUI::CallWindowDelegate(function, 9, inner, 1, 120, 80, Style());
            // The window's skin applies only during the delegate call; the caller's skin has to be
            // back when it returns.
            EXPECT_EQ(QE::GUI::get_skin(), outer);
            QE::GUIUtility::EndGUI(1);
        });
    // One call for each of the two passes, layout and repaint.
    ASSERT_EQ(WindowProbe::calls.size(), 2u);
    for (const auto& call : WindowProbe::calls)
    {
        EXPECT_EQ(call.first, 9);
        EXPECT_EQ(call.second, inner);
    }
    // The window's layout is stored under its own ID 9 among the window records, apart from the
    // record of owner 500.
    QE::GUILayoutRecord* window = QE::GUILayoutUtility::Statics()->windowRecords->Find(9);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->topLevel, nullptr);
}

// --- the frame of a GUI pass --------------------------------------------------

int s_ExitCalls = 0;
void CountExit() { ++s_ExitCalls; }

// Counts the calls of the no-op exit native by putting a counter in its
// cache slot for the test's lifetime.
class ExitCounter
{
public:
    ExitCounter()
    {
        s_ExitCalls = 0;
        // The old pointer is taken out and the counter put in as one exchange, so calls that go
        // through this slot reach CountExit from here on.
        m_Saved = icallslot::GUIUtility_Internal_ExitGUI.function.exchange(reinterpret_cast<void*>(&CountExit));
    }
    // Puts the earlier pointer back; otherwise later tests would go on calling the counter instead
    // of the native function.
    ~ExitCounter() { icallslot::GUIUtility_Internal_ExitGUI.function.store(m_Saved); }

private:
    void* m_Saved;
};

mrt::Exception* NewException(const char* image, const char* space, const char* name)
{
    return mrt::ExceptionFromName(mrt::ImageFromName(image), space, name, "");
}

TEST_F(GUIApiTest, BeginGUIStoresThePassAndEndGUIAlwaysExits)
{
    ExitCounter exits;
    Pass(kLayout, 0, 0, [&] {
        // Set before BeginGUI so that the 0 read below shows the flag being reset for the new
        // pass.
        QE::GUI::set_changed(true);
        QE::GUIUtility::BeginGUI(3, 777, 1);
        EXPECT_EQ(QE::GUIUtility::Statics()->skinMode, 3);
        EXPECT_EQ(QE::GUIUtility::Statics()->ownerID, 777);
        EXPECT_EQ(GetGUIState().changed, 0);
        EXPECT_EQ(QE::GUI::Statics()->currentSkin, QE::GUIUtility::GetDefaultSkin());
        // Selects another layout record and then fills the temporary content, so the checks after
        // the pass can see EndGUI undo both.
        QE::GUILayoutUtility::SelectRecord(5, true);
        QE::GUIContent::Temp(sat::Str("temporary"));
        QE::GUIUtility::EndGUI(1);
    });
    EXPECT_EQ(s_ExitCalls, 1);
    // The owner's layout tree is the current one again.
    QE::GUILayoutRecord* owner = QE::GUILayoutUtility::Statics()->ownerRecords->Find(777);
    ASSERT_NE(owner, nullptr);
    EXPECT_NE(owner->topLevel, nullptr);
    EXPECT_EQ(QE::GUILayoutUtility::get_current()->topLevel, owner->topLevel);
    EXPECT_EQ(QE::GetGUIContentStatics()->s_Text->get_text(), nullptr);

    // Every layout mode, on a layout and on another event.
    for (int type : {kLayout, kRepaint})
        for (int mode : {0, 1, 2})
            Pass(type, 0, 0, [&] {
                QE::GUIUtility::BeginGUI(0, 778, 1);
                QE::GUIUtility::EndGUI(mode);
            });
    // Two event types by three modes give six more exits, on top of the one counted before.
    EXPECT_EQ(s_ExitCalls, 7);

    // A step that raises (no current event) still exits, and the error travels on.
    Pass(kRepaint, 0, 0, [&] {
        QE::GUIUtility::BeginGUI(0, 779, 0);
        // Without a current event a step inside EndGUI raises. The event is put back before the
        // pass ends, and the exit must still have been counted.
        QE::GetEventStatics()->s_Current = nullptr;
        EXPECT_EQ(sat::RaisedClass([] { QE::GUIUtility::EndGUI(1); }), "NullReferenceException");
        QE::Event::set_current(m_Event);
    });
    EXPECT_EQ(s_ExitCalls, 8);
}

TEST_F(GUIApiTest, EndGUIFromExceptionSwallowsOnlyTheExitSignal)
{
    ExitCounter exits;
    mrt::Exception* exitSignal = NewException("QuarnEngine.dll", "QuarnEngine", "GUIExitException");
    ASSERT_NE(exitSignal, nullptr);
    mrt::Exception* unrelated = NewException("mscorlib.dll", "System", "InvalidOperationException");
    mrt::Exception* wrapped = NewException("mscorlib.dll", "System", "InvalidOperationException");
    // The exit signal is recognised one level down as well, as the inner exception of another one.
    wrapped->innerException = exitSignal;
    mrt::Exception* wrappedUnrelated = NewException("mscorlib.dll", "System", "InvalidOperationException");
    wrappedUnrelated->innerException = unrelated;

    struct Case
    {
        mrt::Exception* exception;
        bool handled;
    } cases[] = {{nullptr, false}, {exitSignal, true}, {wrapped, true}, {unrelated, false}, {wrappedUnrelated, false}};
    int expectedExits = 0;
    for (const Case& c : cases)
    {
        EXPECT_EQ(QE::GUIUtility::EndGUIFromException(c.exception), c.handled);
        // The exit native runs only for handled exceptions, so the total goes 0, 1, 2, 2, 2 over
        // the five cases.
        expectedExits += c.handled ? 1 : 0;
        EXPECT_EQ(s_ExitCalls, expectedExits);
    }
}
} // namespace
} // namespace guiapitest
