// The popup controller on the controller's scene: scheduling, the viewer's
// pages, dots and buttons, seen marks, news order and the cloud notice.
#include "TitleMenuSupport.h"
#include "game/frontend/menus/Popup.h"
#include "game/frontend/menus/RatePrompt.h"
#include "game/frontend/menus/TimedPrompts.h"
#include "game/frontend/menus/TitleMenuLiterals.h"
#include "game/services/AppVersion.h"

namespace controllertest
{
namespace
{
using S = GameController::GameState;
using Names = std::vector<std::string>;

TEST_F(TitleMenuTest, AFreshSaveOpensTheArchiveFiveSecondsAfterBootAndItsLastPageBringsTheFollowUp)
{
    AddTitleMenus({Group(0, {"help1", "help2"})});
    PopupManager* popups = Popups();
    AudioFrame();
    // The delay depends on the controller's state at scheduling. Up to the title intro it is five
    // seconds; past it, the panel's hide duration counts, as the next test shows.
    ASSERT_LE(m_Controller->State, S::kStateTitleIntro) << "scheduled before the title";
    EXPECT_TRUE(popups->get_IsShowing()) << "scheduled by the boot's check";
    // 4.8 s and then 0.2 s more bracket the five seconds, so an opening that came too early would
    // fail as well as a missing one.
    RunFor(4.8);
    EXPECT_FALSE(popups->get_IsOpen());
    RunFor(0.2);
    ASSERT_TRUE(popups->get_IsOpen()) << "5 s after it was scheduled in state 0";
    EXPECT_EQ(Current(popups), (Names{"help1", "help2"}));
    EXPECT_EQ(popups->get_Page(), 0);
    EXPECT_FALSE(Active(m_Close)) << "the automatic archive hides the close button";
    EXPECT_FALSE(Active(m_Previous)) << "no paging back before it was read";
    EXPECT_TRUE(Active(m_Next));
    EXPECT_FALSE(Seen(0));

    // Pages count from 0, so one step from page 0 of two reaches page 1, the last. That single
    // step writes the mark, unlocks paging back and shows the follow-up panels.
    m_Next->OnTouchDown(V(0.0f, 0.0f));
    EXPECT_EQ(popups->get_Page(), 1);
    EXPECT_TRUE(Seen(0)) << "the last page writes the seen mark";
    EXPECT_FALSE(Active(m_Next));
    EXPECT_TRUE(Active(m_Previous)) << "read to the end, it can be paged back";
    EXPECT_TRUE(m_FollowUp->get_IsShown()) << "the follow-up panels instead of a close button";
    // Longer than the second after which other kinds pop in their close button, so its absence
    // here is not just a matter of waiting.
    RunFor(1.5);
    EXPECT_FALSE(Active(m_Close));
}

TEST_F(TitleMenuTest, ASchedulePastTheIntroWaitsForThePanelsHideDurationAndASecondOneReplacesTheFirst)
{
    AddTitleMenus({Group(0, {"help"}), Group(1, {"worlds"}), Group(2, {"characters"})},
                  [](GameController*, PopupManager* p) { p->Panel->HideDuration = 0.3f; });
    MarkSeen(0);
    ReachTitle();
    PopupManager* popups = Popups();
    // The viewer has to be closed before scheduling, so that a later open state can only come from
    // the schedule.
    popups->CloseViewer();
    ASSERT_FALSE(popups->get_IsOpen());
    EXPECT_TRUE(popups->ScheduleKind(1));
    // Both calls return true, but there is one pending opening, not a queue: this one takes the
    // place of kind 1.
    EXPECT_TRUE(popups->ScheduleKind(2));
    EXPECT_FALSE(popups->ScheduleKind(0)) << "a seen kind is not scheduled";
    // 0.2 s is short of the 0.3 s hide duration, and the next 0.2 s makes 0.4 s, just past it.
    RunFor(0.2);
    EXPECT_FALSE(popups->get_IsOpen());
    RunFor(0.2);
    ASSERT_TRUE(popups->get_IsOpen()) << "after the panel's hide duration";
    EXPECT_EQ(popups->CurrentKind, 2);
    EXPECT_EQ(Current(popups), (Names{"characters"})) << "only the second kind opens";
    // Time enough for a leftover opening of kind 1 to show up, had the second schedule only been
    // added to the first.
    RunFor(1.0);
    EXPECT_EQ(popups->CurrentKind, 2) << "the replaced opening never comes";
}

TEST_F(TitleMenuTest, ASinglePageKindMarksItselfAtOnceAndPopsItsCloseButtonASecondLater)
{
    AddTitleMenus({Group(0, {"help"}), Group(1, {"only"})});
    MarkSeen(0);
    ReachTitle();
    PopupManager* popups = Popups();
    ASSERT_TRUE(popups->ScheduleKind(1));
    RunFor(0.2);
    ASSERT_TRUE(popups->get_IsOpen());
    EXPECT_TRUE(ShownDots().empty()) << "no dots for one page";
    EXPECT_FALSE(Active(m_Next));
    // With one page, opening already shows the last page, so the mark is written without any
    // paging.
    EXPECT_TRUE(Seen(1)) << "its only page is its last";
    // Checked before the wait, to show that the button follows the mark by a delay and does not
    // come with it.
    EXPECT_FALSE(Active(m_Close));
    RunFor(1.1);
    EXPECT_TRUE(Active(m_Close)) << "popped in a second after the last page";
    EXPECT_FALSE(m_FollowUp->get_IsShown()) << "only the archive gives way to the follow-up panels";

    // The close button closes the viewer; nothing else is due, so the title
    // comes back.
    m_Close->Click();
    EXPECT_FALSE(popups->get_IsOpen());
    EXPECT_FALSE(popups->get_IsShowing());
}

TEST_F(TitleMenuTest, PagingOverTheLastPageMarksAndSchedulesTheCloseButtonOncePerOpen)
{
    AddTitleMenus({Group(0, {"help"}), Group(1, {"a", "b"})});
    MarkSeen(0);
    ReachTitle();
    PopupManager* popups = Popups();
    // OpenKind opens at once, without the delay of ScheduleKind, so no time has to run before the
    // checks.
    popups->OpenKind(1);
    EXPECT_TRUE(Active(m_Next));
    popups->NextPage();
    ASSERT_TRUE(Seen(1));
    RunFor(1.1);
    ASSERT_TRUE(Active(m_Close));
    // Taken away again, neither the mark nor the button comes back on this
    // opening.
    AppManager::DeleteKey(PopupManager::GetSeenKey(1));
    // Both effects of the last page are undone by hand. If paging over it repeated either one, the
    // seen key or the button would be back after the wait below.
    m_Close->get_gameObject()->SetActive(false);
    popups->PreviousPage();
    popups->NextPage();
    RunFor(1.5);
    EXPECT_FALSE(Seen(1));
    EXPECT_FALSE(Active(m_Close));
    // A new opening marks it again.
    popups->CloseViewer();
    popups->OpenKind(1);
    // Jumping straight to the last page marks it just as stepping there does; page 1 is the second
    // of two.
    popups->SetPage(1);
    EXPECT_TRUE(Seen(1));
}

TEST_F(TitleMenuTest, TheArchiveShowsSeenKindsInConfiguredOrderAndAnItemGroupReplacesItsKind)
{
    AddTitleMenus({Group(0, {"h1", "h2"}), Group(1, {"w"}), Group(2, {"c"}), Group(3, {"item"})});
    MarkSeen(0);
    // Kinds 0 and 2 are seen while 1 and 3 are not, so the gap lies in the middle of the
    // configured order. Kind 3 stays unseen throughout and is missing from both archives.
    MarkSeen(2);
    ReachTitle();
    PopupManager* popups = Popups();
    popups->OpenAll();
    EXPECT_EQ(Current(popups), (Names{"h1", "h2", "c"})) << "the unseen kind 1 is skipped";
    popups->CloseViewer();
    MarkSeen(1);
    popups->OpenAll();
    // Kind 1 was marked after kind 2 and yet its page comes before it, so the order is that of the
    // configured groups and not that of reading.
    EXPECT_EQ(Current(popups), (Names{"h1", "h2", "w", "c"}));
    popups->CloseViewer();

    // The added group has the same kind as a configured one and hides it instead of joining its
    // pages. The pointer is kept because RemovePageGroup takes the same object, after which the
    // configured page shows again.
    PopupPageGroup* added = Group(3, {"mine1", "mine2"});
    popups->AddPageGroup(added);
    popups->OpenKind(3);
    EXPECT_EQ(Current(popups), (Names{"mine1", "mine2"}));
    popups->CloseViewer();
    popups->RemovePageGroup(added);
    popups->OpenKind(3);
    EXPECT_EQ(Current(popups), (Names{"item"}));
}

TEST_F(TitleMenuTest, FourDotsCentreOnTheRowAndSetPageKeepsOnePastTheEndUntilShown)
{
    AddTitleMenus({Group(0, {"h"}), Group(1, {"a", "b", "c", "d"})});
    MarkSeen(0);
    ReachTitle();
    PopupManager* popups = Popups();
    popups->DotSpacing = 2.0f;
    popups->OpenKind(1);
    std::vector<PageDotButton*> dots = ShownDots();
    ASSERT_EQ(dots.size(), 4u);
    // The row is centred on 0: dot i sits at (i - 1.5) * 2, so dot 0 is at -3 and dot 3 at 3.
    const float expected[] = {-3.0f, -1.0f, 1.0f, 3.0f};
    for (size_t i = 0; i < 4; ++i)
    {
        const QE::Vector3 at = dots[i]->get_transform()->get_localPosition();
        EXPECT_FLOAT_EQ(at.x, expected[i]) << "dot " << i;
        EXPECT_FLOAT_EQ(at.y, -2.0f);
        EXPECT_EQ(dots[i]->get_PageIndex(), int32_t(i));
        // Exactly one dot, the first, has its current-page object on, as the viewer opens at page
        // 0.
        EXPECT_EQ(Active(dots[i]->currentObject->get_transform()), i == 0);
    }

    popups->CloseViewer();
    // The four pages have indices 0 to 3, so 4 is one past the end. It is kept while the viewer is
    // closed, and a larger request such as 9 leaves it at 4.
    popups->SetPage(4);
    EXPECT_EQ(popups->get_Page(), 4) << "closed: the count itself is kept";
    popups->SetPage(9);
    EXPECT_EQ(popups->get_Page(), 4);
    // Showing is the step that brings the index back into range, from 4 to the last page, 3.
    popups->ShowPage();
    EXPECT_EQ(popups->get_Page(), 3);
}

TEST_F(TitleMenuTest, AKindWithoutPagesOrTitleIsNeverOpenedOrScheduled)
{
    AddTitleMenus({Group(0, {"h"}), Group(5, {"x"})});
    MarkSeen(0);
    ReachTitle();
    PopupManager* popups = Popups();
    EXPECT_FALSE(popups->ScheduleKind(1)) << "no pages";
    // Kind 5 has a page, so this refusal has a different cause from that of kind 1.
    popups->OpenKind(5);
    EXPECT_FALSE(popups->get_IsOpen()) << "no title";
    EXPECT_FALSE(popups->get_IsShowing());
    // Repeats the refused opening on purpose: three refused attempts on two kinds must leave two
    // warnings, one for kind 1 and one for kind 5.
    popups->OpenKind(5);
    int warnings = 0;
    for (const scenetest::LogEntry& entry : scenetest::TakeLog())
        warnings += entry.message.find(GameLiterals::kPopupKindUnusable) != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 2) << "logged once per kind";
}

TEST_F(TitleMenuTest, NewsPopupsFollowTheTextOrderOfTheirIds)
{
    // The id doubles as the object's name. These popups are made before AddTitleMenus, because its
    // callback puts them into the controller's array.
    auto news = [&](const char* id) { return Add<Popup>(id, [&](Popup* p) { p->Id = mrt::StringNew(id); }); };
    Popup* ten = news("10");
    Popup* nine = news("9");
    AddTitleMenus({Group(0, {"h"})}, [&](GameController*, PopupManager* p) {
        p->NewsPopups = mrt::ArrayNewOf<Popup*>(mrt::GetClass<Popup>(), 2);
        p->NewsPopups->Items()[0] = ten;
        p->NewsPopups->Items()[1] = nine;
    });
    MarkSeen(0);
    ReachTitle();
    PopupManager* popups = Popups();
    mrt::String* key = mrt::StringNew(GameLiterals::kLastPopupKey);
    // Starts the sequence from a known point. Each check then shows the popup whose id follows the
    // stored one and stores that id in turn: empty, then 10, then 9.
    AppManager::SetString(key, mrt::StringNew(""));
    popups->CheckPopups();
    EXPECT_TRUE(popups->get_IsShowing());
    EXPECT_EQ(ToUtf8(AppManager::GetString(key)), "10") << "an empty stored id shows the first";
    popups->CheckPopups();
    EXPECT_EQ(ToUtf8(AppManager::GetString(key)), "9") << "\"10\" sorts before \"9\"";
    // With 9 stored there is no later id, so the check shows nothing and leaves the stored id
    // alone.
    popups->CheckPopups();
    EXPECT_FALSE(popups->get_IsShowing()) << "nothing after the last";
    EXPECT_EQ(ToUtf8(popups->get_LastPopupId()), "9");
}
} // namespace
} // namespace controllertest

