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
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/core/CoreClasses.h"
#include "game/frontend/menus/MenuButton.h"
#include "platform/ios/Device.h"
#include "platform/ios/UserDefaults.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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

// A text of the kept state as the state line gives it: in quotes, in the
// shown form of outside text, with its own quote and backslash as \xNN, so
// that every quote of the line bounds a text and every backslash starts an
// escape.
std::string Quoted(const std::string& utf8)
{
    std::string raw;
    for (const char c : utf8)
    {
        if (c == '"')
            raw += "\\x22";
        else if (c == '\\')
            raw += "\\x5c";
        else
            raw += c;
    }
    return "\"" + ios::ShownText(raw, true, ios::kShownPathLength) + "\"";
}

std::string Number(double value)
{
    char text[48];
    std::snprintf(text, sizeof(text), "%.9g", value);
    return text;
}

// Everything a session keeps for the next, in one line of a fixed order:
// the coins; the save's whole numbers (the stocks, rank and paid rank, the
// goals' states and counts, the bought and chosen items), its numbers with
// a fraction (the best distance, the goals' distances and times) and its
// texts (the name among them), each group by key; the high-score tables'
// rows (name and score, best first); and the settings in the user defaults.
// Statistics are left out: they count the run as it goes and a session
// shows none of them as a kept value.
// The store's part of the line: all but the settings.
std::string StoreKeptState(Game::SaveData* save)
{
    if (save == nullptr)
        return "no save";
    std::string out = "coins=" + std::to_string(save->Coins);
    std::map<std::string, std::string> ints, floats, texts;
    for (int32_t i = 0; save->Ints != nullptr && i < save->Ints->count; ++i)
        ints[Utf8(save->Ints->KeyAt(i))] = std::to_string(save->Ints->ValueAt(i));
    for (int32_t i = 0; save->Floats != nullptr && i < save->Floats->count; ++i)
        floats[Utf8(save->Floats->KeyAt(i))] = Number(save->Floats->ValueAt(i));
    for (int32_t i = 0; save->Strings != nullptr && i < save->Strings->count; ++i)
        texts[Utf8(save->Strings->KeyAt(i))] = Quoted(Utf8(save->Strings->ValueAt(i).Text));
    for (const auto& [key, value] : ints)
        out += " int." + Quoted(key) + "=" + value;
    for (const auto& [key, value] : floats)
        out += " float." + Quoted(key) + "=" + value;
    for (const auto& [key, value] : texts)
        out += " text." + Quoted(key) + "=" + value;
    std::map<std::string, std::string> tables;
    for (int32_t i = 0; save->HighScores != nullptr && i < save->HighScores->count; ++i)
    {
        Game::HighScoreTable* table = save->HighScores->ValueAt(i);
        std::string rows;
        for (int32_t k = 0; table != nullptr && k < Game::ListCount(table->Entries); ++k)
        {
            Game::HighScoreEntry* entry = Game::ListAt(table->Entries, k);
            if (entry == nullptr)
                continue;
            rows += (rows.empty() ? "" : ",") + Quoted(Utf8(entry->Name)) + " " + Number(entry->Score);
        }
        tables[Utf8(save->HighScores->KeyAt(i))] = "[" + rows + "]";
    }
    for (const auto& [key, rows] : tables)
        out += " scores." + Quoted(key) + "=" + rows;
    return out;
}

// The settings' part of the line, from the user defaults' values.
std::string DefaultsKeptState(const ios::Value& all)
{
    std::string out;
    if (!all.IsDictionary())
        return out;
    for (const auto& [key, value] : all.Entries())
    {
        if (value.IsString())
            out += " pref." + Quoted(key) + "=" + Quoted(value.StringValue());
        else if (value.GetType() == ios::Value::Type::Real)
            out += " pref." + Quoted(key) + "=" + Number(value.DoubleValue());
        else if (value.IsNumber())
            out += " pref." + Quoted(key) + "=" + std::to_string(value.Int64Value());
    }
    return out;
}

