// The game-service panel: a sign-in seen while enabled punches and sounds
// once, and a name the label cannot draw stays hidden.
#include "ShopTestSupport.h"
#include "game/frontend/shop/GameServicePanel.h"
#include "game/services/SocialService.h"
#include "scriptapi/text/TextMeshBindings.h"
#include "tests/text/StaticTestFont.h"
#include "text/Font.h"

namespace shoptest
{
namespace
{
// A signed-in state and a player name the test sets.
struct NamedSocialService : SimulatedSocialService
{
    mrt::String* name;
    void Constructor() { SimulatedSocialService::Constructor(); }
    mrt::String* DoUserName() { return name; }
};

MRT_CLASS(NamedSocialService, SimulatedSocialService, "Game.dll", "", "NamedSocialService")
{
    c.Field("name", &NamedSocialService::name);
    c.Method<&NamedSocialService::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&NamedSocialService::DoUserName>("UserName",
                                              mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}

class GameServicePanelTest : public ShopTest
{
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        AddAudio();
        m_Social = NewObject("Social")->AddComponent<NamedSocialService>();
        m_Social->name = Str("Skier");
        RunFrame(0.125);
    }
    void TearDown() override
    {
        SocialService::Statics().Instance = nullptr;
        GameServicePanel::Statics().Instance = nullptr;
        ShopTest::TearDown();
    }
    GameServicePanel* NewServicePanel()
    {
        QE::GameObject* object = NewObject("Service Panel", false);
        GameServicePanel* panel = object->AddComponent<GameServicePanel>();
        panel->NameSlider = Child("Slider", panel)->get_transform();
        panel->SignedInView = Child("Signed In", panel);
        panel->SignedOutView = Child("Signed Out", panel);
        panel->NameContainer = Child("Name", panel);
        panel->NameLabel = NewShadowLabel("Player Name");
        panel->SignInSound = NewSound();
        panel->SignOutSound = NewSound();
        object->SetActive(true);
        RunFrame(0.125);
        return panel;
    }

    // The panel as the game lays it out: the name's label lies in the name's
    // container, which is off until a name shows, so the label has never
    // started when the first name is set; its font draws every letter.
    GameServicePanel* NewLaidOutServicePanel()
    {
        QE::GameObject* object = NewObject("Service Panel", false);
        GameServicePanel* panel = object->AddComponent<GameServicePanel>();
        panel->NameSlider = Child("Slider", panel)->get_transform();
        panel->SignedInView = Child("Signed In", panel);
        panel->SignedOutView = Child("Signed Out", panel);
        panel->NameContainer = Child("Name", panel->NameSlider, false);
        panel->NameLabel = NewShadowLabel("Player Name");
        panel->NameLabel->get_transform()->set_parent(panel->NameContainer->get_transform());
        ::Font* font = Produce<::Font>();
        FillStaticTestFont(*font);
        panel->NameLabel->get_gameObject()->GetComponent<QE::TextMesh>()->set_font(Wrap<QE::Font>(font));
        panel->SignInSound = NewSound();
        panel->SignOutSound = NewSound();
        object->SetActive(true);
        RunFrame(0.125);
        return panel;
    }
    // What the label's main mesh draws.
    static std::string Drawn(GameServicePanel* panel)
    {
        return Text(panel->NameLabel->get_gameObject()->GetComponent<QE::TextMesh>()->get_text());
    }

    NamedSocialService* m_Social = nullptr;
};

TEST_F(GameServicePanelTest, ASignInSeenWhileEnabledPunchesAndSoundsOnce)
{
    GameServicePanel* panel = NewServicePanel();
    EXPECT_FALSE(Active(panel->SignedInView));
    EXPECT_TRUE(Active(panel->SignedOutView));
    int shots = OneShots();
    m_Social->SignedIn = true;
    m_Social->RaiseAuthenticationFinished(true);
    EXPECT_EQ(OneShots(), shots + 1);
    EXPECT_TRUE(Active(panel->SignedInView));
    RunFor(0.25);
    QE::Vector3 punched = panel->SignedInView->get_transform()->get_localScale();
    EXPECT_GT(std::abs(punched.x - 1.0f), 1e-3f);
    RunFor(0.5);

    // A second notice without a sign-out in between: no punch, no sound.
    m_Social->RaiseAuthenticationFinished(true);
    EXPECT_EQ(OneShots(), shots + 1);
    RunFor(0.25);
    tweentest::ExpectNear(panel->SignedInView->get_transform()->get_localScale(), V(1, 1, 1), 1e-3f);

    // Signing out sounds and hides the name.
    m_Social->SignedIn = false;
    m_Social->RaiseAuthenticationFinished(false);
    EXPECT_EQ(OneShots(), shots + 2);
    EXPECT_FALSE(Active(panel->NameContainer));
    EXPECT_TRUE(Active(panel->SignedOutView));
}

TEST_F(GameServicePanelTest, ANameTheLabelCannotDrawStaysHidden)
{
    // The harness's labels have no font: no character of the name can be
    // drawn, so none of it is shown.
    GameServicePanel* panel = NewServicePanel();
    EXPECT_FALSE(panel->TrySetName());
    EXPECT_EQ(Text(panel->NameLabel->get_Text()), "");
    m_Social->SignedIn = true;
    m_Social->RaiseAuthenticationFinished(true);
    EXPECT_FALSE(Active(panel->NameContainer));
    EXPECT_TRUE(Active(panel->SignedInView));
}

// An alias of blanks alone is no name: on a label whose font draws a blank,
// the label stays empty and the name's container stays away, as for no
// alias; a name with a letter shows.
TEST_F(GameServicePanelTest, AnAliasOfBlanksAloneIsNoName)
{
    GameServicePanel* panel = NewServicePanel();
    ::Font* font = Produce<::Font>();
    FillStaticTestFont(*font);
    panel->NameLabel->get_Mesh()->set_font(Wrap<QE::Font>(font));
    m_Social->name = Str("A");
    EXPECT_TRUE(panel->TrySetName()) << "the font draws the name";
    for (const char* alias : {"   ", " ", ""})
    {
        SCOPED_TRACE(std::string("alias \"") + alias + "\"");
        m_Social->name = Str(alias);
        EXPECT_FALSE(panel->TrySetName());
        EXPECT_EQ(Text(panel->NameLabel->get_Text()), "");
        m_Social->SignedIn = true;
        m_Social->RaiseAuthenticationFinished(true);
        EXPECT_FALSE(Active(panel->NameContainer));
    }
}

// On the panel as the game lays it out, a sign-in shows the name (the label
// has not started before: its font is its own text mesh's), punches and
// sounds once; the name button shows the name while signed in, and shows
// none signed out, where the service's name is no signed-in player's.
TEST_F(GameServicePanelTest, TheNameShowsOnTheLaidOutPanelWhileSignedIn)
{
    GameServicePanel* panel = NewLaidOutServicePanel();
    int shots = OneShots();
    m_Social->SignedIn = true;
    m_Social->RaiseAuthenticationFinished(true);
    EXPECT_EQ(OneShots(), shots + 1) << "the sign-in sound";
    EXPECT_TRUE(Active(panel->SignedInView));
    EXPECT_TRUE(Active(panel->NameContainer));
    RunFor(0.75);
    EXPECT_EQ(Drawn(panel), "Skier");
    tweentest::ExpectNear(panel->NameSlider->get_localPosition(), V(0, 0, 0), 1e-3f);

    // Signed out, the name goes and the name button brings none back.
    m_Social->SignedIn = false;
    m_Social->RaiseAuthenticationFinished(false);
    EXPECT_EQ(OneShots(), shots + 2) << "the sign-out sound";
    RunFor(0.75);
    panel->ShowName();
    EXPECT_FALSE(Active(panel->NameContainer));
    tweentest::ExpectNear(panel->NameSlider->get_localPosition(), panel->NameHiddenPosition, 1e-3f);

    // Signed in again with the panel up, the name button shows the name.
    m_Social->SignedIn = true;
    panel->NameContainer->SetActive(false);
    panel->ShowName();
    EXPECT_TRUE(Active(panel->NameContainer));
    RunFor(0.75);
    EXPECT_EQ(Drawn(panel), "Skier");
}

// Signed out from the start, the name button on the laid-out panel shows
// nothing and leaves the label empty.
TEST_F(GameServicePanelTest, TheNameButtonSignedOutShowsNoName)
{
    GameServicePanel* panel = NewLaidOutServicePanel();
    panel->ShowName();
    RunFor(0.25);
    EXPECT_FALSE(Active(panel->NameContainer));
    EXPECT_TRUE(Active(panel->SignedOutView));
    EXPECT_EQ(Text(panel->NameLabel->get_Text()), "");
}
} // namespace
} // namespace shoptest
