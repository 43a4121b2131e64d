/*
 * Exercises the touch-screen keyboard from script level down to the host, first through the
 * keyboard object alone and then through GUI text fields that open it and copy its text back.
 * Three fixtures build on each other: one starts the host and the keyboard, the next opens a GUI
 * pass around them, and the last adds a font, an input manager and a skin for layout. Each tears
 * down its own part before calling its base. The tests act as the user by writing to the platform
 * keyboard directly, then send a repaint so that the field picks the text up.
 */
#include "tests/scriptapi/CoreApiTestSupport.h"
#include "tests/support/TestHost.h"
#include "tests/support/TempFolder.h"
#include "platform/ios/Host.h"
#include "platform/ios/SoftKeyboard.h"
#include "gui/GUIState.h"
#include "scripting/ScriptingRuntime.h"
#include "scriptapi/frame/NewOrRaise.h"
#include "scriptapi/gui/Event.h"
#include "scriptapi/gui/GUI.h"
#include "scriptapi/gui/GUIContent.h"
#include "scriptapi/gui/GUIStyle.h"
#include "scriptapi/gui/GUITextField.h"
#include "scriptapi/gui/GUIUtility.h"
#include "scriptapi/gui/TouchScreenKeyboard.h"
#include "scriptapi/math/GUIStateObjectCache.h"
#include "scriptapi/gui/GUILayout.h"
#include "scriptapi/gui/GUILayoutGroup.h"
#include "scriptapi/gui/GUILayoutItem.h"
#include "scriptapi/gui/GUILayoutUtility.h"
#include "scriptapi/gui/GUISkin.h"
#include "gui/GUIContent.h"
#include "gui/GUIStyle.h"
#include "render/textures/Texture2D.h"
#include "scene/ManagerContext.h"
#include "input/InputManager.h"
#include "input/ScreenManager.h"
#include "text/Font.h"
#include "text/SystemFonts.h"
#include "text/TextRenderingModule.h"
#include <fstream>
#include <iterator>
#include "input/Keyboard.h"
#include <filesystem>
#include <vector>

namespace
{
using QuarnEngine::TouchScreenKeyboard;
using sat::Str;
using sat::Text;

// The scripting API over a device host on virtual time with the shell's
// keyboard instance.
class KeyboardApiTest : public sat::CoreApiTest
{
protected:
    // The host has to run before the keyboard is initialised on it. A failed assertion here skips
    // the test body, but GoogleTest still calls TearDown, which therefore also runs after a
    // partial setup.
    void SetUp() override
    {
        CoreApiTest::SetUp();
        ios::HostOptions options = VirtualTimeHostOptions(m_Folder);
        std::string error;
        ASSERT_NE(ios::Host::Start(options, &error), nullptr) << error;
        // The shared keyboard and the hide-input request are not members of the fixture, so they
        // are reset here to keep one test's settings from reaching the next.
        ios::SoftKeyboard::Shared().Reset();
        KeyboardResetInputHiddenRequest();
        KeyboardDelegate::Initialize();
        m_Keyboard = KeyboardDelegate::Existing();
        ASSERT_NE(m_Keyboard, nullptr);
    }
    // Undoes SetUp in reverse: the keyboard goes while its host is still running, and the
    // scripting runtime of the base goes last.
    void TearDown() override
    {
        KeyboardDelegate::Destroy();
        KeyboardResetInputHiddenRequest();
        ios::Host::Shutdown();
        CoreApiTest::TearDown();
    }

