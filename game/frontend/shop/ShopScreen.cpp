#include "game/frontend/shop/ShopScreen.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/menus/DialogPanel.h"
#include "game/frontend/goals/GoalRow.h"
#include "game/frontend/goals/GoalsPanel.h"
#include "game/frontend/menus/InterfaceSound.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/RankScreen.h"
#include "game/frontend/menus/ShadowText.h"
#include "game/frontend/shop/ItemDownloadPopup.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/AppManager.h"
#include "game/services/GameAudioManager.h"
#include "game/services/Goal.h"
#include "game/services/GameResourceManager.h"
#include "game/services/InstanceUtils.h"
#include "game/services/ItemKinds.h"
#include "game/services/MissionManager.h"
#include "game/services/RankManager.h"
#include "game/services/StockItem.h"
#include "game/services/StorePageBinding.h"
#include "platform/runtime/MrtFormat.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/device/Screen.h"
#include "scriptapi/text/TextMeshBindings.h"
#include <algorithm>
#include <cmath>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
constexpr int32_t kIPhonePlayer = 8;
constexpr int32_t kAndroidPlayer = 11;

mrt::String* S(const char* text) { return mrt::StringNew(text); }

mrt::String* Concat(mrt::String* a, mrt::String* b, mrt::String* c = nullptr)
{
    std::u16string out;
    for (mrt::String* part : {a, b, c})
        if (part != nullptr)
            out.append(part->chars, size_t(part->length));
    return mrt::StringNewUtf16(out.data(), int32_t(out.size()));
}

mrt::String* Lower(mrt::String* text)
{
    if (text == nullptr)
        return S("");
    std::u16string out(text->chars, size_t(text->length));
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return mrt::StringNewUtf16(out.data(), int32_t(out.size()));
}

bool IsEmpty(mrt::String* text) { return text == nullptr || text->length == 0; }

bool IsEqual(mrt::String* a, mrt::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->length == b->length && std::equal(a->chars, a->chars + a->length, b->chars);
}

mrt::String* FormatNumber(int32_t value)
{
    return mrt::StringFormat1(S(L::kShopNumberFormat), mrt::Box(mrt::GetClass<int32_t>(), &value));
}

void LogScreen()
{
    AnalyticsLogger::CallLogEvent(AnalyticsLogger::get_Instance(), S(L::kScreenEvent), S(L::kScreenKey),
                                  S(L::kShopScreenName));
}

void LogShop(const char* key, mrt::String* value)
{
    AnalyticsLogger::CallLogEvent(AnalyticsLogger::get_Instance(), S(L::kShopEvent), S(key), value);
}

void SetActive(QE::GameObject* object, bool active)
{
    if (QE::Object::op_Implicit(object))
        object->SetActive(active);
}

void SetButtonShown(MenuButton* button, bool shown)
{
    if (QE::Object::op_Implicit(button))
        button->get_gameObject()->SetActive(shown);
}

void PlaySound(SoundAsset* sound)
{
    if (GameAudioManager* audio = GameAudioManager::get_Instance())
        audio->PlaySound(sound);
}

bool IsProduct(Item* item) { return mrt::IsInstance(item, mrt::GetClass<Item_Product>()) != nullptr; }
bool IsStock(Item* item) { return mrt::IsInstance(item, mrt::GetClass<StockPackItem>()) != nullptr; }
} // namespace

void PulseEffect::Pulse()
{
    QE::Transform* transform = Checked(target);
    transform->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
    TweenManager::KillAllTweensWithTarget(transform);
    TweenManager::To(transform, 0.5f, TweenConfig::New()->Scale(0.2f, true)->SetEaseType(EaseType::Punch));
}

ShopScreenStatics& ShopScreen::Statics() { return *mrt::StaticFields<ShopScreenStatics>(mrt::GetClass<ShopScreen>()); }

void ShopScreen::Constructor()
{
    pipSpacing = 1.25f;
    pipCount = 5;
    flyDuration = 0.75f;
    saleDelay = 2.0f;
    linkPanelDelay = 0.5f;
}

