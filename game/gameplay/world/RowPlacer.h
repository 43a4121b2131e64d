#pragma once
// Rows of one placement rule's objects, placed through the main placer so
// they obey the rule's count, spacing and template exclusions like any
// placed object. A row placer lays its row along the ground from its own
// position, following the surface, and completes it over later frames as
// the terrain is built; a prop row, by chance, lays a straight row along its
// own right axis once when it is enabled.
#include "game/gameplay/slope/PlacementRule.h"

namespace Game
{
struct RowPlacer : QuarnEngine::MonoBehaviour
{
    // Settings.
    PlacementRule* Rule;
    int32_t Flags;
    int32_t SlopeIndex;
    int32_t MaxCount;

    // Run-time state: where the next object goes, how many were attempted,
    // and whether a run has started the row.
    QuarnEngine::Vector3 Position;
    int32_t Count;
    bool RowStarted;

    // In a run: restarts the row at the component's position and places.
    void OnEnable();
    void Update() { Place(); }
    // Places along the surface until the row is complete or the surface
    // ends.
    void Place();
};

struct PropRow : QuarnEngine::MonoBehaviour
{
    PlacementRule* Rule;
    int32_t Flags;
    float Length;
    float Chance;

    void Constructor();
    void OnEnable();
};
} // namespace Game
