#pragma once
// The spawners around the run as far as the controller switches them: the
// view spawner's active flag and its end (a sequence with no entries ends on
// its first active update and brings back the controller's play panels), and
// the prop scheduler's instance. The entries of the view sequence and the
// scheduler's rule and stages come with the filling of the world.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct ViewSpawner;
struct ViewSpawnerStatics
{
    ViewSpawner* Instance;
};

struct ViewSpawner : QuarnEngine::MonoBehaviour
{
    bool IsActive;

    static ViewSpawnerStatics& Statics();
    static ViewSpawner* get_Instance() { return Statics().Instance; }
    void Awake() { Statics().Instance = this; }
    bool get_IsActive() { return IsActive; }
    void set_IsActive(bool value) { IsActive = value; }
    // While active during a run: with nothing to spawn and nothing spawned,
    // the sequence ends and the controller's play panels show.
    void Update();
};

struct PropScheduler;
struct PropSchedulerStatics
{
    PropScheduler* Instance;
};

struct PropScheduler : QuarnEngine::MonoBehaviour
{
    static PropSchedulerStatics& Statics();
    static PropScheduler* get_Instance() { return Statics().Instance; }
    void Awake() { Statics().Instance = this; }
};
} // namespace Game
