#pragma once
// What the particle system's source files share and nothing else includes.
#include "scene/Component.h"
#include "scene/GameObject.h"

namespace ParticleSystemInternal
{
// Whether the component's game object exists and is active in the hierarchy.
inline bool IsActiveInHierarchy(const Quarn::Component& component)
{
    const Quarn::GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}
} // namespace ParticleSystemInternal
