#pragma once
// Pickups of the run: a bonus pickup that leaves its effect and announces
// itself with the current player the frame after a player entered it, and a
// boost pickup that boosts every player that enters it.
#include "game/gameplay/player/PlayerEvents.h"
#include "game/gameplay/triggers/PlayerProximityTrigger.h"

namespace Game
{
struct BonusPickup;
// (the current player, the pickup)
using BonusTakenHandler = PlayerDelegate<28, Player*, BonusPickup*>;
// (the player that took it)
using BoostTakenHandler = PlayerDelegate<27, Player*>;

struct BonusPickupStatics
{
    BonusTakenHandler* Taken;
};

struct BonusPickup : PlayerProximityTrigger
{
    mrt::String* Name;
    QuarnEngine::GameObject* Effect;
    bool IsTriggered;

    static BonusPickupStatics& Statics();
    void Constructor();
    void OnEnable();
    void OnPlayerEnter(Player*, float) { IsTriggered = true; }
    // Entered last frame: the effect, the announcement with the current
    // player, and the pickup switches off; then the proximity check.
    void Update();
};

struct BoostPickupStatics
{
    BoostTakenHandler* Taken;
};

struct BoostPickup : PlayerProximityTrigger
{
    int32_t Level;

    static BoostPickupStatics& Statics();
    void Constructor();
    // Boosts the player to the level, then announces it for the current
    // player.
    void OnPlayerEnter(Player* player, float reach);
};
} // namespace Game
