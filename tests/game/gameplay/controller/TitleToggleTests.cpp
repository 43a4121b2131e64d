// The toggles of the title's screens and settings, and the small buttons of
// the title menus, on the controller's scene.
#include "TitleMenuSupport.h"
#include "game/frontend/menus/ScreenToggles.h"
#include "game/frontend/menus/SettingToggles.h"
#include "game/services/GameResourceManager.h"
#include <random>

namespace controllertest
{
namespace
{
using S = GameController::GameState;

// Pairs toggles and screens by index: entry n of m_Toggles belongs to flag n of Shown(). The tests
// compare whole vectors on that basis, so a change to one order needs the same change to the
// other.
class ToggleTest : public TitleMenuTest
{
protected:
    // A toggle with its on and off objects, awake once the controller is.
    template<class T>
    T* Toggle(const char* name)
    {
        return Button<T>(name, [&](T* t) {
            t->OnObject = Child(t->get_gameObject(), "On");
            t->OffObject = Child(t->get_gameObject(), "Off");
            t->onClick = ClickCounter();
        });
    }
    // Both objects are checked, here and in IsOff, so a toggle caught with both showing or neither
    // counts as neither on nor off.
    static bool IsOn(MenuToggle* toggle) { return toggle->OnObject->get_activeInHierarchy() && !toggle->OffObject->get_activeInHierarchy(); }
    static bool IsOff(MenuToggle* toggle) { return !toggle->OnObject->get_activeInHierarchy() && toggle->OffObject->get_activeInHierarchy(); }
    static void Tap(MenuButton* button) { MenuButton::CallOnTouchDown(button, V(0.0f, 0.0f)); }

    // The seven screen toggles and what each one's screen is.
    void AddScreens()
    {
        // Made before AddTitleMenus, whose Wake then activates them together with the viewer's
        // buttons.
        m_Toggles = {Toggle<RankScreenToggle>("Rank"), Toggle<ExtraScreenToggle>("Extra"),
                     Toggle<HighScoreToggle>("HighScore"), Toggle<NewsToggle>("News"),
                     Toggle<PanelToggle>("Panel"),       Toggle<OverlayToggle>("Overlay"),
                     Toggle<PopupToggle>("Popup")};
        AddTitleMenus({Group(0, {"h1", "h2"})});
        // Done before the title is reached. The tests need to begin with no screen up, because a
        // tap on the toggle of a shown screen would hide it.
        MarkSeen(0);
        ReachTitle();
        RunFor(0.6);
    }
    std::vector<bool> Shown()
    {
        GameController* c = m_Controller;
        // In the order of m_Toggles: 0 rank is the menu screen, 1 extra is overlay D, 2 high score
        // is the HUD panel, 3 news is overlay C, 4 panel is overlay A, 5 overlay is overlay B and
        // 6 is the popup viewer.
        return {c->IsMenuScreenShown(),    c->IsOverlayPanelDShown(), c->IsHudPanelShown(), c->IsOverlayPanelCShown(),
                c->IsOverlayPanelAShown(), c->IsOverlayPanelBShown(), Popups()->get_IsOpen()};
    }
    int ShownCount()
    {
        int count = 0;
        for (bool shown : Shown())
            count += shown ? 1 : 0;
        return count;
    }