    TempFolder m_Folder;
    // Borrowed from the delegate, not owned: it points at the instance made by Initialize and must
    // not be used after KeyboardDelegate::Destroy.
    KeyboardDelegate* m_Keyboard = nullptr;
};

TEST_F(KeyboardApiTest, EveryKeyboardCallResolvesByItsFullName)
{
// Expanded once for each entry of the internal-call list. It looks the name up as a script binding
// would and compares the address found with the native function, so a misspelt name or a swapped
// pair fails with the name printed.
#define CHECK_ICALL(native, name)                                                                                      \
    {                                                                                                                  \
        InternalCallSlot slot(name);                                                                                   \
        EXPECT_EQ(ResolveInternalCallSlot(slot), reinterpret_cast<void*>(&icall::native)) << name;                     \
    }
    QUARN_TOUCHSCREENKEYBOARD_INTERNAL_CALLS(CHECK_ICALL)
#undef CHECK_ICALL
}

// Follows each argument of Open to the host view it ends up in. With multi-line off the settings
// are read from textField(), with it on from textView(), so a check on the wrong view would look
// at settings that this call did not make.
TEST_F(KeyboardApiTest, OpenShowsTheHostKeyboardWithTheSettingsAndForwardsTextAndDone)
{
    // After the text come keyboard type, autocorrection, multi-line, secure and alert, then the
    // placeholder. Type 4 gives the number pad here, and type 7 below gives the e-mail layout.
    TouchScreenKeyboard* keyboard = TouchScreenKeyboard::Open(Str("abc"), 4, false, false, true, true, Str("hint"));
    ASSERT_NE(keyboard->m_Ptr, nullptr);
    EXPECT_EQ(m_Keyboard->textField().keyboardType, ios::kKeyboardTypeNumberPad);
    EXPECT_EQ(m_Keyboard->textField().autocorrectionType, ios::kAutocorrectionNo);
    EXPECT_EQ(m_Keyboard->textField().keyboardAppearance, ios::kKeyboardAppearanceAlert);
    EXPECT_TRUE(m_Keyboard->textField().secureTextEntry);
    EXPECT_EQ(m_Keyboard->textField().placeholder, "hint");
    EXPECT_EQ(Text(keyboard->get_text()), "abc");

    keyboard->set_text(Str("typed"));
    EXPECT_EQ(KeyboardGetText(), "typed");
    // Writing text does not finish the input; deactivating the keyboard does, which is why done is
    // read both before and after set_active(false).
    EXPECT_FALSE(keyboard->get_done());
    keyboard->set_active(false);
    EXPECT_TRUE(keyboard->get_done()) << "hidden by the script: input finished";

    // The short form: not an alert, empty placeholder, multi-line text view.
    TouchScreenKeyboard* second = TouchScreenKeyboard::Open(Str("x"), 7, true, true, false);
    EXPECT_EQ(m_Keyboard->textView().keyboardType, ios::kKeyboardTypeEmailAddress);
    EXPECT_EQ(m_Keyboard->textView().keyboardAppearance, ios::kKeyboardAppearanceDefault);
    EXPECT_EQ(m_Keyboard->textView().placeholder, "");
    // The first keyboard ended as done, so this also shows that opening another one starts a new
    // input that is not done.
    EXPECT_FALSE(second->get_done());
    keyboard->Destroy();
    second->Destroy();
}

// Separates the script object from the platform keyboard: Destroy clears m_Ptr, later reads give
// defaults and later writes go nowhere, while the keyboard on screen keeps its text and stays
// active.
TEST_F(KeyboardApiTest, ADestroyedKeyboardReadsEmptyAndIgnoresWrites)
{
    TouchScreenKeyboard* keyboard = TouchScreenKeyboard::Open(Str("kept"), 0, true, false, false);
    keyboard->Destroy();
    // The second call meets a null m_Ptr and must do nothing, since the native object is already
    // gone.
    keyboard->Destroy();
    EXPECT_EQ(keyboard->m_Ptr, nullptr);
    EXPECT_EQ(Text(keyboard->get_text()), "");
    EXPECT_FALSE(keyboard->get_done());
    keyboard->set_text(Str("lost"));
    keyboard->set_active(false);
    EXPECT_EQ(KeyboardGetText(), "kept") << "the platform keyboard is untouched";
    EXPECT_TRUE(m_Keyboard->active()) << "destroying does not hide it either";

    TouchScreenKeyboard::set_hideInput(true);
    EXPECT_TRUE(KeyboardInputHiddenRequest()) << "no keyboard object needed";

    // The finalizer frees the native object like Destroy.
    TouchScreenKeyboard* finalized = TouchScreenKeyboard::Open(Str(nullptr), 0, false, false, false);
    // A null string passed to Open reads back as empty text instead of raising.
    EXPECT_EQ(Text(finalized->get_text()), "");
    finalized->Finalize();
    EXPECT_EQ(finalized->m_Ptr, nullptr);
}
} // namespace

