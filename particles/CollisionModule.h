#pragma once
#include "particles/ParticleSystemModule.h"
#include "scene/PPtr.h"
#include <cstdint>

class Transform;

// Optional particle system module: collisions with planes or the world. Starts
// disabled; its settings carry their defaults, and the system runs its passes
// only while enabled.
class CollisionModule : public ParticleSystemModule
{
public:
    CollisionModule() : ParticleSystemModule(false) {}

    int32_t type = 0; // 0 planes, 1 world
    PPtr<Transform> plane0, plane1, plane2, plane3, plane4, plane5;
    float dampen = 0.0f;
    float bounce = 1.0f;
    float energyLossOnCollision = 0.0f;
    float minKillSpeed = 0.0f;
    float particleRadius = 0.01f;
    uint32_t collidesWith = 0xFFFFFFFFu; // layer mask
    int32_t quality = 0;
    float voxelSize = 0.5f;
    bool collisionMessages = false;
};