    std::vector<ScreenToggle*> m_Toggles;
};

// Runs through the 7 x 6 = 42 ordered pairs of different toggles. Each pair ends with its second
// screen hidden again, so the next pair starts from an empty title.
TEST_F(ToggleTest, EachScreenToggleClosesTheScreenThatIsUpAndShowsOnlyItsOwn)
{
    AddScreens();
    for (size_t first = 0; first < m_Toggles.size(); ++first)
        for (size_t second = 0; second < m_Toggles.size(); ++second)
        {
            if (first == second)
                continue;
            Tap(m_Toggles[first]);
            ASSERT_TRUE(Shown()[first]) << "toggle " << first;
            Tap(m_Toggles[second]);
            std::vector<bool> expected(m_Toggles.size(), false);
            expected[second] = true;
            // Read straight after the tap, with no frame between: the first screen must already
            // count as closed when the second opens.
            EXPECT_EQ(Shown(), expected) << first << " then " << second;
            // The screens change within the tap, but the toggle that was not tapped only notices
            // on a frame, so one has to pass before its objects are checked.
            AudioFrame();
            EXPECT_TRUE(IsOff(m_Toggles[first])) << "the closed screen's toggle follows within a frame";
            EXPECT_TRUE(IsOn(m_Toggles[second]));
            Tap(m_Toggles[second]);
            EXPECT_EQ(ShownCount(), 0) << "off hides its own screen";
            RunFor(0.2);
        }
}

TEST_F(ToggleTest, AnySequenceOfTapsLeavesAtMostOneScreenUp)
{
    AddScreens();
    // A fixed seed gives the same sequence on every run, so a tap number in a failure message can
    // be reproduced.
    std::mt19937 random(119);
    for (int tap = 0; tap < 60; ++tap)
    {
        const size_t index = random() % m_Toggles.size();
        // Read before the tap, which must invert it whatever else is up. With screen 3 up, a tap
        // on 5 leaves only 5, and another tap on 5 leaves none.
        const bool wasShown = Shown()[index];
        Tap(m_Toggles[index]);
        EXPECT_LE(ShownCount(), 1) << "tap " << tap;
        EXPECT_EQ(Shown()[index], !wasShown) << "tap " << tap << " on " << index;
        // A frame follows only about one tap in three, so many taps arrive while the toggle of a
        // closed screen still looks on.
        if (random() % 3 == 0)
            AudioFrame();
    }
}

TEST_F(ToggleTest, AScreenClosedElsewhereTurnsItsToggleOffAndTheRankAndHighScoreTogglesSave)
{
    AddScreens();
    // Index 2 is the high score toggle by the order in AddScreens. The cast is unchecked, so a
    // reordering there must be followed here.
    HighScoreToggle* highScore = static_cast<HighScoreToggle*>(m_Toggles[2]);
    // An unrelated value makes the store dirty, so a save made by the tap shows as the change from
    // dirty to clean.
    AppManager::SetInt(mrt::StringNew("unsaved"), 1);
    ASSERT_TRUE(AppManager::get_MainStore()->get_IsDirty());
    Tap(highScore);
    EXPECT_FALSE(AppManager::get_MainStore()->get_IsDirty()) << "saved";
    EXPECT_EQ(ClickProbe::clicks, 1);
    // Closes the screen through the controller, without the toggle being told, so the toggle has
    // to find out by itself on its next frame.
    m_Controller->SetHudPanelVisible(false);
    EXPECT_TRUE(IsOn(highScore)) << "not before the next frame";
    AudioFrame();
    EXPECT_TRUE(IsOff(highScore));
    // Another change gives the store something to save when the rank toggle is tapped.
    AppManager::SetInt(mrt::StringNew("unsaved"), 2);
    Tap(m_Toggles[0]);
    EXPECT_FALSE(AppManager::get_MainStore()->get_IsDirty());
}

// Indices 5 and 6 are the overlay B toggle and the popup toggle. The shared panel must stay hidden
// through the switch from one to the other and return only when the second is tapped off.
TEST_F(ToggleTest, ThePopupToggleHidesOverlayBForTheArchiveAndOffBringsTheTitleBack)
{
    AddScreens();
    Tap(m_Toggles[5]);
    ASSERT_TRUE(m_Controller->IsOverlayPanelBShown());
    ASSERT_FALSE(m_Shared->get_IsShown());
    Tap(m_Toggles[6]);
    EXPECT_FALSE(m_Controller->IsOverlayPanelBShown());
    EXPECT_TRUE(Popups()->get_IsOpen());
    EXPECT_EQ(Popups()->CurrentKind, 0);
    // IsOpen and IsShowing differ here: the viewer is open, yet it does not count as a popup that
    // came up on its own.
    EXPECT_FALSE(Popups()->get_IsShowing()) << "opened by the user";
    EXPECT_EQ(Current(Popups()), (std::vector<std::string>{"h1", "h2"}));
    EXPECT_FALSE(m_Shared->get_IsShown());
    Tap(m_Toggles[6]);
    EXPECT_FALSE(Popups()->get_IsOpen());
    EXPECT_TRUE(m_Shared->get_IsShown()) << "the title comes back";
    EXPECT_TRUE(m_TitleObject->panel->get_IsShown());
}

TEST_F(TitleMenuTest, WithoutANewsScreenTheNewsToggleStaysOff)
{
    NewsToggle* news = Button<NewsToggle>("News", [&](NewsToggle* t) {
        t->OnObject = Child(t->get_gameObject(), "On");
        t->OffObject = Child(t->get_gameObject(), "Off");
    });
    // AddController is called directly because AddTitleMenus would supply a news screen as overlay
    // C. The button still sleeps at this point, so Wake has to be called by hand.
    AddController();
    Wake();
    ReachTitle();
    MenuButton::CallOnTouchDown(news, V(0.0f, 0.0f));
    // Gives the toggle a frame to update its objects, so the checks below do not pass merely
    // because the visuals lag behind.
    AudioFrame();
    EXPECT_FALSE(news->get_Value());
    EXPECT_FALSE(news->OnObject->get_activeInHierarchy());
    EXPECT_TRUE(news->OffObject->get_activeInHierarchy());
}

TEST_F(ToggleTest, SettingTogglesPauseOnlyInARunReadPreferencesAndFlipTheQuality)
{
    PauseToggle* pause = Toggle<PauseToggle>("Pause");
    PreferenceToggle* preference = Toggle<PreferenceToggle>("Preference");
    QualityToggle* quality = Toggle<QualityToggle>("Quality");
    Add<GameResourceManager>("Resources");
    AddTitleMenus({Group(0, {"h"})});
    MarkSeen(0);
    ReachTitle();
    ASSERT_TRUE(IsOff(pause));
    // At the title there is no run to pause, so the tap must leave the click count, the visuals
    // and the state alone.
    Tap(pause);
    EXPECT_EQ(ClickProbe::clicks, 0) << "a refused change plays nothing";
    EXPECT_TRUE(IsOff(pause)) << "and keeps its visuals";
    EXPECT_EQ(m_Controller->State, S::kStateTitle);

    EXPECT_TRUE(preference->get_Value()) << "on for a fresh install";
    Tap(preference);
    EXPECT_FALSE(preference->get_Value());
    // The stored number is the inverse of the toggle's value: with nothing stored the toggle is
    // on, and switching it off stores 1.
    EXPECT_EQ(QE::PlayerPrefs::GetInt(mrt::StringNew(GameLiterals::kPreferenceToggleKey)), 1);

    // Compared with the value found at the start, so the test does not depend on which quality is
    // the default.
    const bool before = GameResourceManager::get_HighQuality();
    Tap(quality);
    EXPECT_NE(GameResourceManager::get_HighQuality(), before);
    Tap(quality);
    EXPECT_EQ(GameResourceManager::get_HighQuality(), before) << "two taps restore the quality";
    // Cleared because the preference and quality toggles carry the same counter and their taps
    // would mix with those of the pause toggle.
    ClickProbe::clicks = 0;

    m_Controller->StartRun();
    ASSERT_TRUE(RunUntil(S::kStatePlaying, 4.0));
    Tap(pause);
    EXPECT_EQ(m_Controller->State, S::kStatePaused);
    EXPECT_TRUE(IsOn(pause));
    EXPECT_EQ(ClickProbe::clicks, 1);
    Tap(pause);
    EXPECT_EQ(m_Controller->State, S::kStatePlaying);
}

TEST_F(TitleMenuTest, StepButtonsPunchFromTheirRestingScaleAndPageDotsPopOnlyWhenBecomingCurrent)
{
    AddTitleMenus({Group(0, {"a", "b", "c"})});
    MarkSeen(0);
    ReachTitle();
    QE::Transform* step = m_Next->get_transform();
    m_Next->OnTouchDown(V(0.0f, 0.0f));
    RunFor(0.1);
    ASSERT_GT(std::fabs(step->get_localScale().x - 1.0f), 0.01f) << "mid punch";
    // Touched again in mid punch with no frame before the check. Were the scale not put back to 1
    // first, the second punch would take the stretched scale as its resting one and the button
    // would drift in size.
    m_Next->OnTouchDown(V(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(step->get_localScale().x, 1.0f) << "restored before the second punch";
    RunFor(0.2);
    RunFor(0.5);
    EXPECT_NEAR(step->get_localScale().x, 1.0f, 1e-3f) << "back at rest: the scale never accumulates";

    Popups()->OpenAll();
    RunFor(0.6);
    std::vector<PageDotButton*> dots = ShownDots();
    ASSERT_EQ(dots.size(), 3u);
    // The second page's dot is used because it is not the current one after opening, so
    // SetCurrent(true) is a real change and starts the pop.
    PageDotButton* dot = dots[1];
    ASSERT_FALSE(dot->currentObject->get_activeInHierarchy());
    dot->SetCurrent(true);
    RunFor(0.1);
    const float mid = dot->get_transform()->get_localScale().x;
    ASSERT_GT(std::fabs(mid - 1.0f), 0.01f);
    dot->SetCurrent(true);
    // No frame passes between the two calls, so even a small difference from mid would mean that
    // the second call had restarted the pop.
    EXPECT_FLOAT_EQ(dot->get_transform()->get_localScale().x, mid) << "already current: no new pop";
    EXPECT_TRUE(dot->currentObject->get_activeInHierarchy());
    dot->SetCurrent(false);
    // Long enough for the earlier pop to finish, so a tween found below could only come from
    // SetCurrent(false).
    RunFor(0.6);
    EXPECT_FALSE(dot->currentObject->get_activeInHierarchy());
    EXPECT_TRUE(dot->otherObject->get_activeInHierarchy());
    EXPECT_EQ(ListCount(TweenManager::TweensWithTarget(dot->get_transform(), true)), 0) << "false never tweens";
}

TEST_F(TitleMenuTest, PausedTouchAndExitRunButtons)
{
    MenuButton* linked = Button<MenuButton>("Linked");
    PausedTouchButton* paused = Button<PausedTouchButton>("Paused", [&](PausedTouchButton* b) {
        b->linkedButton = linked;
        b->onClick = ClickCounter();
    });
    ExitRunButton* exit = Button<ExitRunButton>("Exit", [&](ExitRunButton* b) { b->onClick = ClickCounter(); });
    AddTitleMenus({Group(0, {"h"})});
    MarkSeen(0);
    ReachPlaying();
    paused->OnTouchDown(V(0.0f, 0.0f));
    EXPECT_EQ(ClickProbe::clicks, 1);
    EXPECT_FALSE(linked->pressed) << "not paused: a plain button";
    m_Controller->SetPaused(true);
    paused->OnTouchDown(V(0.0f, 0.0f));
    EXPECT_TRUE(linked->pressed) << "paused: the touch goes on";
    paused->linkedButton = nullptr;
    paused->OnTouchDown(V(0.0f, 0.0f));
    // The count goes 1 for the touch while running, 2 for the paused touch passed on to the linked
    // button, and 3 for this one with no link.
    EXPECT_EQ(ClickProbe::clicks, 3) << "paused without a linked button: it only clicks";

    // A call left waiting on the button itself. Were it not cancelled by the touch, it would fire
    // after 0.5 s and the count after the 1 s run would be 5 instead of 4.
    exit->Invoke(mrt::StringNew("Click"), 0.5f);
    exit->OnTouchDown(V(0.0f, 0.0f));
    EXPECT_EQ(ClickProbe::clicks, 4) << "the click comes first";
    EXPECT_TRUE(m_Controller->IsRestartPending()) << "kind 2 restarts the run";
    RunFor(1.0);
    EXPECT_EQ(ClickProbe::clicks, 4) << "its own pending calls were cancelled";
}

TEST_F(TitleMenuTest, TheLeaderboardButtonAnswersOncePerWaitAndShakesOnFailure)
{
    LeaderboardButton* button = Button<LeaderboardButton>("Leaderboard");
    AddTitleMenus({Group(0, {"h"})});
    MarkSeen(0);
    ReachTitle();
    // Holds the answer back for 0.5 s, so the three touches below all fall within one wait. The
    // 0.7 s run then goes past the answer.
    m_Social->AuthenticationDelay = 0.5f;
    // Drops the messages logged so far, so the loop below counts only what the touches cause.
    scenetest::TakeLog();
    for (int i = 0; i < 3; ++i)
        button->OnTouchDown(V(0.0f, 0.0f));
    RunFor(0.7);
    int shown = 0;
    for (const scenetest::LogEntry& entry : scenetest::TakeLog())
        if (entry.message.find(GameLiterals::kSimulatedShowLeaderboard) != std::string::npos)
        {
            ++shown;
            EXPECT_NE(entry.message.find(GameLiterals::kHighScoreTableKey), std::string::npos) << entry.message;
        }
    EXPECT_EQ(shown, 1) << "three touches while waiting, one leaderboard";
    EXPECT_EQ(button->pendingHandler, nullptr);

    m_Social->SignedIn = false;
    button->OnTouchDown(V(0.0f, 0.0f));
    // Stops the delayed answer of the social service, so the test alone decides when the answer
    // comes and that it is a failure.
    m_Social->CancelInvoke();
    m_Social->RaiseAuthenticationFinished(false);
    EXPECT_GT(ListCount(TweenManager::TweensWithTarget(button->get_transform(), true)), 0) << "the shake";
    RunFor(0.4);
    // A success arriving after the failure was handled. A button still subscribed would show the
    // leaderboard now.
    m_Social->RaiseAuthenticationFinished(true);
    for (const scenetest::LogEntry& entry : scenetest::TakeLog())
        EXPECT_EQ(entry.message.find(GameLiterals::kSimulatedShowLeaderboard), std::string::npos)
            << "unsubscribed after its answer";
}
} // namespace
} // namespace controllertest

namespace controllertest
{
namespace
{
TEST_F(TitleMenuTest, TheItemBadgeButtonPlacesItsIconByThePendingUnlockAndOpensTheMenu)
{
    CharacterItem* priced = Add<CharacterItem>("Priced", [](CharacterItem* c) {
        c->BasePrice = 100;
        c->Price = 100;
    }, false);
    QE::GameObject* badge = nullptr;
    ItemBadgeButton* button = Button<ItemBadgeButton>("Badge Button", [&](ItemBadgeButton* b) {
        badge = Child(b->get_gameObject(), "Badge");
        b->Badge = badge;
    });
    AddTitleMenus({Group(0, {"h"})});
    MarkSeen(0);
    ReachTitle();
    auto* group = static_cast<ItemGroup*>(mrt::ObjectNew(mrt::GetClass<ItemGroup>()));
    group->Constructor();
    group->Name = mrt::StringNew("Shop");
    group->Items = mrt::ArrayNewOf<Item*>(mrt::GetClass<Item>(), 1);
    group->Items->Items()[0] = priced;
    // Replaces the manager's groups with this single one, so the item priced at 100 is the only
    // one that can decide the badge.
    ItemManager::get_Instance()->Groups = mrt::ArrayNewOf<ItemGroup*>(mrt::GetClass<ItemGroup>(), 1);
    ItemManager::get_Instance()->Groups->Items()[0] = group;

    struct Case
    {
        int32_t coins;
        bool badgeShown;
        QE::Vector3 icon;
    };
    // With 0 coins the item at 100 is out of reach: no badge, icon at -1.5, -1.5. With 150 it can
    // be bought: the badge shows and the icon moves to -2, -2.
    const Case cases[] = {{0, false, V(-1.5f, -1.5f, 0.0f)}, {150, true, V(-2.0f, -2.0f, 0.0f)}};
    for (const Case& c : cases)
    {
        // Adds the difference, so the balance ends at exactly the case's number whatever it was:
        // going from 0 to 150 adds 150.
        AppManager::AddCoins(c.coins - AppManager::get_Coins());
        // The button is switched off and on because it has to look at the coins afresh, and
        // activation is when it does so.
        button->get_gameObject()->SetActive(false);
        button->get_gameObject()->SetActive(true);
        EXPECT_EQ(badge->get_activeInHierarchy(), c.badgeShown) << c.coins;
        EXPECT_EQ(button->get_UseAltIconPosition(), c.badgeShown) << c.coins;
        const QE::Vector3 at = button->get_transform()->get_localPosition();
        EXPECT_FLOAT_EQ(at.x, c.icon.x) << c.coins;
        EXPECT_FLOAT_EQ(at.y, c.icon.y) << c.coins;
    }
    button->OnTouchDown(V(0.0f, 0.0f));
    EXPECT_EQ(m_Controller->State, S::kStateMenu);
}
} // namespace
} // namespace controllertest

namespace controllertest
{
namespace
{
TEST_F(TitleMenuTest, ThePanelPlayButtonStartsTheRunWithItsRunPanelShownAtOnce)
{
    MenuPanel* runPanel = Panel("RunPanel");
    PanelPlayButton* play = Button<PanelPlayButton>("Play", [&](PanelPlayButton* b) {
        b->RunPanel = runPanel;
        b->onClick = ClickCounter();
    });
    AddTitleMenus({Group(0, {"h"})});
    MarkSeen(0);
    ReachTitle();
    play->OnTouchDown(V(0.0f, 0.0f));
    EXPECT_EQ(ClickProbe::clicks, 1);
    // Read with no frame after the touch, so the run must have begun within the touch itself and
    // is still in its start state.
    EXPECT_EQ(m_Controller->State, S::kStateRunStart);
    // The touch sets the panel's start mode to shown, which is how the panel is up at once when
    // the run begins.
    EXPECT_EQ(runPanel->StartMode, MenuPanel::kStartShown);
    EXPECT_FALSE(play->pressed);
}
} // namespace
} // namespace controllertest
