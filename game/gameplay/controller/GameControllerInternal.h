#pragma once
// What the game controller's source files share and nothing else includes:
// a managed string of a literal and a prefab copy made a child of a
// transform.
#include "game/ManagedChecks.h"
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game::GameControllerInternal
{
inline mrt::String* Literal(const char* utf8) { return mrt::StringNew(utf8); }

// A copy of the prefab made a child of the parent.
template<class T>
T* InstantiateChild(T* prefab, QuarnEngine::Transform* parent)
{
    T* instance = QuarnEngine::Object::Instantiate(prefab);
    Checked(instance)->get_transform()->set_parent(parent);
    return instance;
}
} // namespace Game::GameControllerInternal
