/*
 * Tests the native keyboard delegate and the bridge functions through which the engine and scripts
 * reach it. A request is opened with its text and traits, then shown; the system keyboard's
 * notifications place the edit view, and Done, Cancel or Return ends the request. Input is
 * injected as a user's would be, and the tests then compare the delegate's flags, its views and
 * the text that the bridge returns. The delegate is a single shared instance, while the request to
 * hide the input field is stored outside it, so the fixture resets both around each test.
 */
#include "tests/shell/Classes/PeripheryTestSupport.h"
#include "input/Keyboard.h"
#include "input/ScreenKeyboard.h"
#include "platform/ios/Injection.h"
#include "platform/ios/Input.h"
#include <string>
#include <vector>

namespace
{
using ios::Rect2D;

class KeyboardTest : public PeripheryTest
{
protected:
    void SetUp() override
    {
        PeripheryTest::SetUp();
        // The hide request outlives the delegate, so it is cleared before a new instance could
        // pick up one left by an earlier test.
        KeyboardResetInputHiddenRequest();
        KeyboardDelegate::Initialize();
        keyboard = KeyboardDelegate::Existing();
    }
    void TearDown() override
    {
        KeyboardDelegate::Destroy();
        KeyboardResetInputHiddenRequest();
        PeripheryTest::TearDown();
    }
    // Opens and shows the keyboard, then lets the system bring it up.
    void OpenAndShow(unsigned type, bool multiline, const char* text = "hello")
    {
        KeyboardOpen(type, 1, multiline ? 1 : 0, 0, 0, text, "type here");
        KeyboardShow();
        // Showing only makes the field first responder. The toolbar is placed when the keyboard's
        // frame is reported, which takes a turn of the run loop.
        RunLoop();
    }

