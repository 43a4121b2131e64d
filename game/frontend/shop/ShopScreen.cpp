// The shop screen's life cycle, its categories' lists and tabs, the state
// machine that Update advances, messages and item changes, and the classes'
// registration. The item details are in ShopScreenDetails.cpp, the action
// buttons and the paid unlock in ShopScreenPurchases.cpp.
#include "game/frontend/shop/ShopScreen.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedText.h"
#include "game/StoredFieldChecks.h"
#include "platform/ios/ShownText.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/ActionButtons.h"
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/RankScreen.h"
#include "game/frontend/menus/ShadowText.h"
#include "game/frontend/shop/ShopScreenInternal.h"
#include "game/services/SaveStream.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/AppManager.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameResourceManager.h"
#include "game/services/InstanceUtils.h"
#include "game/services/MissionManager.h"
#include "game/services/RankManager.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Application.h"

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;
// The most rank pips a shop screen lays out.
constexpr int32_t kMaxPips = 100;

using namespace ShopScreenInternal;

namespace
{
// Compared with the engine's platform number in GetStoreCode; a platform that is neither of these
// two falls into the third store code there.
constexpr int32_t kIPhonePlayer = 8;
constexpr int32_t kAndroidPlayer = 11;

// Open and Close both send this event with the same values, so one visit to the shop logs it
// twice.
void LogScreen()
{
    AnalyticsLogger::CallLogEvent(AnalyticsLogger::get_Instance(), S(L::kScreenEvent), S(L::kScreenKey),
                                  S(L::kShopScreenName));
}

// The category's stored group names that name an item group: a name of
// none is damage of the screen's file, named once with the field, and the
// category lists the groups it does name.
mrt::ArrayOf<mrt::String*>* KnownGroupNames(ShopScreen* screen, int64_t category, mrt::ArrayOf<mrt::String*>* names)
{
    // Without the names or the item manager there is nothing to compare, so the names pass through
    // unfiltered. Init may therefore receive null when the category stores no names.
    ItemManager* manager = ItemManager::get_Instance();
    if (names == nullptr || manager == nullptr)
        return names;
    std::vector<mrt::String*> known;
    for (int64_t i = 0; i < int64_t(names->Length()); ++i)
    {
        mrt::String* name = names->Items()[i];
        bool found = false;
        // The search ends at the first group with this name; empty slots in the group array are
        // skipped, not matched.
        for (int32_t g = 0; g < manager->GroupCount() && !found; ++g)
            if (ItemGroup* group = manager->Groups->Items()[g]; group != nullptr && TextEquals(group->Name, name))
                found = true;
        if (found)
        {
            known.push_back(name);
            continue;
        }
        // The path carries the index in the stored categories array, not the index of the list or
        // of the name. For the third category it reads "categories.Array[2].groupNames".
        const std::string field = "categories.Array[" + std::to_string(category) + "].groupNames";
        ReportDamagedObjectValue(screen->GetInstanceID(), field.c_str(),
                                 "the group name '" + ios::ShownText(name != nullptr ? ToUtf8(name) : std::string()) +
                                     "', which names no item group: the category leaves it out");
    }
    // Nothing was dropped, so the stored array itself is returned. Otherwise a shorter new array
    // is filled in the stored order and the category's own field stays as it was: of three names
    // with the middle one unknown, the first and third are kept.
    if (known.size() == size_t(names->Length()))
        return names;
    auto* kept = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), int64_t(known.size()));
    for (size_t i = 0; i < known.size(); ++i)
        kept->Items()[i] = known[i];
    return kept;
}
} // namespace

// Starts the punch from scale one each time. Killing the earlier tweens on the transform keeps two
// quick pulses from writing the same scale at once.
void PulseEffect::Pulse()
{
    QE::Transform* transform = Checked(target);
    transform->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
    TweenManager::KillAllTweensWithTarget(transform);
    TweenManager::To(transform, 0.5f, TweenConfig::New()->Scale(0.2f, true)->SetEaseType(EaseType::Punch));
}

// The storage belongs to the registered class, not to an object, so Instance is shared by all code
// that asks for it.
ShopScreenStatics& ShopScreen::Statics() { return *mrt::StaticFields<ShopScreenStatics>(mrt::GetClass<ShopScreen>()); }

