#pragma once
// Placing prefab clones under a parent as if they were its children, and the
// hierarchy path and root of a transform.
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct InstanceUtils : mrt::Object
{
    // A clone of the prefab at the pose it would have as a child of parent:
    // new, or from the object pool when pooled. With attach the clone's
    // transform is then parented to parent (keeping its world pose). None for
    // a missing prefab.
    static QuarnEngine::GameObject* InstantiateUnder(QuarnEngine::GameObject* prefab, QuarnEngine::Transform* parent,
                                                     bool attach, bool pooled);
    static QuarnEngine::GameObject* InstantiateUnderWith(QuarnEngine::GameObject* prefab,
                                                         QuarnEngine::Transform* parent, bool attach)
    {
        return InstantiateUnder(prefab, parent, attach, false);
    }
    static QuarnEngine::GameObject* InstantiateUnderReset(QuarnEngine::GameObject* prefab,
                                                          QuarnEngine::Transform* parent)
    {
        return InstantiateUnder(prefab, parent, true, false);
    }
    // The same for a component prefab: clones its game object and answers the
    // clone's component of that type.
    template<class T>
    static T* InstantiateUnder(T* prefab, QuarnEngine::Transform* parent, bool attach, bool pooled)
    {
        if (!QuarnEngine::Object::op_Implicit(prefab))
            return nullptr;
        QuarnEngine::GameObject* clone = InstantiateUnder(prefab->get_gameObject(), parent, attach, pooled);
        return clone != nullptr ? clone->template GetComponent<T>() : nullptr;
    }

    // The names from the root down to the transform, each ancestor's followed
    // by the separator.
    static mrt::String* GetPath(QuarnEngine::Transform* transform);
    static QuarnEngine::Transform* GetRoot(QuarnEngine::Transform* transform);
};
} // namespace Game
