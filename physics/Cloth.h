#pragma once
#include "core/math/AABB.h"

// The cloth a skinned renderer hands its skinned vertices to. The physics
// module simulates it; what the renderer reads of it is the world bounds the
// cloth had after its last update.
class Cloth
{
public:
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

private:
    AABB m_Bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
};