// Defaults of the registered settings. The pip count is checked again in Awake, where it sizes an
// array.
void ShopScreen::Constructor()
{
    pipSpacing = 1.25f;
    pipCount = 5;
    flyDuration = 0.75f;
    saleDelay = 2.0f;
    linkPanelDelay = 0.5f;
}

// Buttons and item events are connected by method name and parameter count. The names must match
// those registered at the end of this file and the counts must match the signatures, as with
// OnItemsChanged (1) and OnMessage (2); renaming a method means changing both places.
void ShopScreen::Awake()
{
    Statics().Instance = this;
    auto bind = [this](MenuButton* button, const char* method) {
        // A button the screen does not have is skipped. The assignment replaces a callback the
        // button already had, while the download button below combines its own with this one.
        if (QE::Object::op_Implicit(button))
            button->onClick = BoundDelegate<PanelCallback>(this, method, 0);
    };
    bind(unlockButton, "OnUnlockPressed");
    bind(equipButton, "Equip");
    bind(resetButton, "OnResetPressed");
    bind(productButton, "OnProductPressed");
    bind(linkButton, "OnOpenLinkPressed");
    if (QE::Object::op_Implicit(downloadButton))
        downloadButton->onClick =
            PanelCallback::Combine(downloadButton->onClick, BoundDelegate<PanelCallback>(this, "OnDownloadPressed", 0));
    // Both handlers are kept in fields so that OnDestroy can take exactly these two off the item
    // manager's events.
    itemsChangedHandler = BoundDelegate<ItemChangedHandler>(this, "OnItemsChanged", 1);
    messageHandler = BoundDelegate<ItemFailedHandler>(this, "OnMessage", 2);
    ItemManager::add_ItemChanged(itemsChangedHandler);
    ItemManager::add_ItemFailed(messageHandler);
    // One pip a rank step: a count below none, or past what a screen shows,
    // is damage of the shop's file.
    CheckStoredSize(this, "pipCount", pipCount, kMaxPips, 5);
    // Without a prefab the array is empty rather than null, so the loop below simply does nothing.
    pips = mrt::ArrayNewOf<RankPip*>(mrt::GetClass<RankPip>(), QE::Object::op_Implicit(pipPrefab) ? pipCount : 0);
    for (int64_t i = 0; i < int64_t(pips->Length()); ++i)
        pips->Items()[i] = InstanceUtils::InstantiateUnder(pipPrefab, pipAnchor, true, false);
    LayoutCoinStream();
}

void ShopScreen::OnDestroy()
{
    // The handlers are null if Awake never ran, and then there is nothing to remove. Left on the
    // events, they would go on calling a destroyed screen.
    if (itemsChangedHandler != nullptr)
        ItemManager::remove_ItemChanged(itemsChangedHandler);
    if (messageHandler != nullptr)
        ItemManager::remove_ItemFailed(messageHandler);
    // Another screen may have set itself as the instance in its Awake; that one must not be
    // cleared here.
    if (Statics().Instance == this)
        Statics().Instance = nullptr;
}

// Builds one list for each category offered on this platform, in two passes, because the array
// needs its final length before it is filled. Until this has run, lists is null, which the other
// methods test for.
void ShopScreen::Start()
{
    int32_t code = GetStoreCode();
    int32_t count = 0;
    for (int64_t i = 0; categories != nullptr && i < int64_t(categories->Length()); ++i)
        if ((Checked(categories->Items()[i])->platforms & code) != 0)
            ++count;
    lists = mrt::ArrayNewOf<ShopItemList*>(mrt::GetClass<ShopItemList>(), count);
    int32_t next = 0;
    for (int64_t i = 0; categories != nullptr && i < int64_t(categories->Length()); ++i)
    {
        ShopCategory* category = categories->Items()[i];
        // A category for other platforms gets no list and its tab is hidden. The running index
        // does not advance here, so list indices have no gaps.
        if ((category->platforms & code) == 0)
        {
            Checked(category->tab)->get_gameObject()->SetActive(false);
            continue;
        }
        QE::Transform* root = Checked(listRoot);
        ShopItemList* list = Checked(InstanceUtils::InstantiateUnder(category->listPrefab, root, true, false));
        list->get_transform()->set_position(root->get_position());
        list->get_transform()->set_rotation(root->get_rotation());
        list->Init(category->tab, KnownGroupNames(this, i, category->groupNames));
        // The tab stores the position in lists, not in categories. With three categories and the
        // second left out, the third one's tab gets 1, which is what SelectList and currentList
        // expect.
        Checked(category->tab)->set_Index(next);
        lists->Items()[next++] = list;
    }
    currentList = 0;
}