void ShopScreen::Awake()
{
    Statics().Instance = this;
    auto bind = [this](MenuButton* button, const char* method) {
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
    itemsChangedHandler = BoundDelegate<ItemChangedHandler>(this, "OnItemsChanged", 1);
    messageHandler = BoundDelegate<ItemFailedHandler>(this, "OnMessage", 2);
    ItemManager::add_ItemChanged(itemsChangedHandler);
    ItemManager::add_ItemFailed(messageHandler);
    pips = mrt::ArrayNewOf<RankPip*>(mrt::GetClass<RankPip>(), QE::Object::op_Implicit(pipPrefab) ? pipCount : 0);
    for (int64_t i = 0; i < int64_t(pips->Length()); ++i)
        pips->Items()[i] = InstanceUtils::InstantiateUnder(pipPrefab, pipAnchor, true, false);
    LayoutCoinStream();
}

void ShopScreen::LayoutCoinStream()
{
    // The stream runs from the coin display near the top right corner of a
    // view 7.5 units high down to its pivot.
    if (!QE::Object::op_Implicit(coinStream) || !QE::Object::op_Implicit(countSoundHolder))
        return;
    float height = float(QE::Screen::get_height());
    float aspect = height > 0.0f ? float(QE::Screen::get_width()) / height : 1.0f;
    QE::Vector2 d(7.5f * aspect - 1.0f, 7.5f - 1.5f);
    float length = std::sqrt(d.x * d.x + d.y * d.y);
    countSoundHolder->get_transform()->set_localRotation(
        QE::Quaternion::Euler(0.0f, 0.0f, std::atan2(d.y, d.x) * 57.29578f));
    coinStream->get_transform()->set_localPosition(QE::Vector3(length, 0.0f, -2.0f));
    float speed = coinStream->get_startSpeed();
    if (speed != 0.0f)
        coinStream->set_startLifetime((length + 0.5f) / speed);
    coinStream->set_enableEmission(false);
}

void ShopScreen::SetStreamEmission(bool on)
{
    if (QE::Object::op_Implicit(coinStream))
        coinStream->set_enableEmission(on);
}

void ShopScreen::OnDestroy()
{
    if (itemsChangedHandler != nullptr)
        ItemManager::remove_ItemChanged(itemsChangedHandler);
    if (messageHandler != nullptr)
        ItemManager::remove_ItemFailed(messageHandler);
    if (Statics().Instance == this)
        Statics().Instance = nullptr;
}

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
        if ((category->platforms & code) == 0)
        {
            Checked(category->tab)->get_gameObject()->SetActive(false);
            continue;
        }
        QE::Transform* root = Checked(listRoot);
        ShopItemList* list = Checked(InstanceUtils::InstantiateUnder(category->listPrefab, root, true, false));
        list->get_transform()->set_position(root->get_position());
        list->get_transform()->set_rotation(root->get_rotation());
        list->Init(category->tab, category->groupNames);
        Checked(category->tab)->set_Index(next);
        lists->Items()[next++] = list;
    }
    currentList = 0;
}

void ShopScreen::OnEnable()
{
    GameController* controller = GameController::get_Instance();
    if (controller != nullptr && controller->get_IsInMenu() && lists != nullptr)
        SelectList(currentList);
}

int32_t ShopScreen::get_Coins() { return AppManager::get_Coins(); }

bool ShopScreen::HasInternet()
{
    return QE::Application::get_internetReachability() != QE::NetworkReachability::NotReachable;
}

int32_t ShopScreen::GetStoreCode()
{
    int32_t platform = int32_t(QE::Application::get_platform());
    return platform == kIPhonePlayer ? 1 : platform == kAndroidPlayer ? 2 : 16;
}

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
    state = kOpening;
    stateTime = 0.0f;
    LogScreen();
    SelectInitial();
    SetActive(backdropObject, true);
    SetActive(frameObject, true);
    if (onOpened != nullptr)
        onOpened->Invoke();
}

void ShopScreen::Close()
{
    if (state == kClosed)
        return;
    state = kClosed;
    LogScreen();
    for (int64_t i = 0; panels != nullptr && i < int64_t(panels->Length()); ++i)
        Checked(panels->Items()[i])->Hide();
    if (QE::Object::op_Implicit(stockPanel))
        stockPanel->HideImmediate();
    if (QE::Object::op_Implicit(stockIcon))
        GameResourceManager::ReleaseMaterialTexture(stockIcon);
    SetActive(backdropObject, false);
    SetActive(frameObject, false);
    if (QE::Object::op_Implicit(statusLabel))
        statusLabel->get_gameObject()->SetActive(false);
    if (QE::Object::op_Implicit(salePanel))
        salePanel->HideImmediate();
    if (ShopItemList* list = get_CurrentList())
    {
        if (ShopItemView* view = list->GetSelectedView())
            view->SetNew(false);
        list->SetShown(false);
    }
    CancelInvoke(S(L::kShopShowLinkPanel));
    if (QE::Object::op_Implicit(linkPanel))
        linkPanel->HideImmediate();
    if (onClosed != nullptr)
        onClosed->Invoke();
}

void ShopScreen::SelectList(int32_t index)
{
    if (index != currentList && state == kBrowsing)
        if (ShopItemList* list = get_CurrentList())
            if (ShopItemView* view = list->GetSelectedView())
                view->SetNew(false);
    currentList = index;
    for (int64_t i = 0; lists != nullptr && i < int64_t(lists->Length()); ++i)
    {
        ShopItemList* list = Checked(lists->Items()[i]);
        list->SetShown(false);
        Checked(list->tab)->SetSelected(i == index);
    }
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
    int64_t category = -1;
    for (int64_t i = 0, shown = 0; categories != nullptr && i < int64_t(categories->Length()); ++i)
        if ((categories->Items()[i]->platforms & GetStoreCode()) != 0 && shown++ == currentList)
            category = i;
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
        initialSelectionDone = true;
        for (int32_t i = 0; i < int32_t(lists->Length()); ++i)
        {
            ShopItemList* list = Checked(lists->Items()[i]);
            int32_t index = list->FindFirstNew();
            if (index < 0)
                continue;
            SelectList(i);
            list->Select(index);
            RefreshInfo();
            return;
        }
    }
    SelectList(currentList);
}

