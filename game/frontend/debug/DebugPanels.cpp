/*
 * Draws immediate-mode debug panels that show save stores, grant progress and coins, reset game
 * state and hold a note. Callers go through the static Call functions of DebugPanel, which
 * dispatch to the override in the panel's own class. A button is drawn and tested in the same
 * call, so its action runs in the middle of Draw. Panels keep little state of their own, such as
 * the selected store or the note text, and otherwise act on the manager singletons and AppManager.
 * The GUI colour carries over from one control to the next, so code that changes it sets it back
 * to white.
 */
#include "game/frontend/debug/DebugPanels.h"
#include "game/SaturatingSum.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/frontend/menus/MenuDrawer.h"
#include "game/frontend/menus/Popup.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AppManager.h"
#include "game/services/AssetPackRegistry.h"
#include "game/services/FileStore.h"
#include "game/services/GameLog.h"
#include "game/services/GameResourceManager.h"
#include "game/services/Goal.h"
#include "game/services/HintManager.h"
#include "game/services/ItemManager.h"
#include "game/services/MissionManager.h"
#include "game/services/RankManager.h"
#include "game/services/SaveData.h"
#include "game/services/SaveStream.h"
#include "game/services/StockItem.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "scriptapi/gui/GUI.h"
#include "scriptapi/gui/GUILayout.h"
#include "scriptapi/gui/GUILayoutOption.h"
#include "scriptapi/gui/GUIStyle.h"
#include <cstdio>
#include <initializer_list>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
// The values index both arrays in SlotMethod, so they must stay in the order of the names there,
// with kSlotCount last.
enum Slot
{
    kTitle,
    kIsVisible,
    kUpdate,
    kDraw,
    kSlotCount
};

// Looks a method up by name on the base class at first use and keeps the result for later calls.
// The lookup names only the base method; choosing the override is left to CallVirtual, so one
// cached entry serves all panel classes. The names must match those registered for DebugPanel
// below.
const mrt::MethodInfo* SlotMethod(Slot slot)
{
    static const char* const kNames[kSlotCount] = {"Title", "IsVisible", "Update", "Draw"};
    static const mrt::MethodInfo* s_Methods[kSlotCount] = {};
    if (s_Methods[slot] == nullptr)
        s_Methods[slot] = RequiredMethod(mrt::GetClass<DebugPanel>(), kNames[slot], 0);
    return s_Methods[slot];
}

const QE::Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const QE::Color kGreen(0.0f, 1.0f, 0.0f, 1.0f);
const QE::Color kRed(1.0f, 0.0f, 0.0f, 1.0f);
const QE::Color kGrey(0.5f, 0.5f, 0.5f, 1.0f);

// Packs the layout options into a managed array in the order given. An empty list yields an array
// of length zero, not null.
QE::GUILayoutOptionArray* Options(std::initializer_list<QE::GUILayoutOption*> options)
{
    auto* array = mrt::ArrayNewOf<QE::GUILayoutOption*>(mrt::GetClass<QE::GUILayoutOption>(), int64_t(options.size()));
    int64_t i = 0;
    for (QE::GUILayoutOption* option : options)
        array->Items()[i++] = option;
    return array;
}

bool Button(const std::string& label, float width, float height)
{
    return QE::GUILayout::Button(ManagedText(label),
                                 Options({QE::GUILayout::Width(width), QE::GUILayout::Height(height)}));
}

bool ButtonOfHeight(const std::string& label, float height)
{
    return QE::GUILayout::Button(ManagedText(label), Options({QE::GUILayout::Height(height)}));
}

bool Toggle(bool value, const std::string& label)
{
    return QE::GUILayout::Toggle(value, ManagedText(label), Options({QE::GUILayout::Height(30.0f)}));
}

void Label(const std::string& text) { QE::GUILayout::Label(ManagedText(text), Options({})); }
void Space() { QE::GUILayout::Space(10.0f); }

std::string Utf8(mrt::String* text) { return text != nullptr ? ToUtf8(text) : std::string(); }

// Two nulls are equal, but null and an empty string are not, unlike in Empty, which treats them
// alike. The lengths are compared first, so std::equal cannot read past the end of b. The
// comparison is exact and case-sensitive.
bool SameText(mrt::String* a, mrt::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->length == b->length && std::equal(a->chars, a->chars + a->length, b->chars);
}

bool Empty(mrt::String* text) { return text == nullptr || text->length == 0; }