// ---------------------------------------------------------------------------
// Text field

namespace
{
using QuarnEngine::GUI;
using QuarnEngine::Rect;
using QuarnEngine::TextFieldState;

// Rectangles are x, y, width, height, so the fields cover y from 0 to 20 and from 50 to 70. A
// pointer at (10, 10) hits the first, (10, 60) hits the second, and (500, 500) misses both.
const Rect kField1(0, 0, 100, 20);
const Rect kField2(0, 50, 100, 20);

// A GUI pass in progress with the master event current, one style and one
// content per field.
class TextFieldTest : public KeyboardApiTest
{
protected:
    // The base must come first because the GUI objects need the scripting runtime. The clip state
    // is opened with the event before the GUI state begins its pass, and TearDown closes the two
    // in the opposite order.
    void SetUp() override
    {
        KeyboardApiTest::SetUp();
        CreateGUIState();
        m_State = &GetGUIState();
        QuarnEngine::Event::Internal_MakeMasterEventCurrent();
        m_Event = QuarnEngine::Event::get_current()->GetRecord();
        m_State->m_ClipState.BeginOnGUI(*m_Event);
        m_State->BeginOnGUI(m_IDs);
        m_Style = NewOrRaise<QuarnEngine::GUIStyle>();
        m_Style->Constructor();
        m_StyleHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(m_Style));
        // Minus one means that no field owns the keyboard. The value is a script static, so it is
        // set explicitly for each test.
        GUI::Statics()->hotTextField = -1;
        // The control state objects live as long as the process: every
        // field here starts without one, as at class initialisation, not
        // with the keyboard an earlier test left in field 7's.
        QuarnEngine::GUIStateObjectCache::StaticConstructor();
        scenetest::ClearLog();
    }
    // The GUI pass is closed while its state still exists, and DestroyGUIState comes only after
    // everything that belongs to the pass. The style is finalised before its handle is freed,
    // because the handle is what keeps the object reachable until then.
    void TearDown() override
    {
        m_State->EndOnGUI();
        m_State->m_ClipState.EndOnGUI(*m_Event);
        // The natives of the wrappers the tests made: their finalizers would
        // free them once collected.
        for (TouchScreenKeyboard* keyboard : m_Opened)
            keyboard->Destroy();
        m_Style->Finalize();
        ScriptingGCHandleFree(m_StyleHandle);
        DestroyGUIState();
        KeyboardApiTest::TearDown();
    }
    // Sends one event to one field by overwriting the master event. The type has to be written on
    // every call, since a press that was handled leaves the event as kGUIUsed and the next field
    // would otherwise see that.
    void Field(int type, float x, float y, int id, Rect rect, QuarnEngine::GUIContent* content, int maxLength = -1,
               mrt::String* secure = nullptr)
    {
        m_Event->type = type;
        m_Event->mousePosition = Vector2f(x, y);
        GUI::DoTextField(rect, id, content, false, maxLength, m_Style, secure, u'*');
    }
    TextFieldState* StateOf(int id) { return QuarnEngine::GUIUtility::GetStateObject<TextFieldState>(id); }
    // Remembers the field's keyboard so that its native object is freed at
    // the end of the test.
    void Track(int id)
    {
        // Has to run while the field still holds its keyboard: finishing the input or pressing
        // another field sets keyboardOnScreen to null, and the wrapper could then no longer be
        // found from here.
        if (TouchScreenKeyboard* keyboard = StateOf(id)->keyboardOnScreen)
            m_Opened.push_back(keyboard);
    }

