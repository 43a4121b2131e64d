#pragma once
// The boost companion of a player form: its tiers, their timers and effects.
// The form holds one when its prefab names one; until the companion's tiers
// exist the forms run without a boost (every boost operation of the player
// takes its "no boost" answer).
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct Boost : QuarnEngine::MonoBehaviour
{
};
} // namespace Game
