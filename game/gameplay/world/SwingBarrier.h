#pragma once
// A barrier that swings open when a player or any skier comes close: it
// plays its first or again sound (and now and then one of its extra sounds),
// leaves its effect on the first swing, boosts the player when asked, knocks
// the listed mounts and breaks its breakable for them, and announces the
// player that triggered it.
#include "game/gameplay/player/PlayerEvents.h"
#include "game/gameplay/triggers/PlayerProximityTrigger.h"

namespace QuarnEngine
{
struct AudioSource;
}

namespace Game
{
struct SwingBarrier;
struct SoundAsset;
struct AudioSourceSettings;
struct Breakable;
// (the player, the barrier)
using BarrierTriggeredHandler = PlayerDelegate<29, Player*, SwingBarrier*>;

enum SwingState : int32_t
{
    kSwingIdle = 0,
    kSwingSwinging = 1,
    kSwingDone = 2,
};

struct SwingBarrierStatics
{
    BarrierTriggeredHandler* Triggered;
};

struct SwingBarrier : PlayerProximityTrigger
{
    mrt::String* Name;
    QuarnEngine::Transform* SwingPart;
    float StartAngle;
    float EndAngle;
    float SwingTime;
    AudioSourceSettings* SourceSettings;
    SoundAsset* FirstSound;
    SoundAsset* AgainSound;
    mrt::corlib::List<SoundAsset*>* ExtraSounds;
    float ExtraSoundChance;
    QuarnEngine::GameObject* Effect;
    bool BoostPlayer;
    mrt::ArrayOf<mrt::String*>* KnockMounts;
    Game::Breakable* Breakable;

    // Run-time state.
    QuarnEngine::AudioSource* Source;
    int32_t State;
    float SwingTimer;
    int32_t NextExtraSound;

    static SwingBarrierStatics& Statics();
    void Constructor();
    void Awake();
    void OnEnable();
    // The proximity check; then, while idle, the first enabled skier rig
    // within reach and in the extended view activates the barrier; while
    // swinging, the swing part turns from the start to the end angle.
    void Update();
    // The sounds, the effect on the first swing, and the swing (again) from
    // its start.
    void Activate();
    void OnPlayerEnter(Player* player, float reach);
};
} // namespace Game
