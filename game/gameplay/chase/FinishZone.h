#pragma once
// The front that pursues the player down the slope and ends the run when it
// catches the player. Here: its singleton, its strip points and the catch
// test; its motion, strip mesh, sound, debris and phases come with the chase.
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/MeshBindings.h"

namespace Game
{
// One sample of the front's strip.
struct FinishZonePoint : mrt::Object
{
    QuarnEngine::Vector3 position;
    QuarnEngine::Vector3 up;
    float width;
    float targetSink;
    float sink;

    static FinishZonePoint* New(QuarnEngine::Vector3 position, QuarnEngine::Vector3 up, float width);
};
using FinishZonePointList = mrt::corlib::List<FinishZonePoint*>;

struct FinishZoneStatics
{
    struct FinishZone* Instance;
};

struct FinishZone : QuarnEngine::MonoBehaviour
{
    // Settings.
    int32_t slopeIndex;
    float height;
    float depth;

    // Run-time state: the strip mesh and its points, newest first.
    QuarnEngine::Mesh* mesh;
    FinishZonePointList* points;

    static FinishZoneStatics& Statics();
    static FinishZone* get_Instance() { return Statics().Instance; }
    void Constructor();
    // Whether the point lies inside the strip: within the mesh's bounds and,
    // near one of the points, between its buried depth and its height.
    bool Contains(QuarnEngine::Vector3 point);
};
} // namespace Game
