#pragma once
// One selectable thing of the item menus: a character, a world, a look, a
// consumable pack. An item lives on a prefab listed in an item group; it
// knows its price and sale window, when it unlocks, the goals that belong to
// it, and what happens while it is its group's selected item. Its unlock
// flag, seen marker and unlock-seen marker live in the save store.
#include "game/services/AssetPack.h"
#include "game/services/SoundAsset.h"
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct Goal;

// The answer of a content download or load: success, and an error text.
struct ContentCallback : mrt::MulticastDelegate
{
    void Invoke(bool success, mrt::String* error);
};

using AssetPackDefinitionList = mrt::corlib::List<AssetPackDefinition*>;

struct Item : QuarnEngine::MonoBehaviour
{
    int32_t BasePrice;
    int32_t SalePrice;
    int32_t SaleYear;
    int32_t SaleStartMonth;
    int32_t SaleStartDay;
    int32_t SaleEndMonth;
    int32_t SaleEndDay;
    int32_t MinRank;
    Item* RequiredItem;
    bool Hidden;
    mrt::String* Title;
    mrt::String* Description;
    float DescriptionScale;
    mrt::String* TextureName;
    mrt::String* PromoTexture;
    mrt::String* PromoText;
    QuarnEngine::Object* PromoExtra;
    mrt::String* PromoTextAlt;
    // Read by the item menus only.
    QuarnEngine::Object* MenuIcon;
    QuarnEngine::Object* MenuPreview;
    SoundAsset* SelectSound;
    mrt::ArrayOf<Goal*>* Goals;
    int32_t GoalFlags;
    // Read by the item menus only.
    QuarnEngine::Object* MenuBadge;
    QuarnEngine::Object* MenuDetail;
    AssetPackDefinitionList* Packs;
    int32_t Price;

    void Constructor();

    // The virtual operations, through the class's virtual table.
    bool IsUnlocked();
    void SetUnlocked(bool unlocked);
    bool IsContentAvailable();
    void DownloadContent(ContentCallback* callback);
    void LoadContent(ContentCallback* callback);
    void Apply();
    void Remove();
    void Refresh();

    // The base forms of the virtual operations.
    bool BaseIsUnlocked();
    void BaseSetUnlocked(bool unlocked);
    bool BaseIsContentAvailable() { return true; }
    void BaseDownloadContent(ContentCallback* callback);
    void BaseLoadContent(ContentCallback* callback);
    void BaseApply() {}
    void BaseRemove() {}
    void BaseRefresh() { Price = BasePrice; }

    int32_t get_Price() { return Price; }
    bool IsOnSale() { return Price == SalePrice; }
    // The number of goals tied to the item (0 without a list).
    int32_t GoalCount();

    // Seen marker: the goal count when the player last saw the item.
    mrt::String* GetSeenKey();
    bool IsNew();
    void MarkSeen(bool reset);
    // Whether the save store holds the item's seen marker.
    bool HasStoredRecord();
    mrt::String* GetUnlockSeenKey();
    bool IsUnlockSeen();
    void SetUnlockSeen(bool seen);
    mrt::String* GetPromoText();

    // Current price and the notification of a sale that lies ahead.
    void UpdateSale();
    void ScheduleSaleNotification(mrt::corlib::DateTime date);
};

} // namespace Game
