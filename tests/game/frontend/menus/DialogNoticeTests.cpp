// The dialog panel (a tap runs the armed callback once and closes it) and
// the notice queue (notices one after another at the display time, icons
// switched when they change, the score banner suppressed while it is up).
#include "MenuTestSupport.h"
#include "game/ManagedList.h"
#include "game/frontend/menus/DialogPanel.h"
#include "game/frontend/menus/NoticeQueue.h"
#include "game/frontend/menus/ScoreBanner.h"
#include <string>
#include <vector>

namespace menutest
{
namespace
{
// Names of the callbacks in the order they ran. It outlives a single test, so PanelHostTest::SetUp
// empties it.
std::vector<std::string> g_Calls;
} // namespace

// Callback targets; the reopening one opens the dialog again from inside its
// own callback.
struct DialogRecorder : mrt::Object
{
    // The callbacks are static and get no target object, so Reopen finds its dialog here. It must
    // be set before Reopen can run, which DialogPanelTest::SetUp does.
    static inline DialogPanel* dialog = nullptr;
    static void Done() { g_Calls.push_back("done"); }
    static void Other() { g_Calls.push_back("other"); }
    static void Reopen();
};
} // namespace menutest

// The managed names given here are the strings that Callback looks up, so the two must match.
MRT_CLASS(menutest::DialogRecorder, mrt::Object, "Game.dll", "", "DialogRecorder")
{
    c.Method<&menutest::DialogRecorder::Done>("Done");
    c.Method<&menutest::DialogRecorder::Other>("Other");
    c.Method<&menutest::DialogRecorder::Reopen>("Reopen");
}

namespace menutest
{
namespace
{
// Builds a delegate with a null target, as the methods are static, by looking up a method without
// parameters. The name has to be one of those registered for DialogRecorder.
PanelCallback* Callback(const char* name)
{
    return static_cast<PanelCallback*>(mrt::DelegateNew(
        mrt::GetClass<PanelCallback>(), nullptr, mrt::ClassFindMethod(mrt::GetClass<DialogRecorder>(), name, 0, 0)));
}
} // namespace

void DialogRecorder::Reopen()
{
    g_Calls.push_back("reopen");
    // Arms Done rather than itself, so the next tap closes the dialog for good instead of opening
    // it once more.
    dialog->Open(Callback("Done"));
}

namespace
{
// The interface camera and a panel that starts hidden.
class PanelHostTest : public MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        g_Calls.clear();
        // The panels' points are viewport coordinates, so the controller with its camera has to
        // exist before a panel is placed.
        AddController();
    }
    MenuPanel* NewPanel(const char* name)
    {
        MenuPanel* panel = Script<MenuPanel>(Track(NewGameObject(name)));
        panel->ShownPoint = V(0.5f, 0.5f, 10.0f);
        panel->HiddenPoint = V(0.5f, 1.5f, 10.0f);
        // Starting hidden means that a panel found shown later was shown by the test or by the
        // code under test.
        panel->StartMode = MenuPanel::kStartHidden;
        panel->HideDuration = 0.5f;
        panel->ShowDuration = 0.5f;
        return panel;
    }
    // Runs whole frames of an eighth of a second, rounding to the nearest count: 1.875 seconds
    // gives int(15.5), so 15 frames. An eighth is exact in binary, so the frame times add up
    // without drift and a test can stop one frame before a limit.
    void RunFor(double seconds)
    {
        for (int i = 0; i < int(seconds * 8.0 + 0.5); ++i)
            RunFrame(0.125);
    }
};

class DialogPanelTest : public PanelHostTest
{
protected:
    void SetUp() override
    {
        PanelHostTest::SetUp();
        m_Panel = NewPanel("Dialog Panel");
        m_Dialog = Script<DialogPanel>(Track(NewGameObject("Dialog")));
        m_Dialog->panel = m_Panel;
        DialogRecorder::dialog = m_Dialog;
        // One frame passes so that the panel has applied its start mode before a test opens it.
        RunFrame();
    }
    // Calls the touch handler directly, so neither input nor the dialog's hit area takes part.
    void Tap() { MenuButton::CallOnTouchDown(m_Dialog, V(0, 0, 0)); }

    MenuPanel* m_Panel = nullptr;
    DialogPanel* m_Dialog = nullptr;
};

TEST_F(DialogPanelTest, ATapWithoutACallbackChangesNothing)
{
    EXPECT_EQ(m_Dialog->hitHalfWidth, 2.0f);
    Tap();
    EXPECT_FALSE(m_Dialog->get_IsOpen());
    // The panel is shown directly, not through Open, which gives a visible dialog with no callback
    // armed.
    m_Panel->Show();
    Tap();
    EXPECT_TRUE(m_Dialog->get_IsOpen()) << "the panel keeps its state";
    EXPECT_FALSE(m_Dialog->pressed) << "no press effect";
    EXPECT_TRUE(g_Calls.empty());
}

