#pragma once
// A named target of the slope that pops once triggered. Pops are announced
// through the static Popped event with the player; the goals count them by
// the target's name.
#include "game/gameplay/player/PlayerEvents.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct PopTarget;
// (the player, the target that popped)
using PopTargetPoppedHandler = PlayerDelegate<61, Player*, PopTarget*>;

struct PopTargetStatics
{
    PopTargetPoppedHandler* Popped;
};

struct PopTarget : QuarnEngine::MonoBehaviour
{
    mrt::String* Name;

    static PopTargetStatics& Statics();
    void Constructor() { Name = mrt::StringNew(""); }
};
} // namespace Game
