#pragma once
// Background decoration scattered in a box ahead of the player, independent
// of the ground: each object steps on from the previous one by a random
// amount per axis, and objects too far behind, above or below the camera go
// back to the pool. The live objects are kept compact in the first slots of
// a fixed array.
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct AmbientSpawner : QuarnEngine::MonoBehaviour
{
    // Settings.
    mrt::ArrayOf<QuarnEngine::GameObject*>* Prefabs;
    int32_t MaxCount;
    QuarnEngine::Vector2 DespawnDistance;
    QuarnEngine::Vector3 MinOffset;
    QuarnEngine::Vector3 MaxOffset;
    QuarnEngine::Vector3 MinStep;
    QuarnEngine::Vector3 MaxStep;

    // Run-time state.
    mrt::ArrayOf<QuarnEngine::GameObject*>* Items;
    int32_t Count;
    QuarnEngine::Vector3 LastPosition;

    void Constructor();
    void Awake();
    void Update();
    void DespawnFar();
    void SpawnInArea(QuarnEngine::Vector3 lo, QuarnEngine::Vector3 hi);
};
} // namespace Game
