#pragma once
// A coin of the run. It waits for the current player's body to come within
// reach and is then collected (coins and points through the game controller)
// or, while a magnet exists and the coin is attractable, handed to the magnet
// that pulls it in.
#include "game/gameplay/player/PlayerEvents.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct Coin;
// (the player that collected it, the coin)
using CoinCollectedHandler = PlayerDelegate<20, Player*, Coin*>;

struct CoinStatics
{
    CoinCollectedHandler* Collected;
};

struct Coin : QuarnEngine::MonoBehaviour
{
    int32_t Value;
    float TouchRadius;
    mrt::String* Name;
    bool Attractable;
    bool ReturnToPool;
    bool Streakable;
    bool CelebrateOnCollect;
    QuarnEngine::GameObject* PickupEffect;

    // Run-time state: the reach in use, and whether the magnet has it.
    float ActiveRadius;
    bool IsFlying;

    static CoinStatics& Statics();
    void Constructor();
    // The reach is the magnet's pickup radius while a magnet exists and the
    // coin is attractable, else its own.
    void OnEnable();
    void Update();
    // Adds the coins, boosts the player when asked, announces the collection
    // for the current player, leaves its effect and goes back to the pool (or
    // switches its object off).
    void Collect(Player* player);
    void OnDrawGizmos();
};
} // namespace Game
