// What the shop screen's action buttons do (unlock, equip, reset, product,
// download) and the unlock that coins pay for: the coin stream, the counting
// of coins and price, and the stock and goal sequences after it.
#include "game/frontend/shop/ShopScreen.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/SaturatingSum.h"
#include "game/frontend/TweenConfig.h"
#include "game/frontend/TweenManager.h"
#include "game/frontend/goals/GoalRow.h"
#include "game/frontend/goals/GoalsPanel.h"
#include "game/frontend/menus/DialogPanel.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/frontend/menus/RankScreen.h"
#include "game/frontend/menus/ShadowText.h"
#include "game/frontend/shop/ItemDownloadPopup.h"
#include "game/frontend/shop/ShopScreenInternal.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/AppManager.h"
#include "game/services/GameAudioManager.h"
#include "game/services/Goal.h"
#include "game/services/InstanceUtils.h"
#include "game/services/ItemKinds.h"
#include "game/services/MissionManager.h"
#include "game/services/StockItem.h"
#include "platform/runtime/MrtFormat.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/device/Screen.h"
#include <algorithm>
#include <cmath>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

using namespace ShopScreenInternal;

namespace
{
// The mission manager's goal at the slot's index; none outside its list.
Goal* SlotGoal(GoalSkipItem* slot)
{
    MissionManager* missions = MissionManager::get_Instance();
    GoalList* list = missions != nullptr ? missions->get_Goals() : nullptr;
    if (list == nullptr || slot == nullptr || slot->GoalIndex < 0 || slot->GoalIndex >= list->size)
        return nullptr;
    return list->items->Items()[slot->GoalIndex];
}
} // namespace

void ShopScreen::LayoutCoinStream()
{
    // The stream runs from the coin display near the top right corner of a
    // view 7.5 units high down to its pivot.
    if (!QE::Object::op_Implicit(coinStream) || !QE::Object::op_Implicit(countSoundHolder))
        return;
    float height = float(QE::Screen::get_height());
    float aspect = height > 0.0f ? float(QE::Screen::get_width()) / height : 1.0f;
    // The vector from the pivot to the coin display. On a 1920 by 1080 screen the aspect is 1.78,
    // d is about (12.33, 6), the length 13.7 and the angle below about 26 degrees.
    QE::Vector2 d(7.5f * aspect - 1.0f, 7.5f - 1.5f);
    float length = std::sqrt(d.x * d.x + d.y * d.y);
    countSoundHolder->get_transform()->set_localRotation(
        QE::Quaternion::Euler(0.0f, 0.0f, std::atan2(d.y, d.x) * 57.29578f));
    coinStream->get_transform()->set_localPosition(QE::Vector3(length, 0.0f, -2.0f));
    float speed = coinStream->get_startSpeed();
    // Lifetime is distance over speed, with half a unit added: 14.2 units at a speed of 10 give
    // about 1.42 seconds. StreamLifetime hands this value to TickPaying as the delay before the
    // price starts counting, so changing the speed also shifts that moment. A speed of 0 keeps the
    // lifetime as it is.
    if (speed != 0.0f)
        coinStream->set_startLifetime((length + 0.5f) / speed);
    coinStream->set_enableEmission(false);
}

void ShopScreen::SetStreamEmission(bool on)
{
    if (QE::Object::op_Implicit(coinStream))
        coinStream->set_enableEmission(on);
}