// A second Open replaces the armed callback instead of queuing behind it, so "other" is never
// recorded. The first tap also clears onClick, which is why the second adds nothing.
TEST_F(DialogPanelTest, TheCallbackRunsOnceAndTheLastOpenWins)
{
    m_Dialog->Open(Callback("Other"));
    m_Dialog->Open(Callback("Done"));
    EXPECT_TRUE(m_Dialog->get_IsOpen());
    Tap();
    EXPECT_FALSE(m_Dialog->get_IsOpen());
    Tap();
    EXPECT_EQ(g_Calls, std::vector<std::string>{"done"});
    EXPECT_EQ(m_Dialog->onClick, nullptr);
}

// Fixes the order inside a close: the old callback must be disarmed and the panel hidden before
// the callback runs. Doing either afterwards would undo the reopening.
TEST_F(DialogPanelTest, ACallbackThatOpensTheDialogAgainLeavesItOpenAndArmed)
{
    m_Dialog->Open(Callback("Reopen"));
    m_Dialog->Close();
    EXPECT_TRUE(m_Dialog->get_IsOpen());
    // One second is twice the panel's hide duration, so a hide still under way from the Close
    // would have ended by now.
    RunFor(1.0);
    EXPECT_TRUE(m_Dialog->get_IsOpen());
    Tap();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"reopen", "done"}));
    EXPECT_FALSE(m_Dialog->get_IsOpen());
}

class NoticeQueueTest : public PanelHostTest
{
protected:
    void SetUp() override
    {
        PanelHostTest::SetUp();
        // The flag is static and shared with other tests, so it is reset before each test and
        // again in TearDown.
        ScoreBanner::set_Suppressed(false);
        m_Panel = NewPanel("Banner Panel");
        m_Queue = Script<NoticeQueue>(Track(NewGameObject("Notices")));
        m_Queue->panel = m_Panel;
        QE::TextMesh* text = NewLabel("Notice Text", "");
        // The ShadowText goes on the object that already holds the text mesh, reached through the
        // mesh's native component.
        m_Label = Script<ShadowText>(*static_cast<Quarn::GameObject*>(
            static_cast<Quarn::Component*>(text->m_CachedPtr)->GetGameObjectPtr()));
        m_Queue->label = m_Label;
        m_Queue->labelObject = text->get_gameObject();
        m_Queue->iconRenderers = mrt::ArrayNewOf<QE::Renderer*>(mrt::GetClass<QE::Renderer>(), 2);
        for (int i = 0; i < 2; ++i)
        {
            QE::TextMesh* icon = NewLabel("Icon", "");
            QE::Renderer* renderer = icon->GetComponent<QE::Renderer>();
            // The icons start switched off, so IconOn reports only what the queue has switched on.
            renderer->set_enabled(false);
            m_Queue->iconRenderers->Items()[i] = renderer;
        }
        AddAudio();
        // Sounds and renderers are parallel arrays: a notice's icon index picks the same slot in
        // both, so they need the same length.
        m_Queue->iconSounds = mrt::ArrayNewOf<SoundAsset*>(mrt::GetClass<SoundAsset>(), 2);
        for (int i = 0; i < 2; ++i)
            m_Queue->iconSounds->Items()[i] = NewSound();
        RunFrame();
    }
    void TearDown() override
    {
        ScoreBanner::set_Suppressed(false);
        PanelHostTest::TearDown();
    }
    // Reads the notice the queue holds as current, not the label, so it also works for a moment
    // with no notice.
    std::string Shown() { return m_Queue->current != nullptr ? Text(m_Queue->current->text) : "<none>"; }
    bool IconOn(int i) { return static_cast<Renderer*>(m_Queue->iconRenderers->Items()[i]->m_CachedPtr)->GetEnabled(); }
    bool TextOn() { return m_Queue->labelObject->get_activeInHierarchy(); }

    MenuPanel* m_Panel = nullptr;
    NoticeQueue* m_Queue = nullptr;
    ShadowText* m_Label = nullptr;
};

