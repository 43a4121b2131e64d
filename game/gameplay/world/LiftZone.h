#pragma once
// Lifting the bodies that stay in a collider volume.
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/physics/PhysicsBindings.h"

namespace Game
{
// A collider volume that lifts the bodies staying in it: fully at the base of
// its centre line, less towards its top and sides.
struct LiftZone : QuarnEngine::MonoBehaviour
{
    float Strength;
    float Height;
    float HalfWidth;

    void Constructor();
    // The height and half width come from the collider's bounds; without a
    // collider the stored values stay.
    void Awake();
    void OnTriggerStay(QuarnEngine::Collider* other);
    // The lift factor of an offset from the zone's base centre.
    float LiftFactor(QuarnEngine::Vector3 offset) const;
};
} // namespace Game