// The general date-and-time form of a date: "MM/dd/yyyy HH:mm:ss".
std::string GeneralDateTime(int64_t ticks)
{
    // Splits the ticks into whole days since the Unix epoch and the ticks left within the day.
    int64_t days = (ticks - kUnixEpochTicks) / kTicksPerDay;
    int64_t rest = (ticks - kUnixEpochTicks) % kTicksPerDay;
    // Division truncates toward zero, so a time before the epoch leaves a negative rest. Borrowing
    // a day fixes this: one second before the epoch becomes day -1 at 23:59:59, not day 0 at minus
    // one second.
    if (rest < 0)
    {
        rest += kTicksPerDay;
        --days;
    }
    // Moves day zero from 1970-01-01 to 0000-03-01. With years starting in March the leap day
    // comes last, so month lengths follow one formula. Example: 26 April 2012 is day 15456, which
    // becomes 734924.
    days += 719468;
    // An era is 400 years, or 146097 days, after which the Gregorian calendar repeats. Subtracting
    // 146096 first makes the division round down for negative days. In the example the era is 5
    // and the day of the era is 4439.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    // The year of the era, 0 to 399, with the leap days taken out before dividing by 365: (4439 -
    // 3) / 365 = 12. The day of that year is then 4439 - (4380 + 3) = 56, counted from 1 March.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // The month index counts from March as 0. Day 56 gives (280 + 2) / 153 = 1, which is April,
    // and the day is 56 - 31 + 1 = 26.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, so they add one to reach the
    // calendar year. In the example 12 + 5 * 400 + 0 = 2012.
    const int64_t year = yoe + era * 400 + (month <= 2);
    // A tick is 100 nanoseconds, so ten million make a second; any fraction of a second is
    // dropped.
    const int64_t seconds = rest / 10000000;
    char text[40];
    std::snprintf(text, sizeof text, "%02lld/%02lld/%04lld %02lld:%02lld:%02lld", (long long)month, (long long)day,
                  (long long)year, (long long)(seconds / 3600), (long long)(seconds / 60 % 60), (long long)(seconds % 60));
    return text;
}