void ShopScreen::OnEnable()
{
    // Does nothing before Start has made the lists or while the game is outside the menu;
    // otherwise it applies the current list and its tab again.
    GameController* controller = GameController::get_Instance();
    if (controller != nullptr && controller->get_IsInMenu() && lists != nullptr)
        SelectList(currentList);
}

int32_t ShopScreen::get_Coins() { return AppManager::get_Coins(); }

bool ShopScreen::HasInternet()
{
    return QE::Application::get_internetReachability() != QE::NetworkReachability::NotReachable;
}

// Returns a single bit to test against a category's platforms mask: 1 on iPhone, 2 on Android, 16
// anywhere else. A mask of 3 thus offers the category on both phones but not in the editor or on a
// desktop.
int32_t ShopScreen::GetStoreCode()
{
    int32_t platform = int32_t(QE::Application::get_platform());
    return platform == kIPhonePlayer ? 1 : platform == kAndroidPlayer ? 2 : 16;
}

// Null before Start has run, or when the index lies outside the array, as it does when no category
// fits the platform. Callers have to test the result.
ShopItemList* ShopScreen::get_CurrentList()
{
    return lists != nullptr && currentList >= 0 && currentList < int32_t(lists->Length()) ? lists->Items()[currentList]
                                                                                         : nullptr;
}

Item* ShopScreen::SelectedItem()
{
    ShopItemList* list = get_CurrentList();
    return list != nullptr ? list->GetSelectedItem() : nullptr;
}

// Looks at the group of the selected entry, not at a group found from the item. The answer is
// meaningful for an item of that group, such as the one SelectedItem returns.
bool ShopScreen::IsChosen(Item* item)
{
    ShopItemList* list = get_CurrentList();
    ItemGroup* group = list != nullptr ? list->GroupOf(list->get_SelectedIndex()) : nullptr;
    return group != nullptr && group->get_SelectedItem() == item;
}

void ShopScreen::Open()
{
    if (state != kClosed)
        return;
    // The state is set before the selection because SelectList reads it to decide whether to show
    // the list at once. The row and the panels follow in Tick, after a short delay.
    state = kOpening;
    stateTime = 0.0f;
    LogScreen();
    SelectInitial();
    SetActiveIfAny(backdropObject, true);
    // The callback below runs last, when the selection is made and the frame is visible, though
    // the panels are not shown yet.
    SetActiveIfAny(frameObject, true);
    if (onOpened != nullptr)
        onOpened->Invoke();
}

void ShopScreen::Close()
{
    if (state == kClosed)
        return;
    // Set first, so that an item change or a failure message arriving from here on is ignored by
    // OnItemsChanged and OnMessage.
    state = kClosed;
    LogScreen();
    for (int64_t i = 0; panels != nullptr && i < int64_t(panels->Length()); ++i)
        Checked(panels->Items()[i])->Hide();
    if (QE::Object::op_Implicit(stockPanel))
        stockPanel->HideImmediate();
    if (QE::Object::op_Implicit(stockIcon))
        GameResourceManager::ReleaseMaterialTexture(stockIcon);
    SetActiveIfAny(backdropObject, false);
    SetActiveIfAny(frameObject, false);
    if (QE::Object::op_Implicit(statusLabel))
        statusLabel->get_gameObject()->SetActive(false);
    if (QE::Object::op_Implicit(salePanel))
        salePanel->HideImmediate();
    if (ShopItemList* list = get_CurrentList())
    {
        // The entry the player was looking at counts as seen once the shop closes. This comes
        // before hiding the list, whose tab badge depends on what is still new.
        if (ShopItemView* view = list->GetSelectedView())
            view->SetNew(false);
        list->SetShown(false);
    }
    // The link panel is opened by a delayed call; one still pending would otherwise bring it up
    // over a closed shop.
    CancelInvoke(S(L::kShopShowLinkPanel));
    if (QE::Object::op_Implicit(linkPanel))
        linkPanel->HideImmediate();
    if (onClosed != nullptr)
        onClosed->Invoke();
}

