/*
 * Gives each kind of item its own effect when it is selected, deselected or refreshed. The Do
 * methods are registered under the names of Item's virtual operations, so a call to Item's Apply,
 * Remove or Refresh reaches them. Most effects change state that lives outside the item, such as
 * preferences, the object pool, the game controller or the skier's static factors, and Remove puts
 * back a fixed standard state, not the one found by Apply. The item being left should therefore be
 * removed before the next one is applied.
 */
#include "game/services/ItemKinds.h"
#include "game/GameLiterals.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/skier/PlayerSkier.h"
#include "game/gameplay/world/Magnet.h"
#include "game/services/GameLog.h"
#include "game/gameplay/common/ObjectPool.h"
#include "game/services/StockItem.h"
#include "game/services/TextureSetSwitcher.h"
#include "scriptapi/device/PlayerPrefs.h"

namespace Game
{
namespace
{
// Has no NewSlot flag, unlike Item's own registrations, so the method replaces the inherited one
// of the same name.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;

// Without a texture set switcher the texture step is skipped.
void SetGroupTexture(mrt::String* group, mrt::String* texture)
{
    if (TextureSetSwitcher* switcher = TextureSetSwitcher::get_Instance())
        switcher->SetGroupTexture(group, texture);
}
} // namespace

void StockPackItem::Constructor()
{
    // The base defaults come first; without them SalePrice would not get the -1 that marks an item
    // as having no sale. The same call opens the other constructors here.
    Item::Constructor();
    Amount = 5;
    Label = ManagedText(GameLiterals::kStockPackLabel);
}

void ModeItem::DoRefresh()
{
    // Restores Price first, because Item's unlock rule reads it. It has to be the Base form:
    // calling Refresh would dispatch straight back to this method.
    BaseRefresh();
    // Without a controller the mode is not stored anywhere, so another refresh is needed once one
    // exists.
    if (GameController* controller = GameController::get_Instance())
        controller->worldMode = IsUnlocked() ? kModeUnlocked : kModeLocked;
}

void SpawnerItem::DoApply()
{
    // An item without a prefab has nothing to put into the world.
    if (QuarnEngine::Object::op_Implicit(Prefab))
        QuarnEngine::Object::Instantiate(Prefab);
}

void SpawnerItem::DoRemove()
{
    // Apply keeps no reference to what it created, so removal goes by the current Magnet instance
    // and does nothing when there is none.
    if (Magnet* live = Magnet::get_Instance())
        QuarnEngine::Object::Destroy(live->get_gameObject());
}

void CoinPackItem::Constructor()
{
    Item::Constructor();
    // A default only; Coins is a registered field that can be set for each pack.
    Coins = 8000;
}

// The flag goes to PlayerPrefs under the item's own key, apart from the unlock flag that Item
// keeps through AppManager. Removal deletes the key, so no zero value is left behind.
void PreferenceFlagItem::DoApply() { QuarnEngine::PlayerPrefs::SetInt(PreferenceKey, 1); }
void PreferenceFlagItem::DoRemove() { QuarnEngine::PlayerPrefs::DeleteKey(PreferenceKey); }

void PrefabSwapItem::DoApply()
{
    // The swap is keyed by the standard prefab, so StandardPrefab must not change between apply
    // and remove, or the restore would name a different prefab.
    ObjectPool::ReplacePrefab(StandardPrefab, ReplacementPrefab);
    // The texture change is optional: with a null or empty group name just the prefab is swapped.
    if (MaterialGroupName != nullptr && MaterialGroupName->length > 0)
        SetGroupTexture(MaterialGroupName, ReplacementTexture);
}

void PrefabSwapItem::DoRemove()
{
    ObjectPool::RestorePrefab(StandardPrefab);
    // The same test as in DoApply, so the group texture is put back exactly when a swap could have
    // set it.
    if (MaterialGroupName != nullptr && MaterialGroupName->length > 0)
        SetGroupTexture(MaterialGroupName, StandardTexture);
}

void FlagTextureItem::DoApply()
{
    // The preference is written even when there is no texture switcher, since SetGroupTexture then
    // does nothing.
    QuarnEngine::PlayerPrefs::SetInt(PreferenceKey, 1);
    SetGroupTexture(MaterialGroupName, TextureName);
}

void FlagTextureItem::DoRemove()
{
    QuarnEngine::PlayerPrefs::DeleteKey(PreferenceKey);
    SetGroupTexture(MaterialGroupName, ManagedText(""));
}

void ControllerSlotItem::DoApply()
{
    if (GameController* controller = GameController::get_Instance())
        controller->itemSlot = SlotObject;
}

void ControllerSlotItem::DoRemove()
{
    // Clears the slot whoever filled it, so removing an old item after applying a new one would
    // empty the new one's slot.
    if (GameController* controller = GameController::get_Instance())
        controller->itemSlot = nullptr;
}

void FormFactorItem::Constructor()
{
    Item::Constructor();
    // 1.0 matches what DoRemove restores, so an item with untouched values changes nothing when
    // applied.
    Glide = 1.0f;
    Grip = 1.0f;
}

void FormFactorItem::DoApply()
{
    PlayerSkier::Statics().GlideFactor = Glide;
    PlayerSkier::Statics().GripFactor = Grip;
}

void FormFactorItem::DoRemove()
{
    // Resets to 1.0 whatever was set. If an item with Glide 1.2 is followed by one with 1.5,
    // remove then apply ends at 1.5, but apply then remove ends at 1.0.
    PlayerSkier::Statics().GlideFactor = 1.0f;
    PlayerSkier::Statics().GripFactor = 1.0f;
}

MRT_CLASS(StockPackItem, Item, GameLiterals::kImage, "", "StockPackItem")
{
    c.Field("Stock", &StockPackItem::Stock);
    c.Field("Amount", &StockPackItem::Amount);
    c.Field("Label", &StockPackItem::Label);
    c.Method<&StockPackItem::Constructor>(".ctor", kCtor);
    // Both unlock operations are replaced, so asking or setting the unlock of a stock pack goes to
    // its own methods, not to Item's stored flag.
    c.Method<&StockPackItem::DoIsUnlocked>("IsUnlocked", kOverride);
    c.Method<&StockPackItem::DoSetUnlocked>("SetUnlocked", kOverride);
}

MRT_CLASS(GoalSkipItem, Item, GameLiterals::kImage, "", "GoalSkipItem")
{
    c.Field("GoalIndex", &GoalSkipItem::GoalIndex);
    c.Method<&GoalSkipItem::Constructor>(".ctor", kCtor);
    c.Method<&GoalSkipItem::DoIsUnlocked>("IsUnlocked", kOverride);
    c.Method<&GoalSkipItem::DoSetUnlocked>("SetUnlocked", kOverride);
}

// Does not register IsUnlocked, so the question asked in DoRefresh is answered by Item's own rule.
MRT_CLASS(ModeItem, Item, GameLiterals::kImage, "", "ModeItem")
{
    c.Method<&ModeItem::Constructor>(".ctor", kCtor);
    c.Method<&ModeItem::DoRefresh>("Refresh", kOverride);
}

MRT_CLASS(SpawnerItem, Item, GameLiterals::kImage, "", "SpawnerItem")
{
    c.Field("Prefab", &SpawnerItem::Prefab);
    c.Method<&SpawnerItem::Constructor>(".ctor", kCtor);
    c.Method<&SpawnerItem::DoApply>("Apply", kOverride);
    c.Method<&SpawnerItem::DoRemove>("Remove", kOverride);
}

// Overrides no operation: the pack adds an amount and otherwise behaves as a plain Item.
MRT_CLASS(CoinPackItem, Item, GameLiterals::kImage, "", "CoinPackItem")
{
    c.Field("Coins", &CoinPackItem::Coins);
    c.Method<&CoinPackItem::Constructor>(".ctor", kCtor);
}

// The registrations shared by the two free item classes. It expects a variable c, so it works only
// inside an MRT_CLASS body.
#define FREE_ITEM_OVERRIDES(T)                                                                                         \
    c.Method<&T::Constructor>(".ctor", kCtor);                                                                         \
    c.Method<&T::DoIsUnlocked>("IsUnlocked", kOverride);                                                              \
    c.Method<&T::DoSetUnlocked>("SetUnlocked", kOverride);                                                            \
    c.Method<&T::DoIsContentAvailable>("IsContentAvailable", kOverride);

MRT_CLASS(FreeItem, Item, GameLiterals::kImage, "", "FreeItem") { FREE_ITEM_OVERRIDES(FreeItem) }
MRT_CLASS(FreeItemB, Item, GameLiterals::kImage, "", "FreeItemB") { FREE_ITEM_OVERRIDES(FreeItemB) }
#undef FREE_ITEM_OVERRIDES

MRT_CLASS(PreferenceFlagItem, Item, GameLiterals::kImage, "", "PreferenceFlagItem")
{
    c.Field("PreferenceKey", &PreferenceFlagItem::PreferenceKey);
    c.Method<&PreferenceFlagItem::Constructor>(".ctor", kCtor);
    c.Method<&PreferenceFlagItem::DoApply>("Apply", kOverride);
    c.Method<&PreferenceFlagItem::DoRemove>("Remove", kOverride);
}

MRT_CLASS(Item_Product, Item, GameLiterals::kImage, "", "Item_Product")
{
    c.Method<&Item_Product::Constructor>(".ctor", kCtor);
    c.Method<&Item_Product::DoIsUnlocked>("IsUnlocked", kOverride);
}

// Derives from Item_Product and registers no IsUnlocked, so it keeps that class's unlock answer
// and changes content availability alone.
MRT_CLASS(ProductItemB, Item_Product, GameLiterals::kImage, "", "ProductItemB")
{
    c.Method<&ProductItemB::Constructor>(".ctor", kCtor);
    c.Method<&ProductItemB::DoIsContentAvailable>("IsContentAvailable", kOverride);
}

MRT_CLASS(PrefabSwapItem, Item, GameLiterals::kImage, "", "PrefabSwapItem")
{
    c.Field("StandardPrefab", &PrefabSwapItem::StandardPrefab);
    c.Field("ReplacementPrefab", &PrefabSwapItem::ReplacementPrefab);
    c.Field("MaterialGroupName", &PrefabSwapItem::MaterialGroupName);
    c.Field("StandardTexture", &PrefabSwapItem::StandardTexture);
    c.Field("ReplacementTexture", &PrefabSwapItem::ReplacementTexture);
    c.Method<&PrefabSwapItem::Constructor>(".ctor", kCtor);
    c.Method<&PrefabSwapItem::DoApply>("Apply", kOverride);
    c.Method<&PrefabSwapItem::DoRemove>("Remove", kOverride);
}

MRT_CLASS(FlagTextureItem, Item, GameLiterals::kImage, "", "FlagTextureItem")
{
    c.Field("PreferenceKey", &FlagTextureItem::PreferenceKey);
    c.Field("MaterialGroupName", &FlagTextureItem::MaterialGroupName);
    c.Field("TextureName", &FlagTextureItem::TextureName);
    c.Method<&FlagTextureItem::Constructor>(".ctor", kCtor);
    c.Method<&FlagTextureItem::DoApply>("Apply", kOverride);
    c.Method<&FlagTextureItem::DoRemove>("Remove", kOverride);
}

MRT_CLASS(ControllerSlotItem, Item, GameLiterals::kImage, "", "ControllerSlotItem")
{
    c.Field("SlotObject", &ControllerSlotItem::SlotObject);
    c.Method<&ControllerSlotItem::Constructor>(".ctor", kCtor);
    c.Method<&ControllerSlotItem::DoApply>("Apply", kOverride);
    c.Method<&ControllerSlotItem::DoRemove>("Remove", kOverride);
}

MRT_CLASS(FormFactorItem, Item, GameLiterals::kImage, "", "FormFactorItem")
{
    c.Field("Glide", &FormFactorItem::Glide);
    c.Field("Grip", &FormFactorItem::Grip);
    c.Method<&FormFactorItem::Constructor>(".ctor", kCtor);
    c.Method<&FormFactorItem::DoApply>("Apply", kOverride);
    c.Method<&FormFactorItem::DoRemove>("Remove", kOverride);
}
} // namespace Game
