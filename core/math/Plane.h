#pragma once
#include "core/math/Vector3.h"

// A plane n·p + d = 0; a point p is on the inner side when n·p + d >= 0.
struct Plane
{
    Vector3f normal;
    float distance;

    Plane() = default;
    constexpr Plane(const Vector3f& n, float d) : normal(n), distance(d) {}
    constexpr Plane(float a, float b, float c, float d) : normal(a, b, c), distance(d) {}

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};

// Four planes stored component-wise (x of the four planes, then y, z, d), so
// that a point or box is tested against four planes at a time.
struct PlaneBlock4
{
    float x[4];
    float y[4];
    float z[4];
    float d[4];
};
static_assert(sizeof(PlaneBlock4) == 64, "a plane block is 64 bytes");