void ShopScreen::ShowItem(Item* item)
{
    for (int32_t i = 0; lists != nullptr && i < int32_t(lists->Length()); ++i)
        if (Checked(lists->Items()[i])->SelectItem(item))
        {
            SelectList(i);
            initialSelectionDone = true;
            return;
        }
}

void ShopScreen::SetState(int32_t next)
{
    GameController* controller = GameController::get_Instance();
    ShopItemList* list = get_CurrentList();
    if (state == kPaying || state == kIconReturning)
    {
        if (controller != nullptr)
            controller->RemoveInputBlocker(S(L::kShopLockName));
        if (list != nullptr)
            list->SetLocked(false);
    }
    else if (state == kMessage)
    {
        if (controller != nullptr)
            controller->SetInputFocus(false);
        if (list != nullptr)
            list->SetLocked(false);
    }
    state = next;
    stateTime = 0.0f;
    if (next == kPaying)
        StartPayment();
    else if (next == kStockArriving || next == kIconReturning)
    {
        if (controller != nullptr)
            controller->AddInputBlocker(S(L::kShopLockName));
        if (list != nullptr)
            list->SetLocked(true);
    }
    else if (next == kMessage)
    {
        if (controller != nullptr)
            controller->SetInputFocus(true);
        if (list != nullptr)
            list->SetLocked(true);
    }
}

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
    if (state != kMessage && state != kPopup)
        SetState(kBrowsing);
}

void ShopScreen::HideActionButtons()
{
    for (MenuButton* button : {unlockButton, equipButton, productButton, downloadButton})
        if (QE::Object::op_Implicit(button))
        {
            button->get_gameObject()->SetActive(false);
            button->get_transform()->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
        }
    pulseTime = 0.0f;
}

void ShopScreen::RefreshInfo()
{
    Item* item = SelectedItem();
    if (item == nullptr)
        return;
    Checked(titleLabel)->set_Text(item->Title);
    Checked(descriptionLabel)->set_Text(item->Description);
    descriptionLabel->set_Scale(item->DescriptionScale);

    ShopItemList* list = get_CurrentList();
    ItemGroup* group = list->GroupOf(list->get_SelectedIndex());
    bool stock = IsStock(item);
    bool owned = item->IsUnlocked();
    bool ready = item->IsContentAvailable();
    bool online = HasInternet();
    mrt::String* status = nullptr;
    bool lastCase = false;
    HideActionButtons();
    SetActive(equippedObject, false);
    SetButtonShown(resetButton, false);
    SetActive(affordableObject, false);
    SetActive(unaffordableObject, false);
    SetActive(onlineObject, false);
    SetActive(offlineObject, false);
    RankManager* ranks = RankManager::get_Instance();
    int32_t rank = ranks != nullptr ? ranks->get_Rank() : 0;
    if (!stock && IsChosen(item))
    {
        SetActive(equippedObject, true);
        SetButtonShown(resetButton, group != nullptr && group->ItemAt(group->DefaultIndex) != item);
    }
    else if (!stock && IsProduct(item))
        SetButtonShown(productButton, true);
    else if (!stock && owned)
    {
        if (ready)
            SetButtonShown(equipButton, true);
        else
        {
            SetButtonShown(downloadButton, true);
            SetActive(online ? onlineObject : offlineObject, true);
        }
    }
    else if (!stock && item->Hidden)
        status = S(L::kShopUnavailableText);
    else if (!stock && rank < item->MinRank)
    {
        Rank* info = nullptr;
        if (ranks != nullptr && ranks->Ranks != nullptr && item->MinRank >= 0 && item->MinRank < int32_t(ranks->Ranks->Length()))
            info = ranks->Ranks->Items()[item->MinRank];
        int32_t required = item->MinRank;
        status = mrt::StringFormat2(S(L::kShopRankFormat), mrt::Box(mrt::GetClass<int32_t>(), &required),
                                    info != nullptr ? info->Title : S(""));
    }
    else if (!stock && item->RequiredItem != nullptr && !item->RequiredItem->IsUnlocked())
        status = Concat(S(L::kShopRequiresPrefix), item->RequiredItem->Title, S(L::kShopRequiresSuffix));
    else
    {
        lastCase = true;
        SetButtonShown(unlockButton, true);
        bool affordable = get_Coins() >= item->get_Price() && (stock || ready || online);
        SetActive(affordable ? affordableObject : unaffordableObject, true);
    }
    if (QE::Object::op_Implicit(statusLabel))
    {
        statusLabel->get_gameObject()->SetActive(status != nullptr);
        if (status != nullptr)
            statusLabel->set_Text(status);
    }

    if (lastCase && !stock && state != kClosed && item->BasePrice > item->get_Price() && QE::Object::op_Implicit(salePanel))
    {
        salePanel->Show();
        Checked(saleAmountLabel)->set_Text(FormatNumber(item->BasePrice - item->get_Price()));
        SetActive(saleBadge, false);
        SetActive(saleBadgeExtra, false);
        saleTimer = saleDelay;
    }
    else if (QE::Object::op_Implicit(salePanel))
        salePanel->HideImmediate();

    if (QE::Object::op_Implicit(stockPanel))
    {
        auto* pack = static_cast<StockPackItem*>(mrt::IsInstance(item, mrt::GetClass<StockPackItem>()));
        if (pack != nullptr && pack->Stock != nullptr)
        {
            stockPanel->Show();
            if (QE::Object::op_Implicit(stockIcon) && item->TextureName != nullptr)
                GameResourceManager::SetMaterialTexture(stockIcon, item->TextureName);
            Checked(stockCountLabel)->set_Text(FormatNumber(pack->Stock->get_Count()));
        }
        else
        {
            if (QE::Object::op_Implicit(stockIcon))
                GameResourceManager::ReleaseMaterialTexture(stockIcon);
            stockPanel->HideImmediate();
        }
    }

    int32_t goals = item->GoalCount();
    int32_t done = 0;
    for (int32_t j = 0; j < goals; ++j)
        if (Goal* goal = item->Goals->Items()[j]; goal != nullptr && goal->IsCompleted())
            ++done;
    for (int32_t j = 0; pips != nullptr && j < int32_t(pips->Length()); ++j)
    {
        RankPip* pip = Checked(pips->Items()[j]);
        pip->get_gameObject()->SetActive(j < goals);
        if (j >= goals)
            continue;
        pip->SetOn(j < done);
        QE::Vector3 anchor = Checked(pipAnchor)->get_position();
        anchor.x += -pipSpacing * float(goals - 1) / 2.0f + float(j) * pipSpacing;
        pip->get_transform()->set_position(anchor);
    }

    CancelInvoke(S(L::kShopShowLinkPanel));
    Invoke(S(L::kShopShowLinkPanel), linkPanelDelay);

    // The one-time explanation of the tutorial group, over the browsing.
    if (group != nullptr && IsEqual(group->Name, S(L::kShopTutorialGroup)) && state == kBrowsing &&
        QE::Object::op_Implicit(groupTutorialPrefab) && AppManager::GetIntOrDefault(S(L::kShopTutorialKey), 0) == 0)
    {
        ShowPopup(groupTutorialPrefab);
        AppManager::SetInt(S(L::kShopTutorialKey), 1);
        list->Select(list->get_SelectedIndex());
    }
}

