#pragma once
// A short launch of a skier form: an object pops in by scale and a sound
// plays; once the pop is over the skier is shot along its direction of motion
// at a fixed speed and a hidden object is revealed.
#include "game/gameplay/skier/PlayerSkier.h"

namespace Game
{
struct SkierLaunch : QuarnEngine::MonoBehaviour
{
    // Settings.
    float Duration;
    SoundAsset* Sound;
    PlayerSkier* Skier;
    QuarnEngine::GameObject* Target;
    QuarnEngine::GameObject* Reveal;
    float LaunchSpeed;

    // Run-time state.
    float Remaining;
    bool Played;

    void Constructor();
    // Starts the pop and holds the skier's push speeds down.
    void OnEnable();
    void Update();
};
} // namespace Game
