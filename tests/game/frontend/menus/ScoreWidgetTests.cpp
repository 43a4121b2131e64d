// The score widgets of the run: the points total with its flying gain
// label, the multiplier display with its punch, drop and colours, the run
// score label and the frame-rate label.
#include "HudTestSupport.h"
#include "game/frontend/menus/MultiplierDisplay.h"
#include "game/frontend/menus/PointsCounter.h"
#include "game/frontend/menus/RunScoreLabel.h"

namespace menutest
{
namespace
{
// Builds the counter on an object that starts switched off, fills in its fields and only then
// switches it on, so that its start messages find the labels and the panel in place. The tests
// change the balance through AppManager and read the result from the labels, the panel and the two
// timers.
class PointsCounterTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        m_Panel = NewPanel("Points Panel");
        m_Total = NewShadowText("Total");
        // The place is not zero, so that GainEndPoint must count from the total's own position:
        // the 1 and the 3 come back in the expected end point.
        m_Total->get_transform()->set_localPosition(V(1, 3, 0));
        m_Gain = NewShadowText("Gain");
        QE::GameObject* object = NewObject("Points", false);
        m_Counter = object->AddComponent<PointsCounter>();
        m_Counter->totalLabel = m_Total;
        m_Counter->gainLabel = m_Gain;
        m_Counter->panel = m_Panel;
        // 1 s is eight frames of 1/8 s, a step that floats hold exactly, so the tests can name the
        // very frame on which the hold ends.
        m_Counter->panelHoldTime = 1.0f;
        object->SetActive(true);
        // The first frame already writes the balance: without any coins added the total then reads
        // "0".
        RunFrame(0.125);
    }
    std::string Total() { return Text(m_Total->get_Mesh()->get_text()); }

    MenuPanel* m_Panel = nullptr;
    ShadowText* m_Total = nullptr;
    ShadowText* m_Gain = nullptr;
    PointsCounter* m_Counter = nullptr;
};

TEST_F(PointsCounterTest, TheGainLabelFliesFromThePlayerToTheEndOfTheTotal)
{
    AppManager::AddCoins(1234);
    RunFrame(0.125);
    // The end point depends on the text's width, so it is worked out from the character size c: 5c
    // for each of four digits and 2.5c for the separator. With c = 0.1 the x would be 1 + 0.5 + 2
    // + 0.25 = 3.75.
    const float c = m_Total->get_Mesh()->get_characterSize();
    // Four digits and room for one separator.
    tweentest::ExpectNear(m_Counter->GainEndPoint(), V(1 + 0.5f + 5 * c * 4 + 2.5f * c, 3.25f, 0));

    // Nothing without a player and a camera follower.
    m_Counter->ShowGain(5);
    EXPECT_EQ(m_Counter->gainTimer, 0.0f);
    // The player and the follower are added one at a time, so that the timer still at 0 after the
    // second call shows that a player alone is not enough.
    PlayerAt(V(2, 1, 0));
    m_Counter->ShowGain(5);
    EXPECT_EQ(m_Counter->gainTimer, 0.0f) << "no camera follower";
    // The follower's camera, switched off so that the follower stays still.
    QE::Camera* gameCamera = AddCamera("Game Camera", 0.0f, 0.0f, true);
    gameCamera->get_gameObject()->SetActive(false);
    // The object is already off when the component is added, so the class-wide instance is set by
    // hand.
    CameraFollow::Statics().Instance = gameCamera->get_gameObject()->AddComponent<CameraFollow>();
    m_Counter->ShowGain(5);
    EXPECT_EQ(Text(m_Gain->get_Text()), "+5");
    EXPECT_TRUE(Active(m_Gain->get_gameObject()));
    // The fixture sets no hold time for the gain label, so the 2 s are the counter's own.
    EXPECT_FLOAT_EQ(m_Counter->gainTimer, 2.0f);
    // A frame of no length lets the widget place the label without moving it along, so the start
    // of the flight can be checked: the player's place, at half size.
    RunFrame(0.0);
    // Both cameras look at the origin alike: the player's screen place is
    // its own place at the total's depth.
    tweentest::ExpectNear(m_Gain->get_transform()->get_position(), V(2, 1, 0), 1e-3f);
    EXPECT_NEAR(m_Gain->get_transform()->get_localScale().x, 0.5f, 1e-4f);
    // The flight is over after 1.125 s, while 0.875 s of the 2 s are left: the label rests at the
    // end point in full size and is still on.
    RunFor(1.125);
    tweentest::ExpectNear(m_Gain->get_transform()->get_localPosition(), m_Counter->GainEndPoint(), 1e-3f);
    EXPECT_NEAR(m_Gain->get_transform()->get_localScale().x, 1.0f, 1e-4f);
    // 1.125 + 1.0 = 2.125 s, one frame past the 2 s.
    RunFor(1.0);
    EXPECT_FALSE(Active(m_Gain->get_gameObject())) << "after its hold time";
}

