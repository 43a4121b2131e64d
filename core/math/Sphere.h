#pragma once
#include "core/math/AABB.h"
#include "core/math/Vector3.h"

struct Sphere
{
    Vector3f center;
    float radius;

    Sphere() = default;
    constexpr Sphere(const Vector3f& c, float r) : center(c), radius(r) {}

    // The squared distance from the centre to the box is below radius².
    static bool IntersectsAABB(const Sphere& sphere, const AABB& box)
    {
        return CalculateSqrDistancePointAABB(sphere.center, box) < sphere.radius * sphere.radius;
    }
};