void ShopScreen::ShowLinkPanel()
{
    Item* item = SelectedItem();
    mrt::String* link = item != nullptr ? item->GetPromoText() : nullptr;
    if (item == nullptr || IsEmpty(item->PromoTexture) || IsEmpty(link))
    {
        if (QE::Object::op_Implicit(linkPanel))
            linkPanel->Hide();
        return;
    }
    if (QE::Object::op_Implicit(linkPicture))
    {
        GameResourceManager::ReleaseMaterialTexture(linkPicture);
        GameResourceManager::SetMaterialTexture(linkPicture, item->PromoTexture);
    }
    linkUrl = link;
    linkStoreId = QE::Object::op_Implicit(item->PromoExtra) ? item->PromoExtra->get_name() : nullptr;
    linkItemName = item->get_name();
    if (QE::Object::op_Implicit(linkPanel))
        linkPanel->Show();
}

void ShopScreen::OnOpenLinkPressed()
{
    LogShop(L::kShopLinkKey, linkItemName != nullptr ? linkItemName : S(""));
    if (!IsEmpty(linkStoreId) && StorePageBinding::get_SystemHasProductPage())
        StorePageBinding::ShowProductPage(linkStoreId, S(""));
    else if (!IsEmpty(linkUrl))
        QE::Application::OpenURL(linkUrl);
}

void ShopScreen::OnUnlockPressed()
{
    Item* item = SelectedItem();
    if (item == nullptr)
        return;
    bool owned = item->IsUnlocked();
    if (!owned && get_Coins() >= item->get_Price())
    {
        if (item->IsContentAvailable() || HasInternet())
            SetState(kPaying);
        else
            ShowMessage(Concat(S(L::kShopOfflineUnlockPrefix), item->Title));
        return;
    }
    if (QE::Object::op_Implicit(unlockButton))
        TweenManager::To(unlockButton->get_transform(), 0.3f,
                         TweenConfig::New()->Shake(QE::Vector3(0.0f, 0.0f, 25.0f), 4, 1, false));
    PlaySound(errorSound);
    if (QE::Object::op_Implicit(coinCounterPulse))
        coinCounterPulse->Pulse();
}