// Switches lists and tabs. While the shop is closed or still opening it only records the choice
// and updates the tabs; from browsing on it also shows the row.
void ShopScreen::SelectList(int32_t index)
{
    // Leaving a list marks its selected entry as seen. Choosing the same list again, or switching
    // outside of browsing, leaves the entry's new mark alone.
    if (index != currentList && state == kBrowsing)
        if (ShopItemList* list = get_CurrentList())
            if (ShopItemView* view = list->GetSelectedView())
                view->SetNew(false);
    currentList = index;
    for (int64_t i = 0; lists != nullptr && i < int64_t(lists->Length()); ++i)
    {
        ShopItemList* list = Checked(lists->Items()[i]);
        // The new current list is hidden here too; showing a list is left to ShowCurrentList, so
        // two rows are not visible together.
        list->SetShown(false);
        Checked(list->tab)->SetSelected(i == index);
    }
    // Relies on the numeric order of the states: a state added before or after kBrowsing changes
    // when lists appear.
    if (state >= kBrowsing)
    {
        ShowCurrentList();
        SetState(kBrowsing);
    }
}

void ShopScreen::ShowCurrentList()
{
    ShopItemList* list = get_CurrentList();
    if (list == nullptr)
        return;
    list->SetShown(true);
    ItemManager* manager = ItemManager::get_Instance();
    ItemGroup* group = manager != nullptr && currentList < manager->GroupCount() ? manager->Groups->Items()[currentList]
                                                                                 : nullptr;
    LogShop(L::kShopCategoryKey, Lower(group != nullptr ? group->Name : nullptr));
    RefreshInfo();
    // Turns the list index back into a category index by counting just the categories offered
    // here. The counter moves only when the mask test passes: with masks 1, 2, 1 on iPhone and
    // list 1 current, the second is skipped uncounted and the result is category 2.
    int64_t category = -1;
    for (int64_t i = 0, shown = 0; categories != nullptr && i < int64_t(categories->Length()); ++i)
        if ((categories->Items()[i]->platforms & GetStoreCode()) != 0 && shown++ == currentList)
            category = i;
    // The popup needs the category's flag, its prefab and a key not stored before. The key is one
    // for the whole shop, so with several flagged categories the first one visited uses it up.
    if (category >= 0 && categories->Items()[category]->firstVisitPopup && !AppManager::HasKey(S(L::kShopFirstVisitKey)) &&
        QE::Object::op_Implicit(firstOpenPopupPrefab))
    {
        QE::Object::Instantiate(firstOpenPopupPrefab);
        AppManager::SetInt(S(L::kShopFirstVisitKey), 1);
        SetState(kPopup);
    }
}

void ShopScreen::SelectInitial()
{
    if (!initialSelectionDone && lists != nullptr)
    {
        // Set before the search, so a later Open no longer jumps to a new item, whether or not one
        // was found this time.
        initialSelectionDone = true;
        for (int32_t i = 0; i < int32_t(lists->Length()); ++i)
        {
            ShopItemList* list = Checked(lists->Items()[i]);
            int32_t index = list->FindFirstNew();
            if (index < 0)
                continue;
            // The list must become current before its entry is selected, since RefreshInfo
            // describes the selected item of the current list.
            SelectList(i);
            list->Select(index);
            RefreshInfo();
            return;
        }
    }
    // No new item, or not the first time: the shop comes back on the list it had.
    SelectList(currentList);
}

// SelectItem both tests and selects, so the first list that holds the item is already on it when
// it becomes current. An item in none of the lists changes nothing.
void ShopScreen::ShowItem(Item* item)
{
    for (int32_t i = 0; lists != nullptr && i < int32_t(lists->Length()); ++i)
        if (Checked(lists->Items()[i])->SelectItem(item))
        {
            SelectList(i);
            // Keeps a following Open from moving away to a new item instead of the one asked for.
            initialSelectionDone = true;
            return;
        }
}

// Undoes what the old state held, then takes what the new one needs. Entering the same state again
// runs both halves and restarts its time, so a second message gets its full two seconds.
void ShopScreen::SetState(int32_t next)
{
    GameController* controller = GameController::get_Instance();
    ShopItemList* list = get_CurrentList();
    // Runs while state still has its old value. Going from kPaying to kStockArriving drops the
    // lock here and takes it again below, within the same call.
    if (state == kPaying || state == kIconReturning)
        HoldLock(false);
    else if (state == kMessage)
    {
        if (controller != nullptr)
            controller->SetInputFocus(false);
        if (list != nullptr)
            list->SetLocked(false);
    }
    // State and time are changed before StartPayment, so the payment begins in kPaying at time
    // zero.
    state = next;
    stateTime = 0.0f;
    if (next == kPaying)
        StartPayment();
    else if (next == kStockArriving || next == kIconReturning)
        HoldLock(true);
    else if (next == kMessage)
    {
        if (controller != nullptr)
            controller->SetInputFocus(true);
        if (list != nullptr)
            list->SetLocked(true);
    }
}

