#pragma once
// The scene singleton that decides which goals are active. What the goals
// themselves read from it is here: its goal flags, and the announcement of a
// finished goal. Choosing, showing and claiming goals come with the goal
// screens.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct Goal;
struct MissionManager;
struct MissionManagerStatics
{
    MissionManager* Instance;
};

struct MissionManager : QuarnEngine::MonoBehaviour
{
    int32_t GoalFlags;

    static MissionManagerStatics& Statics();
    static MissionManager* get_Instance() { return Statics().Instance; }
    void Awake() { Statics().Instance = this; }
    int32_t get_GoalFlags() { return GoalFlags; }
    // The banner and event log of a finished goal need the goal panel and the
    // banner, which are not part of the game yet: until then the call raises
    // the runtime's not-supported error rather than pretend to have shown it.
    void ShowGoalDone(Goal* goal);
};
} // namespace Game
