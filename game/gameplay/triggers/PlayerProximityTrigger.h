#pragma once
// The base of world objects that react once when a player's body comes
// within reach: the reach and whether a player is inside and has been
// announced. Distances are measured in the x-y plane against the reach plus
// the player's body radius.
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct PlayerProximityTrigger : QuarnEngine::MonoBehaviour
{
    float Radius;
    float RadiusSquared;
    bool IsInside;

    void Constructor() { Radius = 1.0f; }
    void Awake() { RadiusSquared = Radius * Radius; }
    // A reused object starts as new: nobody inside.
    void OnEnable() { IsInside = false; }
};
} // namespace Game