// Returns null for a missing dictionary, a null name or an unknown name alike, so a caller can try
// one dictionary after another.
SaveData* FindStore(StoreDictionary* stores, mrt::String* name)
{
    SaveData* found = nullptr;
    if (stores != nullptr && name != nullptr && stores->TryGetValue(name, found))
        return found;
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// DebugPanel

mrt::String* DebugPanel::CallTitle(DebugPanel* panel)
{
    return mrt::CallVirtual<mrt::String*>(SlotMethod(kTitle), Checked(panel));
}
bool DebugPanel::CallIsVisible(DebugPanel* panel) { return mrt::CallVirtual<bool>(SlotMethod(kIsVisible), Checked(panel)); }
void DebugPanel::CallUpdate(DebugPanel* panel) { mrt::CallVirtual<void>(SlotMethod(kUpdate), Checked(panel)); }
void DebugPanel::CallDraw(DebugPanel* panel) { mrt::CallVirtual<void>(SlotMethod(kDraw), Checked(panel)); }

// With no popup manager, no popup can be showing, so the answer is true.
bool DebugPanel::NoPopupShowing()
{
    PopupManager* popups = PopupManager::get_Instance();
    return popups == nullptr || !popups->get_IsShowing();
}

// The default rule needs a controller that exists and is at the title. Panels that must also show
// without a controller, or when pinned, override it.
bool DebugPanel::IsVisible()
{
    GameController* controller = GameController::get_Instance();
    return controller != nullptr && controller->get_IsAtTitle() && NoPopupShowing();
}

// ---------------------------------------------------------------------------
// ProgressCheatPanel

mrt::String* ProgressCheatPanel::Title() { return ManagedText(L::kCheatPanelTitle); }

// Unlike the base rule, this one also lets the panel show when there is no controller.
bool ProgressCheatPanel::IsVisible()
{
    GameController* controller = GameController::get_Instance();
    return (controller == nullptr || controller->get_IsAtTitle()) && NoPopupShowing();
}

void ProgressCheatPanel::Draw()
{
    // The level and goal buttons need a controller and are left out when there is none; the coin
    // and stock buttons below are drawn either way.
    if (GameController* controller = GameController::get_Instance())
    {
        ItemManager* items = Checked(ItemManager::get_Instance());
        MissionManager* missions = Checked(MissionManager::get_Instance());
        if (Button(L::kCheatCompleteLevel, 250.0f, 40.0f))
        {
            // The item states are committed before the missions change. The three mission cheats
            // in this block keep that order.
            items->CommitItemStates();
            missions->CompleteAllAndAdvance();
        }
        Space();
        if (Button(L::kCheatFillGoals + std::to_string(Checked(RankManager::get_Instance())->get_Rank()), 250.0f, 40.0f))
        {
            items->CommitItemStates();
            missions->RefreshGoals();
        }
        Space();
        GoalList* goals = missions->get_Goals();
        // The count is read again on each pass, because a button press inside the loop runs
        // Complete while the list is being walked.
        for (int32_t i = 0; goals != nullptr && i < ListCount(goals); ++i)
        {
            Goal* goal = ListAt(goals, i);
            if (goal == nullptr || goal->IsCompleted())
                continue;
            if (Button(L::kCheatCompleteGoal + Utf8(goal->get_name()), 400.0f, 40.0f))
            {
                items->CommitItemStates();
                controller->SetMenuScreenVisible(false);
                goal->Complete();
            }
        }
    }
    QE::GUILayout::BeginHorizontal(Options({}));
    for (int i = 0; i < 3; ++i)
        if (Button(L::kCheatCoins[i], 150.0f, 40.0f))
            AppManager::AddCoins(L::kCheatCoinAmounts[i]);
    // The fourth button has no fixed amount: it adds the negative of the current balance, so with
    // 120 coins it adds -120.
    if (Button(L::kCheatCoins[3], 150.0f, 40.0f))
        AppManager::AddCoins(-AppManager::get_Coins());
    QE::GUILayout::EndHorizontal();
    if (ItemManager* items = ItemManager::get_Instance())
    {
        Space();
        QE::GUILayout::BeginHorizontal(Options({}));
        for (int64_t i = 0; items->Stocks != nullptr && i < items->Stocks->Length(); ++i)
        {
            StockItem* stock = items->Stocks->Items()[i];
            if (stock == nullptr)
                continue;
            if (Button(L::kCheatAddStock + Utf8(stock->get_name()), 250.0f, 40.0f))
                stock->set_Count(SaturatingAdd(stock->get_Count(), 5));
        }
        QE::GUILayout::EndHorizontal();
    }
    Space();
    if (Button(L::kCheatHidePanels, 350.0f, 40.0f))
    {
        // At the title, the panels up are the title panels.
        GameController* controller = Checked(GameController::get_Instance());
        controller->HidePanels(controller->titlePanels);
        Checked(controller->titleScreen)->Hide(true);
    }
}

// ---------------------------------------------------------------------------
// BlankDebugPanel

mrt::String* BlankDebugPanel::Title() { return ManagedText(L::kBlankPanelTitle); }

// ---------------------------------------------------------------------------
// SaveStorePanel

mrt::String* SaveStorePanel::Title() { return ManagedText(L::kStorePanelTitle); }

// A main store is required because Draw cannot do without one. Being pinned stands in for being at
// the title, but a showing popup still hides the panel.
bool SaveStorePanel::IsVisible()
{
    GameController* controller = GameController::get_Instance();
    return AppManager::get_HasMainStore() && (controller == nullptr || controller->get_IsAtTitle() || pinned) &&
           NoPopupShowing();
}

// The name is cut to its first ten bytes to keep rows short, and a shorter name is used whole. The
// cut affects the label only; selection compares full file names.
std::string SaveStorePanel::RowLabel(SaveData* store, const char* suffix)
{
    const std::string name = Utf8(Checked(store)->get_FileName());
    return name.substr(0, 10) + L::kStoreRowSeparator + (store->get_ToCloud() ? L::kStoreRowCloud : L::kStoreRowLocal) +
           L::kStoreRowPart + suffix + L::kStoreRowPart + GeneralDateTime(store->get_FileTime()) + L::kStoreRowCoins +
           std::to_string(store->get_Coins());
}

// Makes the toggles behave like radio buttons. The selection is written only when the toggle
// returns true, so clicking the selected row leaves it selected. The state is worked out afresh
// for each row, so once an earlier row has been picked, the old row further down already draws as
// off.
void SaveStorePanel::StoreRow(SaveData* store, const char* suffix)
{
    const bool on = SameText(selectedStore, Checked(store)->get_FileName());
    if (Toggle(on, RowLabel(store, suffix)))
        selectedStore = store->get_FileName();
}

// An empty selection stands for the merged store. A name is looked up among the device stores and
// then the deferred ones, so a device store wins if both hold the name. The main store is the last
// resort, which covers its own name as well as the name of a store that has since gone.
SaveData* SaveStorePanel::SelectedStore()
{
    if (Empty(selectedStore))
        return AppManager::get_MergedStore();
    if (SaveData* store = FindStore(AppManager::get_DeviceStores(), selectedStore))
        return store;
    if (SaveData* store = FindStore(AppManager::get_DeferredStores(), selectedStore))
        return store;
    return AppManager::get_MainStore();
}

void SaveStorePanel::Draw()
{

    FileStore* files = FileStore::get_Instance();
    // The warning appears only when a file store exists and reports no cloud; with no file store
    // at all nothing is shown.
    if (files != nullptr && !FileStore::CallIsCloudAvailable(files))
    {
        QE::GUI::set_color(kRed);
        Label(L::kStoreCloudMissing);
        QE::GUI::set_color(kWhite);
    }
    SaveData* main = Checked(AppManager::get_MainStore());
    QE::GUILayout::BeginHorizontal(Options({}));
    // Each save button is green while its condition holds, a dirty main store here and a pending
    // load for the next one, and white otherwise. The colour does not disable the button.
    QE::GUI::set_color(main->get_IsDirty() ? kGreen : kWhite);
    if (ButtonOfHeight(L::kStoreSave, 40.0f))
        AppManager::SaveIfDirty();
    QE::GUI::set_color(AppManager::get_LoadPending() ? kGreen : kWhite);
    if (ButtonOfHeight(L::kStoreSaveAll, 40.0f))
        AppManager::SaveAll();
    QE::GUILayout::EndHorizontal();
    QE::GUI::set_color(kWhite);
    Space();

    SaveData* merged = AppManager::get_MergedStore();

    // When the merged store is the main store itself, no merged row is drawn, so an empty
    // selection would leave no row switched on. Selecting the main store by name avoids that.
    if (merged == main && Empty(selectedStore))
        selectedStore = main->get_FileName();
    StoreRow(main, L::kStoreSuffixMain);
    StoreDictionary* device = AppManager::get_DeviceStores();
    for (int32_t i = 0; device != nullptr && i < device->get_Count(); ++i)
        StoreRow(device->ValueAt(i), L::kStoreSuffixDevice);
    // The merged row appears only when merging gave a separate store. Choosing it empties the
    // selection, which is the value SelectedStore maps to the merged store.
    if (merged != main)
    {
        const std::string label = L::kStoreMerged + std::to_string(AppManager::get_Coins());
        if (Toggle(Empty(selectedStore), label))
            selectedStore = ManagedText("");
    }
    // Rows of deferred stores are drawn in red to set them apart from the main and device rows.
    QE::GUI::set_color(kRed);
    StoreDictionary* deferred = AppManager::get_DeferredStores();
    for (int32_t i = 0; deferred != nullptr && i < deferred->get_Count(); ++i)
        StoreRow(deferred->ValueAt(i), L::kStoreSuffixDeferred);
    QE::GUI::set_color(kWhite);
    Space();

    const QE::Vector2 at = QE::GUILayout::BeginScrollView(QE::Vector2(scroll.x, scroll.y),
                                                          QE::GUIStyle::op_Implicit(ManagedText(L::kStoreScrollStyle)));
    // The new position must be kept for the next call, or the view would jump back. The field is a
    // Vector3, but only x and y are used and z stays 0.
    scroll = QE::Vector3(at.x, at.y, 0.0f);
    // Read after the rows are drawn, so a row picked in this pass is described at once.
    SaveData* shown = SelectedStore();
    Label(shown != nullptr ? Utf8(shown->Describe()) : std::string());
    QE::GUILayout::EndScrollView();
}

// ---------------------------------------------------------------------------
// ResetPanel

mrt::String* ResetPanel::Title() { return ManagedText(L::kResetPanelTitle); }

// Gives the T key the same memory report as the button in Draw, on the press and not while the key
// is held.
void ResetPanel::Update()
{
    constexpr int32_t kKeyT = 116;
    if (QE::Input::GetKeyDown(kKeyT))
        GameResourceManager::LogMemoryReport();
}

void ResetPanel::Draw()
{
    ItemManager* items = ItemManager::get_Instance();
    MissionManager* missions = MissionManager::get_Instance();
    GameController* controller = GameController::get_Instance();
    // Shared by the item reset and the full reset. The first statement checks missions, and the
    // second relies on that check.
    auto resetGoals = [&] {
        Checked(missions)->RemoveUncompletedGoals();
        missions->AdvanceLevel();
    };
    if (Button(L::kResetItems, 250.0f, 40.0f))
    {
        for (int32_t i = 0; i < Checked(items)->GroupCount(); ++i)
            if (ItemGroup* group = items->Groups->Items()[i])
                group->ResetAll();
        resetGoals();
    }
    if (Button(L::kResetPacks, 250.0f, 40.0f))
        AssetPackRegistry::DeleteCachedFiles();
    if (Button(L::kResetReport, 250.0f, 40.0f))
        GameResourceManager::LogMemoryReport();
    if (Button(L::kResetDates, 250.0f, 40.0f))
    {
        const int64_t date = DateTicks(2012, 4, 26);
        // Both stores get the same date, 26 April 2012. If the merged store is the main store, the
        // second call sets the same object again.
        Checked(AppManager::get_MainStore())->set_Created(date);
        Checked(AppManager::get_MergedStore())->set_Created(date);
        AppManager::SaveIfDirty();
    }
    if (Button(L::kResetIntro, 250.0f, 40.0f))
    {
        AppManager::DeleteKey(ManagedText(L::kLastPopupKey));
        AppManager::DeleteKey(ManagedText(L::kShopFirstVisitKey));
        // The pin is dropped before the run is left, so the panel does not stay up on account of
        // it.
        pinned = false;
        Checked(controller)->ExitRun(1);
    }
    PopupManager* popups = PopupManager::get_Instance();
    mrt::ArrayOf<Popup*>* news = popups != nullptr ? popups->NewsPopups : nullptr;
    // The test on the length comes before the button, so with fewer than two news popups the
    // button is not even drawn.
    if (news != nullptr && news->Length() > 1 && Button(L::kResetLastPopup, 250.0f, 40.0f))
    {
        if (news->Length() > 1)
            AppManager::SetString(ManagedText(L::kLastPopupKey), Checked(news->Items()[news->Length() - 2])->Id);
        else
            AppManager::DeleteKey(ManagedText(L::kLastPopupKey));
        Checked(controller)->ExitRun(1);
    }
    if (Button(L::kResetPrompts, 250.0f, 40.0f))
    {
        AppManager::DeleteKey(ManagedText(L::kRateNextAskKey));
        AppManager::DeleteKey(ManagedText(L::kSignInNextAskKey));
        Checked(controller)->ExitRun(1);
    }
    Space();
    if (Button(L::kResetStats, 250.0f, 40.0f))
        AppManager::ClearStats();
    Space();
    if (Button(L::kResetHints, 250.0f, 40.0f))
        Checked(HintManager::get_Instance())->ResetAll();
    Space();
    if (Button(L::kResetPreferences, 250.0f, 40.0f))
        QE::PlayerPrefs::DeleteAll();
    Space();
    // Red marks the button that clears everything; white is restored after it whether or not it
    // was pressed.
    QE::GUI::set_color(kRed);
    if (Button(L::kResetEverything, 250.0f, 40.0f))
    {
        // The saved data and preferences are cleared first. Items, goals, hints and rank are then
        // brought up to date in turn, so that they do not keep working from the state before the
        // reset.
        AppManager::ResetAll();
        QE::PlayerPrefs::DeleteAll();
        Checked(items)->ReselectDefaults();
        resetGoals();
        Checked(HintManager::get_Instance())->Refresh();
        Checked(RankManager::get_Instance())->UpdateRank();
    }
    QE::GUI::set_color(kWhite);
}

// ---------------------------------------------------------------------------
// NotePanel

void NotePanel::Constructor() { text = ManagedText(""); }

mrt::String* NotePanel::Title() { return ManagedText(L::kNotePanelTitle); }

// Pinned alone is enough here, so a pinned note stays up away from the title and even over a
// popup.
bool NotePanel::IsVisible() { return DebugPanel::IsVisible() || pinned; }

void NotePanel::Draw()
{
    Label(L::kNoteLabel);
    // The text area returns the edited text, which has to be stored or typing would be lost. A
    // null note is passed as an empty string.
    text = QE::GUILayout::TextArea(text != nullptr ? text : ManagedText(""),
                                   Options({QE::GUILayout::Width(300.0f), QE::GUILayout::Height(200.0f)}));
    if (Empty(text))
    {
        QE::GUI::set_color(kGrey);
        // With nothing to clear, the button is still drawn, in grey, to hold its place, and its
        // result is ignored.
        ButtonOfHeight(L::kNoteClear, 40.0f);
    }
    else
    {
        QE::GUI::set_color(kGreen);
        if (ButtonOfHeight(L::kNoteClear, 40.0f))
        {
            text = ManagedText("");
            cleared = true;
        }
    }
    QE::GUI::set_color(kWhite);
    // The message shows from the pass in which the button is pressed until something is typed.
    // Typing drops the flag, so emptying the note by hand afterwards does not bring the message
    // back.
    if (cleared)
    {
        if (Empty(text))
        {
            QE::GUI::set_color(kGreen);
            Label(L::kNoteCleared);
            QE::GUI::set_color(kWhite);
        }
        else
            cleared = false;
    }
}

// ---------------------------------------------------------------------------
// Registration

namespace
{
// NewSlot opens a new virtual slot, as the base class needs. Overrides must leave it out: with it
// they would get slots of their own, and a call through the base method would still reach the base
// version.
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
constexpr uint16_t kSpecial = mrt::kMethodPublic | mrt::kMethodSpecialName | mrt::kMethodHideBySig;
} // namespace

// The four virtual names here are the ones SlotMethod looks up, so a rename has to be made in both
// places.
MRT_CLASS(DebugPanel, mrt::Object, GameLiterals::kImage, "", "DebugPanel")
{
    c.Field("pinned", &DebugPanel::pinned);
    c.Method<&DebugPanel::Constructor>(".ctor", kCtor);
    c.Method<&DebugPanel::get_pinned>("get_pinned", kSpecial);
    c.Method<&DebugPanel::set_pinned>("set_pinned", kSpecial);
    c.Method<&DebugPanel::Title>("Title", kNewVirtual);
    c.Method<&DebugPanel::IsVisible>("IsVisible", kNewVirtual);
    c.Method<&DebugPanel::Update>("Update", kNewVirtual);
    c.Method<&DebugPanel::Draw>("Draw", kNewVirtual);
}

MRT_CLASS(ProgressCheatPanel, DebugPanel, GameLiterals::kImage, "", "ProgressCheatPanel")
{
    c.Method<&ProgressCheatPanel::Constructor>(".ctor", kCtor);
    c.Method<&ProgressCheatPanel::Title>("Title", kOverride);
    c.Method<&ProgressCheatPanel::IsVisible>("IsVisible", kOverride);
    c.Method<&ProgressCheatPanel::Draw>("Draw", kOverride);
}

MRT_CLASS(BlankDebugPanel, DebugPanel, GameLiterals::kImage, "", "BlankDebugPanel")
{
    c.Method<&BlankDebugPanel::Constructor>(".ctor", kCtor);
    c.Method<&BlankDebugPanel::Title>("Title", kOverride);
    c.Method<&BlankDebugPanel::IsVisible>("IsVisible", kOverride);
    c.Method<&BlankDebugPanel::Draw>("Draw", kOverride);
}

MRT_CLASS(SaveStorePanel, DebugPanel, GameLiterals::kImage, "", "SaveStorePanel")
{
    c.Field("selectedStore", &SaveStorePanel::selectedStore, mrt::kFieldPrivate);
    c.Field("scroll", &SaveStorePanel::scroll, mrt::kFieldPrivate);
    c.Method<&SaveStorePanel::Constructor>(".ctor", kCtor);
    c.Method<&SaveStorePanel::Title>("Title", kOverride);
    c.Method<&SaveStorePanel::IsVisible>("IsVisible", kOverride);
    c.Method<&SaveStorePanel::Draw>("Draw", kOverride);
}

// IsVisible is not overridden, so this panel follows the base rule: at the title with no popup
// showing.
MRT_CLASS(ResetPanel, DebugPanel, GameLiterals::kImage, "", "ResetPanel")
{
    c.Method<&ResetPanel::Constructor>(".ctor", kCtor);
    c.Method<&ResetPanel::Title>("Title", kOverride);
    c.Method<&ResetPanel::Update>("Update", kOverride);
    c.Method<&ResetPanel::Draw>("Draw", kOverride);
}

MRT_CLASS(NotePanel, DebugPanel, GameLiterals::kImage, "", "NotePanel")
{
    c.Field("text", &NotePanel::text, mrt::kFieldPrivate);
    c.Field("cleared", &NotePanel::cleared, mrt::kFieldPrivate);
    c.Method<&NotePanel::Constructor>(".ctor", kCtor);
    c.Method<&NotePanel::Title>("Title", kOverride);
    c.Method<&NotePanel::IsVisible>("IsVisible", kOverride);
    c.Method<&NotePanel::Draw>("Draw", kOverride);
}
} // namespace Game
