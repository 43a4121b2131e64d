#pragma once
// A trail of coins a short distance ahead of the current player: coins come
// in runs of close spacing separated by random jumps, hover a fixed height
// above the slope, and are destroyed once the player has left them behind.
// A fixed number of slots holds the live coins; freed slots are reused.
#include "game/gameplay/world/Coin.h"
#include "game/ManagedList.h"

namespace Game
{
using CoinList = mrt::corlib::List<Coin*>;

struct CoinTrailSpawner : QuarnEngine::MonoBehaviour
{
    // Settings.
    Coin* CoinPrefab;
    int32_t Capacity;
    float DespawnDistance;
    float Lead;
    float Horizon;
    float ShortGapChance;
    float ShortGap;
    float MinJump;
    float MaxJump;
    float MinRise;
    float MaxRise;
    int32_t SlopeIndex;
    float HoverHeight;

    // Run-time state: the first ActiveCount slots hold the live coins.
    CoinList* Slots;
    int32_t ActiveCount;
    float NextX;
    float CurrentHeight;

    void Constructor();
    // The most coins a trail keeps at once that a level file may ask for.
    static constexpr int32_t kMaxCapacity = 4096;
    void Awake();
    void Update();
    // Drops the coins left behind and places coins ahead of the position.
    void Refill(QuarnEngine::Vector3 position);
};
} // namespace Game