// Takes or releases everything that could disturb a running sequence: game input, the current row,
// the tabs and the exit buttons. The blocker is added and removed under one name, which must stay
// the same for both.
void ShopScreen::HoldLock(bool hold)
{
    if (GameController* controller = GameController::get_Instance())
    {
        if (hold)
            controller->AddInputBlocker(S(L::kShopLockName));
        else
            controller->RemoveInputBlocker(S(L::kShopLockName));
    }
    if (ShopItemList* list = get_CurrentList())
        list->SetLocked(hold);
    // Goes through the stored categories rather than the lists, so tabs hidden on this platform
    // are included; empty entries are skipped.
    for (int64_t i = 0; categories != nullptr && i < int64_t(categories->Length()); ++i)
        if (ShopCategory* category = categories->Items()[i]; category != nullptr && QE::Object::op_Implicit(category->tab))
            category->tab->ShowUnavailable(hold);
    // The exit at the foot of the screen is under one of its panels.
    for (int64_t i = 0; panels != nullptr && i < int64_t(panels->Length()); ++i)
        if (MenuPanel* panel = panels->Items()[i]; QE::Object::op_Implicit(panel))
        {
            mrt::ArrayOf<ExitButton*>* exits = panel->get_gameObject()->GetComponentsInChildren<ExitButton>(true);
            for (int64_t k = 0; exits != nullptr && k < int64_t(exits->Length()); ++k)
                Checked(exits->Items()[k])->ShowUnavailable(hold);
        }
}

// The text is set before the panel appears. Tick hides the panel again and returns to browsing; on
// a closed shop the message is dropped.
void ShopScreen::ShowMessage(mrt::String* text)
{
    if (state == kClosed)
        return;
    Checked(messageText)->set_text(text);
    Checked(messagePanel)->Show();
    SetState(kMessage);
}

void ShopScreen::OnMessage(Item*, mrt::String* text)
{
    if (state != kClosed)
        ShowMessage(text);
}

// The changed item itself is not used: whichever it is, the whole current row and the details are
// refreshed.
void ShopScreen::OnItemsChanged(Item*)
{
    if (state == kClosed)
        return;
    if (ShopItemList* list = get_CurrentList())
        list->Refresh();
    RefreshInfo();
    if (onRefreshed != nullptr)
        onRefreshed->Invoke();
    if (MissionManager* missions = MissionManager::get_Instance())
    {
        missions->RemoveUncompletedGoals();
        missions->RefreshGoals();
    }
    // A message or popup stays until its own end. Other open states go back to browsing through
    // SetState, which also releases the lock held by kPaying or kIconReturning.
    if (state != kMessage && state != kPopup)
        SetState(kBrowsing);
}

// Outside the menu neither the state's time nor its work advances, so a delay such as the
// message's two seconds resumes where it stopped.
void ShopScreen::Update()
{
    GameController* controller = GameController::get_Instance();
    if (controller == nullptr || !controller->get_IsInMenu())
        return;
    float dt = QE::Time::get_deltaTime();
    stateTime += dt;
    Tick(dt);
}

void ShopScreen::TickSaleBadge(float dt)
{
    // A timer at or below zero means the badge has already come or none is due, which is what
    // makes the effect happen once per countdown.
    if (!QE::Object::op_Implicit(salePanel) || !salePanel->get_IsShown() || saleTimer <= 0.0f)
        return;
    // With 0.03 left and frames of 0.02, the first call leaves 0.01 and returns; the second
    // reaches -0.01 and shows the badge, and the third stops at the test above.
    saleTimer -= dt;
    if (saleTimer > 0.0f)
        return;
    SetActiveIfAny(saleBadge, true);
    SetActiveIfAny(saleBadgeExtra, true);
    if (QE::Object::op_Implicit(saleBadge))
    {
        QE::Transform* transform = saleBadge->get_transform();
        TweenManager::KillAllTweensWithTarget(transform);
        transform->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
        TweenManager::To(transform, 0.5f, TweenConfig::New()->Scale(0.25f, true)->SetEaseType(EaseType::Punch));
    }
    PlaySound(saleSound);
}