namespace controllertest
{
namespace
{
TEST_F(TitleMenuTest, TheCloudNoticeComesOnlyForTheFirstOtherStoreAndEachCheckStoresTheCount)
{
    // An inactive notice prefab: its copy shows that it was made.
    NoticePrompt* notice = Add<NoticePrompt>("Notice", {}, false);
    AddTitleMenus({Group(0, {"h"})}, [&](GameController*, PopupManager* p) { p->CloudNoticePrefab = notice; });
    MarkSeen(0);
    ReachTitle();
    PopupManager* popups = Popups();
    // Run before the cloud store and any other device's data exist, so the notice cannot be due
    // yet.
    popups->CheckPopups();
    EXPECT_FALSE(popups->get_IsShowing()) << "no other store, nothing due";
    Add<CloudFolderFileStore>("Cloud", [&](CloudFolderFileStore* s) {
        s->set_LocalPath(mrt::StringNew(m_Folder.Path().c_str()));
        s->set_CloudPath(mrt::StringNew(m_Folder.Path().c_str()));
    });
    mrt::String* key = mrt::StringNew(GameLiterals::kPopupCloudCountKey);
    auto addDevice = [](const char* name) { AppManager::get_DeviceStores()->set_Item(mrt::StringNew(name), SaveData::New(mrt::StringNew(name))); };
    // Drops what was recorded so far, so the exact list at the end holds only the events of the
    // checks that follow.
    RunReports::events.clear();

    addDevice("tablet");
    popups->CheckPopups();
    EXPECT_TRUE(popups->get_IsShowing()) << "the stored count was 0: the notice shows";
    // The count of other stores is written at the check, and this is what keeps the notice from
    // showing for the second one.
    EXPECT_EQ(AppManager::GetInt(key), 1);
    EXPECT_FALSE(AppManager::get_MainStore()->get_IsDirty()) << "saved";
    addDevice("laptop");
    popups->CheckPopups();
    EXPECT_FALSE(popups->get_IsShowing()) << "a later store logs only";
    EXPECT_EQ(AppManager::GetInt(key), 2);
    // A third check with no new store must add no event, hence two entries and not three. The
    // reported number is one more than the stored count: 1 is reported as 2, and 2 as 3.
    popups->CheckPopups();
    EXPECT_EQ(RunReports::events, (std::vector<std::string>{std::string(GameLiterals::kCloudStoresEvent) + " " +
                                                                GameLiterals::kCloudStoresKey + "=2",
                                                            std::string(GameLiterals::kCloudStoresEvent) + " " +
                                                                GameLiterals::kCloudStoresKey + "=3"}));
}
} // namespace
} // namespace controllertest

