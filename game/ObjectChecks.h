#pragma once
// The engine's existence test as the game's code writes it: an object exists
// while the reference is set and the engine has not destroyed what it names.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
inline bool Exists(QuarnEngine::Object* object) { return QuarnEngine::Object::op_Implicit(object); }
} // namespace Game