    // Borrowed from the delegate's shared instance, not owned; it dangles once
    // KeyboardDelegate::Destroy has run.
    KeyboardDelegate* keyboard = nullptr;
};

TEST_F(KeyboardTest, SingleLineEditingThenDoneKeepsTypedText)
{
    KeyboardOpen(0, 1, 0, 0, 0, "hello", "type here");
    EXPECT_TRUE(keyboard->active()) << "requested";
    EXPECT_FALSE(keyboard->done());
    EXPECT_EQ(keyboard->textField().placeholder, "type here");
    // Single-line input is edited inside the toolbar, so the toolbar is the edit view; with
    // multiline input the text view takes that role and the toolbar becomes its accessory.
    EXPECT_EQ(keyboard->editView(), &keyboard->toolbar());

    KeyboardShow();
    EXPECT_TRUE(keyboard->textField().IsFirstResponder());
    EXPECT_TRUE(keyboard->toolbar().IsHidden()) << "placed only once the keyboard's frame is known";
    RunLoop();
    EXPECT_FALSE(keyboard->toolbar().IsHidden()) << "editing: the toolbar sits above the keyboard";
    EXPECT_EQ(keyboard->toolbar().Superview(), m_View.MainViewToken());

    ASSERT_TRUE(ios::Inject::KeyboardTypeText(" world"));
    EXPECT_FALSE(KeyboardIsDone());
    ASSERT_TRUE(ios::Inject::KeyboardPressToolbarItem(ios::kBarButtonSystemItemDone));
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_FALSE(keyboard->canceled());
    EXPECT_FALSE(keyboard->active());
    EXPECT_EQ(KeyboardGetText(), "hello world");
    EXPECT_EQ(keyboard->toolbar().Superview(), nullptr);
    // An empty area tells the engine that nothing covers the screen any more.
    EXPECT_TRUE(keyboard->queryArea().IsZero());
}

// Cancel drops what was typed and gives back the text the request was opened with. It sets done as
// well, so a caller has to look at canceled to tell the two endings apart.
TEST_F(KeyboardTest, CancelReturnsTheInitialTextAndANewRequestResetsTheFlags)
{
    OpenAndShow(0, true, "start");
    ios::Inject::KeyboardTypeText(" typed");
    ASSERT_TRUE(ios::Inject::KeyboardPressToolbarItem(ios::kBarButtonSystemItemCancel))
        << "the toolbar is the text view's accessory";
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_TRUE(keyboard->canceled());
    EXPECT_EQ(KeyboardGetText(), "start");

    KeyboardOpen(0, 1, 0, 0, 0, nullptr, "");
    EXPECT_FALSE(keyboard->done());
    EXPECT_FALSE(keyboard->canceled());
    EXPECT_EQ(KeyboardGetText(), "") << "a null text opens an empty field";
}

TEST_F(KeyboardTest, ReturnKeyFinishesSingleLineInput)
{
    OpenAndShow(0, false);
    ASSERT_TRUE(ios::Inject::KeyboardPressReturn());
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_EQ(KeyboardGetText(), "hello");
}

// The keys of an attached keyboard go to the field that holds the keyboard
// and none of them reaches the engine; once the field is done they are the
// engine's again.
TEST_F(KeyboardTest, HardwareKeysTypeIntoTheFieldAndNotIntoTheEngine)
{
    struct Keys : ios::KeyResponder
    {
        std::vector<std::string> seen;
        void KeyChanged(const ios::KeyEvent& event) override { seen.push_back(event.key); }
    } engine;
    ios::Host::Current()->Input().SetKeyResponder(&engine);
    OpenAndShow(0, false, "Al");
    // From "Al": shift and a give "AlA", d gives "AlAd", the space is removed by the first
    // backspace, b and 9 give "AlAdb9", f1 types nothing, two backspaces return to "AlAd", and the
    // last a, without shift, gives "AlAda".
    const struct
    {
        const char* key;
        bool pressed;
    } presses[] = {{"left shift", true}, {"a", true},         {"a", false}, {"left shift", false}, {"d", true},
                   {"space", true},      {"backspace", true}, {"b", true},  {"9", true},           {"f1", true},
                   {"backspace", true},  {"backspace", true}, {"a", true}};
    for (const auto& press : presses)
        ios::Inject::Key(press.key, press.pressed);
    EXPECT_EQ(KeyboardGetText(), "AlAda");
    EXPECT_TRUE(engine.seen.empty());
    ios::Inject::Key("return", true);
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_EQ(KeyboardGetText(), "AlAda");
    // The release of return stays away from the engine too, although the field is done by now,
    // because its press belonged to the field. Only the later a is seen.
    ios::Inject::Key("return", false);
    ios::Inject::Key("a", true);
    EXPECT_EQ(engine.seen, std::vector<std::string>({"a"}));
    // engine is a local of this test, so the input must let go of it before it is destroyed.
    ios::Host::Current()->Input().SetKeyResponder(nullptr);
}

// Opening while another request is showing first takes the old field down, and the flags then
// describe only the new request: active, not done, with its own text.
TEST_F(KeyboardTest, NewRequestWhileActiveHidesTheOldOneFirst)
{
    OpenAndShow(0, false);
    KeyboardOpen(0, 1, 1, 0, 0, "second", "");
    EXPECT_FALSE(keyboard->textField().IsFirstResponder());
    EXPECT_EQ(keyboard->toolbar().Superview(), nullptr);
    EXPECT_TRUE(keyboard->active());
    EXPECT_FALSE(keyboard->done());
    EXPECT_EQ(KeyboardGetText(), "second");
}

TEST_F(KeyboardTest, EngineNumbersMapToPlatformTraits)
{
    // After the type come autocorrection, multiline, and two flags that switch on secure entry and
    // the alert look. Both flags are set together here and cleared together below.
    KeyboardOpen(4, 0, 0, 1, 1, "", "");
    EXPECT_EQ(keyboard->textField().keyboardType, ios::kKeyboardTypeNumberPad);
    EXPECT_EQ(keyboard->textField().autocorrectionType, ios::kAutocorrectionNo);
    EXPECT_EQ(keyboard->textField().keyboardAppearance, ios::kKeyboardAppearanceAlert);
    EXPECT_TRUE(keyboard->textField().secureTextEntry);
    KeyboardOpen(7, 1, 1, 0, 0, "", "");
    EXPECT_EQ(keyboard->textView().keyboardType, ios::kKeyboardTypeEmailAddress);
    EXPECT_EQ(keyboard->textView().autocorrectionType, ios::kAutocorrectionDefault);
    EXPECT_EQ(keyboard->textView().keyboardAppearance, ios::kKeyboardAppearanceDefault);
    EXPECT_EQ(keyboard->textView().inputAccessoryView, &keyboard->toolbar());
}

TEST_F(KeyboardTest, InputHidingDependsOnTheKeyboardType)
{
    struct Case
    {
        unsigned type;
        bool hidden;
    };
    // Types 4, 5 and 6 keep their field visible even when hiding is requested.
    const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, false}, {5, false}, {6, false}, {7, true}};
    // Requested once for the whole loop: the setting carries over from one request to the next,
    // and only the type decides whether it takes effect.
    KeyboardSetInputHidden(1);
    EXPECT_TRUE(KeyboardInputHiddenPending()) << "stored while the keyboard is not active";
    for (const Case& c : cases)
    {
        OpenAndShow(c.type, false);
        EXPECT_EQ(keyboard->inputHidden(), c.hidden) << "type " << c.type;
        EXPECT_EQ(keyboard->toolbar().IsHidden(), c.hidden) << "type " << c.type;
        EXPECT_EQ(keyboard->textField().IsHidden(), c.hidden) << "type " << c.type;
        EXPECT_EQ(keyboard->textField().returnKeyType, c.hidden ? ios::kReturnKeyDone : ios::kReturnKeyDefault);
        KeyboardHide();
    }
    EXPECT_FALSE(KeyboardInputHiddenPending()) << "applied at the first placement";

    // Turned off while editing: applied at once.
    OpenAndShow(0, false);
    ASSERT_TRUE(keyboard->inputHidden());
    KeyboardSetInputHidden(0);
    EXPECT_FALSE(keyboard->inputHidden());
    EXPECT_FALSE(keyboard->toolbar().IsHidden());
    EXPECT_FALSE(KeyboardInputHiddenPending());
}

