// The belly-slider: the launch at the first ground contact within its
// window, taps and their cooldown, the stand-up switch with its kick and
// tier, and its indifference to hits.
#include "FormsTestSupport.h"

namespace
{
using namespace formstest;

// Puts a belly-slider on the slope or above it, lands, taps, boosts or hits it, and compares
// Main() with it to see whether another form took over player slot 0. AddSlider supplies the exit
// skier that it stands up into and records StoodUp in EventProbe. Time advances only through the
// harness's frames, 50 to the second. StoodUp is a static delegate that outlives a test, so
// TearDown clears it before the base fixture goes.
class BellyslideTest : public FormTest
{
protected:
    // The stand-up form and boost prefab are set while the object is inactive, so the slider has
    // them when it is enabled; the caller's configure runs after them and can override them. Reset
    // drops whatever the setup recorded.
    PlayerSkierBellyslide* AddSlider(Vector3 at, const FormConfigure<PlayerSkierBellyslide>& configure = {})
    {
        PlayerSkier* standUp = ExitForm();
        PlayerSkierBellyslide* slider =
            AddSkierForm<PlayerSkierBellyslide>(at, [&](PlayerSkierBellyslide* p, MotionBody* b) {
                p->standUpForm = standUp;
                p->boostPrefab = BoostPrefab();
                if (configure)
                    configure(p, b);
            });
        PlayerRegistry::Register(slider, 0);
        Subscribe(PlayerSkierBellyslide::Statics().StoodUp, Bind<PlayerSkierBellyslideHandler>("OnPair", 2));
        Reset();
        return slider;
    }
    void TearDown() override
    {
        PlayerSkierBellyslide::Statics().StoodUp = nullptr;
        FormTest::TearDown();
    }
};

TEST_F(BellyslideTest, TheFirstCountedTapStandsUpAfterTheDelayAndTapsInTheCooldownAreIgnored)
{
    PlayerSkierBellyslide* slider = AddSlider(V(4.0f, 0.5f));
    EXPECT_EQ(Game::ToUtf8(Player::CallGetFormId(slider)), GameLiterals::kBellyslideFormId);
    Land(slider);
    Tap(slider);
    EXPECT_FLOAT_EQ(slider->standUpTimer, 1.0f) << "the default stamina is gone with one tap";
    const int frames = RunUntilReplaced(slider, 80);
    EXPECT_NEAR(frames, 50, 1) << "the stand-up delay";
    Player* next = Main();
    ASSERT_NE(next, slider);
    EXPECT_EQ(EventProbe::calls, (std::vector<std::string>{"pair"}));
    EXPECT_EQ(EventProbe::players, (std::vector<Player*>{slider, next}));
    EXPECT_EQ(Player::CallGetInput(next), 1) << "the new skier holds the input";

    // With stamina, a tap costs 0.1, and taps within 0.2 s cost nothing.
    PlayerSkierBellyslide* other = AddSlider(V(10.0f, 0.5f), [](PlayerSkierBellyslide* p, MotionBody*) { p->stamina = 5.0f; });
    Land(other);
    float before = other->staminaLeft;
    Tap(other);
    EXPECT_NEAR(before - other->staminaLeft, 0.1f, 1e-5f);
    before = other->staminaLeft;
    Tap(other);
    // Five frames are 0.1 s, inside the 0.2 s cooldown; the six further on make 0.22 s since the
    // counted tap. The last tap therefore counts only if the ignored ones did not restart the
    // cooldown.
    for (int i = 0; i < 5; ++i)
        Frame();
    const float afterFrames = other->staminaLeft;
    Tap(other);
    EXPECT_FLOAT_EQ(other->staminaLeft, afterFrames) << "inside the cooldown";
    for (int i = 0; i < 6; ++i)
        Frame();
    before = other->staminaLeft;
    Tap(other);
    EXPECT_NEAR(before - other->staminaLeft, 0.1f, 1e-5f) << "after the cooldown";
    EXPECT_EQ(Main(), other);
}

TEST_F(BellyslideTest, ItIsLaunchedOnlyWhenItTouchesGroundInsideTheWindow)
{
    struct Case
    {
        float height;
        bool launched;
    };
    // At a gravity of -10, falling 0.5 units takes about 0.3 s and 8 units about 1.3 s, which puts
    // the first contact on either side of the window.
    for (const Case& c : {Case{0.5f, true}, Case{8.0f, false}})
    {
        SCOPED_TRACE(c.height);
        PlayerSkierBellyslide* slider = AddSlider(V(4.0f, c.height));
        LandLong(slider);
        Frame();
        EXPECT_EQ(slider->launched, c.launched);
        if (c.launched)
        {
            EXPECT_GT(slider->skier->get_Body()->velocity.x, 15.0f) << "launched along the flat slope";
        }
        slider->get_gameObject()->SetActive(false);
    }
}

TEST_F(BellyslideTest, ABoostStandsUpAtOnceWithTheTierKept)
{
    PlayerSkierBellyslide* slider = AddSlider(V(4.0f, 0.5f));
    Land(slider);
    ASSERT_TRUE(slider->get_IsSliding());
    EXPECT_TRUE(Player::CallBoostUp(slider, 2));
    // No frame runs after the boost, so the switch must happen inside BoostUp, without the delay
    // that a tap starts.
    Player* next = Main();
    ASSERT_NE(next, slider);
    EXPECT_EQ(Player::CallGetBoostTier(next), 2);
    // The kick: 20 along right and 10 along up of the upright slider, on top
    // of its velocity; the new form faces along the kick.
    EXPECT_GT(next->body->velocity.y, 9.0f);
    // atan2(10, 20) is about 26.57 degrees; the factor turns radians into degrees.
    EXPECT_NEAR(next->get_transform()->get_eulerAngles().z, std::atan2(10.0f, 20.0f) * 57.29578f, 0.5f);
}

TEST_F(BellyslideTest, HitsDoNothingACrashLandingStillCrashesAndOnlyProtectionIgnoringTriggersTakeIt)
{
    PlayerSkierBellyslide* slider = AddSlider(V(4.0f, 0.5f));
    Land(slider);
    MotionBody* body = slider->skier->get_Body();
    body->velocity = V(12.0f, 0.0f);
    for (const int32_t flags : {0, 1, 2, 3, 6})
        Player::CallHit(slider, flags, 50.0f);
    EXPECT_FLOAT_EQ(body->velocity.x, 12.0f);
    EXPECT_EQ(Main(), slider);
    EXPECT_TRUE(Player::CallGetIsProtected(slider));

    Subscribe(Player::Statics().Crashed, Bind<PlayerHandler>("OnPlayer", 1));
    Reset();
    Roll(slider, 140.0f);
    ContactInfo contact{};
    contact.Reset();
    contact.Point = slider->get_transform()->get_position();
    contact.Normal = V(0.0f, 1.0f);
    contact.ImpactSpeed = -5.0f;
    // The contact is raised by hand: rolled 140 degrees against an upward normal, the slider
    // counts as crashed. The crash is reported, but slot 0 keeps the slider.
    body->ContactResolved->Invoke(contact);
    EXPECT_EQ(EventProbe::calls, (std::vector<std::string>{"player"})) << "Crashed";
    EXPECT_EQ(Main(), slider);

    Quarn::GameObject& object = Track(NewGameObject("Trigger"));
    auto* trigger = Script<PlayerInteractionTrigger>(object);
    // The slider is still protected here, so the answer follows the trigger's flag alone.
    for (const bool ignores : {false, true})
    {
        trigger->Transformation->IgnoresProtection = ignores;
        EXPECT_EQ(Player::CallCanInteract(slider, trigger, true), ignores);
    }
}
} // namespace