TEST_F(PointsCounterTest, TheTotalChangesWithTheBalanceAndThePanelHidesAfterItsHoldTime)
{
    EXPECT_EQ(Total(), "0");
    m_Panel->Show();
    // A foreign text is put in by hand, since a rewrite of the same "0" could not be told from no
    // write at all.
    m_Total->set_Text(Str("changed elsewhere"));
    RunFrame(0.125);
    EXPECT_EQ(Total(), "changed elsewhere") << "the balance has not changed";
    AppManager::AddCoins(40);
    RunFrame(0.125);
    EXPECT_EQ(Total(), "40");
    // The frame of the change counts.
    RunFor(0.75);
    // 0.125 + 0.75 = 0.875 s of the 1 s hold are used up, so one frame is left.
    EXPECT_TRUE(m_Panel->get_IsShown());
    RunFrame(0.125);
    EXPECT_FALSE(m_Panel->get_IsShown()) << "1 s after the change";

    // HideGain switches the label off and restarts the panel's hold.
    m_Panel->Show();
    // The timer is set by hand, as if a gain were still showing, so that HideGain has something to
    // clear.
    m_Counter->gainTimer = 1.0f;
    m_Counter->HideGain();
    EXPECT_FALSE(Active(m_Gain->get_gameObject()));
    EXPECT_EQ(m_Counter->gainTimer, 0.0f);
    EXPECT_EQ(m_Counter->panelTimer, 1.0f);
}

// The panel hides once the hold time after a change is over: a counter
// without a panel there (a stored one of none) names its field once the
// time is over and hides nothing, where it threw; one whose hold time never
// runs (0) hides nothing and names nothing.
TEST_F(PointsCounterTest, APanelOfNoneIsNamedOnceTheHoldTimeIsOver)
{
    m_Counter->panel = nullptr;
    // A hold left over from the set-up runs out first, and the messages read so far are dropped:
    // the lists below then hold only what the 40 coins cause.
    RunFor(1.0);
    Messages();
    AppManager::AddCoins(40);
    // Seven frames, the one of the change among them; the eighth completes the second.
    RunFor(0.875);
    EXPECT_TRUE(Messages().empty()) << "within the hold time";
    RunFrame(0.125);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "A value read in field panel is damaged: no object, where its script hides the panel once "
                              "the hold time is over: nothing is hidden"}));
    // Another second brings no second message: the missing panel is named once for each change and
    // not on each frame.
    RunFor(1.0);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Total(), "40");

    // With a hold time of 0 the total still follows the balance, 40 + 2 = 42, but no hold is
    // started that could run out.
    m_Counter->panelHoldTime = 0.0f;
    AppManager::AddCoins(2);
    RunFor(2.0);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Total(), "42");
}

