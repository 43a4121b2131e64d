// The shop screen's details of the selected item: its title, description,
// action buttons, status, sale, stock and goal pips, and the link panel.
#include "game/frontend/shop/ShopScreen.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/frontend/menus/RankScreen.h"
#include "game/frontend/menus/ShadowText.h"
#include "game/frontend/shop/ShopScreenInternal.h"
#include "game/services/AppManager.h"
#include "game/services/GameResourceManager.h"
#include "game/services/Goal.h"
#include "game/services/ItemKinds.h"
#include "game/services/RankManager.h"
#include "game/services/StockItem.h"
#include "game/services/StorePageBinding.h"
#include "platform/runtime/MrtFormat.h"
#include "scriptapi/app/Application.h"
#include <algorithm>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

using namespace ShopScreenInternal;

namespace
{
bool IsEmpty(mrt::String* text) { return text == nullptr || text->length == 0; }

// Compares code unit by code unit, so case matters; null equals only null, not an empty string.
bool IsEqual(mrt::String* a, mrt::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    // The length test must come first: std::equal reads as many units from b as a has, and would
    // run past the end of a shorter b.
    return a->length == b->length && std::equal(a->chars, a->chars + a->length, b->chars);
}
} // namespace

// Returns the four action buttons to a neutral start before RefreshInfo shows the one that fits.
// The reset button is not among them; RefreshInfo hides that one itself.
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

// Rebuilds the details area from the selected item. It first hides the buttons and markers, then
// lets one branch of a chain show what applies, so nothing from the previous item stays visible.
// Without a selection it changes nothing.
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
    SetActiveIfAny(equippedObject, false);
    SetButtonShown(resetButton, false);
    SetActiveIfAny(affordableObject, false);
    SetActiveIfAny(unaffordableObject, false);
    SetActiveIfAny(onlineObject, false);
    SetActiveIfAny(offlineObject, false);
    RankManager* ranks = RankManager::get_Instance();
    int32_t rank = ranks != nullptr ? ranks->get_Rank() : 0;
    // The first matching branch wins, so the order is a priority: chosen, product, owned, hidden,
    // rank too low, required item locked, and last for sale. The earlier tests all exclude stock
    // packs, so a pack always lands in the last branch.
    if (!stock && IsChosen(item))
    {
        SetActiveIfAny(equippedObject, true);
        // Reset is offered only where it would change something: not when the chosen item is
        // already the group's default.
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
            SetActiveIfAny(online ? onlineObject : offlineObject, true);
        }
    }
    else if (!stock && item->Hidden)
        status = S(L::kShopUnavailableText);
    else if (!stock && rank < item->MinRank)
    {
        Rank* info = nullptr;
        // A MinRank outside the rank table leaves info null, and the text then carries the number
        // with an empty title.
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
        // Coins equal to the price are enough. An item that is not a stock pack also needs its
        // content present or a connection, since FinishUnlock goes on to download what is missing:
        // with neither, 500 coins for a 300 coin item still show as unaffordable.
        bool affordable = get_Coins() >= item->get_Price() && (stock || ready || online);
        SetActiveIfAny(affordable ? affordableObject : unaffordableObject, true);
    }
    if (QE::Object::op_Implicit(statusLabel))
    {
        statusLabel->get_gameObject()->SetActive(status != nullptr);
        if (status != nullptr)
            statusLabel->set_Text(status);
    }

    // The sale panel shows the saving, not the price: a BasePrice of 5000 and a price of 3500 pass
    // 1500 to the label.
    if (lastCase && !stock && state != kClosed && item->BasePrice > item->get_Price() && QE::Object::op_Implicit(salePanel))
    {
        salePanel->Show();
        Checked(saleAmountLabel)->set_Text(FormatNumber(item->BasePrice - item->get_Price()));
        SetActiveIfAny(saleBadge, false);
        SetActiveIfAny(saleBadgeExtra, false);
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
    // Pips light from the left by count, not by which goal is done: with goals 1 and 3 of three
    // completed, pips 1 and 2 light. Pips beyond the goal count are hidden.
    for (int32_t j = 0; pips != nullptr && j < int32_t(pips->Length()); ++j)
    {
        RankPip* pip = Checked(pips->Items()[j]);
        pip->get_gameObject()->SetActive(j < goals);
        if (j >= goals)
            continue;
        pip->SetOn(j < done);
        QE::Vector3 anchor = Checked(pipAnchor)->get_position();
        // Centres the row on the anchor. With three goals and a spacing of 2 the offsets are -2, 0
        // and 2; with two goals they are -1 and 1.
        anchor.x += -pipSpacing * float(goals - 1) / 2.0f + float(j) * pipSpacing;
        pip->get_transform()->set_position(anchor);
    }

    // Cancelling first restarts the delay, so moving quickly through items leaves one pending
    // call, which reads the item selected when it fires.
    CancelInvoke(S(L::kShopShowLinkPanel));
    Invoke(S(L::kShopShowLinkPanel), linkPanelDelay);

    // The one-time explanation of the tutorial group, over the browsing.
    if (group != nullptr && IsEqual(group->Name, S(L::kShopTutorialGroup)) && state == kBrowsing &&
        QE::Object::op_Implicit(groupTutorialPrefab) && AppManager::GetIntOrDefault(S(L::kShopTutorialKey), 0) == 0)
    {
        ShowPopup(groupTutorialPrefab);
        // Written before Select, so a refresh reached from there finds the key set and opens no
        // second popup.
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
    // The store id is the name of the PromoExtra object; without one it is null and
    // OnOpenLinkPressed falls back to the URL.
    linkStoreId = QE::Object::op_Implicit(item->PromoExtra) ? item->PromoExtra->get_name() : nullptr;
    linkItemName = item->get_name();
    if (QE::Object::op_Implicit(linkPanel))
        linkPanel->Show();
}

// Uses the fields ShowLinkPanel filled, not the current selection, so the button opens what the
// panel was filled with. The store's product page comes first where the system has one, the URL
// otherwise.
void ShopScreen::OnOpenLinkPressed()
{
    LogShop(L::kShopLinkKey, linkItemName != nullptr ? linkItemName : S(""));
    if (!IsEmpty(linkStoreId) && StorePageBinding::get_SystemHasProductPage())
        StorePageBinding::ShowProductPage(linkStoreId, S(""));
    else if (!IsEmpty(linkUrl))
        QE::Application::OpenURL(linkUrl);
}
} // namespace Game
