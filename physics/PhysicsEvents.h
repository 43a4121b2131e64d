#pragma once
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include <cstdint>

class Collider;
class Rigidbody;

// What the simulation reports of one step, kept from the fetch of its results
// until the events are processed.

// One contact point of a pair: the colliders of side 0 and side 1 (null for a
// shape the kit removed), the point and the normal.
struct ContactPoint
{
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    Vector3f point = Vector3f(0, 0, 0);
    Vector3f normal = Vector3f(0, 0, 0);
};

// One touching pair. A message receiver reads it as side 0 (swapped false) or
// side 1 (swapped true).
struct ContactRecord
{
    enum
    {
        kTouchFound = 4,
        kTouchPersists = 8,
        kTouchLost = 16,
    };
    uint32_t events = 0;
    bool swapped = false;
    Rigidbody* bodies[2] = {nullptr, nullptr};
    Collider* colliders[2] = {nullptr, nullptr};
    // Sum of normal x impulse over the points.
    Vector3f impulse = Vector3f(0, 0, 0);
    // Velocity of actor 0 minus that of actor 1.
    Vector3f relativeVelocity = Vector3f(0, 0, 0);
    dynamic_array<ContactPoint> contacts{kMemPhysics};
};
