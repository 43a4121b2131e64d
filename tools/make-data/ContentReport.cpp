// The content's report behaviour, compiled into the builder and the player
// beside the game: one in each scene says when its scene starts (and, when
// the application is paused, how many frames it saw); the one beside the
// game controller logs each state the controller enters, the terrain and the
// stored best distance at the title, the run's figures when it is over and,
// once the run has ended, one block of the run's statistics. It belongs to
// the default data, not to the game: it only reads what the game keeps.
#include "ContentReport.h"
#include "TextLayoutReport.h"
#include "core/log/LogOutput.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/frontend/menus/HighScoreScreen.h"
#include "game/frontend/menus/MenuDrawer.h"
#include "game/frontend/menus/NameEntryPanel.h"
#include "game/frontend/menus/RankScreen.h"
#include "game/frontend/shop/ShopScreen.h"
#include "game/services/RankManager.h"
#include "game/services/SaveData.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/slope/Slope.h"
#include "game/ManagedChecks.h"
#include "game/services/AppManager.h"
#include "platform/ios/ShownText.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/core/CoreClasses.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace QE = QuarnEngine;

namespace Content
{
namespace
{
const char* const kStateNames[] = {"Boot",    "TitleIntro", "Title",      "Menu",      "RunStarting", "Playing",
                                   "Paused",  "RunOver",    "GoalReview", "HighScore", "Summary",     "Leaving"};

std::string Utf8(mrt::String* text)
{
    if (text == nullptr)
        return std::string();
    std::string out(size_t(text->length) * 3, '\0');
    out.resize(mrt::Utf16ToUtf8(text->chars, size_t(text->length), out.data()));
    return out;
}

// A text of the game (a name the player typed or a save holds, a title of
// the data) as a report line shows it: in the shown form of outside text,
// so that no such text breaks a line, forges one or reaches the terminal as
// a control sequence.
std::string Shown(mrt::String* text) { return ios::ShownText(Utf8(text), true); }

// Whether two texts read the same (a missing one reads as empty), compared
// in place: the report checks some texts every frame.
bool SameText(mrt::String* a, mrt::String* b)
{
    const size_t length = a != nullptr ? size_t(a->length) : 0;
    if (length != (b != nullptr ? size_t(b->length) : 0))
        return false;
    return length == 0 || std::memcmp(a->chars, b->chars, length * sizeof(char16_t)) == 0;
}

float StoredBestDistance()
{
    return Game::AppManager::GetFloat(mrt::StringNew(GameLiterals::kBestDistanceKey));
}

// A saved statistic of the skier form: its total over every run.
int32_t SkierStat(const char* key)
{
    return Game::AppManager::GetStatTotal(mrt::StringNew(key), mrt::StringNew(GameLiterals::kSkierFormId));
}

// The terrain the world was built with, which the seed decides.
void ReportSlopeHeights()
{
    Game::Slope* slope = Game::Slope::GetSlope(0);
    if (slope == nullptr)
        return;
    std::string heights;
    for (float x = 20.0f; x <= 120.0f; x += 20.0f)
    {
        float height = 0.0f;
        QE::Vector3 normal;
        char text[32];
        if (slope->TryGetSurfaceHeightBelow(x, 1000.0f, height, normal))
            std::snprintf(text, sizeof(text), " %.0f:%.2f", x, height);
        else
            std::snprintf(text, sizeof(text), " %.0f:-", x);
        heights += text;
    }
    PrintConsole("Report: slope heights%s\n", heights.c_str());
}
} // namespace

void RunReport::Start()
{
    PrintConsole("Report: scene \"%s\" started\n", Shown(QE::Application::get_loadedLevelName()).c_str());
    Game::GameController* controller = Game::GameController::get_Instance();
    if (!followController || controller == nullptr || subscribed)
        return;
    subscribed = true;
    const mrt::MethodInfo* method = Game::RequiredMethod(mrt::GetClass<RunReport>(), "OnStateChanged", 1);
    controller->add_StateChanged(static_cast<Game::GameStateChangedHandler*>(
        mrt::DelegateNew(mrt::GetClass<Game::GameStateChangedHandler>(), this, method)));
    // The state it is in already.
    OnStateChanged(controller->State);
}

void RunReport::OnStateChanged(int32_t state)
{
    using G = Game::GameController;
    const char* name = state >= 0 && state < int32_t(sizeof(kStateNames) / sizeof(kStateNames[0])) ? kStateNames[state] : "?";
    // The player's clock: virtual time on a scripted run, so the same each time.
    PrintConsole("Report: state %s at %.2f s\n", name, QE::Time::get_realtimeSinceStartup());
    G* controller = G::get_Instance();
    if (controller == nullptr)
        return;
    switch (state)
    {
    case G::kStateTitle:
        PrintConsole("Report: stored best distance %.1f\n", StoredBestDistance());
        ReportSlopeHeights();
        break;
    case G::kStateRunStart:
        airAtStart = SkierStat(GameLiterals::kAirDistanceKey);
        flipsAtStart = SkierStat(GameLiterals::kFlipRewardKey);
        boostsAtStart = SkierStat(GameLiterals::kBoostLevelKey);
        break;
    case G::kStateRunOver:
        runEnded = true;
        distance = controller->runDistance;
        score = controller->runScore;
        coins = controller->bonusCount;
        runTime = controller->runTime;
        PrintConsole("Report: run over: distance %.1f, score %.0f, coins %d, stored best distance %.1f\n", distance, score,
                     int(coins), StoredBestDistance());
        break;
    case G::kStateBoot:
        // Back at boot the statistics listener has credited the whole run.
        if (runEnded && !statisticsShown)
        {
            statisticsShown = true;
            PrintConsole("Report: statistics\n"
                         "  distance       %.1f\n"
                         "  score          %.0f\n"
                         "  coins          %d\n"
                         "  flips          %d\n"
                         "  air distance   %d\n"
                         "  boost levels   %d\n"
                         "  run time       %.2f s\n"
                         "  best distance  %.1f\n",
                         distance, score, int(coins), int(SkierStat(GameLiterals::kFlipRewardKey) - flipsAtStart),
                         int(SkierStat(GameLiterals::kAirDistanceKey) - airAtStart),
                         int(SkierStat(GameLiterals::kBoostLevelKey) - boostsAtStart), runTime, StoredBestDistance());
        }
        break;
    default:
        break;
    }
}

void RunReport::OnApplicationPause(bool paused)
{
    if (!paused)
        return;
    PrintConsole("Report: paused after %d updates in scene \"%s\"\n", int(updates),
                 Shown(QE::Application::get_loadedLevelName()).c_str());
}

void RunReport::OnRenderObject()
{
    // The texts of the frames the player captures, when asked for.
    if (followController && ReportsTextLayout())
        ReportTextLayout();
}

void RunReport::Constructor()
{
    viewerPage = -1;
    drawerState = -1;
    reviewState = -1;
}

void RunReport::Update()
{
    ++updates;
    if (followController)
    {
        ReportTitleMenus();
        ReportAfterRun();
        ReportShop();
    }
}

void RunReport::ReportShop()
{
    Game::ShopScreen* shop = Game::ShopScreen::get_Instance();
    if (!QE::Object::op_Implicit(shop))
        return;
    const float now = QE::Time::get_realtimeSinceStartup();
    const bool open = shop->get_IsOpen();
    const int32_t coins = Game::AppManager::get_Coins();
    if (open != shopOpen)
    {
        if (open)
            PrintConsole("Report: shop opened, coins %d at %.2f s\n", int(coins), now);
        else
            PrintConsole("Report: shop closed at %.2f s\n", now);
        shopOpen = open;
        shopCategory = -1;
        shopItem = nullptr;
        shopCoins = coins;
        shopPaying = false;
    }
    if (!open)
        return;
    // The category by its first group, once the list shows.
    Game::ShopItemList* list = shop->get_CurrentList();
    Game::Item* item = list != nullptr && list->get_IsVisible() ? list->GetSelectedItem() : nullptr;
    if (item != nullptr && (shop->get_CurrentListIndex() != shopCategory || !SameText(item->Title, shopItem)))
    {
        Game::ItemGroup* first = Game::ListCount(list->groups) > 0 ? Game::ListAt(list->groups, 0) : nullptr;
        PrintConsole("Report: shop category %d (%s) shows \"%s\" at %.2f s\n", int(shop->get_CurrentListIndex() + 1),
                     first != nullptr ? Shown(first->Name).c_str() : "?", Shown(item->Title).c_str(), now);
        shopCategory = shop->get_CurrentListIndex();
        shopItem = item->Title;
    }
    const bool paying = shop->state == Game::ShopScreen::kPaying;
    if (paying && !shopPaying && item != nullptr)
        PrintConsole("Report: shop unlocks \"%s\" for %d coins at %.2f s\n", Shown(item->Title).c_str(),
                     int(item->get_Price()), now);
    shopPaying = paying;
    if (coins != shopCoins)
        PrintConsole("Report: shop coins %d (%+d) at %.2f s\n", int(coins), int(coins - shopCoins), now);
    shopCoins = coins;
}

void RunReport::ReportAfterRun()
{
    using G = Game::GameController;
    G* controller = G::get_Instance();
    const float now = QE::Time::get_realtimeSinceStartup();
    // The rank screen's states with the rank, and the coins while it is
    // open (a rank-up bonus is credited there).
    if (Game::RankScreen* review = controller->goalReview; QE::Object::op_Implicit(review))
    {
        Game::RankManager* ranks = Game::RankManager::get_Instance();
        const int32_t rank = ranks != nullptr ? ranks->get_Rank() : 0;
        if (review->state != reviewState || (review->state != 0 && rank != reviewRank))
            PrintConsole("Report: rank screen state %d, rank %d at %.2f s\n", int(review->state), int(rank), now);
        const int32_t coins = Game::AppManager::get_Coins();
        if (review->state != 0 && reviewState != -1 && coins != reviewCoins)
            PrintConsole("Report: coins %d (%+d) at %.2f s\n", int(coins), int(coins - reviewCoins), now);
        reviewState = review->state;
        reviewRank = rank;
        reviewCoins = coins;
    }
    // The name entry: its name and whether the keyboard is up.
    Game::NameEntryPanel* entry = controller->resultsObject;
    const bool entryNow = QE::Object::op_Implicit(entry) && entry->get_Entry() != nullptr;
    if (entryNow && !entryShown)
    {
        Game::EditNameButton* edit = nullptr;
        QE::Transform* own = entry->get_transform();
        for (int32_t i = 0; i < own->get_childCount() && edit == nullptr; ++i)
            edit = own->GetChild(i)->GetComponent<Game::EditNameButton>();
        PrintConsole("Report: name entry \"%s\", score %.0f, keyboard %s at %.2f s\n", Shown(entry->get_Name()).c_str(),
                     entry->get_Score(), edit != nullptr && edit->keyboard != nullptr ? "open" : "closed", now);
    }
    else if (!entryNow && entryShown)
        PrintConsole("Report: name entry saved at %.2f s\n", now);
    entryShown = entryNow;
    // The high-score rows once the summary shows them.
    Game::HighScoreScreen* hud = controller->hud;
    const bool rowsNow = QE::Object::op_Implicit(hud) && controller->State == G::kStateSummary &&
                         hud->get_gameObject()->get_activeInHierarchy();
    if (rowsNow && !rowsShown)
    {
        std::string rows;
        for (int32_t i = 0; i < Game::ListCount(hud->rows); ++i)
        {
            Game::HighScoreRow* row = Game::ListAt(hud->rows, i);
            rows += " [" + Shown(row->nameText->get_Text()) + " " + Shown(row->scoreText->get_Text()) +
                    (Utf8(row->get_gameObject()->get_name()).find("Highlight") != std::string::npos ? " new" : "") + "]";
        }
        PrintConsole("Report: high scores%s at %.2f s\n", rows.empty() ? " none" : rows.c_str(), now);
    }
    rowsShown = rowsNow;
    // The drawer's badge picture.
    if (Game::MenuDrawer* drawer = controller->titleScreen; QE::Object::op_Implicit(drawer))
    {
        mrt::String* badge = drawer->badgePicture;
        if (!SameText(badge, drawerBadge))
            PrintConsole("Report: drawer badge \"%s\" at %.2f s\n", Shown(badge).c_str(), now);
        drawerBadge = badge;
    }
}

void RunReport::ReportTitleMenus()
{
    Game::GameController* controller = Game::GameController::get_Instance();
    if (controller == nullptr)
        return;
    const float now = QE::Time::get_realtimeSinceStartup();
    if (Game::PopupManager* popups = Game::PopupManager::get_Instance())
    {
        const int32_t page = popups->get_IsOpen() ? popups->get_Page() : -1;
        const int32_t count = Game::ListCount(popups->CurrentPages);
        if (page != viewerPage && page >= 0 && viewerPage < 0)
            PrintConsole("Report: help viewer opened (%s, kind %d) page %d of %d at %.2f s\n",
                         popups->get_IsShowing() ? "automatic" : "user", int(popups->CurrentKind), int(page + 1),
                         int(count), now);
        else if (page != viewerPage && page >= 0)
            PrintConsole("Report: help viewer page %d of %d at %.2f s\n", int(page + 1), int(count), now);
        else if (page != viewerPage)
            PrintConsole("Report: help viewer closed at %.2f s\n", now);
        viewerPage = page;
    }
    if (Game::MenuDrawer* drawer = controller->titleScreen; QE::Object::op_Implicit(drawer))
    {
        static const char* const kDrawerStates[] = {"Hidden", "Closed", "Open"};
        const int32_t state = drawer->get_State();
        const bool active = drawer->get_gameObject()->get_activeInHierarchy();
        if (state != drawerState || active != drawerActive)
            PrintConsole("Report: drawer %s%s at %.2f s\n", state >= 0 && state < 3 ? kDrawerStates[state] : "?",
                         active ? "" : " (off)", now);
        drawerState = state;
        drawerActive = active;
    }
    // The news screen (overlay C).
    const bool news = controller->IsOverlayPanelCShown();
    if (news != newsShown)
        PrintConsole("Report: news screen %s at %.2f s\n", news ? "shown" : "hidden", now);
    newsShown = news;
}

MRT_CLASS(RunReport, QE::MonoBehaviour, GameLiterals::kImage, "", "RunReport")
{
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("followController", &RunReport::followController);
    c.Field("subscribed", &RunReport::subscribed, kRunTime);
    c.Field("runEnded", &RunReport::runEnded, kRunTime);
    c.Field("statisticsShown", &RunReport::statisticsShown, kRunTime);
    c.Field("distance", &RunReport::distance, kRunTime);
    c.Field("score", &RunReport::score, kRunTime);
    c.Field("coins", &RunReport::coins, kRunTime);
    c.Field("runTime", &RunReport::runTime, kRunTime);
    c.Field("updates", &RunReport::updates, kRunTime);
    c.Field("airAtStart", &RunReport::airAtStart, kRunTime);
    c.Field("flipsAtStart", &RunReport::flipsAtStart, kRunTime);
    c.Field("boostsAtStart", &RunReport::boostsAtStart, kRunTime);
    c.Field("viewerPage", &RunReport::viewerPage, kRunTime);
    c.Field("drawerState", &RunReport::drawerState, kRunTime);
    c.Field("drawerActive", &RunReport::drawerActive, kRunTime);
    c.Field("newsShown", &RunReport::newsShown, kRunTime);
    c.Field("reviewState", &RunReport::reviewState, kRunTime);
    c.Field("reviewRank", &RunReport::reviewRank, kRunTime);
    c.Field("reviewCoins", &RunReport::reviewCoins, kRunTime);
    c.Field("entryShown", &RunReport::entryShown, kRunTime);
    c.Field("rowsShown", &RunReport::rowsShown, kRunTime);
    c.Field("drawerBadge", &RunReport::drawerBadge, kRunTime);
    c.Field("shopOpen", &RunReport::shopOpen, kRunTime);
    c.Field("shopCategory", &RunReport::shopCategory, kRunTime);
    c.Field("shopItem", &RunReport::shopItem, kRunTime);
    c.Field("shopCoins", &RunReport::shopCoins, kRunTime);
    c.Field("shopPaying", &RunReport::shopPaying, kRunTime);
    c.Method<&RunReport::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RunReport::Start>("Start", mrt::kMethodPrivate);
    c.Method<&RunReport::Update>("Update", mrt::kMethodPrivate);
    c.Method<&RunReport::OnApplicationPause>("OnApplicationPause", mrt::kMethodPrivate);
    c.Method<&RunReport::OnRenderObject>("OnRenderObject", mrt::kMethodPrivate);
    c.Method<&RunReport::OnStateChanged>("OnStateChanged", mrt::kMethodPrivate);
}
} // namespace Content
