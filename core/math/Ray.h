#pragma once
#include "core/math/Vector3.h"

// A ray: an origin and a direction (unit length where the producer says so).
struct Ray
{
    Vector3f origin;
    Vector3f direction;

    Ray() = default;
    Ray(const Vector3f& inOrigin, const Vector3f& inDirection) : origin(inOrigin), direction(inDirection) {}
    Vector3f GetPoint(float distance) const { return origin + direction * distance; }
};
