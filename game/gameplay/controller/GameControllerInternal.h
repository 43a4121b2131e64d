#pragma once
// What the game controller's source files share and nothing else includes:
// a managed string of a literal, a prefab copy made a child of a transform
// and the loaded objects of a type.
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

// Every loaded and active object of the type.
template<class T>
mrt::ArrayOf<T*>* FindAll()
{
    mrt::Array* found = QuarnEngine::Object::FindObjectsOfType(mrt::ClassGetTypeObject(mrt::GetClass<T>()));
    auto* typed = mrt::ArrayNewOf<T*>(mrt::GetClass<T>(), found != nullptr ? int64_t(found->Length()) : 0);
    for (int64_t i = 0; i < int64_t(typed->Length()); ++i)
        typed->Items()[i] = static_cast<T*>(static_cast<mrt::ArrayOf<mrt::Object*>*>(found)->Items()[i]);
    return typed;
}
} // namespace Game::GameControllerInternal