    GUIState* m_State = nullptr;
    GUIEventRecord* m_Event = nullptr;
    ObjectGUIState m_IDs;
    QuarnEngine::GUIStyle* m_Style = nullptr; // kept alive by the handle
    ScriptingGCHandle m_StyleHandle = 0;
    std::vector<TouchScreenKeyboard*> m_Opened; // reachable from the test's locals meanwhile
};

// Walks one field through a whole input: a press outside, a press inside, repaints that copy the
// keyboard's text, and the repaint that finds the keyboard done and lets go of it.
TEST_F(TextFieldTest, APressOpensTheKeyboardAndRepaintsFollowItUntilDone)
{
    QuarnEngine::GUIContent* content = QuarnEngine::GUIContent::New(Str("abcdef"));
    Field(kGUIMouseDown, 500, 500, 7, kField1, content, 4);
    EXPECT_EQ(Text(content->m_Text), "abcd") << "cut to the maximum length first";
    EXPECT_EQ(StateOf(7)->keyboardOnScreen, nullptr) << "a press outside opens nothing";
    EXPECT_EQ(m_Event->type, kGUIMouseDown);

    Field(kGUIMouseDown, 10, 10, 7, kField1, content, 4);
    // Only the press inside consumes the event. It also makes the field the hot control, the
    // keyboard control and the hot text field, all under the same ID 7.
    EXPECT_EQ(m_Event->type, kGUIUsed);
    ASSERT_NE(StateOf(7)->keyboardOnScreen, nullptr);
    Track(7);
    EXPECT_EQ(KeyboardGetText(), "abcd");
    EXPECT_EQ(m_State->m_ControlState->hotControl, 7);
    EXPECT_EQ(m_State->m_KeyboardControl, 7);
    EXPECT_EQ(GUI::Statics()->hotTextField, 7);
    EXPECT_EQ(m_Keyboard->textField().autocorrectionType, ios::kAutocorrectionDefault);

    // Stands for the user typing six characters. With a limit of 4 the field takes "wxyz", and the
    // next repaint without a limit takes all of "wxyz12", so the cut applies to the field's copy
    // and not to the text held by the keyboard.
    KeyboardSetText("wxyz12");
    m_State->changed = 0;
    Field(kGUIRepaint, 500, 500, 7, kField1, content, 4);
    EXPECT_EQ(Text(content->m_Text), "wxyz");
    // Following the keyboard does not count as a change; the flag is raised further down, once the
    // input is done.
    EXPECT_EQ(m_State->changed, 0);
    Field(kGUIRepaint, 500, 500, 7, kField1, content);
    EXPECT_EQ(Text(content->m_Text), "wxyz12") << "-1: no limit";

    KeyboardSetText("final");
    // Hiding the keyboard is what makes it done. The next repaint still copies "final", then
    // reports the change and drops the keyboard, so the last text typed is not lost.
    KeyboardHide();
    ASSERT_TRUE(KeyboardIsDone());
    Field(kGUIRepaint, 500, 500, 7, kField1, content);
    EXPECT_EQ(Text(content->m_Text), "final");
    EXPECT_EQ(m_State->changed, 1);
    EXPECT_EQ(StateOf(7)->keyboardOnScreen, nullptr);
    KeyboardSetText("later");
    Field(kGUIRepaint, 500, 500, 7, kField1, content);
    EXPECT_EQ(Text(content->m_Text), "final") << "the field no longer follows the keyboard";
}

// There is one platform keyboard, so a press on the second field must detach the first. If field 7
// kept its reference, the repaint below would write "typed" into both contents.
TEST_F(TextFieldTest, PressingASecondFieldTakesTheKeyboardOver)
{
    QuarnEngine::GUIContent* first = QuarnEngine::GUIContent::New(Str("one"));
    QuarnEngine::GUIContent* second = QuarnEngine::GUIContent::New(Str("two"));
    Field(kGUIMouseDown, 10, 10, 7, kField1, first);
    // Tracked at once, because the press on field 8 clears field 7's reference.
    Track(7);
    Field(kGUIMouseDown, 10, 60, 8, kField2, second);
    Track(8);
    EXPECT_EQ(StateOf(7)->keyboardOnScreen, nullptr);
    ASSERT_NE(StateOf(8)->keyboardOnScreen, nullptr);
    EXPECT_EQ(GUI::Statics()->hotTextField, 8);
    EXPECT_EQ(KeyboardGetText(), "two");
    KeyboardSetText("typed");
    Field(kGUIRepaint, 500, 500, 7, kField1, first);
    Field(kGUIRepaint, 500, 500, 8, kField2, second);
    EXPECT_EQ(Text(first->m_Text), "one");
    EXPECT_EQ(Text(second->m_Text), "typed");
}

