#pragma once
// Small steps the title menus share: switching an object that may be missing
// and whether it is active in the hierarchy. The existence test is Exists
// (game/ObjectChecks.h), a callback bound to a method by name BoundDelegate
// (game/ManagedChecks.h).
#include "game/ManagedChecks.h"
#include "game/ObjectChecks.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
namespace MenuSteps
{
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
