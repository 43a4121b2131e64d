/*
 * Two buttons that lead into the shop from outside it. The shortcut sends a touch on to its
 * category's tab and then moves that category's carousel to one entry. The sale button searches
 * its group each time it is enabled, keeps the item it found, and hands that same item to the shop
 * screen when touched. The class registrations at the end expose fields and methods to the runtime
 * by name.
 */
#include "game/frontend/shop/ShopButtons.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/frontend/shop/ShopScreen.h"
#include "game/gameplay/controller/GameController.h"
#include "game/services/AppManager.h"
#include "game/services/GameResourceManager.h"
#include "game/services/InstanceUtils.h"

namespace Game
{
namespace QE = QuarnEngine;

void ItemShortcutButton::OnTouchDown(QE::Vector3 worldPoint)
{
    ShopScreen* screen = Checked(ShopScreen::get_Instance());
    ShopTab* tab = Checked(TabButton);
    if (screen->get_CurrentListIndex() == tab->get_Index())
        return;
    // The tab has to be touched first: its handler makes the screen switch lists, and the carousel
    // fetched next must belong to the new category. ItemIndex is an index into that list.
    MenuButton::CallOnTouchDown(tab, worldPoint);
    Checked(screen->get_CurrentCarousel())->SelectIndexImmediate(ItemIndex);
    RespawnPreview();
    Click();
}

void ItemShortcutButton::OnEnable()
{
    MenuButton::OnEnable();
    if (QE::Object::op_Implicit(PulseObject))
        PulseObject->get_transform()->set_localScale(QE::Vector3(1.0f, 1.0f, 1.0f));
}

// Keeps at most one preview alive: the previous instance is destroyed before its field is
// overwritten, since no other reference to it is kept here.
void ItemShortcutButton::RespawnPreview()
{
    if (QE::Object::op_Implicit(PreviewInstance))
        QE::Object::Destroy(PreviewInstance);
    PreviewInstance = InstanceUtils::InstantiateUnderReset(PreviewPrefab, get_transform());
}

void SaleItemButton::Constructor()
{
    MenuButton::Constructor();
    NormalIconPosition = QE::Vector3(1.5f, -1.5f, 0.0f);
    // Half a unit further right and down than the normal place; OnEnable picks one of the two
    // offsets.
    AffordableIconPosition = QE::Vector3(2.0f, -2.0f, 0.0f);
}

void SaleItemButton::OnTouchDown(QE::Vector3)
{
    Release();
    Checked(GameController::get_Instance())->SetMenuOpen(true);
    Checked(ShopScreen::get_Instance())->ShowItem(Item_);
    Click();
}

void SaleItemButton::OnEnable()
{
    MenuButton::OnEnable();
    // Clearing the last result first means an item that has since been unlocked, or is off sale,
    // cannot stay on offer.
    Item_ = nullptr;
    ItemGroup* group = Checked(ItemManager::get_Instance())->FindGroup(mrt::StringNew(GameLiterals::kShopSaleGroup));
    for (int32_t i = 0; group != nullptr && i < group->ItemCount(); ++i)
    {
        Item* item = group->ItemAt(i);
        if (item == nullptr || !item->IsOnSale() || item->IsUnlocked())
            continue;
        // The strict comparison keeps the first of equally priced items: with prices 300, 500 and
        // 500 the second entry wins.
        if (Item_ == nullptr || item->get_Price() > Item_->get_Price())
            Item_ = item;
    }
    if (Item_ == nullptr)
    {
        // Nothing to offer, also when the group was not found. The return matters because the
        // lines below read Item_.
        get_gameObject()->SetActive(false);
        return;
    }
    if (QE::Object::op_Implicit(IconRenderer))
        GameResourceManager::SetMaterialTextureByName(IconRenderer->get_material(), Item_->TextureName);
    // Having exactly the price counts as affordable: 500 coins are enough for a price of 500.
    IsAffordable = AppManager::get_Coins() >= Item_->get_Price() && !Item_->IsUnlocked();
    GetEffectTarget()->set_localPosition(IsAffordable ? AffordableIconPosition : NormalIconPosition);
    if (QE::Object::op_Implicit(NewMark))
        NewMark->SetActive(Item_->IsNew());
}

namespace
{
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
} // namespace

MRT_CLASS(ItemShortcutButton, MenuButton, GameLiterals::kImage, "", "ItemShortcutButton")
{
    c.Field("TabButton", &ItemShortcutButton::TabButton);
    c.Field("ItemIndex", &ItemShortcutButton::ItemIndex);
    c.Field("PreviewPrefab", &ItemShortcutButton::PreviewPrefab);
    c.Field("PulseObject", &ItemShortcutButton::PulseObject);
    // The instance is made at run time, so it is registered as private and not serialized, unlike
    // the prefab it comes from.
    c.Field("PreviewInstance", &ItemShortcutButton::PreviewInstance, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&ItemShortcutButton::Constructor>(".ctor", kCtor);
    c.Method<&ItemShortcutButton::OnTouchDown>("OnTouchDown", kOverride);
    c.Method<&ItemShortcutButton::OnEnable>("OnEnable", mrt::kMethodFamily);
    c.Method<&ItemShortcutButton::RespawnPreview>("RespawnPreview");
}

MRT_CLASS(SaleItemButton, MenuButton, GameLiterals::kImage, "", "SaleItemButton")
{
    c.Field("IconRenderer", &SaleItemButton::IconRenderer);
    c.Field("NewMark", &SaleItemButton::NewMark);
    c.Field("NormalIconPosition", &SaleItemButton::NormalIconPosition);
    c.Field("AffordableIconPosition", &SaleItemButton::AffordableIconPosition);
    c.Field("Item", &SaleItemButton::Item_, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Field("IsAffordable", &SaleItemButton::IsAffordable, mrt::kFieldPrivate | mrt::kFieldNotSerialized);
    c.Method<&SaleItemButton::Constructor>(".ctor", kCtor);
    c.Method<&SaleItemButton::get_IsAffordable>("get_IsAffordable", kCtor);
    c.Method<&SaleItemButton::OnTouchDown>("OnTouchDown", kOverride);
    c.Method<&SaleItemButton::OnEnable>("OnEnable", mrt::kMethodFamily);
    c.Method<&SaleItemButton::OnDisable>("OnDisable", mrt::kMethodFamily);
}
} // namespace Game