void ShopScreen::Equip()
{
    Item* item = SelectedItem();
    ShopItemList* list = get_CurrentList();
    if (item == nullptr || list == nullptr)
        return;
    LogShop(L::kShopEquipKey, Lower(item->get_name()));
    list->StoreSelection();
}

void ShopScreen::OnResetPressed()
{
    Item* item = SelectedItem();
    ShopItemList* list = get_CurrentList();
    if (item == nullptr || list == nullptr)
        return;
    LogShop(L::kShopResetKey, item->get_name());
    list->SelectDefault();
    PlaySound(resetSound);
}

void ShopScreen::OnProductPressed()
{
    Item* item = SelectedItem();
    if (item == nullptr)
        return;
    if (!IsProduct(item))
    {
        QE::Debug::LogError(Concat(S("Not a product: "), item->get_name()));
        return;
    }
    mrt::String* link = item->GetPromoText();
    if (link != nullptr && link->length > 0)
        QE::Application::OpenURL(link);
}

void ShopScreen::OnDownloadPressed()
{
    if (!HasInternet())
    {
        PlaySound(errorSound);
        ShowMessage(S(L::kShopOfflineDownloadText));
        RefreshInfo();
        return;
    }
    auto* popup = static_cast<QE::GameObject*>(QE::Object::Instantiate(Checked(downloadPopupPrefab)));
    ItemDownloadPopup* dialog = Checked(Checked(popup)->GetComponent<ItemDownloadPopup>());
    dialog->Setup(SelectedItem());
    dialog->ResultCallback = BoundDelegate<ContentCallback>(this, "OnDownloadResult", 2);
    SetState(kDownloading);
}

void ShopScreen::OnDownloadResult(bool success, mrt::String* message)
{
    if (success)
    {
        Equip();
        SetState(kBrowsing);
        return;
    }
    ShowMessage(message);
    RefreshInfo();
}

void ShopScreen::ShowPopup(QE::GameObject* prefab)
{
    QE::GameObject* popup = static_cast<QE::GameObject*>(QE::Object::Instantiate(Checked(prefab)));
    Checked(Checked(popup)->GetComponent<DialogPanel>())->Open(BoundDelegate<PanelCallback>(this, "OnPopupClosed", 0));
    SetState(kPopup);
}

void ShopScreen::OnPopupClosed()
{
    if (unlockPending)
    {
        unlockPending = false;
        FinishUnlock();
    }
    else
        SetState(kBrowsing);
}

void ShopScreen::FinishUnlock()
{
    Item* unlocked = SelectedItem();
    ItemManager* manager = ItemManager::get_Instance();
    for (int32_t g = 0; manager != nullptr && g < manager->GroupCount(); ++g)
    {
        ItemGroup* group = Checked(manager->Groups->Items()[g]);
        for (int32_t i = 0; i < group->ItemCount(); ++i)
            if (Item* item = group->ItemAt(i); item != nullptr && item->RequiredItem == unlocked)
            {
                // The group shows it as its choice without storing it.
                group->SelectedIndex = i;
                group->SelectedItem = item;
                break;
            }
    }
    if (unlocked != nullptr && unlocked->IsContentAvailable())
    {
        Equip();
        SetState(kBrowsing);
    }
    else
        OnDownloadPressed();
}

float ShopScreen::CountRate(float a, float b, float c, float d, float value)
{
    float t = std::clamp((value - a) / (b - a), 0.0f, 1.0f);
    return value / (c + (d - c) * t);
}

float ShopScreen::StreamLifetime()
{
    // The coins take the stream's start lifetime to arrive; without a stream
    // the price counts from the start.
    return QE::Object::op_Implicit(coinStream) ? coinStream->get_startLifetime() : 0.0f;
}

void ShopScreen::StartPayment()
{
    Item* item = Checked(SelectedItem());
    ShopItemList* list = Checked(get_CurrentList());
    if (GameController* controller = GameController::get_Instance())
        controller->AddInputBlocker(S(L::kShopLockName));
    list->SetLocked(true);
    priceToCount = coinsToCount = item->get_Price();
    SetButtonShown(unlockButton, false);
    SetStreamEmission(true);
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (QE::Object::op_Implicit(countSoundHolder) && audio != nullptr && audio->get_SoundOn())
        if (auto* source = countSoundHolder->GetComponent<QE::AudioSource>())
            source->Play();
    if (audio != nullptr)
        audio->StopMusic();
    if (auto* pack = static_cast<StockPackItem*>(mrt::IsInstance(item, mrt::GetClass<StockPackItem>())))
        Checked(pack->Stock)->set_Count(pack->Stock->get_Count() + pack->Amount);
    else
        item->SetUnlocked(true);
    item->MarkSeen(false);
    // The coins are spent and saved before the animation: leaving the menu
    // during the sequence leaves the unlock complete.
    AppManager::AddCoins(-item->get_Price());
    AppManager::SaveIfDirty();
    if (QE::Object::op_Implicit(coinCounter))
        coinCounter->set_enabled(false);
    ItemManager* manager = ItemManager::get_Instance();
    int32_t unlockedCount = manager != nullptr ? manager->CountUnlockedPriced() : 0;
    AnalyticsLogger::CallLogEvent(AnalyticsLogger::get_Instance(), S(L::kShopEvent), S(L::kShopUnlockKey),
                                  Lower(item->get_name()), S(L::kShopUnlockedCountKey),
                                  mrt::StringFormat1(S("{0}"), mrt::Box(mrt::GetClass<int32_t>(), &unlockedCount)));
}