// Sets up a display with four objects for each of its arrays and a meter that the tests speak
// through: Change() raises the meter's event and the display's response is read from its objects,
// label, materials and panel.
class MultiplierTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        m_Meter = Inert<ComboMeter>("Combo");
        m_Meter->MaxMultiplier = 5;
        // The instance is in place before the display's object goes on, because the display has to
        // be listening to this meter by the time Change() raises the event.
        ComboMeter::Statics().Instance = m_Meter;
        m_Panel = NewPanel("Multiplier Panel");
        m_Active = NewMaterial(QE::Color(0, 1, 0, 1));
        m_Dropped = NewMaterial(QE::Color(1, 0, 0, 1));
        QE::GameObject* object = NewObject("Multiplier", false);
        m_Display = object->AddComponent<MultiplierDisplay>();
        m_Display->panel = m_Panel;
        m_Display->punchTarget = NewObject("Punch");
        m_Display->label = NewShadowText("Multiplier Label");
        m_Display->colourLow = QE::Color(1, 1, 1, 1);
        m_Display->colourHigh = QE::Color(1, 0, 0, 1);
        m_Display->activeMaterial = Wrap<QE::Material>(m_Active);
        m_Display->droppedMaterial = Wrap<QE::Material>(m_Dropped);
        // Values 2 to 5 and levels 0 to 3.
        m_Display->digitObjects = Objects("Digit");
        m_Display->levelObjects = Objects("Level");
        m_Display->dropObjects = Objects("Drop");
        // Each of the four entries is filled before the object goes on; they start as null.
        m_Display->levelRenderers = mrt::ArrayNewOf<QE::Renderer*>(mrt::GetClass<QE::Renderer>(), 4);
        for (int i = 0; i < 4; ++i)
            m_Display->levelRenderers->Items()[i] = NewLabel("Level Renderer")->GetComponent<QE::Renderer>();
        object->SetActive(true);
        RunFrame(0.125);
    }
    void TearDown() override
    {
        // All class-wide state is put back to its initial value, so that the instance does not
        // outlive this test's display.
        MultiplierDisplay::Statics() = MultiplierDisplayStatics{};
        HudTest::TearDown();
    }
    mrt::ArrayOf<QE::GameObject*>* Objects(const char* name)
    {
        auto* objects = mrt::ArrayNewOf<QE::GameObject*>(mrt::GetClass<QE::GameObject>(), 4);
        for (int i = 0; i < 4; ++i)
            objects->Items()[i] = NewObject(name);
        return objects;
    }
    // Which objects of the array are active, as a string of 0 and 1.
    static std::string Shown(mrt::ArrayOf<QE::GameObject*>* objects)
    {
        // The first character stands for index 0, so "0100" means that only the second object is
        // on.
        std::string shown;
        for (int i = 0; i < int(objects->Length()); ++i)
            shown += SelfActive(objects->Items()[i]) ? '1' : '0';
        return shown;
    }
    // Raises the event directly; the meter's own fields, such as MaxMultiplier, stay as the test
    // set them.
    void Change(int32_t value) { m_Meter->ComboChanged->Invoke(value); }
    std::string Label() { return Text(m_Display->label->get_Text()); }
    QE::Color LabelColour() { return MaterialOf(m_Display->label->GetComponent<QE::Renderer>())->GetColor(Str("_TintColor")); }
    // Reads the shared material, since asking a renderer for its own material makes a copy that
    // would not equal m_Active or m_Dropped. The wrapper's native object is returned for that
    // comparison.
    Quarn::Material* LevelMaterial(int i)
    {
        return static_cast<Quarn::Material*>(static_cast<Object*>(
            m_Display->levelRenderers->Items()[i]->get_sharedMaterial()->m_CachedPtr));
    }
    float PunchScale() { return m_Display->punchTarget->get_transform()->get_localScale().x; }

    ComboMeter* m_Meter = nullptr;
    MenuPanel* m_Panel = nullptr;
    Quarn::Material* m_Active = nullptr;
    Quarn::Material* m_Dropped = nullptr;
    MultiplierDisplay* m_Display = nullptr;
};