// A tap ends in one of three ways: the payment starts, a message says that the item needs a
// connection, or the tap is refused with a shake, a sound and a pulse of the coin counter. An item
// already owned is refused like one that costs too much, so no second payment starts for it.
void ShopScreen::OnUnlockPressed()
{
    Item* item = SelectedItem();
    if (item == nullptr)
        return;
    bool owned = item->IsUnlocked();
    if (!owned && get_Coins() >= item->get_Price())
    {
        // Checked before any coin is spent, because FinishUnlock downloads missing content
        // straight after the payment.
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

// Makes the selected item the stored choice of its list. Besides the button, a finished download
// and FinishUnlock come through here, so the equip event is logged for those too.
void ShopScreen::Equip()
{
    Item* item = SelectedItem();
    ShopItemList* list = get_CurrentList();
    if (item == nullptr || list == nullptr)
        return;
    LogShop(L::kShopEquipKey, Lower(item->get_name()));
    list->StoreSelection();
}

// The item is read before SelectDefault runs, so the event names the item being given up rather
// than the default.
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

// Also the continuation of an unlock whose content is missing, so the item may already be paid
// for. The offline path leaves it unlocked, and RefreshInfo can then offer the download button.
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
    // The callback is bound by method name and parameter count, so renaming OnDownloadResult or
    // changing its parameters means changing this line as well.
    dialog->ResultCallback = BoundDelegate<ContentCallback>(this, "OnDownloadResult", 2);
    SetState(kDownloading);
}

// Only success equips the item. After a failure an unlocked item without content stays unlocked,
// and RefreshInfo can offer the download button again for another try.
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
        // Cleared before FinishUnlock, so the closing of a later popup, such as the tutorial one,
        // returns to browsing instead of finishing the same unlock twice.
        unlockPending = false;
        FinishUnlock();
    }
    else
        SetState(kBrowsing);
}

// Last step of an unlock. It points each group that holds an item requiring the new one at that
// item, then equips the new item or, when its content is missing, starts the download whose
// success equips it.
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

// With the values TickPaying passes (1000, 10000, 1, 3), a price of 5500 gives t = 0.5, a duration
// of 2 seconds and a rate of 2750 per second; 500 takes 1 second and 20000 takes 3. b must differ
// from a, or the division has no usable result.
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

// Does what must last before the first animated frame: the unlock or the added stock, the coins
// and the save. TickPaying and the steps after it then mostly show what has already happened; a
// goal slot's goal is the exception.
void ShopScreen::StartPayment()
{
    Item* item = Checked(SelectedItem());
    Checked(get_CurrentList());
    HoldLock(true);
    // Two counters over the same amount: coinsToCount runs down the coin display at once,
    // priceToCount the price on the item once the stream has arrived.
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
    {
        Checked(pack->Stock)->set_Count(SaturatingAdd(pack->Stock->get_Count(), pack->Amount));
        // The counter shows what the player now owns from the tap on, as the
        // coin display starts counting from it; the icon's arrival punches it.
        if (QE::Object::op_Implicit(stockCountLabel))
            stockCountLabel->set_Text(FormatNumber(pack->Stock->get_Count()));
    }
    else
    {
        item->SetUnlocked(true);
        // The player chose the item: it is the group's choice from the
        // purchase on, so a session ended during the sequence starts the next
        // one with it. An item whose content is still to be downloaded is
        // chosen once it is there; one that stands in no row's group (a
        // goal slot) is no choice.
        if (item->IsContentAvailable() && mrt::IsInstance(item, mrt::GetClass<GoalSkipItem>()) == nullptr)
            Checked(get_CurrentList())->KeepSelection();
    }
    item->MarkSeen(false);
    // A goal slot's goal is completed at the end of its sequence, where the
    // goals panel shows it: until then it is owed, in the same write as the
    // coins, so a session ended during the sequence keeps what it paid for.
    if (auto* slot = static_cast<GoalSkipItem*>(mrt::IsInstance(item, mrt::GetClass<GoalSkipItem>())))
        MissionManager::OweGoal(SlotGoal(slot));
    // The coins are spent and saved before the animation: leaving the menu
    // during the sequence leaves the unlock complete.
    AppManager::AddCoins(-item->get_Price());
    AppManager::SaveIfDirty();
    // While the counter is disabled, TickPaying writes its text by hand; CompletePayment enables
    // it again.
    if (QE::Object::op_Implicit(coinCounter))
        coinCounter->set_enabled(false);
    ItemManager* manager = ItemManager::get_Instance();
    int32_t unlockedCount = manager != nullptr ? manager->CountUnlockedPriced() : 0;
    AnalyticsLogger::CallLogEvent(AnalyticsLogger::get_Instance(), S(L::kShopEvent), S(L::kShopUnlockKey),
                                  Lower(item->get_name()), S(L::kShopUnlockedCountKey),
                                  mrt::StringFormat1(S("{0}"), mrt::Box(mrt::GetClass<int32_t>(), &unlockedCount)));
}