// What the files hold, as the report last learnt it: the store's part of
// the line (as the session read the store, then as each write of it held
// it), the settings' part (as the defaults file was read, then as each
// write of it held it), and the last state line given. A "kept" line is
// given when a write changed what the files hold, so that it never states
// more than a kill at that moment leaves for the next session. The parts
// are made only when a file is read or written: a frame costs nothing.
struct KeptReport
{
    std::mutex lock;
    bool loaded = false;
    std::string store, defaults, line;
};

KeptReport& Kept()
{
    static KeptReport kept;
    return kept;
}

// Gives a "kept" line when what the files hold differs from the last line.
void TellKeptLocked(KeptReport& kept)
{
    std::string line = kept.store + kept.defaults;
    if (line == kept.line)
        return;
    PrintConsole("Report: kept %s at %.2f s\n", line.c_str(), QE::Time::get_realtimeSinceStartup());
    kept.line = std::move(line);
}

// The state as a session reads it, before anything of the session changes
// it: the line a relaunch is checked by.
void ReportLoadedState(Game::SaveData* store)
{
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    const std::string settings = defaults != nullptr ? DefaultsKeptState(defaults->DictionaryRepresentation()) : "";
    KeptReport& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    kept.loaded = true;
    kept.store = StoreKeptState(store);
    kept.line = kept.store + settings;
    PrintConsole("Report: loaded %s at %.2f s\n", kept.line.c_str(), QE::Time::get_realtimeSinceStartup());
}

// A write of a store succeeded: this device's store, once the session has
// read it, is what the next session reads.
void ReportStoreWritten(Game::SaveData* store)
{
    if (store == nullptr || store != Game::AppManager::get_MainStore())
        return;
    KeptReport& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    if (!kept.loaded)
        return;
    kept.store = StoreKeptState(store);
    TellKeptLocked(kept);
}

// The defaults file was read or written: its values are the settings kept.
void ReportDefaultsStored(const ios::UserDefaults&, const ios::Value& stored)
{
    KeptReport& kept = Kept();
    std::string settings = DefaultsKeptState(stored);
    std::lock_guard<std::mutex> hold(kept.lock);
    kept.defaults = std::move(settings);
    if (kept.loaded)
        TellKeptLocked(kept);
}

const bool kListensToStores = (Game::AppManager::SetStoreLoadedListener(&ReportLoadedState),
                               Game::SaveData::SetWrittenListener(&ReportStoreWritten),
                               ios::UserDefaults::SetStoredListener(&ReportDefaultsStored), true);

// Whether the live screen's buttons are listed (QUARN_REPORT_BUTTONS set
// and not "0"): for the crawl that presses each of them.
bool ReportsButtons()
{
    static const bool wanted = [] {
        const char* value = std::getenv("QUARN_REPORT_BUTTONS");
        return value != nullptr && std::strcmp(value, "0") != 0;
    }();
    return wanted;
}

// A button that takes a touch now, with its hit rectangle in whole screen
// points (origin top left, as an input script touches).
struct LiveButton
{
    Game::MenuButton* button;
    int32_t rect[4];

    bool operator==(const LiveButton& other) const
    {
        return button == other.button && std::equal(rect, rect + 4, other.rect);
    }
    bool operator<(const LiveButton& other) const { return std::less<Game::MenuButton*>()(button, other.button); }
};

