#pragma once
// A rule of the slope object placer: which prefabs it places, how many may
// live at once, and where on the slope an object of it may stand.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct PlacementRule : QuarnEngine::MonoBehaviour
{
    mrt::ArrayOf<QuarnEngine::GameObject*>* Prefabs;
    int32_t MaxLive;
    int32_t MinX;
    mrt::ArrayOf<mrt::String*>* ExcludedTemplates;
    int32_t ExclusionLength;
    int32_t SpaceBefore;
    int32_t Length;
    float MinGap;
    float MaxGap;
    bool Clustered;
    float ClusterChance;
    float MinAngle;
    float MaxAngle;
    bool AlignToSurface;
    float HeightOffset;
    float HeightJitter;
    bool AvoidSectionEdges;
    int32_t DespawnBehind;
    int32_t DespawnAhead;
    // Goal flags a mission reads off the rules of the main placer.
    int32_t GoalFlags;

    void Constructor();
};
} // namespace Game
