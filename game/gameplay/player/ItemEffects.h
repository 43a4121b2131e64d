#pragma once
// The two consumables of the stock that act on the current player when one
// is spent: a boost to a fixed tier, and a switch to another form that keeps
// the player's place and most of its attitude and pushes it on when slow.
#include "game/services/StockItem.h"

namespace Game
{
struct Player;

struct BoostItem : StockItem
{
    int32_t tier;

    void Constructor() { tier = 4; }
    // A current player, one in stock, below the tier and able to reach it.
    bool DoCanUse();
    void DoApply();
};

struct FormItem : StockItem
{
    Player* formPrefab;
    float pushSpeed;
    uint8_t fallbackTier;
    float minRoll;
    float maxRoll;
    mrt::ArrayOf<mrt::String*>* excludedForms;

    void Constructor();
    // A current player, one in stock, below the top tier and of no excluded
    // form.
    bool DoCanUse();
    // The form switch at the player's place with the roll clamped; a player
    // slower than pushSpeed along the new forward axis keeps its velocity
    // and gains the missing speed along that axis.
    void DoApply();
    // The roll, in [0, 360), after the clamp.
    static float ClampRoll(float roll, float minRoll, float maxRoll);
};
} // namespace Game