TEST_F(KeyboardTest, PlacementAboveTheKeyboard)
{
    // The system keyboard: the screen's width, 216 high, at its bottom.
    Rect2D kb = ios::SoftKeyboard::Shared().Frame();
    // Makes the view end exactly at the keyboard's bottom edge, so the keyboard counts as on
    // screen.
    m_View.mainBounds = Rect2D{0, 0, kb.width, kb.y + kb.height};
    OpenAndShow(0, false);
    // The toolbar's top is the keyboard's top less its own height of 48 and the status bar's 20;
    // the field inside is 154 narrower than the keyboard.
    EXPECT_EQ(keyboard->toolbar().Frame(), (Rect2D{0, kb.y - 48 - 20, kb.width, 48}));
    EXPECT_EQ(keyboard->textField().Frame().width, kb.width - 154);
    EXPECT_EQ(keyboard->textField().Frame().height, 30) << "keeps its height";
    EXPECT_EQ(keyboard->queryArea(), (Rect2D{0, kb.y - 68, kb.width, kb.height + 68}))
        << "keyboard area joined with the toolbar";

    // A 320-point keyboard: a 166-point field, 48 plus the (truncated)
    // status bar above the keyboard's top.
    m_View.statusBar = 20.7;
    ios::Inject::KeyboardChangeFrame(Rect2D{0, 200, 320, 162});
    // The status bar's 20.7 is cut to 20, so the top is 200 - 48 - 20 = 132, and the joined area
    // is 162 + 68 = 230 high.
    EXPECT_EQ(keyboard->toolbar().Frame(), (Rect2D{0, 200 - 48 - 20, 320, 48}));
    EXPECT_EQ(keyboard->textField().Frame().width, 166);
    EXPECT_EQ(keyboard->queryArea(), (Rect2D{0, 132, 320, 230}));

    KeyboardOpen(0, 1, 1, 0, 0, "", "");
    KeyboardShow();
    RunLoop();
    // The text view leaves the status bar out, starting 48 above the keyboard, and its height
    // depends on the pixel density: 75 here and 100 at 264 dpi.
    EXPECT_EQ(keyboard->textView().Frame(), (Rect2D{0, kb.y - 48, kb.width, 75})) << "dense screen";
    m_View.dpi = 264.0f;
    ios::Inject::KeyboardChangeFrame(Rect2D{0, 264, 320, 216});
    EXPECT_EQ(keyboard->textView().Frame(), (Rect2D{0, 264 - 48, 320, 100}));
}