// Display text and secure text differ on purpose: finding "secret" in the keyboard proves that it
// was opened with the secure string and not with the content's "shown".
TEST_F(TextFieldTest, ASecureFieldGivesTheKeyboardTheSecureTextAndKeepsTheRealText)
{
    QuarnEngine::GUIContent* content = QuarnEngine::GUIContent::New(Str("shown"));
    Field(kGUIMouseDown, 10, 10, 7, kField1, content, -1, Str("secret"));
    Track(7);
    EXPECT_EQ(KeyboardGetText(), "secret");
    EXPECT_TRUE(m_Keyboard->textField().secureTextEntry);
    Field(kGUIRepaint, 500, 500, 7, kField1, content, -1, Str("secret"));
    EXPECT_EQ(Text(content->m_Text), "secret") << "restored after drawing the mask";

    // The pass stays open after each of these exceptions, because Raised catches them and hands
    // back their type name. The first call lacks the content, the second the style.
    EXPECT_EQ(sat::Raised([&] { Field(kGUIRepaint, 0, 0, 7, kField1, nullptr); }).first, "NullReferenceException");
    EXPECT_EQ(sat::Raised([&] { GUI::DoTextField(kField1, 7, content, false, -1, nullptr, nullptr, 0); }).first,
              "NullReferenceException");
}