TEST_F(MultiplierTest, RisesPunchAndADropShakesShowsTheDropObjectAndHidesThePanelLater)
{
    EXPECT_EQ(MultiplierDisplay::get_Instance(), m_Display);
    Change(3);
    EXPECT_TRUE(m_Panel->get_IsShown());
    EXPECT_EQ(Label(), "x3");
    // The index is the value less 2: 3 switches on index 1, and 5 further down index 3.
    EXPECT_EQ(Shown(m_Display->digitObjects), "0100");
    EXPECT_EQ(Shown(m_Display->levelObjects), "0001") << "levels above 2 up to the rank's maximum 5";
    EXPECT_EQ(Shown(m_Display->dropObjects), "0000");
    EXPECT_EQ(LevelMaterial(3), m_Active);
    RunFrame(0.125);
    EXPECT_NE(PunchScale(), 1.0f) << "punched";

    // The second rise comes 0.125 s into the first punch. The scale must still come back to 1 and
    // not settle at a size it had in mid-punch.
    Change(5);
    EXPECT_EQ(Label(), "x5");
    EXPECT_EQ(Shown(m_Display->digitObjects), "0001");
    RunFor(0.625);
    EXPECT_NEAR(PunchScale(), 1.0f, 1e-4f);

    Change(1);
    EXPECT_EQ(Label(), "");
    EXPECT_EQ(Shown(m_Display->digitObjects), "0000");
    EXPECT_EQ(Shown(m_Display->dropObjects), "0001") << "the drop object of 5";
    EXPECT_EQ(LevelMaterial(3), m_Dropped);
    // The display keeps the low value although it shows no digit for it.
    EXPECT_EQ(m_Display->current, 1);
    RunFrame(0.125);
    EXPECT_NE(m_Display->punchTarget->get_transform()->get_localEulerAngles().z, 0.0f) << "shaking";
    // 0.125 + 1.25 = 1.375 s after the drop the panel is still up; 0.375 s more make 1.75 s, past
    // the 1.5 s.
    RunFor(1.25);
    EXPECT_TRUE(m_Panel->get_IsShown());
    RunFor(0.375);
    EXPECT_FALSE(m_Panel->get_IsShown()) << "1.5 s after the drop";
}

TEST_F(MultiplierTest, ARiseBeforeTheHideCancelsItAndRepeatedLowValuesDoNothing)
{
    // A low value with nothing on show is no drop, so the panel is not brought up for it.
    Change(1);
    EXPECT_FALSE(m_Panel->get_IsShown());
    EXPECT_EQ(m_Display->current, 1);
    Change(1);
    EXPECT_FALSE(m_Panel->get_IsShown());

    Change(4);
    Change(0);
    // 1 s of the 1.5 s before the hide passes, so the rise to 3 arrives while the hide is still
    // pending.
    RunFor(1.0);
    Change(3);
    EXPECT_EQ(Shown(m_Display->dropObjects), "0000") << "the first value after a drop resets the display";
    // This ends 3 s after the drop, well beyond the moment at which the hide was due.
    RunFor(2.0);
    EXPECT_TRUE(m_Panel->get_IsShown()) << "the hide was cancelled";
    EXPECT_EQ(Label(), "x3");

    // The first value of 2 resets objects left on by others.
    Change(0);
    // Index 3 belongs to 5, so only a reset of the whole array, and not just switching off the
    // last value shown, clears it before 2 switches on index 0.
    m_Display->digitObjects->Items()[3]->SetActive(true);
    Change(2);
    EXPECT_EQ(Shown(m_Display->digitObjects), "1000");
}

TEST_F(MultiplierTest, TheColourRunsFromLowAtTwoToHighAtItsLimitAndIndexesOutsideTheArraysTouchNothing)
{
    const QE::Color low = m_Display->colourLow, high = m_Display->colourHigh;
    // The share is (value - 2) / (maxColourAt - 2), held at 1: for a limit of 12, 7 gives 5 / 10 =
    // 0.5 and 40 gives 1. Limits of 2 and 1 would divide by 0 or by a negative number; there the
    // share is 1.
    const struct
    {
        int32_t maxColourAt;
        int32_t value;
        float share;
    } cases[] = {{12, 2, 0.0f}, {12, 7, 0.5f},  {12, 3, 0.1f},  {12, 12, 1.0f},
                 {12, 13, 1.0f}, {12, 40, 1.0f}, {2, 3, 1.0f}, {1, 3, 1.0f}};
    for (const auto& c : cases)
    {
        m_Display->maxColourAt = c.maxColourAt;
        ExpectColor(m_Display->ColourFor(c.value), QE::Color::Lerp(low, high, c.share));
    }
    // The last case left the limit at 1, under which 7 would take the high colour and not the
    // middle one.
    m_Display->maxColourAt = 12;
    Change(7);
    ExpectColor(LabelColour(), QE::Color::Lerp(low, high, 0.5f));

    // A value beyond the digit objects and a rank maximum beyond the level
    // arrays still show the value.
    m_Meter->MaxMultiplier = 20;
    Change(0);
    // 9 would be digit index 7 in an array of four: no digit object stands for it, yet the label
    // and the panel still work.
    Change(9);
    EXPECT_TRUE(m_Panel->get_IsShown());
    EXPECT_EQ(Label(), "x9");
    EXPECT_EQ(Shown(m_Display->levelObjects), "0000");
    Change(0);
    EXPECT_EQ(Label(), "");
    // A drop from 9 has no drop object either, so none is on.
    EXPECT_EQ(Shown(m_Display->dropObjects), "0000");
}