void ShopScreen::TickPaying(float dt)
{
    Item* item = Checked(SelectedItem());
    ShopItemView* view = Checked(get_CurrentList()->GetSelectedView());
    int32_t price = item->get_Price();
    // A price of nothing is paid at once.
    if (price <= 0)
    {
        coinsToCount = priceToCount = 0;
        SetStreamEmission(false);
        CompletePayment();
        return;
    }
    float rate = CountRate(1000.0f, 10000.0f, 1.0f, 3.0f, float(price));
    int32_t step = int32_t(std::ceil(rate * dt));
    if (QE::Object::op_Implicit(countSoundHolder))
        if (auto* source = countSoundHolder->GetComponent<QE::AudioSource>())
            source->set_pitch(1.0f + 0.01f * stateTime);
    if (coinsToCount > 0)
    {
        coinsToCount -= std::min(coinsToCount, step);
        if (QE::Object::op_Implicit(coinCounter))
            coinCounter->set_Text(FormatNumber(coinsToCount + get_Coins()));
        if (coinsToCount == 0)
            SetStreamEmission(false);
    }
    float lifetime = StreamLifetime();
    if (stateTime <= lifetime)
        return;
    priceToCount -= std::min(priceToCount, step);
    if (QE::Object::op_Implicit(view->priceLabel))
        view->priceLabel->set_Text(FormatNumber(priceToCount));
    float angle = QE::Random::Range(-5.0f, 5.0f);
    QE::Quaternion tremble = QE::Quaternion::Euler(0.0f, 0.0f, angle);
    if (QE::Object::op_Implicit(view->lockedObject))
    {
        view->lockedObject->get_transform()->set_localRotation(tremble);
        float progress = std::clamp((stateTime - lifetime) / (float(price) / rate), 0.0f, 1.0f);
        float scale = 1.0f + 0.1f * progress;
        view->lockedObject->get_transform()->set_localScale(QE::Vector3(scale, scale, scale));
        if (QE::Object::op_Implicit(view->dissolveRenderer))
            view->dissolveRenderer->get_material()->SetFloat(S(L::kShopDissolveProperty), 1.0f - progress);
    }
    if (QE::Object::op_Implicit(view->trembleTransform))
        view->trembleTransform->set_localRotation(tremble);
    if (priceToCount == 0)
        CompletePayment();
}

void ShopScreen::CompletePayment()
{
    Item* item = Checked(SelectedItem());
    ShopItemList* list = Checked(get_CurrentList());
    ShopItemView* view = Checked(list->GetSelectedView());
    if (QE::Object::op_Implicit(view->trembleTransform))
        view->trembleTransform->set_localRotation(QE::Quaternion::get_identity());
    ItemGroup* group = list->GroupOf(list->get_SelectedIndex());
    view->Refresh(group != nullptr ? group->get_SelectedItem() : nullptr);
    if (QE::Object::op_Implicit(view->unlockedObject))
        TweenManager::From(view->unlockedObject->get_transform(), 0.5f, TweenConfig::New()->Scale(0.0f, false));
    if (QE::Object::op_Implicit(countSoundHolder))
        if (auto* source = countSoundHolder->GetComponent<QE::AudioSource>())
            source->Stop();
    PlaySound(unlockSound);
    if (QE::Object::op_Implicit(unlockEffectPrefab))
        InstanceUtils::InstantiateUnderWith(unlockEffectPrefab, view->get_transform(), true);
    if (QE::Object::op_Implicit(coinCounter))
        coinCounter->set_enabled(true);

    QE::Transform* icon = QE::Object::op_Implicit(view->icon) ? view->icon->get_transform() : nullptr;
    if (IsStock(item) && icon != nullptr)
    {
        SetActive(view->lockedObject, false);
        SetActive(view->priceTag, false);
        savedIconPosition = icon->get_localPosition();
        savedIconScale = icon->get_localScale();
        QE::Transform* target = Checked(stockIcon)->get_transform();
        TweenManager::To(icon, flyDuration,
                         TweenConfig::New()->Position(target->get_position() + QE::Vector3(0.0f, 0.0f, -1.0f), false)
                             ->SetEaseType(EaseType::QuadIn));
        TweenManager::To(icon, flyDuration, TweenConfig::New()->Scale(target->get_localScale(), false));
        PlaySound(stockArriveSound);
        SetState(kStockArriving);
        return;
    }
    if (mrt::IsInstance(item, mrt::GetClass<GoalSkipItem>()) != nullptr && icon != nullptr)
    {
        savedIconPosition = icon->get_localPosition();
        savedIconScale = icon->get_localScale();
        icon->set_parent(nullptr);
        TweenManager::To(icon, 0.5f, TweenConfig::New()->LocalPosition(QE::Vector3(0.0f, 2.0f, 0.0f), true));
        for (int64_t i = 0; panels != nullptr && i < int64_t(panels->Length()); ++i)
            Checked(panels->Items()[i])->Hide();
        SetState(kGoalIconRising);
        return;
    }
    auto* popup = static_cast<QE::GameObject*>(mrt::IsInstance(item->MenuDetail, mrt::GetClass<QE::GameObject>()));
    if (QE::Object::op_Implicit(popup))
    {
        unlockPending = true;
        ShowPopup(popup);
        return;
    }
    FinishUnlock();
}

