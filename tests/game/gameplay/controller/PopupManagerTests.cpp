// The popup controller on the controller's scene: scheduling, the viewer's
// pages, dots and buttons, seen marks, news order and the cloud notice.
#include "TitleMenuSupport.h"
#include "game/frontend/menus/Popup.h"
#include "game/frontend/menus/TimedPrompts.h"
#include "game/frontend/menus/TitleMenuLiterals.h"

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
    ASSERT_LE(m_Controller->State, S::kStateTitleIntro) << "scheduled before the title";
    EXPECT_TRUE(popups->get_IsShowing()) << "scheduled by the boot's check";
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

    m_Next->OnTouchDown(V(0.0f, 0.0f));
    EXPECT_EQ(popups->get_Page(), 1);
    EXPECT_TRUE(Seen(0)) << "the last page writes the seen mark";
    EXPECT_FALSE(Active(m_Next));
    EXPECT_TRUE(Active(m_Previous)) << "read to the end, it can be paged back";
    EXPECT_TRUE(m_FollowUp->get_IsShown()) << "the follow-up panels instead of a close button";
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
    popups->CloseViewer();
    ASSERT_FALSE(popups->get_IsOpen());
    EXPECT_TRUE(popups->ScheduleKind(1));
    EXPECT_TRUE(popups->ScheduleKind(2));
    EXPECT_FALSE(popups->ScheduleKind(0)) << "a seen kind is not scheduled";
    RunFor(0.2);
    EXPECT_FALSE(popups->get_IsOpen());
    RunFor(0.2);
    ASSERT_TRUE(popups->get_IsOpen()) << "after the panel's hide duration";
    EXPECT_EQ(popups->CurrentKind, 2);
    EXPECT_EQ(Current(popups), (Names{"characters"})) << "only the second kind opens";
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
    EXPECT_TRUE(Seen(1)) << "its only page is its last";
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
    popups->OpenKind(1);
    EXPECT_TRUE(Active(m_Next));
    popups->NextPage();
    ASSERT_TRUE(Seen(1));
    RunFor(1.1);
    ASSERT_TRUE(Active(m_Close));
    // Taken away again, neither the mark nor the button comes back on this
    // opening.
    AppManager::DeleteKey(PopupManager::GetSeenKey(1));
    m_Close->get_gameObject()->SetActive(false);
    popups->PreviousPage();
    popups->NextPage();
    RunFor(1.5);
    EXPECT_FALSE(Seen(1));
    EXPECT_FALSE(Active(m_Close));
    // A new opening marks it again.
    popups->CloseViewer();
    popups->OpenKind(1);
    popups->SetPage(1);
    EXPECT_TRUE(Seen(1));
}

TEST_F(TitleMenuTest, TheArchiveShowsSeenKindsInConfiguredOrderAndAnItemGroupReplacesItsKind)
{
    AddTitleMenus({Group(0, {"h1", "h2"}), Group(1, {"w"}), Group(2, {"c"}), Group(3, {"item"})});
    MarkSeen(0);
    MarkSeen(2);
    ReachTitle();
    PopupManager* popups = Popups();
    popups->OpenAll();
    EXPECT_EQ(Current(popups), (Names{"h1", "h2", "c"})) << "the unseen kind 1 is skipped";
    popups->CloseViewer();
    MarkSeen(1);
    popups->OpenAll();
    EXPECT_EQ(Current(popups), (Names{"h1", "h2", "w", "c"}));
    popups->CloseViewer();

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
    const float expected[] = {-3.0f, -1.0f, 1.0f, 3.0f};
    for (size_t i = 0; i < 4; ++i)
    {
        const QE::Vector3 at = dots[i]->get_transform()->get_localPosition();
        EXPECT_FLOAT_EQ(at.x, expected[i]) << "dot " << i;
        EXPECT_FLOAT_EQ(at.y, -2.0f);
        EXPECT_EQ(dots[i]->get_PageIndex(), int32_t(i));
        EXPECT_EQ(Active(dots[i]->currentObject->get_transform()), i == 0);
    }

    popups->CloseViewer();
    popups->SetPage(4);
    EXPECT_EQ(popups->get_Page(), 4) << "closed: the count itself is kept";
    popups->SetPage(9);
    EXPECT_EQ(popups->get_Page(), 4);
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
    popups->OpenKind(5);
    EXPECT_FALSE(popups->get_IsOpen()) << "no title";
    EXPECT_FALSE(popups->get_IsShowing());
    popups->OpenKind(5);
    int warnings = 0;
    for (const scenetest::LogEntry& entry : scenetest::TakeLog())
        warnings += entry.message.find(GameLiterals::kPopupKindUnusable) != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 2) << "logged once per kind";
}

TEST_F(TitleMenuTest, NewsPopupsFollowTheTextOrderOfTheirIds)
{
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
    AppManager::SetString(key, mrt::StringNew(""));
    popups->CheckPopups();
    EXPECT_TRUE(popups->get_IsShowing());
    EXPECT_EQ(ToUtf8(AppManager::GetString(key)), "10") << "an empty stored id shows the first";
    popups->CheckPopups();
    EXPECT_EQ(ToUtf8(AppManager::GetString(key)), "9") << "\"10\" sorts before \"9\"";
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
    popups->CheckPopups();
    EXPECT_FALSE(popups->get_IsShowing()) << "no other store, nothing due";
    Add<CloudFolderFileStore>("Cloud", [&](CloudFolderFileStore* s) {
        s->set_LocalPath(mrt::StringNew(m_Folder.Path().c_str()));
        s->set_CloudPath(mrt::StringNew(m_Folder.Path().c_str()));
    });
    mrt::String* key = mrt::StringNew(GameLiterals::kPopupCloudCountKey);
    auto addDevice = [](const char* name) { AppManager::get_DeviceStores()->set_Item(mrt::StringNew(name), SaveData::New(mrt::StringNew(name))); };
    RunReports::events.clear();

    addDevice("tablet");
    popups->CheckPopups();
    EXPECT_TRUE(popups->get_IsShowing()) << "the stored count was 0: the notice shows";
    EXPECT_EQ(AppManager::GetInt(key), 1);
    EXPECT_FALSE(AppManager::get_MainStore()->get_IsDirty()) << "saved";
    addDevice("laptop");
    popups->CheckPopups();
    EXPECT_FALSE(popups->get_IsShowing()) << "a later store logs only";
    EXPECT_EQ(AppManager::GetInt(key), 2);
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
    ASSERT_EQ(popups->PageDots->Length(), 3) << "one dot per configured page";
    popups->AddPageGroup(Group(1, {"p1", "p2", "p3", "p4", "p5"}));
    popups->OpenKind(1);
    EXPECT_EQ(Current(popups).size(), 5u);
    EXPECT_EQ(ShownDots().size(), 3u) << "no dot beyond the pool";
    for (int i = 0; i < 4; ++i)
        popups->NextPage();
    EXPECT_EQ(popups->get_Page(), 4);
    EXPECT_TRUE(Seen(1)) << "the last page is still reached";
    EXPECT_FALSE(Active(m_Next));
}
} // namespace
} // namespace controllertest