namespace controllertest
{
namespace
{
TEST_F(TitleMenuTest, ALongerRunTimePageListShowsDotsForThePoolOnly)
{
    AddTitleMenus({Group(0, {"h"}), Group(1, {"a", "b"})});
    MarkSeen(0);
    ReachTitle();
    PopupManager* popups = Popups();
    // The pool is sized from the configured groups when the controller starts: one page of kind 0
    // and two of kind 1 make three dots.
    ASSERT_EQ(popups->PageDots->Length(), 3) << "one dot per configured page";
    // Five pages replace the two configured for kind 1. The pool does not grow, so pages and dots
    // no longer match in number.
    popups->AddPageGroup(Group(1, {"p1", "p2", "p3", "p4", "p5"}));
    popups->OpenKind(1);
    EXPECT_EQ(Current(popups).size(), 5u);
    EXPECT_EQ(ShownDots().size(), 3u) << "no dot beyond the pool";
    // Four steps from page 0 reach index 4, the last of five, which has no dot of its own.
    for (int i = 0; i < 4; ++i)
        popups->NextPage();
    EXPECT_EQ(popups->get_Page(), 4);
    EXPECT_TRUE(Seen(1)) << "the last page is still reached";
    EXPECT_FALSE(Active(m_Next));
}
} // namespace
} // namespace controllertest