void ShopScreen::TickStock()
{
    Item* item = Checked(SelectedItem());
    ShopItemView* view = Checked(get_CurrentList()->GetSelectedView());
    QE::Renderer* icon = Checked(view->icon);
    if (state == kStockArriving)
    {
        if (stateTime <= flyDuration)
            return;
        if (auto* pack = static_cast<StockPackItem*>(mrt::IsInstance(item, mrt::GetClass<StockPackItem>())))
            Checked(stockCountLabel)->set_Text(FormatNumber(Checked(pack->Stock)->get_Count()));
        icon->set_enabled(false);
        QE::Transform* counter = Checked(stockPanel)->get_transform();
        counter->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
        TweenManager::To(counter, 0.5f, TweenConfig::New()->Scale(0.25f, true)->SetEaseType(EaseType::Punch));
        PlaySound(item->SelectSound);
        SetState(kIconReturning);
        return;
    }
    if (stateTime <= 0.5f)
        return;
    icon->set_enabled(true);
    QE::Transform* transform = icon->get_transform();
    TweenManager::KillAllTweensWithTarget(transform);
    transform->set_localPosition(savedIconPosition);
    transform->set_localScale(savedIconScale);
    SetActive(view->priceTag, true);
    SetActive(view->lockedObject, true);
    TweenManager::From(transform, 0.5f, TweenConfig::New()->Scale(0.0f, false));
    if (QE::Object::op_Implicit(view->lockedObject))
        TweenManager::From(view->lockedObject->get_transform(), 0.5f, TweenConfig::New()->Scale(0.0f, false));
    RefreshInfo();
    SetState(kBrowsing);
}

void ShopScreen::TickGoalSlot()
{
    auto* item = static_cast<GoalSkipItem*>(mrt::IsInstance(Checked(SelectedItem()), mrt::GetClass<GoalSkipItem>()));
    ShopItemList* list = Checked(get_CurrentList());
    ShopItemView* view = Checked(list->GetSelectedView());
    QE::Renderer* icon = Checked(view->icon);
    QE::Transform* transform = icon->get_transform();
    GoalsPanel* goals = GoalsPanel::get_Instance();
    GoalRow* row = nullptr;
    if (goals != nullptr && item != nullptr && goals->get_Rows() != nullptr && item->GoalIndex >= 0 &&
        item->GoalIndex < goals->get_Rows()->size)
        row = goals->get_Rows()->items->Items()[item->GoalIndex];
    switch (state)
    {
    case kGoalIconRising:
        if (stateTime > 1.0f)
        {
            Checked(goals)->Show(0, true);
            SetState(kGoalPanelShowing);
        }
        return;
    case kGoalPanelShowing:
        if (stateTime > 0.5f)
        {
            if (row != nullptr && QE::Object::op_Implicit(row->newBadge))
            {
                QE::Transform* mark = row->newBadge->get_transform();
                TweenManager::To(transform, 0.5f, TweenConfig::New()->Position(mark->get_position(), false));
                TweenManager::To(transform, 0.5f, TweenConfig::New()->Scale(mark->get_lossyScale(), false));
            }
            SetState(kGoalIconFlying);
        }
        return;
    case kGoalIconFlying:
        if (stateTime > 0.5f)
        {
            if (row != nullptr)
                SetActive(row->newBadge, true);
            icon->set_enabled(false);
            MissionManager* missions = MissionManager::get_Instance();
            GoalList* list = missions != nullptr ? missions->get_Goals() : nullptr;
            if (list != nullptr && item != nullptr && item->GoalIndex >= 0 && item->GoalIndex < list->size)
                Checked(list->items->Items()[item->GoalIndex])->Complete();
            if (RankScreen* rank = RankScreen::get_Instance())
            {
                rank->UpdatePending();
                rank->Open();
            }
            SetState(kGoalRankScreen);
        }
        return;
    default:
        break;
    }
    RankScreen* rank = RankScreen::get_Instance();
    PopupManager* popups = PopupManager::get_Instance();
    if ((rank != nullptr && rank->get_IsOpen()) || (popups != nullptr && popups->get_IsShowing()))
        return;
    transform->set_parent(view->get_transform());
    TweenManager::KillAllTweensWithTarget(transform);
    transform->set_localPosition(savedIconPosition);
    transform->set_localScale(savedIconScale);
    icon->set_enabled(true);
    list->Refresh();
    for (int64_t i = 0; panels != nullptr && i < int64_t(panels->Length()); ++i)
        Checked(panels->Items()[i])->Show();
    SetState(kBrowsing);
}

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
    if (!QE::Object::op_Implicit(salePanel) || !salePanel->get_IsShown() || saleTimer <= 0.0f)
        return;
    saleTimer -= dt;
    if (saleTimer > 0.0f)
        return;
    SetActive(saleBadge, true);
    SetActive(saleBadgeExtra, true);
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
    float s = 1.0f + 0.1f * std::sin(3.0f * pulseTime);
    button->get_transform()->set_localScale(QE::Vector3(s, s, s));
}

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
            if (state == kOpening)
                SetState(kBrowsing);
        }
        break;
    case kBrowsing:
    {
        TickSaleBadge(dt);
        pulseTime += dt;
        if (Item* item = SelectedItem())
        {
            bool owned = item->IsUnlocked();
            RankManager* ranks = RankManager::get_Instance();
            int32_t rank = ranks != nullptr ? ranks->get_Rank() : 0;
            if (IsProduct(item))
                PulseButton(productButton);
            else if (owned && !IsChosen(item))
                PulseButton(item->IsContentAvailable() ? equipButton : downloadButton);
            else if (!owned && !item->Hidden && get_Coins() >= item->get_Price() && rank >= item->MinRank &&
                     (item->RequiredItem == nullptr || item->RequiredItem->IsUnlocked()))
                PulseButton(unlockButton);
        }
        GameController* controller = GameController::get_Instance();
        if (stateTime >= 1.5f && controller != nullptr)
            if (GameAudioManager* audio = GameAudioManager::get_Instance())
                audio->PlayMusic(controller->titleMusic, false);
        break;
    }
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
            Checked(messagePanel)->Hide();
            SetState(kBrowsing);
        }
        break;
    default:
        break;
    }
}

