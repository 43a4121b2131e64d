#pragma once
// The magnet power-up: while it exists, attractable coins that come within
// its pickup radius are handed to it and fly to the current player, and are
// collected for that player when they arrive. Its particle emitter runs while
// any coin is in flight.
#include "game/ManagedList.h"
#include "scriptapi/engine/EngineClasses.h"

namespace QuarnEngine
{
struct ParticleEmitter;
}

namespace Game
{
struct Coin;
struct Magnet;
struct MagnetStatics
{
    Magnet* Instance;
};

struct Magnet : QuarnEngine::MonoBehaviour
{
    QuarnEngine::ParticleEmitter* Emitter;
    // An attractable coin's reach while a magnet exists.
    float PickupRadius;
    float PullSpeed;
    mrt::corlib::List<Coin*>* InFlight;

    static MagnetStatics& Statics();
    // The magnet when it exists (a destroyed one counts as none).
    static Magnet* get_Instance();
    void Constructor();
    void Awake() { Statics().Instance = this; }
    // Appends the coin unless it is listed already.
    void Add(Coin* coin);
    void OnDisable();
    // Follows the current player and pulls each coin towards it by the pull
    // speed plus the player's speed away from the coin; a coin within its
    // touch radius after its step is collected. A coin that went back to the
    // pool or was reused meanwhile leaves the list uncollected.
    void Update();
};
} // namespace Game