namespace controllertest
{
namespace
{
// A prompt's prefab as the default data makes it, under a switched-off
// holder (as an asset it is in no scene): the prompt and its panel on one
// object, the panel hidden at the start but keeping the object on
// (switched off, it would end the prompt's sequence and leave the title
// waiting for it).
template<class P>
P* PromptPrefab(QE::GameObject* holder, const char* name, MenuPanel*& panel)
{
    QE::GameObject* object = QE::GameObject::New(mrt::StringNew(name));
    // Parenting under the switched-off holder before adding components keeps them from waking
    // here; only the copy made by the popup controller comes alive.
    object->get_transform()->set_parent(holder->get_transform());
    // The panel is handed back through the reference parameter but not tied to the prompt. The
    // caller still has to set the prompt's own panel field.
    panel = object->AddComponent<MenuPanel>();
    panel->StartMode = MenuPanel::kStartHidden;
    panel->KeepActive = true;
    panel->ShownPoint = QE::Vector3(0.5f, 0.5f, 10.0f);
    panel->HiddenPoint = QE::Vector3(0.5f, -1.0f, 10.0f);
    panel->ShowDuration = 0.1f;
    panel->HideDuration = 0.1f;
    return object->AddComponent<P>();
}

// The copy of the prefab that the popup controller made, when there is one.
template<class P>
P* Made(P* prefab)
{
    // The prefab itself is passed over in the result and a null array skips the loop, so a null
    // return means that no copy was found.
    auto* found = static_cast<mrt::ArrayOf<QE::Object*>*>(
        QE::Object::FindObjectsOfType(mrt::ClassGetTypeObject(mrt::GetClass<P>())));
    for (int64_t i = 0; found != nullptr && i < int64_t(found->Length()); ++i)
        if (found->Items()[i] != prefab)
            return static_cast<P*>(found->Items()[i]);
    return nullptr;
}

// The rate prompt can be reached as the default data sets it up: its
// prompt is due from the second rank, the data's second and highest, after
// three runs of a session. The controller's start counts the one goal done,
// which the first of two ranks needs, and raises the rank to the second;
// each run is played to its summary and left; the title that follows the
// third brings the prompt (three seconds after the boot's check), the ones
// before do not. The answered prompt goes with its panel, and its later
// answer gives the title back.
TEST_F(TitleMenuTest, AtTheSecondRankTheRatePromptComesAtTheTitleThatFollowsASessionsThirdRun)
{
    // Statics outlive a single test, so the prompt's are cleared and then set up again. Otherwise
    // what an earlier test left could change when the prompt is due.
    RatePrompt::Statics() = RatePromptStatics{};
    RatePrompt::StaticConstructor();
    // Fixes the version for this test; it is cleared again at the end so that later tests do not
    // inherit it.
    AppVersion::Statics().Cached = mrt::StringNew("1.0");
    auto rank = [](int32_t need) {
        auto* r = static_cast<Game::Rank*>(mrt::ObjectNew(mrt::GetClass<Game::Rank>()));
        // ObjectNew only allocates, so the constructor has to be called by hand before the fields
        // are set.
        r->Constructor();
        r->GoalsNeeded = need;
        return r;
    };
    m_Ranks->Ranks = mrt::ArrayNewOf<Game::Rank*>(mrt::GetClass<Game::Rank>(), 2);
    m_Ranks->Ranks->Items()[0] = rank(1);
    // The need of 3 is out of reach with a single goal done, so the rank stays at 2 for the whole
    // test.
    m_Ranks->Ranks->Items()[1] = rank(3);
    // Has to be set before ReachTitle, since the controller's start is what counts the goal.
    DoneGoal::done = true;
    m_Missions->GoalPool = mrt::ArrayNewOf<Goal*>(mrt::GetClass<Goal>(), 1);
    m_Missions->GoalPool->Items()[0] = Add<DoneGoal>("Goal", nullptr, false);

    // The descriptor only serves to get a switched-off object that can hold the prefab.
    QE::GameObject* holder = Add<SpawnDescriptor>("Prefabs", nullptr, false)->get_gameObject();
    MenuPanel* panel = nullptr;
    RatePrompt* prefab = PromptPrefab<RatePrompt>(holder, "Rate Prompt", panel);
    // Hiding the panel then destroys the copy, which is why the test can look for its absence
    // after the answer.
    panel->DestroyOnHide = true;
    prefab->minRank = 2;
    prefab->panel = panel;
    QE::GameObject* object = prefab->get_gameObject();
    prefab->firstButton = Child(object, "Rate")->AddComponent<MenuButton>();
    prefab->secondButton = Child(object, "Never")->AddComponent<MenuButton>();
    prefab->thirdButton = Child(object, "Later")->AddComponent<MenuButton>();
    prefab->titleText = Child(object, "Title")->AddComponent<QE::TextMesh>();
    prefab->bodyText = Child(object, "Body")->AddComponent<QE::TextMesh>();
    auto* texts = static_cast<RatePromptTexts*>(mrt::ObjectNew(mrt::GetClass<RatePromptTexts>()));
    texts->url = mrt::StringNew("https://rate.invalid/");
    texts->title = mrt::StringNew("Rate");
    texts->body = mrt::StringNew("Please");
    // Both platforms share one set of texts, so the result does not depend on which one the prompt
    // picks.
    prefab->iPhoneTexts = prefab->androidTexts = texts;

    AddTitleMenus({Group(0, {"help"})}, [&](GameController*, PopupManager* p) { p->DuePromptPrefab = prefab; });
    MarkSeen(0);
    ReachTitle();
    ASSERT_EQ(m_Ranks->get_Rank(), 2) << "the one goal done gives the second rank";
    for (int32_t run = 1; run <= 3; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        m_Controller->StartRun();
        ASSERT_TRUE(RunUntil(State::kStatePlaying, 4.0));
        m_Controller->OnPlayerFinished(Player::get_Current());
        ASSERT_TRUE(RunUntil(State::kStateHighScore, 2.5));
        RunFor(1.1);
        // The name entry's save ends it.
        m_Controller->resultsObject->Save();
        ASSERT_TRUE(RunUntil(State::kStateSummary, 1.0));
        m_Controller->ExitRun(0);
        ASSERT_TRUE(RunUntil(State::kStateBoot, 1.0));
        EXPECT_EQ(m_Controller->get_RunCount(), run);
        // Outlasts the three seconds between the boot's check and the prompt, so in runs 1 and 2 a
        // prompt would have had time to appear.
        RunFor(3.5);
        RatePrompt* prompt = Made(prefab);
        // One comparison covers both cases: for runs 1 and 2 the left side must be false, for run
        // 3 true. The null test comes first because there may be no copy to ask.
        EXPECT_EQ(prompt != nullptr && prompt->panel->get_IsShown(), run == 3);
        EXPECT_EQ(Popups()->get_IsShowing(), run == 3);
    }
    RatePrompt* prompt = Made(prefab);
    ASSERT_NE(prompt, nullptr);
    prompt->thirdButton->Click();
    RunFor(1.0);
    EXPECT_EQ(Made(prefab), nullptr) << "the answered prompt is gone";
    EXPECT_FALSE(Popups()->get_IsShowing());
    EXPECT_TRUE(m_TitleObject->panel->get_IsShown()) << "the title is back";
    AppVersion::Statics().Cached = nullptr;
}

// The cloud notice made as the data makes it, for the first store of
// another device, shows a second after the check at the title, its close
// button three seconds later, and its tap gives the title back.
TEST_F(TitleMenuTest, TheCloudNoticeMadeAsTheDataMakesItShowsAndItsCloseButtonGivesTheTitleBack)
{
    QE::GameObject* holder = Add<SpawnDescriptor>("Prefabs", nullptr, false)->get_gameObject();
    MenuPanel* panel = nullptr;
    NoticePrompt* prefab = PromptPrefab<NoticePrompt>(holder, "Cloud Notice", panel);
    prefab->panel = panel;
    prefab->closeButton = Child(prefab->get_gameObject(), "Close")->AddComponent<MenuButton>();
    AddTitleMenus({Group(0, {"help"})}, [&](GameController*, PopupManager* p) { p->CloudNoticePrefab = prefab; });
    MarkSeen(0);
    ReachTitle();
    RunFor(1.0);
    // Added only after the title is up, together with the tablet's data, so the explicit check
    // below is the one that finds the other store.
    Add<CloudFolderFileStore>("Cloud", [&](CloudFolderFileStore* s) {
        s->set_LocalPath(mrt::StringNew(m_Folder.Path().c_str()));
        s->set_CloudPath(mrt::StringNew(m_Folder.Path().c_str()));
    });
    AppManager::get_DeviceStores()->set_Item(mrt::StringNew("tablet"), SaveData::New(mrt::StringNew("tablet")));
    Popups()->CheckPopups();
    // The notice is due after 1 s and its panel takes 0.1 s to show, so at 1.25 s it is up while
    // the close button is still to come.
    RunFor(1.25);
    NoticePrompt* notice = Made(prefab);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->panel->get_IsShown());
    EXPECT_FALSE(Active(notice->closeButton));
    // Brings the time since the check to 4.25 s, just past the 4 s at which the button is due: one
    // for the notice and three more.
    RunFor(3.0);
    ASSERT_TRUE(Active(notice->closeButton));
    notice->closeButton->Click();
    RunFor(1.0);
    // Unlike the rate prompt's, this panel is not set to be destroyed on hiding, so the copy is
    // still read after the close.
    EXPECT_FALSE(notice->panel->get_IsShown());
    EXPECT_FALSE(Popups()->get_IsShowing());
    EXPECT_TRUE(m_TitleObject->panel->get_IsShown()) << "the title is back";
}
} // namespace
} // namespace controllertest
