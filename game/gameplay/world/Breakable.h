#pragma once
// A prop that the pursuing front smashes: once its break point is in the
// extended view and inside the front, it leaves its debris and goes back to
// the pool. Interaction triggers and barriers break it too. Breaking is
// announced with the current player.
#include "game/gameplay/player/PlayerEvents.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct Breakable;
// (the current player, the broken obstacle)
using BreakableBrokenHandler = PlayerDelegate<22, Player*, Breakable*>;

struct BreakableStatics
{
    BreakableBrokenHandler* Broken;
};

struct Breakable : QuarnEngine::MonoBehaviour
{
    // The break point, local to the object.
    QuarnEngine::Vector3 PointOffset;
    QuarnEngine::GameObject* Debris;
    // The kind the goals count broken obstacles by.
    mrt::String* KindName;

    static BreakableStatics& Statics();
    void Constructor();
    QuarnEngine::Vector3 get_BreakPoint();
    void Update();
    void Break();
    void OnDrawGizmos();
};
} // namespace Game
