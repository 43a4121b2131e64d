#pragma once
// The small item kinds: each replaces one or two of the item's virtual
// operations with a constant or a short effect.
#include "game/services/Item.h"

namespace Game
{
struct Magnet;
struct StockItem;

// A pack of a consumable, bought again and again: never unlocked.
struct StockPackItem : Item
{
    StockItem* Stock;
    int32_t Amount;
    mrt::String* Label;

    void Constructor();
    bool DoIsUnlocked() { return false; }
    void DoSetUnlocked(bool) {}
};

// Buying it completes the active goal at the index.
struct GoalSkipItem : Item
{
    int32_t GoalIndex;

    void Constructor() { Item::Constructor(); }
    bool DoIsUnlocked() { return false; }
    void DoSetUnlocked(bool) {}
};

// Sets the game controller's world mode: 2 when unlocked, 1 otherwise.
struct ModeItem : Item
{
    static constexpr int32_t kModeLocked = 1;
    static constexpr int32_t kModeUnlocked = 2;

    void Constructor() { Item::Constructor(); }
    void DoRefresh();
};

// While selected, the support object of its prefab (the magnet power-up)
// is in the world: selecting creates it, leaving the selection destroys the
// one live support object.
struct SpawnerItem : Item
{
    Magnet* Prefab;

    void Constructor() { Item::Constructor(); }
    void DoApply();
    void DoRemove();
};

// A pack of coins; the item menus credit the amount.
struct CoinPackItem : Item
{
    int32_t Coins;

    void Constructor();
};

// Always unlocked and available.
struct FreeItem : Item
{
    void Constructor() { Item::Constructor(); }
    bool DoIsUnlocked() { return true; }
    void DoSetUnlocked(bool) {}
    bool DoIsContentAvailable() { return true; }
};

struct FreeItemB : Item
{
    void Constructor() { Item::Constructor(); }
    bool DoIsUnlocked() { return true; }
    void DoSetUnlocked(bool) {}
    bool DoIsContentAvailable() { return true; }
};

// While selected, the platform preference under the key is 1.
struct PreferenceFlagItem : Item
{
    mrt::String* PreferenceKey;

    void Constructor() { Item::Constructor(); }
    void DoApply();
    void DoRemove();
};

// A product: always available.
struct Item_Product : Item
{
    void Constructor() { Item::Constructor(); }
    bool DoIsUnlocked() { return true; }
};

// A product the count of unlocked priced items leaves out; never
// content-available, so cycling never selects it.
struct ProductItemB : Item_Product
{
    void Constructor() { Item_Product::Constructor(); }
    bool DoIsContentAvailable() { return !IsUnlocked(); }
};

// While selected, the game controller's item slot holds the reference.
struct ControllerSlotItem : Item
{
    QuarnEngine::Object* SlotObject;

    void Constructor() { Item::Constructor(); }
    void DoApply();
    void DoRemove();
};

// While selected, the object pool serves the replacement in place of the
// standard prefab, and the named material group wears the replacement
// texture.
struct PrefabSwapItem : Item
{
    QuarnEngine::GameObject* StandardPrefab;
    QuarnEngine::GameObject* ReplacementPrefab;
    mrt::String* MaterialGroupName;
    mrt::String* StandardTexture;
    mrt::String* ReplacementTexture;

    void Constructor() { Item::Constructor(); }
    void DoApply();
    void DoRemove();
};

// While selected, the platform preference under the key is 1 and the named
// material group wears the texture.
struct FlagTextureItem : Item
{
    mrt::String* PreferenceKey;
    mrt::String* MaterialGroupName;
    mrt::String* TextureName;

    void Constructor() { Item::Constructor(); }
    void DoApply();
    void DoRemove();
};

// While selected, the skier's glide and grip factors are the item's.
struct FormFactorItem : Item
{
    float Glide;
    float Grip;

    void Constructor();
    void DoApply();
    void DoRemove();
};
} // namespace Game
