#pragma once
// Markers on prefabs: a clearance marker reserves the x range in front of
// itself so the main placer puts no props there; the empty marker is a
// component type with no fields and no callbacks, found by type.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct ClearanceMarker : QuarnEngine::MonoBehaviour
{
    float Length;

    void Constructor() { Length = 10.0f; }
    void Start();
    void OnDrawGizmos();
};

struct EmptyMarker : QuarnEngine::MonoBehaviour
{
};
} // namespace Game