// A keyboard whose top reaches the view's lower edge at 480 covers nothing and is treated as
// hidden, while 479 still counts as showing.
TEST_F(KeyboardTest, KeyboardMovedToTheBottomEdgeCountsAsHidden)
{
    OpenAndShow(0, false);
    ASSERT_FALSE(keyboard->queryArea().IsZero());
    ios::Inject::KeyboardChangeFrame(Rect2D{0, 479, 320, 216});
    EXPECT_FALSE(keyboard->toolbar().IsHidden()) << "one point above the edge still shows";
    ios::Inject::KeyboardChangeFrame(Rect2D{0, 480, 320, 216});
    EXPECT_TRUE(keyboard->toolbar().IsHidden());
    EXPECT_TRUE(keyboard->queryArea().IsZero());
    EXPECT_FALSE(keyboard->active()) << "the edit view (toolbar) is never first responder";
}

TEST_F(KeyboardTest, NotificationsWithoutUserInfoOrBeforeARequestAreIgnored)
{
    ios::NotificationCenter& center = ios::Host::Current()->DefaultCenter();
    ios::Value info = ios::Value::MakeDictionary();
    info.Set(ios::kKeyboardFrameEndUserInfoKey, ios::RectToValue(Rect2D{0, 264, 320, 216}));
    // Even a complete frame is ignored before a request exists, so a keyboard raised by something
    // else does not move the delegate's views.
    center.Post(ios::kKeyboardDidShowNotification, nullptr, info);
    EXPECT_FALSE(keyboard->active()) << "no request yet";
    EXPECT_TRUE(keyboard->queryArea().IsZero());

    OpenAndShow(0, false);
    Rect2D area = keyboard->queryArea();
    center.Post(ios::kKeyboardWillHideNotification, nullptr);
    center.Post(ios::kKeyboardDidChangeFrameNotification, nullptr);
    EXPECT_EQ(keyboard->queryArea(), area);
    EXPECT_TRUE(keyboard->active());
}

// Hiding by the system takes the views away but does not answer the request. Multiline input stays
// active because its edit view, the text view, keeps first responder status.
TEST_F(KeyboardTest, SystemHideLeavesTheRequestNotDone)
{
    OpenAndShow(0, true);
    ios::Inject::KeyboardHideBySystem();
    EXPECT_TRUE(keyboard->active()) << "the text view still is first responder";
    EXPECT_TRUE(keyboard->textView().IsHidden());
    EXPECT_TRUE(keyboard->queryArea().IsZero());
    EXPECT_FALSE(KeyboardIsDone());
}

