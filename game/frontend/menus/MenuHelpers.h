#pragma once
// Small steps the title menus share: the engine's existence test,
// switching an object that may be missing, and a prefab copy made a child of
// a transform. A callback bound to a method by name is BoundDelegate
// (game/ManagedChecks.h).
#include "game/ManagedChecks.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
namespace MenuSteps
{
inline bool Exists(QuarnEngine::Object* object) { return QuarnEngine::Object::op_Implicit(object); }

// Activates or deactivates the object when it exists.
inline void SetActiveIfAny(QuarnEngine::GameObject* object, bool active)
{
    if (Exists(object))
        object->SetActive(active);
}

inline bool ActiveInHierarchy(QuarnEngine::GameObject* object)
{
    return Exists(object) && object->get_activeInHierarchy();
}
} // namespace MenuSteps
} // namespace Game