TEST_F(HudTest, TheRunScoreLabelShowsTheWholeDistanceAndHidesItsPanelAfterTheHold)
{
    MenuPanel* panel = NewPanel("Run Score Panel");
    ShadowText* label = NewShadowText("Run Score");
    QE::GameObject* object = NewObject("Run Score Label", false);
    auto* score = object->AddComponent<RunScoreLabel>();
    score->label = label;
    score->panel = panel;
    // The hold counts from the moment the object goes on, so the time has to be set before that.
    score->holdTime = 1.0f;
    // The fraction is cut off and not rounded: 123.75 reads "123", where rounding would give
    // "124".
    m_Controller->runDistance = 123.75f;
    object->SetActive(true);
    RunFrame(0.125);
    panel->Show();
    EXPECT_EQ(Text(label->get_Text()), "123");
    m_Controller->runDistance = 124.0f;
    // With the first frame this makes 0.875 s of the 1 s hold; the new distance does not restart
    // it.
    RunFor(0.75);
    EXPECT_EQ(Text(label->get_Text()), "124");
    EXPECT_TRUE(panel->get_IsShown());
    RunFrame(0.125);
    EXPECT_FALSE(panel->get_IsShown()) << "1 s after enabling";

    // Enabled again: the hold starts again.
    object->SetActive(false);
    object->SetActive(true);
    // The panel was hidden by the first hold and is shown again by hand, so that the second hold
    // has something to hide.
    panel->Show();
    RunFor(0.875);
    EXPECT_TRUE(panel->get_IsShown());
    RunFrame(0.125);
    EXPECT_FALSE(panel->get_IsShown());
}

TEST_F(HudTest, TheFrameRateLabelKeepsItsTextAtHighRatesAndShowsThePausedText)
{
    QE::GUIText* text = NewGuiText("Frame Rate");
    text->get_gameObject()->AddComponent<FrameRateLabel>();
    // 40 equal frames let the smoothed frame time settle near 0.02 s, about 50 frames a second.
    for (int i = 0; i < 40; ++i)
        RunFrame(0.02);
    const std::string slow = GuiText(text);
    EXPECT_EQ(slow.substr(slow.size() - 4), " fps") << slow;
    // stof reads the leading number and stops at the space before "fps". The tolerance leaves room
    // for rounding in the text.
    EXPECT_NEAR(std::stof(slow), 1.0f / QE::Time::get_smoothDeltaTime(), 0.05f);
    EXPECT_LT(std::stof(slow), 100.0f);

    // Faster and faster: once at 100 frames a second the text stays.
    std::string last = slow;
    // The smoothed time follows the 0.002 s frames only step by step, so the rate climbs through
    // 100 during the loop. Below 100 the latest text is remembered; from there on it must stay as
    // it was.
    for (int i = 0; i < 100; ++i)
    {
        RunFrame(0.002);
        if (1.0f / QE::Time::get_smoothDeltaTime() < 100.0f)
            last = GuiText(text);
        else
            EXPECT_EQ(GuiText(text), last);
    }
    // Makes sure that the loop really got to 100; otherwise its comparison might not have run at
    // all.
    EXPECT_GE(1.0f / QE::Time::get_smoothDeltaTime(), 100.0f);

    QE::Time::set_timeScale(0.0f);
    RunFrame(0.02);
    EXPECT_EQ(GuiText(text), GameLiterals::kFrameRatePausedText);
}
} // namespace
} // namespace menutest