// Start removes the input area before the turn and Finish restores it, each in one committed
// transaction, with rotating() set in between. Without an active keyboard both do nothing.
TEST_F(KeyboardTest, RotationTakesTheInputAreaDownAndBack)
{
    KeyboardDelegate::StartReorientation();
    KeyboardDelegate::FinishReorientation();
    EXPECT_FALSE(keyboard->rotating());
    EXPECT_EQ(m_View.TransactionsBegun(), 0) << "nothing happens without an active keyboard";

    OpenAndShow(0, false);
    KeyboardDelegate::StartReorientation();
    EXPECT_TRUE(keyboard->rotating());
    EXPECT_EQ(keyboard->toolbar().Superview(), nullptr);
    EXPECT_FALSE(keyboard->textField().IsFirstResponder());
    EXPECT_EQ(m_View.TransactionsCommitted(), 1);
    KeyboardDelegate::FinishReorientation();
    EXPECT_FALSE(keyboard->rotating());
    EXPECT_TRUE(keyboard->textField().IsFirstResponder());
    EXPECT_EQ(keyboard->toolbar().Superview(), m_View.MainViewToken());
    EXPECT_EQ(m_View.TransactionsCommitted(), 2);
    EXPECT_FALSE(KeyboardIsDone()) << "a rotation is not a finish";
}

TEST_F(KeyboardTest, SetTextUsesTheSelectionOnSevenOnly)
{
    struct Case
    {
        const char* version;
        int selections;
    };
    const Case cases[] = {{"6.1", 0}, {"7.0", 1}, {"7.1.2", 1}, {"8.0", 0}, {"9.0", 0}};
    for (const Case& c : cases)
    {
        m_View.version = c.version;
        KeyboardOpen(0, 1, 0, 0, 0, "old", "");
        int before = keyboard->textField().SelectAllCount();
        KeyboardSetText("new");
        // The field is reused from case to case and its counter keeps growing, so only the
        // difference is compared.
        EXPECT_EQ(keyboard->textField().SelectAllCount() - before, c.selections) << c.version;
        EXPECT_EQ(KeyboardGetText(), "new") << c.version;
    }
}

TEST_F(KeyboardTest, SecondInstanceIsReportedAndTheFirstKept)
{
    KeyboardDelegate::Initialize();
    EXPECT_EQ(scenetest::CountLog("[KeyboardDelegate Initialize] called after creating keyboard"), 1);
    EXPECT_EQ(KeyboardDelegate::Existing(), keyboard);
}

TEST_F(KeyboardTest, BridgeWithoutAnInstance)
{
    KeyboardDelegate::Destroy();
    // Destroy has left this pointer dangling, so it is cleared.
    keyboard = nullptr;
    KeyboardShow();
    KeyboardHide();
    EXPECT_FALSE(KeyboardIsDone());
    KeyboardSetInputHidden(1);
    EXPECT_EQ(KeyboardDelegate::Existing(), nullptr);
    EXPECT_TRUE(KeyboardInputHiddenRequest());
    // Reading the text is the one call here that creates a missing delegate; showing, hiding,
    // asking for done and setting the hide request do not.
    EXPECT_EQ(KeyboardGetText(), "") << "creates the instance";
    EXPECT_NE(KeyboardDelegate::Existing(), nullptr);
}

TEST_F(KeyboardTest, ScriptKeyboardShowsAtTheNextRepaint)
{
    // Constructing the state opens the request but only marks the show as pending;
    // ApplyPendingKeyboardShow then makes the field first responder.
    ScreenKeyboardState state("abc", 0, true, false, false, false, "hint");
    EXPECT_TRUE(IsKeyboardShowPending());
    EXPECT_FALSE(keyboard->textField().IsFirstResponder()) << "not during the script call";
    ApplyPendingKeyboardShow();
    EXPECT_TRUE(keyboard->textField().IsFirstResponder());
    EXPECT_FALSE(IsKeyboardShowPending());
    EXPECT_EQ(ScreenKeyboardGetText(&state), "abc");
    EXPECT_EQ(ScreenKeyboardGetText(nullptr), "");
    EXPECT_FALSE(ScreenKeyboardIsDone(nullptr));
    // A null state must not end the native request, which here belongs to another script keyboard;
    // deactivating the real state does end it.
    ScreenKeyboardSetActive(nullptr, false);
    EXPECT_FALSE(KeyboardIsDone()) << "a script keyboard without a native side is ignored";
    ScreenKeyboardSetActive(&state, false);
    EXPECT_TRUE(ScreenKeyboardIsDone(&state));
}
}
