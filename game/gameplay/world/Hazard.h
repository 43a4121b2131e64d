#pragma once
// A named object of the slope that hurts the player on touch. Touches are
// announced through the static Hit event with the touching player; the goals
// count them by the hazard's name.
#include "game/gameplay/player/PlayerEvents.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct Hazard;
// (the player that touched, the hazard)
using HazardHitHandler = PlayerDelegate<60, Player*, Hazard*>;

struct HazardStatics
{
    HazardHitHandler* Hit;
};

struct Hazard : QuarnEngine::MonoBehaviour
{
    mrt::String* Name;

    static HazardStatics& Statics();
    void Constructor() { Name = mrt::StringNew(""); }
};
} // namespace Game
