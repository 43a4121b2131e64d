#pragma once
// Small steps the title menus share: the engine's existence test, a
// callback bound to a method of a component by name, switching an object
// that may be missing, and a prefab copy made a child of a transform.
#include "game/ManagedChecks.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
namespace MenuSteps
{
inline bool Exists(QuarnEngine::Object* object) { return QuarnEngine::Object::op_Implicit(object); }

// A delegate of type D calling the named method of the target.
template<class D, class C>
D* Bound(C* target, const char* method, int parameters)
{
    return static_cast<D*>(
        mrt::DelegateNew(mrt::GetClass<D>(), target, RequiredMethod(mrt::GetClass<C>(), method, parameters)));
}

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