void ShopScreen::PulseButton(MenuButton* button)
{
    if (!QE::Object::op_Implicit(button))
        return;
    // Swings between 0.9 and 1.1 about every 2.1 seconds (2π / 3). The time is shared, so when
    // another button takes over the pulse goes on in the same phase.
    float s = 1.0f + 0.1f * std::sin(3.0f * pulseTime);
    button->get_transform()->set_localScale(QE::Vector3(s, s, s));
}

// Advances the current state by one frame; stateTime already includes dt when this is called.
void ShopScreen::Tick(float dt)
{
    switch (state)
    {
    case kOpening:
        if (stateTime > 0.1f)
        {
            ShowCurrentList();
            for (int64_t i = 0; panels != nullptr && i < int64_t(panels->Length()); ++i)
                Checked(panels->Items()[i])->Show();
            // ShowCurrentList may have opened the first-visit popup and moved to kPopup; that
            // state must not be overwritten here.
            if (state == kOpening)
                SetState(kBrowsing);
        }
        break;
    case kBrowsing:
    {
        TickSaleBadge(dt);
        pulseTime += dt;
        // Pulses at most one button, the next useful step for the selected item. The order
        // matters: a product is decided first, whether it is owned or not.
        if (Item* item = SelectedItem())
        {
            bool owned = item->IsUnlocked();
            RankManager* ranks = RankManager::get_Instance();
            // Without a rank manager the rank counts as 0, so an item that asks for a higher rank
            // does not pulse its unlock button.
            int32_t rank = ranks != nullptr ? ranks->get_Rank() : 0;
            if (IsProduct(item))
                PulseButton(productButton);
            else if (owned && !IsChosen(item))
                PulseButton(item->IsContentAvailable() ? equipButton : downloadButton);
            else if (!owned && !item->Hidden && get_Coins() >= item->get_Price() && rank >= item->MinRank &&
                     (item->RequiredItem == nullptr || item->RequiredItem->IsUnlocked()))
                PulseButton(unlockButton);
        }
        // The menu's music comes with the browsing, not seconds after it: the
        // menu opened with the title's music fading out, and an unlock's
        // sequence stopped it. Asked again every frame, a track that plays
        // goes on.
        GameController* controller = GameController::get_Instance();
        if (controller != nullptr)
            if (GameAudioManager* audio = GameAudioManager::get_Instance())
                audio->PlayMusic(controller->titleMusic, false);
        break;
    }
    // The sale badge's countdown goes on during a payment, while the button pulse stands still
    // because its time advances in browsing alone.
    case kPaying:
        TickSaleBadge(dt);
        TickPaying(dt);
        break;
    case kStockArriving:
    case kIconReturning:
        TickStock();
        break;
    case kGoalIconRising:
    case kGoalPanelShowing:
    case kGoalIconFlying:
    case kGoalRankScreen:
        TickGoalSlot();
        break;
    case kMessage:
        if (stateTime > 2.0f)
        {
            // Leaving kMessage through SetState gives back the input focus and unlocks the row,
            // which hiding the panel alone would not do here.
            Checked(messagePanel)->Hide();
            SetState(kBrowsing);
        }
        break;
    // kClosed and kPopup have no work per frame.
    default:
        break;
    }
}

namespace
{
// Besides the constructor, these flags also serve the two property getters at the end of the
// registration.
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
// Marks values of the running screen, which are not stored with its settings and begin anew with
// each screen object.
constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
} // namespace

// Serializable because the entries are stored inside the screen's categories array. The field
// names are part of the stored data, and KnownGroupNames builds its damage report with
// "groupNames", so the two have to stay alike.
MRT_CLASS(ShopCategory, mrt::Object, GameLiterals::kImage, "", "ShopCategory")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("tab", &ShopCategory::tab, mrt::kFieldPublic, kNeeded);
    c.Field("listPrefab", &ShopCategory::listPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("groupNames", &ShopCategory::groupNames);
    c.Field("firstVisitPopup", &ShopCategory::firstVisitPopup);
    // A bit mask matched against GetStoreCode; a value of 0 matches no platform, which hides the
    // category's tab and gives it no list.
    c.Field("platforms", &ShopCategory::platforms);
}

