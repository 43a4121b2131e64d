#pragma once
// A rectangle that makes the current player react as to a hazard while the
// player's centre is inside it (in x and y, at any depth).
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct HazardBox : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Vector2 Size;
    QuarnEngine::Vector2 HalfSize;

    void Constructor();
    void Awake();
    void Update();
    void OnDrawGizmos();
    // Whether a point lies inside the box in x and y.
    bool Contains(QuarnEngine::Vector3 point);

    // The current player (Player.Current), or none.
    static struct Player* CurrentPlayer();
    // Player.CrashIfPresent on the player: a guarded crash request.
    static void HazardContact(struct Player* player);
};
} // namespace Game
