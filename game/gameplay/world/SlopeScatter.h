#pragma once
// Objects scattered on the ground ahead of the player where the surface
// angle suits them, returned to the pool once far enough behind. The live
// objects are kept compact in the first slots of a fixed array.
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct SlopeScatter : QuarnEngine::MonoBehaviour
{
    // Settings.
    int32_t SlopeIndex;
    mrt::ArrayOf<QuarnEngine::GameObject*>* Prefabs;
    int32_t MaxCount;
    float DespawnBehind;
    float AheadMin;
    float AheadMax;
    float MinStep;
    float MaxStep;
    float MinAngle;
    float MaxAngle;
    bool AlignToSurface;
    float HeightOffset;

    // Run-time state.
    mrt::ArrayOf<QuarnEngine::GameObject*>* Items;
    int32_t Count;
    float LastX;

    void Constructor();
    void Awake();
    void Update();
};
} // namespace Game