MRT_CLASS(PulseEffect, QE::MonoBehaviour, GameLiterals::kImage, "", "PulseEffect")
{
    // Marked as needed because Pulse uses it without testing for its absence first.
    c.Field("target", &PulseEffect::target, mrt::kFieldPublic, kNeeded);
    c.Method<&PulseEffect::Pulse>("Pulse");
}

// Makes the fields known by name for storage and the methods known by name for delegates and
// delayed calls. A handler bound in Awake has to be listed here.
MRT_CLASS(ShopScreen, QE::MonoBehaviour, GameLiterals::kImage, "", "ShopScreen")
{
    c.Field("panels", &ShopScreen::panels, mrt::kFieldPublic, kNeeded);
    c.Field("listRoot", &ShopScreen::listRoot, mrt::kFieldPublic, kNeeded);
    c.Field("categories", &ShopScreen::categories);
    c.Field("coinCounter", &ShopScreen::coinCounter);
    c.Field("messagePanel", &ShopScreen::messagePanel, mrt::kFieldPublic, kNeeded);
    c.Field("messageText", &ShopScreen::messageText, mrt::kFieldPublic, kNeeded);
    c.Field("backdropObject", &ShopScreen::backdropObject);
    c.Field("frameObject", &ShopScreen::frameObject);
    c.Field("titleLabel", &ShopScreen::titleLabel, mrt::kFieldPublic, kNeeded);
    c.Field("descriptionLabel", &ShopScreen::descriptionLabel, mrt::kFieldPublic, kNeeded);
    c.Field("statusLabel", &ShopScreen::statusLabel);
    c.Field("pipAnchor", &ShopScreen::pipAnchor, mrt::kFieldPublic, kNeeded);
    // Optional, unlike the anchor above: Awake makes no pips when it is absent.
    c.Field("pipPrefab", &ShopScreen::pipPrefab);
    c.Field("pipSpacing", &ShopScreen::pipSpacing);
    c.Field("pipCount", &ShopScreen::pipCount);
    c.Field("groupTutorialPrefab", &ShopScreen::groupTutorialPrefab);
    c.Field("stockPanel", &ShopScreen::stockPanel);
    c.Field("stockIcon", &ShopScreen::stockIcon);
    c.Field("stockCountLabel", &ShopScreen::stockCountLabel, mrt::kFieldPublic, kNeeded);
    c.Field("stockArriveSound", &ShopScreen::stockArriveSound);
    c.Field("flyDuration", &ShopScreen::flyDuration);
    c.Field("salePanel", &ShopScreen::salePanel);
    c.Field("saleAmountLabel", &ShopScreen::saleAmountLabel);
    c.Field("saleBadge", &ShopScreen::saleBadge);
    c.Field("saleBadgeExtra", &ShopScreen::saleBadgeExtra);
    c.Field("saleSound", &ShopScreen::saleSound);
    c.Field("saleDelay", &ShopScreen::saleDelay);
    c.Field("unlockButton", &ShopScreen::unlockButton);
    c.Field("equipButton", &ShopScreen::equipButton);
    c.Field("resetButton", &ShopScreen::resetButton);
    c.Field("productButton", &ShopScreen::productButton);
    c.Field("downloadButton", &ShopScreen::downloadButton);
    c.Field("affordableObject", &ShopScreen::affordableObject);
    c.Field("unaffordableObject", &ShopScreen::unaffordableObject);
    c.Field("equippedObject", &ShopScreen::equippedObject);
    c.Field("onlineObject", &ShopScreen::onlineObject);
    c.Field("offlineObject", &ShopScreen::offlineObject);
    c.Field("unlockSound", &ShopScreen::unlockSound);
    c.Field("errorSound", &ShopScreen::errorSound);
    c.Field("resetSound", &ShopScreen::resetSound);
    c.Field("equipSound", &ShopScreen::equipSound);
    c.Field("countSoundHolder", &ShopScreen::countSoundHolder);
    c.Field("coinStream", &ShopScreen::coinStream);
    c.Field("unlockEffectPrefab", &ShopScreen::unlockEffectPrefab);
    c.Field("downloadPopupPrefab", &ShopScreen::downloadPopupPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("firstOpenPopupPrefab", &ShopScreen::firstOpenPopupPrefab);
    c.Field("coinCounterPulse", &ShopScreen::coinCounterPulse);
    c.Field("linkPanel", &ShopScreen::linkPanel);
    c.Field("linkButton", &ShopScreen::linkButton);
    c.Field("linkPicture", &ShopScreen::linkPicture);
    c.Field("linkPanelDelay", &ShopScreen::linkPanelDelay);
    c.Field("onOpened", &ShopScreen::onOpened);
    c.Field("onClosed", &ShopScreen::onClosed);
    c.Field("onRefreshed", &ShopScreen::onRefreshed);
    // From here on the fields are run-time state, set by the code and not by the stored screen.
    c.Field("state", &ShopScreen::state, kRunTime);
    c.Field("stateTime", &ShopScreen::stateTime, kRunTime);
    c.Field("lists", &ShopScreen::lists, kRunTime);
    c.Field("currentList", &ShopScreen::currentList, kRunTime);
    c.Field("pips", &ShopScreen::pips, kRunTime);
    c.Field("saleTimer", &ShopScreen::saleTimer, kRunTime);
    c.Field("pulseTime", &ShopScreen::pulseTime, kRunTime);
    c.Field("coinsToCount", &ShopScreen::coinsToCount, kRunTime);
    c.Field("priceToCount", &ShopScreen::priceToCount, kRunTime);
    c.Field("linkUrl", &ShopScreen::linkUrl, kRunTime);
    c.Field("linkStoreId", &ShopScreen::linkStoreId, kRunTime);
    c.Field("linkItemName", &ShopScreen::linkItemName, kRunTime);
    c.Field("initialSelectionDone", &ShopScreen::initialSelectionDone, kRunTime);
    c.Field("unlockPending", &ShopScreen::unlockPending, kRunTime);
    c.Field("savedIconPosition", &ShopScreen::savedIconPosition, kRunTime);
    c.Field("savedIconScale", &ShopScreen::savedIconScale, kRunTime);
    c.Field("itemsChangedHandler", &ShopScreen::itemsChangedHandler, kRunTime);
    c.Field("messageHandler", &ShopScreen::messageHandler, kRunTime);
    c.StaticField("Instance", &ShopScreenStatics::Instance);
    c.Method<&ShopScreen::Constructor>(".ctor", kCtor);
    c.Method<&ShopScreen::get_Instance>("get_Instance", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ShopScreen::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&ShopScreen::Start>("Start", mrt::kMethodPrivate);
    c.Method<&ShopScreen::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&ShopScreen::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
    c.Method<&ShopScreen::Update>("Update", mrt::kMethodPrivate);
    c.Method<&ShopScreen::get_IsOpen>("get_IsOpen", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ShopScreen::Open>("Open");
    c.Method<&ShopScreen::Close>("Close");
    c.Method<&ShopScreen::SelectList>("SelectList");
    c.Method<&ShopScreen::ShowCurrentList>("ShowCurrentList");
    c.Method<&ShopScreen::SelectInitial>("SelectInitial");
    c.Method<&ShopScreen::ShowItem>("ShowItem");
    c.Method<&ShopScreen::SetState>("SetState");
    c.Method<&ShopScreen::ShowMessage>("ShowMessage");
    c.Method<&ShopScreen::OnMessage>("OnMessage");
    c.Method<&ShopScreen::OnItemsChanged>("OnItemsChanged");
    c.Method<&ShopScreen::RefreshInfo>("RefreshInfo");
    c.Method<&ShopScreen::OnUnlockPressed>("OnUnlockPressed");
    c.Method<&ShopScreen::Equip>("Equip");
    c.Method<&ShopScreen::OnResetPressed>("OnResetPressed");
    // Registered under the same literal that Close passes to CancelInvoke, so the name of the
    // delayed call and that of the method cannot drift apart.
    c.Method<&ShopScreen::ShowLinkPanel>(GameLiterals::kShopShowLinkPanel);
    c.Method<&ShopScreen::OnOpenLinkPressed>("OnOpenLinkPressed");
    c.Method<&ShopScreen::OnProductPressed>("OnProductPressed");
    c.Method<&ShopScreen::OnDownloadPressed>("OnDownloadPressed");
    c.Method<&ShopScreen::OnDownloadResult>("OnDownloadResult");
    c.Method<&ShopScreen::ShowPopup>("ShowPopup");
    c.Method<&ShopScreen::OnPopupClosed>("OnPopupClosed");
    c.Method<&ShopScreen::FinishUnlock>("FinishUnlock");
    c.Method<&ShopScreen::get_CurrentListIndex>("get_CurrentListIndex", kCtor);
    c.Method<&ShopScreen::get_CurrentList>("get_CurrentList", kCtor);
}
} // namespace Game