// Each notice has three seconds: "one" from 0, "two" from 3, "three" from 6, and the panel hides
// at 9. Each limit is checked one frame before and on the frame itself.
TEST_F(NoticeQueueTest, NoticesOfOneFrameFollowEachOtherAtTheDisplayTime)
{
    m_Queue->Show(Notice::New(Str("one"), 0));
    m_Queue->Show(Notice::New(Str("two"), -1));
    m_Queue->Show(Notice::New(Str("three"), 1));
    EXPECT_TRUE(m_Panel->get_IsShown());
    EXPECT_TRUE(ScoreBanner::get_Suppressed());
    EXPECT_EQ(Shown(), "one");
    // The first notice goes straight on display, so only the other two wait.
    EXPECT_EQ(ListCount(m_Queue->pending), 2);
    EXPECT_TRUE(IconOn(0));
    EXPECT_EQ(OneShots(), 1) << "the first icon's sound";
    RunFor(1.0);
    EXPECT_EQ(Text(m_Label->get_Text()), "one");
    EXPECT_TRUE(TextOn());

    RunFor(1.875);
    EXPECT_EQ(Shown(), "one") << "not before its time";
    RunFor(0.125);
    EXPECT_EQ(Shown(), "two");
    EXPECT_TRUE(IconOn(0)) << "an icon index of -1 keeps the icon";
    RunFor(2.875);
    EXPECT_EQ(Shown(), "two");
    RunFor(0.125);
    EXPECT_EQ(Shown(), "three");
    EXPECT_FALSE(IconOn(0));
    EXPECT_TRUE(IconOn(1));
    EXPECT_EQ(OneShots(), 2) << "the second icon's sound";
    RunFor(2.875);
    EXPECT_TRUE(m_Panel->get_IsShown());
    RunFor(0.125);
    EXPECT_FALSE(m_Panel->get_IsShown()) << "hidden three seconds after the third appeared";
    EXPECT_FALSE(ScoreBanner::get_Suppressed());
    EXPECT_FALSE(TextOn());
}

TEST_F(NoticeQueueTest, TheIconOnDisplayIsNeitherSwitchedNorSoundedAgain)
{
    m_Queue->Show(Notice::New(Str("one"), 1));
    // Next ends the first notice without waiting out its time. The queue still has to remember
    // that icon 1 is on display, or the second notice would sound it again.
    m_Queue->Next();
    m_Queue->Show(Notice::New(Str("two"), 1));
    EXPECT_EQ(Shown(), "two");
    EXPECT_TRUE(IconOn(1));
    EXPECT_FALSE(IconOn(0));
    EXPECT_EQ(OneShots(), 1);
}

TEST_F(NoticeQueueTest, ANoticeWithoutTextHidesTheTextButKeepsTheBannerUp)
{
    m_Queue->Show(Notice::New(Str("first"), 0));
    m_Queue->Next();
    m_Queue->Show(Notice::New(nullptr, 1));
    EXPECT_FALSE(TextOn());
    EXPECT_FALSE(IconOn(0));
    EXPECT_TRUE(IconOn(1));
    EXPECT_EQ(OneShots(), 2) << "the second icon's sound";
    RunFor(2.875);
    EXPECT_TRUE(m_Panel->get_IsShown());
    // Together with the 2.875 seconds before, this reaches 3.125, one frame past the display time.
    RunFor(0.25);
    EXPECT_FALSE(m_Panel->get_IsShown());
}

TEST_F(NoticeQueueTest, AnIconIndexOutsideTheArraysIsRefusedBeforeAnythingChanges)
{
    // With two icons, 2 is the first index past the end and -2 the first below the accepted -1.
    // Both passes use the same queue, so the second also starts from what the first refusal left.
    for (int32_t icon : {2, -2})
    {
        std::string raised;
        try
        {
            m_Queue->Show(Notice::New(Str("bad"), icon));
        }
        catch (const mrt::ManagedException& e)
        {
            // If nothing is thrown, the name stays empty and the comparison below fails.
            raised = e.Get()->klass->name;
        }
        EXPECT_EQ(raised, "IndexOutOfRangeException") << icon;
        EXPECT_FALSE(m_Panel->get_IsShown());
        EXPECT_FALSE(ScoreBanner::get_Suppressed());
        EXPECT_EQ(m_Queue->current, nullptr);
        EXPECT_EQ(OneShots(), 0);
    }
}

TEST_F(NoticeQueueTest, ClearAllClosesTheBannerAtOnce)
{
    m_Queue->Show(Notice::New(Str("one"), 0));
    m_Queue->Show(Notice::New(Str("two"), 1));
    m_Queue->ClearAll();
    EXPECT_FALSE(m_Panel->get_IsShown());
    EXPECT_FALSE(ScoreBanner::get_Suppressed());
    EXPECT_EQ(ListCount(m_Queue->pending), 0);
    // Four seconds is longer than the display time, so an advance still scheduled for the dropped
    // notices would have fired by now.
    RunFor(4.0);
    EXPECT_EQ(m_Queue->current, nullptr) << "no notice comes back";
}
} // namespace
} // namespace menutest
