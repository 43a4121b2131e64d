#pragma once
// The base of world objects that react once when a player's body comes
// within reach: the reach and whether a player is inside and has been
// announced. Distances are measured in the x-y plane against the reach plus
// the player's body radius. A subclass says whether every registered player
// counts or only the main players, and what happens when one enters.
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct Player;

struct PlayerProximityTrigger : QuarnEngine::MonoBehaviour
{
    float Radius;
    float RadiusSquared;
    bool IsInside;

    void Constructor() { Radius = 1.0f; }
    void Awake() { RadiusSquared = Radius * Radius; }
    // A reused object starts as new: nobody inside.
    void OnEnable() { IsInside = false; }
    // The first player in registry order within reach is announced once per
    // visit; further players are not looked at. Nobody within reach ends the
    // visit.
    void Update();
    void OnDrawGizmos();

    // Virtual operations: only the main players count in the base; the
    // reaction to an entering player (reach = Radius + its body radius).
    bool UsesAllPlayers() { return false; }
    static bool CallUsesAllPlayers(PlayerProximityTrigger* trigger);
    static void CallOnPlayerEnter(PlayerProximityTrigger* trigger, Player* player, float reach);
};

// The x-y distance between two points.
float PlanarDistance(QuarnEngine::Vector3 a, QuarnEngine::Vector3 b);
// Whether a rig's body centre lies within the reach plus the body radius of
// the point, compared as squared x-y lengths.
bool WithinReach(QuarnEngine::Vector3 point, QuarnEngine::Vector3 bodyPosition, float reach, float bodyRadius);
} // namespace Game