// The buttons that take a touch now, into *out (by object, so that the
// dispatcher's own order, which changes as buttons are pressed, is no
// change): every registered button whose object is active, through the
// camera its touches go through, that lies on the screen at least in part.
// Whole points, so that a screen at rest gives the same each frame.
void FindLiveButtons(Game::GameController* controller, std::vector<LiveButton>* out)
{
    out->clear();
    const ios::Screen* screen = ios::Screen::Main();
    if (screen == nullptr || controller->touchButtons == nullptr)
        return;
    const float width = float(screen->Width()), height = float(screen->Height());
    for (int32_t i = 0; i < Game::ListCount(controller->touchButtons); ++i)
    {
        Game::MenuButton* button = Game::ListAt(controller->touchButtons, i);
        if (!QE::Object::op_Implicit(button) || !button->get_gameObject()->get_activeInHierarchy())
            continue;
        const int32_t layer = 1 << (button->get_gameObject()->get_layer() & 31);
        QE::Camera* camera = (controller->interfaceMask.m_Mask & layer) != 0 ? controller->interfaceCamera
                                                                              : QE::Camera::get_main();
        if (!QE::Object::op_Implicit(camera))
            continue;
        const QE::Vector3 position = button->get_transform()->get_position();
        const QE::Vector3 centre(position.x + button->hitOffset.x, position.y + button->hitOffset.y,
                                 position.z + button->hitOffset.z);
        const float halfW = button->hitHalfWidth, halfH = button->HitHalfHeight();
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (int corner = 0; corner < 4; ++corner)
        {
            const QE::Vector3 at(centre.x + ((corner & 1) ? halfW : -halfW), centre.y + ((corner & 2) ? halfH : -halfH),
                                 centre.z);
            const QE::Vector3 v = camera->WorldToViewportPoint(at);
            const float x = v.x * width, y = (1.0f - v.y) * height;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
        if (!std::isfinite(minX + minY + maxX + maxY) || maxX <= 0.0f || maxY <= 0.0f || minX >= width ||
            minY >= height)
            continue;
        minX = std::max(minX, 0.0f), minY = std::max(minY, 0.0f);
        maxX = std::min(maxX, width), maxY = std::min(maxY, height);
        const float x = std::nearbyint(minX), y = std::nearbyint(minY);
        out->push_back(LiveButton{button, {int32_t(x), int32_t(y), int32_t(std::nearbyint(maxX - minX)),
                                           int32_t(std::nearbyint(maxY - minY))}});
    }
    std::sort(out->begin(), out->end());
}

// The listing's text: each button's name and rectangle, by name, then place.
std::string ButtonsText(const std::vector<LiveButton>& buttons)
{
    std::vector<std::string> shown;
    for (const LiveButton& live : buttons)
    {
        char rect[96];
        std::snprintf(rect, sizeof(rect), " %d %d %d %d", int(live.rect[0]), int(live.rect[1]), int(live.rect[2]),
                      int(live.rect[3]));
        shown.push_back(Quoted(Utf8(live.button->get_gameObject()->get_name())) + rect);
    }
    std::sort(shown.begin(), shown.end());
    std::string out;
    for (const std::string& one : shown)
        out += (out.empty() ? "" : ", ") + one;
    return out;
}

// The buttons seen last frame (and this one's, kept to reuse their room),
// the frames they have been seen for in a row, and the listing as last
// reported.
struct ButtonListing
{
    std::vector<LiveButton> seen, now;
    int frames = 0;
    std::string reported;
};

ButtonListing& Buttons()
{
    static ButtonListing listing;
    return listing;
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
        ReportButtons();
    }
}

void RunReport::ReportButtons()
{
    if (!ReportsButtons())
        return;
    Game::GameController* controller = Game::GameController::get_Instance();
    if (controller == nullptr)
        return;
    ButtonListing& listing = Buttons();
    FindLiveButtons(controller, &listing.now);
    if (listing.now != listing.seen)
    {
        std::swap(listing.now, listing.seen);
        listing.frames = 0;
    }
    // A screen at rest: the same buttons at the same places for a quarter
    // of a second (a sliding screen lists nothing until it has settled).
    if (++listing.frames != 15)
        return;
    std::string text = ButtonsText(listing.seen);
    if (text == listing.reported)
        return;
    listing.reported = std::move(text);
    PrintConsole("Report: buttons %s at %.2f s\n", listing.reported.empty() ? "none" : listing.reported.c_str(),
                 QE::Time::get_realtimeSinceStartup());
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
    // A report that follows the controller in a scene without one (the boot
    // scene) has nothing after a run to tell.
    if (controller == nullptr)
        return;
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
