#pragma once
// Hands one placement rule to the main placer at regular distances ahead of
// the camera: each time the camera reaches the last scheduled x, the next x
// one interval further on is scheduled. The interval comes from the current
// stage; a stage is left once the scheduled x reaches its end, and the last
// stage is kept for ever. The controller enables it with the world.
#include "game/gameplay/slope/PlacementRule.h"

namespace Game
{
// One stage of the schedule: the x up to which it holds and its interval.
struct ScheduleStage : mrt::Object
{
    int32_t UntilX;
    int32_t Interval;

    void Constructor() { Interval = 1000; }
};

struct PropScheduler;
struct PropSchedulerStatics
{
    PropScheduler* Instance;
};

struct PropScheduler : QuarnEngine::MonoBehaviour
{
    // Settings.
    PlacementRule* Rule;
    mrt::ArrayOf<ScheduleStage*>* Stages;

    // Run-time state.
    int32_t NextTriggerX;
    int32_t ScheduledX;
    int32_t StageIndex;

    static PropSchedulerStatics& Statics();
    static PropScheduler* get_Instance() { return Statics().Instance; }
    void Awake() { Statics().Instance = this; }
    // Restarts the schedule (the first update schedules at once); the stage
    // carries on where it was.
    void OnEnable();
    void Update();

    int32_t StageCount() { return Stages != nullptr ? int32_t(Stages->Length()) : 0; }
};
} // namespace Game