// Takes the same step from both counts. For a price of 3000 the count lasts about 1.44 seconds at
// 2077 per second; a frame of 0.02 seconds takes 42, so 72 such frames bring a counter to 0.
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
    // Rounding up makes a frame with any positive dt take at least 1, so even a small price at a
    // high frame rate reaches 0.
    int32_t step = int32_t(std::ceil(rate * dt));
    if (QE::Object::op_Implicit(countSoundHolder))
        if (auto* source = countSoundHolder->GetComponent<QE::AudioSource>())
            source->set_pitch(1.0f + 0.01f * stateTime);
    if (coinsToCount > 0)
    {
        coinsToCount -= std::min(coinsToCount, step);
        // The price has already left get_Coins, so adding the uncounted rest gives the falling
        // display: 5000 coins and a price of 3000 start near 5000 and end at 2000.
        if (QE::Object::op_Implicit(coinCounter))
            coinCounter->set_Text(FormatNumber(coinsToCount + get_Coins()));
        if (coinsToCount == 0)
            SetStreamEmission(false);
    }
    float lifetime = StreamLifetime();
    // Until the first coins have had time to arrive, only the coin display moves. The price starts
    // later with equal steps, so it does not reach 0 before coinsToCount, and the emission is
    // already off when CompletePayment runs.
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
        // price / rate is the length of the count in seconds, so progress goes from 0 to 1 over
        // it. Halfway, the locked object is at scale 1.05 and the dissolve value at 0.5.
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

// Ends the count, refreshes the item's view and picks the continuation: a stock pack flies its
// icon to the counter, a goal slot starts the goals sequence, an item with a popup in MenuDetail
// shows it first, and anything else goes straight to FinishUnlock.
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
        SetActiveIfAny(view->lockedObject, false);
        SetActiveIfAny(view->priceTag, false);
        // Kept because the tweens below change the icon's own transform; TickStock puts this pose
        // back.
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
        // Detached after its local pose is saved, so the icon no longer follows the view while the
        // panels hide. TickGoalSlot has to attach it again before restoring the pose.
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
        // Set before the popup opens, because OnPopupClosed reads it to tell an unlock's popup
        // from the others.
        unlockPending = true;
        ShowPopup(popup);
        return;
    }
    FinishUnlock();
}

// Waits out the icon's flight, then half a second with the icon hidden and the counter punching,
// and last puts the view back for another purchase. The stock was added in StartPayment, so
// nothing here changes what the player owns.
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
    // A flight tween still running would move the icon away again after the pose is restored, so
    // the tweens go first.
    TweenManager::KillAllTweensWithTarget(transform);
    transform->set_localPosition(savedIconPosition);
    transform->set_localScale(savedIconScale);
    SetActiveIfAny(view->priceTag, true);
    SetActiveIfAny(view->lockedObject, true);
    TweenManager::From(transform, 0.5f, TweenConfig::New()->Scale(0.0f, false));
    if (QE::Object::op_Implicit(view->lockedObject))
        TweenManager::From(view->lockedObject->get_transform(), 0.5f, TweenConfig::New()->Scale(0.0f, false));
    // Refreshed while the state is not yet kBrowsing, which keeps RefreshInfo from opening the
    // tutorial popup just before SetState(kBrowsing) would override its state.
    RefreshInfo();
    SetState(kBrowsing);
}

// Carries the slot's icon over to its row in the goals panel, completes the goal, opens the rank
// screen and waits there before bringing the shop back. The states move on by stateTime except the
// last, which waits for the rank screen and popups to close.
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
                SetActiveIfAny(row->newBadge, true);
            icon->set_enabled(false);
            if (Goal* goal = SlotGoal(item))
                goal->Complete();
            // Settles the debt StartPayment recorded. It comes after Complete, so the goal stays
            // owed until it has been completed.
            MissionManager::ClearOwedGoal();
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
    // The saved pose is local, so the parent has to be set before the pose is applied.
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
} // namespace Game