// A laid-out text area with a text field's keyboard focus while an input
// method composes: sized for the text and the composition, answering the
// committed text alone.
class TextAreaLayoutTest : public TextFieldTest
{
protected:
    // Builds everything a laid-out text area needs before the skin is made current. When the font
    // file can't be read, bytes is empty, m_Font stays null and the test skips itself.
    void SetUp() override
    {
        TextFieldTest::SetUp();
        TextRenderingModuleCallbacks::Startup();
        const std::string path = GetSystemFontPath("DejaVu Sans", false, false);
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!bytes.empty())
        {
            m_Font = Produce<Font>();
            m_Font->m_ConvertCase = Font::kDynamicFont;
            m_Font->m_FontSize = 16;
            m_Font->m_FontNames = {"DejaVu Sans"};
            m_Font->m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
            m_Font->m_Texture = Produce<Texture2D>();
            // Runs after the font data, size and texture are in place, since it completes the font
            // from those fields.
            m_Font->AfterLoad(0);
            ::GUIStyle::SetDefaultFont(m_Font);
        }
        m_Input = Produce<InputManager>();
        SetManagerInTable(kInputManagerSlot, m_Input);
        CreateScreenManager();
        // The screen record is global, so the whole of it is saved here and written back in
        // TearDown. The fixed 400 by 300 size keeps the layout independent of the earlier screen.
        m_SavedScreen = GetIPhoneScreenRecord();
        GetIPhoneScreenRecord().screenWidth = 400;
        GetIPhoneScreenRecord().screenHeight = 300;
        m_Skin = static_cast<QuarnEngine::GUISkin*>(mrt::ObjectNew(mrt::GetClass<QuarnEngine::GUISkin>()));
        m_Skin->Constructor();
        m_Skin->Apply();
        m_SkinHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(m_Skin));
        // TextArea is called without a style below and takes it from the current skin.
        // MeasuredWidth reads the same skin's text area style, which makes the two widths
        // comparable.
        GUI::Statics()->currentSkin = m_Skin;
        scenetest::ClearLog();
    }
    // Globals are cleared before the things they point to go away: the current skin before its
    // handle is freed, and the default font before the text module shuts down. The base comes last
    // because it ends the GUI pass.
    void TearDown() override
    {
        GUI::Statics()->currentSkin = nullptr;
        ScriptingGCHandleFree(m_SkinHandle);
        GetIPhoneScreenRecord() = m_SavedScreen;
        ReleaseScreenManager();
        SetManagerInTable(kInputManagerSlot, nullptr);
        ::GUIStyle::SetDefaultFont(nullptr);
        TextRenderingModuleCallbacks::Shutdown();
        TextFieldTest::TearDown();
    }
    // Starts the next GUI pass of the same controls for an event of the type.
    void NextPass(int type)
    {
        // Ending and restarting the pass on the same m_IDs starts the ID lookup over, so the same
        // sequence of controls gets the same IDs as in the pass before.
        m_State->EndOnGUI();
        m_Event->type = type;
        m_State->BeginOnGUI(m_IDs);
    }
    // The laid-out area's text and the minimum width its layout item got.
    std::pair<std::string, float> LayOut(const char* text)
    {
        NextPass(kGUILayout);
        QuarnEngine::GUILayoutUtility::BeginOwner(1);
        mrt::String* result = QuarnEngine::GUILayout::TextArea(Str(text), nullptr);
        QuarnEngine::GUILayoutGroup* group = QuarnEngine::GUILayoutUtility::get_current()->topLevel;
        // If no item was laid out the width is -1, which no measured text width equals, so the
        // comparison fails instead of reading a missing item.
        const float width = group->items->size > 0 ? group->items->items->Items()[0]->minWidth : -1.0f;
        return {Text(result), width};
    }
    float MeasuredWidth(const char* text)
    {
        GUIContent content;
        content.m_Text = UTF16String(text);
        return static_cast<::GUIStyle*>(m_Skin->get_textArea()->m_Ptr)->CalcSize(content).x;
    }

    Font* m_Font = nullptr;
    InputManager* m_Input = nullptr;
    IPhoneScreenRecord m_SavedScreen;
    QuarnEngine::GUISkin* m_Skin = nullptr;
    ScriptingGCHandle m_SkinHandle = 0;
};

TEST_F(TextAreaLayoutTest, TheCompositionWidensTheFocusedAreaButIsNotReturned)
{
    if (m_Font == nullptr)
        GTEST_SKIP() << "no DejaVu Sans font installed";
    // The area's control ID: the first keyboard control of each pass.
    NextPass(kGUILayout);
    // Asks for an ID just as the text area will in the following passes. Because it is the first
    // keyboard control with the same hint, the area later receives this very ID, and focus can be
    // given to it in advance.
    const int id = QuarnEngine::GUIUtility::GetControlID(0, QuarnEngine::FocusType::Keyboard);
    m_Input->SetCompositionString("wxyz");
    const float plain = MeasuredWidth("ab");
    const float composed = MeasuredWidth("abwxyz");
    // Demands a clear gap between the two widths; if they were nearly equal, the exact comparisons
    // below could not tell whether the composition had been counted.
    ASSERT_GT(composed, plain + 10.0f);

    // Without focus the composition belongs to another control.
    EXPECT_EQ(LayOut("ab"), std::make_pair(std::string("ab"), plain));
    QuarnEngine::GUIUtility::set_keyboardControl(id);
    EXPECT_EQ(LayOut("ab"), std::make_pair(std::string("ab"), composed));
    // An empty composition brings the width back to that of "ab" although the focus has not moved,
    // so the wider size was not kept from the earlier pass.
    m_Input->SetCompositionString("");
    EXPECT_EQ(LayOut("ab"), std::make_pair(std::string("ab"), plain));
    // Focus is dropped before teardown, and a keyboard that the area may have opened is tracked so
    // that its native object is freed as well.
    QuarnEngine::GUIUtility::set_keyboardControl(0);
    if (StateOf(id) != nullptr)
        Track(id);
}
} // namespace