namespace
{
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
} // namespace

MRT_CLASS(ShopCategory, mrt::Object, GameLiterals::kImage, "", "ShopCategory")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("tab", &ShopCategory::tab);
    c.Field("listPrefab", &ShopCategory::listPrefab);
    c.Field("groupNames", &ShopCategory::groupNames);
    c.Field("firstVisitPopup", &ShopCategory::firstVisitPopup);
    c.Field("platforms", &ShopCategory::platforms);
}

MRT_CLASS(PulseEffect, QE::MonoBehaviour, GameLiterals::kImage, "", "PulseEffect")
{
    c.Field("target", &PulseEffect::target);
    c.Method<&PulseEffect::Pulse>("Pulse");
}

MRT_CLASS(ShopScreen, QE::MonoBehaviour, GameLiterals::kImage, "", "ShopScreen")
{
    c.Field("panels", &ShopScreen::panels);
    c.Field("listRoot", &ShopScreen::listRoot);
    c.Field("categories", &ShopScreen::categories);
    c.Field("coinCounter", &ShopScreen::coinCounter);
    c.Field("messagePanel", &ShopScreen::messagePanel);
    c.Field("messageText", &ShopScreen::messageText);
    c.Field("backdropObject", &ShopScreen::backdropObject);
    c.Field("frameObject", &ShopScreen::frameObject);
    c.Field("titleLabel", &ShopScreen::titleLabel);
    c.Field("descriptionLabel", &ShopScreen::descriptionLabel);
    c.Field("statusLabel", &ShopScreen::statusLabel);
    c.Field("pipAnchor", &ShopScreen::pipAnchor);
    c.Field("pipPrefab", &ShopScreen::pipPrefab);
    c.Field("pipSpacing", &ShopScreen::pipSpacing);
    c.Field("pipCount", &ShopScreen::pipCount);
    c.Field("groupTutorialPrefab", &ShopScreen::groupTutorialPrefab);
    c.Field("stockPanel", &ShopScreen::stockPanel);
    c.Field("stockIcon", &ShopScreen::stockIcon);
    c.Field("stockCountLabel", &ShopScreen::stockCountLabel);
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
    c.Field("downloadPopupPrefab", &ShopScreen::downloadPopupPrefab);
    c.Field("firstOpenPopupPrefab", &ShopScreen::firstOpenPopupPrefab);
    c.Field("coinCounterPulse", &ShopScreen::coinCounterPulse);
    c.Field("linkPanel", &ShopScreen::linkPanel);
    c.Field("linkButton", &ShopScreen::linkButton);
    c.Field("linkPicture", &ShopScreen::linkPicture);
    c.Field("linkPanelDelay", &ShopScreen::linkPanelDelay);
    c.Field("onOpened", &ShopScreen::onOpened);
    c.Field("onClosed", &ShopScreen::onClosed);
    c.Field("onRefreshed", &ShopScreen::onRefreshed);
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
